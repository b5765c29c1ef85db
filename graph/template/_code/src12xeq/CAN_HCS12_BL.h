#ifndef _CAN_HCS12_BL_H_
#define _CAN_HCS12_BL_H_
/* Module library interface of the HCS12XE family (stand-in for the library headers). */
#include "version_lib.h"
#define KIV_LIBRARY_FAMILY "HCS12XE"
#define Library_Version 59
#endif
