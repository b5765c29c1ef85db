// The PWM outputs of an I/O definition database (PWM_PIN_DEF, from version 6) into
// gPWM_PIN_DEF and back; the marker row "OS_PWM_PIN_MAX" alone means no outputs.
#pragma once

#include <cstdint>

// Reads the table: names derived; 0, or 3.
int16_t DB_ADO_Read_PWM_PIN_DEF_STR();
// Replaces the table's rows by gPWM_PIN_DEF, or by the marker row alone: 0, or 3.
int16_t DB_ADO_Save_PWM_PIN_DEF_STR();
