#ifndef _CAN_HS12_H_
#define _CAN_HS12_H_
/* Module library interface of the HCS12 family (stand-in for the library headers). */
#include "version_lib.h"
#define KIV_LIBRARY_FAMILY "HCS12"
#define Library_Version 59
#endif
