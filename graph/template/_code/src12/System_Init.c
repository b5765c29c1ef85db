/* Operating-system settings of the module; the program keeps the project lines below. */
#include "Can_HS12.h"
const uint16 os_port_int_val_limits[] = {0};
const uint16 os_port_int_val_refresh[] = {0};
uint16 os_pwm_duty_timeout = 0;
