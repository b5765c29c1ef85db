// The one-line prompt for hidden text (access codes, passwords).
#pragma once

#include <QString>
#include <cstdint>

namespace frmPassword {

// Asks for one line of hidden text. Returns 0 when confirmed (Answer gets the text,
// possibly empty) and 4 when cancelled or closed (Answer unchanged).
int16_t ShowMe(const QString& Prompt, QString Title, QString DefaultText, QString& Answer);

} // namespace frmPassword
