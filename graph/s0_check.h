// The check texts of the S0 information records of an S19 file.
#pragma once

#include <QString>
#include <QStringList>

// "KIV-Check>>>" followed by slices of at most 240 characters of the check text, built
// from gDrawingNumber, the loaded module-type data and the library version; a non-empty
// extra text is appended after a blank.
QStringList S19_Get_S0_Line_Check(const QString& extraText);
