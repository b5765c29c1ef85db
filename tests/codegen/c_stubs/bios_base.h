/* Test stand-in of the module library's base types. */
#ifndef BIOS_BASE_H
#define BIOS_BASE_H
typedef unsigned char uint8;
typedef unsigned short uint16;
typedef unsigned long uint32;
#endif
