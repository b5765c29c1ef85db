// The production window's label buttons, which print through the bridge: the reprint of the
// last module's labels and the centering-cross label.
#pragma once

#include "production/printer/label_job.h" // ReprintMemory

#include <QString>
#include <cstdint>

namespace kiv::production {

// The reprint button: the labels of the order's last module again.
void Label_Reprint(ReprintMemory& memory, int16_t& labelCountEdited, const QString& labelCountText);
// The centering-cross button: label type 0 once.
void Label_Centering_Cross();

} // namespace kiv::production
