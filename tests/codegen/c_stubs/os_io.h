/* Test stand-in of the module library's I/O constants. */
#ifndef OS_IO_H
#define OS_IO_H
#define PORT_A 1
#define PORT_B 2
/* The groups reuse the same small values, so the compiler does not notice a constant from the
   wrong group. */
#define PD_IN 0
#define PD_OUT 1
#define PU_UP 0
#define PU_DOWN 1
#define DONT_CARE 2
#define PE_ON 1
#define PE_OFF 0
#define PI_RISE 0
#define PI_FALL 1
#define PI_ON 1
#define PI_OFF 0
#define ERR_OFF 0
#define ERR_MIN 1
#define ERR_MAX 2
#define ERR_MIN_MAX 3
#define HIGH_TRUE 0
#define LOW_TRUE 1
#define MAGIC_NUMBER_IO 250
#define MAGIC_NUMBER_TEMP 251
/* Expanded only where it is used, so OS_PORT_PIN_MAX must be defined by then. */
#define OS_PORT_PIN_MAX_STR OS_PORT_PIN_MAX
#define OS_ANALOG_PIN_MAX_STR OS_ANALOG_PIN_MAX
#endif
