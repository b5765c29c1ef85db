// The S0 information records a graphical project's S19 file receives after a build: the
// check records and the program-data record.
#pragma once

#include <QString>
#include <cstdint>

// Writes the check records and the program-data record in front of the file's other
// records (the old S0 records first when keep is 1). 0 written, 6 otherwise (a box says why).
int16_t S19_Set_S0_Line_Project(const QString& s19Path, int16_t keep);

// "KIV-ProgData>>>" + baud text [";" SW version][";" [";"] module name].
QString S19_Get_S0_Line_ProgData();

namespace kiv::graph {
// The clock in Hz of a bus timing's clock source: 0 the oscillator (8 MHz for
// "OSC_CLK_8MHZ", else 4 MHz), other values the module's bus clock.
int32_t projectOscillatorHz(int16_t clockSource);
}
