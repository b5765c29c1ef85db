/*
 * Works on plain strings and a file path and hands back results with their error texts, leaving
 * the display to the caller. The S19 line helpers do the parsing and checksum work. No function
 * here depends on another or keeps state between calls.
 */
#include "flasher/s19tools/s19_manage_rules.h"

#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "shell/texts/lng.h"

namespace kiv::s19manage {

QString progDataText(const QString& baud, const QString& version, const QString& name)
{
    QString t = QString::fromLatin1(kS0MarkerProgData) + baud;
    if (!version.isEmpty())
        t += QLatin1Char(';') + version;
    // An empty version wrote no separator above, so the name brings both: baud 500 and name X give
    // "500;;X" after the marker.
    if (!name.isEmpty())
        t += (version.isEmpty() ? QStringLiteral(";;") : QStringLiteral(";")) + name;
    return t;
}

ChecksumResult checksumTool(const QString& input)
{
    ChecksumResult r;
    r.record = input;
    QString record = input.trimmed();
    if (record.isEmpty()) {
        r.log = LNG_Get_Text(1723);
        return r;
    }
    QString out;
    const int c = s19_Check_Line(record, out, QString(), 1);
    // Both codes leave a full record in out, so its last two characters are the checksum;
    // otherwise out is the error text.
    if (c == 0 || c == 7) {
        r.log = LNG_Get_Text(c == 0 ? 1722 : 1721);
        r.record = out;
        r.checksum = out.right(2);
    } else {
        r.log = out;
    }
    return r;
}

S0Listing s0TextsOfFile(const QString& path)
{
    S0Listing l;
    QStringList s0;
    if (s19_Read_S0(path, s0) != 0) {
        l.error = LNG_Get_Text(1715) + s0.value(0);
        return l;
    }
    for (QString record : s0) {
        QString text;
        if (s19_Check_Line(record, text, QStringLiteral("S0"), 0) != 0) {
            l.error = LNG_Get_Text(1714) + text;
            return l;
        }
        l.texts << text;
    }
    return l;
}

SaveRecords s0RecordsForSave(const QString& boxText)
{
    SaveRecords s;
    QString text = boxText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList records;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // With one byte per character, 252 plus two address bytes and the checksum reach 255, the
        // largest S-record byte count. Tested before blankness, so an overlong line of spaces
        // fails too.
        if (line.size() > 252) {
            s.error = QStringLiteral("Zeile ") + QString::number(i) + LNG_Get_Text(1716) + line;
            return s;
        }
        if (line.trimmed().isEmpty())
            continue;
        QString record;
        s19_Generate_S0(line, record);
        records << record;
    }
    s.records = records;
    return s;
}

} // namespace kiv::s19manage
