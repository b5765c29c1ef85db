/* Test stand-in of the module library's I/O driver header. */
#ifndef BIOS_IO_H
#define BIOS_IO_H
#endif
