#ifndef _SYSTEM_CAN_EEPROM_H_
#define _SYSTEM_CAN_EEPROM_H_
/* Module library interface of the HCS08DZ family (stand-in for the library headers). */
#include "version_lib.h"
#define KIV_LIBRARY_FAMILY "HCS08DZ"
#define Library_Version 59
#endif
