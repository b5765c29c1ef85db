#ifndef _USER_CODE_H_
#define _USER_CODE_H_
/*-------------------------------------------------------------------------*/
/** \file     user_code.h
*   \brief    Declarations of the project's own C code
*
*   Remove the comment marks of a define to switch a feature on.
*
* ------------------------------------------------------------------------*/


//#define SCI_USER_ACTIVE

#include "Can_HS12.h"
#endif
