#ifndef _GRAPH_INCLUDES_H_
#define _GRAPH_INCLUDES_H_
#include "CAN_HCS12_BL.h"
#include "graph_defines.h"
typedef unsigned char uint8;
typedef unsigned short uint16;
typedef long GRAPH_LONG;
#endif
