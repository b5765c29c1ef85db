// Baud-rate combo boxes filled from the baud-rate table. The box's tag text is its
// dynamic property "Tag"; a selection handler reads the user register word from it.
#pragma once

#include <cstdint>

class QComboBox;

// Appends the twelve names; item data Nr (fillMode 0) or Reg (otherwise).
void Combobox_CAN_Fill(QComboBox* box, int16_t fillMode);
// Selects the row of the module baud number: its index, or -1 when the number is not in
// the table (then the first row turns the box light red with text 2532, or, with
// selectMode 1, the user-defined row is selected).
int16_t Combobox_CAN_Select(QComboBox* box, int16_t& nr, int16_t& selectMode, int32_t& userReg);

namespace kiv::can {
// Whether the box shows the "not found" marking (tests and callers).
bool baudComboMarkedNotFound(const QComboBox* box);
}
