#ifndef _GRAPH_INCLUDES_H_
#define _GRAPH_INCLUDES_H_
#include "SYSTEM_CAN_EEprom.h"
#include "graph_defines.h"
typedef unsigned char uint8;
typedef unsigned short uint16;
typedef long GRAPH_LONG;
#endif
