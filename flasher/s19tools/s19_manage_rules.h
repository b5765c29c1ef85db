// The rules behind the S19 manager window's controls: the checksum tool, the S0 texts of
// a file, the S0 records a save writes, and the program-data text of the S0 info.
#pragma once

#include <QString>
#include <QStringList>

namespace kiv::s19manage {

// "KIV-ProgData>>>" + baud, then ";" + version when given, then ";" + name when given
// (an empty version keeps its place: baud;;name).
QString progDataText(const QString& baud, const QString& version, const QString& name);

// The checksum tool on the record typed into the box.
struct ChecksumResult {
    QString checksum = QStringLiteral("0");   // two hex digits once checked
    QString log;                               // result text
    QString record;                            // the record to show (unchanged on failure)
};
ChecksumResult checksumTool(const QString& input);

// The decoded texts of the file's S0 records, in file order. error: the message of the
// reader (text 1715) or of the first defective record (text 1714); texts holds the texts
// listed before it.
struct S0Listing {
    QStringList texts;
    QString error;
};
S0Listing s0TextsOfFile(const QString& path);

// The S0 records a save writes from the box's lines: lines not blank after trimming, each
// as it stands. error: the first line of more than 252 characters ("Zeile " + index +
// text 1716 + line); no records then.
struct SaveRecords {
    QStringList records;
    QString error;
};
SaveRecords s0RecordsForSave(const QString& boxText);

} // namespace kiv::s19manage
