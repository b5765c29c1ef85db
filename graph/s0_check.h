// The check texts of the S0 information records of an S19 file.
#pragma once

#include <QString>
#include <QStringList>

// The check text: "[drawing number;]<part numbers><<<<revisions> // <version> Lib-<family>-v<lib>",
// then a blank and the extra text when that is not empty. Empty when the controller family
// has no name.
QString S19_Get_S0_Check_Text(const QString& extraText);

// "KIV-Check>>>" followed by slices of at most 240 characters of the check text, in slice
// order; empty when the controller family has no name.
QStringList S19_Get_S0_Line_Check(const QString& extraText);

namespace kiv::graph {
// Characters of check text per record.
inline constexpr int kS0CheckSlice = 240;
// The text cut into check record texts (an empty text gives one record holding the marker).
QStringList s0CheckSlices(const QString& checkText);
}
