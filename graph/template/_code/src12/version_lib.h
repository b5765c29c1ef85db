#ifndef VERSION_LIB_H
#define VERSION_LIB_H
/* Module library version of this template (stand-in: headers only, no library code). */
#define Library_Version 59
#endif
