// The digit boxes of a bootloader identifier editor (system window, module data window).
#pragma once

#include <QString>
#include <optional>

namespace kiv::flasher {

// The text a digit box keeps when it loses the focus: upper case, "X" as it is, else the
// hexadecimal form of its value ("0" for no hex number); the top digit of a standard id
// (box 2) is at most 7, of an extended id (box 7) at most 1.
QString digitBoxText(const QString& text, int box, bool extended);
// The character a key puts into a digit box (a hex digit or X, upper case); none for other keys.
std::optional<QChar> digitBoxKey(const QString& keyText);

} // namespace kiv::flasher
