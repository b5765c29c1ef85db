/*-------------------------------------------------------------------------*/
/** \file     user_code.c
*   \brief    The project's own C code
*
*   Called by the operating system:
*     usercode()       every cycle, after the graph code
*
*   Variables of the function plan are reached through the
*   set/get functions of graph_setget.c.
* ------------------------------------------------------------------------*/

#include "user_code.h"

void usercode(void)
{
}
