// Bit timings: the module's definitions (CAN_BAUDRATEN_DEF of the I/O definition database)
// chosen by oscillator and bus clock, and the project's per-bus rows (CAN_BAUDRATE).
#pragma once

#include <QString>
#include <cstdint>

int16_t DB_ADO_Read_CAN_BAUDRATEN_DEF();
// Writes the timing of project row busIndex into the module's "DEF-USER" row.
int16_t DB_ADO_Save_CAN_BAUDRATEN_DEF_User(int16_t busIndex);
int16_t DB_ADO_Read_Project_CAN_BAUDRATE();
int16_t DB_ADO_Save_Project_CAN_BAUDRATE();

namespace kiv::projectdb {
// 0 when HW_OSC_CLK of gMCU_HW_DEF is exactly "OSC_CLK_4MHZ", else 1.
int oscillatorNumber();
}
