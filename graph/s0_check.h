// What the download and the S19 manager need of the graphical-programming subsystem: the
// check text for a file's S0 header and the recording of an accepted part number.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

extern QString gDrawingNumber;      // starts the check text
extern int16_t gLibraryVersion;     // library version number put into the check text

// "KIV-Check>>>" records of the check text (slices of at most 240 characters), with the
// extra text appended after a blank when not empty.
QStringList S19_Get_S0_Line_Check(const QString& extra);

// Records partNumber (and hwVersion) as accepted in the check text of the file's S0 header.
// 0 done; the installed implementation decides the other codes.
int16_t Update_S0_Check_Teilenummer(const QString& s19Path, const QString& partNumber,
                                    const QString& hwVersion);

namespace kiv::graph {
// The implementation Update_S0_Check_Teilenummer calls; by default it records the call
// and returns 0.
using UpdateS0Check = std::function<int16_t(const QString&, const QString&, const QString&)>;
UpdateS0Check& updateS0CheckImpl();
struct S0CheckCall {
    QString path, partNumber, hwVersion;
};
const std::vector<S0CheckCall>& s0CheckCalls();
void resetS0Check();
}
