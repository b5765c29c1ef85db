/*
 * Turns the built-in list into the parameter table and converts values between typed text, table
 * and EEPROM bytes, without touching widgets or the module. builtInListPieces produces the text
 * that initFieldFrom parses, and a row's index in the resulting table then fixes its address, its
 * label number and its place in the block. Typed text passes checkRow on its way to the module;
 * words coming back go through blockWord and then shownValue. The order of the list is therefore
 * part of the storage layout.
 */
#include "windows/service/orn/orn_rules.h"

#include "shell/texts/lng.h"

#include <cmath>

namespace kiv::orn {

QStringList builtInListPieces()
{
    QString first;
    const char* switches[7] = {"Kippen", "Schieben", "Innenverrieglung", "Unterfahrschutz", "Anhänger kippen",
                               "Ladekran", "Pumpe"};
    // The fields are kind, minimum, maximum, default, name and unit. The range 0 to 1 is what
    // makes isSwitch treat these seven rows as check boxes.
    for (const char* n : switches)
        first += QStringLiteral("1,0,1,0,") + QString::fromUtf8(n) + QStringLiteral(",an/aus,");
    const int defaults[12] = {750, 915, 4600, 5600, 8400, 10300, 750, 915, 4600, 5600, 8400, 10300};
    // Empty names still take up a row: removing one would shift the address of every row after it.
    const char* names[42] = {"1_Joystick_kippen analog_vorn",
                             "1_Joystick_kippen analog _mitte_min",
                             "1_Joystick_kippen analog _mitte_max",
                             "1_Joystick_kippen analog _hinten",
                             "5_Joystick_AH_kippen analog_vorn",
                             "5_Joystick_AH_kippen analog_mitte_min ",
                             "5_Joystick_AH_kippen analog_mitte_max",
                             "5_Joystick_AH_kippen analog_hinten",
                             "Sanftes Heben min",
                             "Sanftes Heben max",
                             "PWM Kranventil_Ausgang_min",
                             "PWM Kranventil_Ausgang_max",
                             "Neutral_min",
                             "Neutral_max",
                             "US vorn + hinten min",
                             "US vorn max",
                             "US hinten max",
                             "Winkel X-Achse (rechts) max",
                             "Winkel X-Achse (links) min",
                             "Winkel Y-Achse (vorn) max",
                             "Winkel Y-Achse (hinten) min",
                             "",
                             "",
                             "Kippwert Vorderachse US",
                             "Kippwert Hinterachse US",
                             "Kippwert Winkel X links",
                             "Kippwert Winkel X rechts",
                             "",
                             "Kippwert Winkel Y hinten",
                             "Kippwert Winkel Y vorn",
                             "Absolut Kippwert links",
                             "Absolut Kippwert rechts",
                             "Absolut Kippwert hinten",
                             "Absolut Kippwert vorn",
                             "",
                             "",
                             "",
                             "Übersetz. Sich.sys-KranV",
                             "",
                             "",
                             "X-Achse Kalibrierwert",
                             "Y-Achse Kalibrierwert"};
    QString second;
    for (int i = 0; i < 42; ++i) {
        // The seven switches hold rows 0 to 6, so name i belongs to row 7 + i. The first piece
        // ends with row 24 and has 25 rows or 150 fields; the second has the other 24 rows or 144
        // fields. Only the first twelve names have a default of their own, the rest get 0.
        const int row = 7 + i;
        const QString line = QStringLiteral("1,-20000,20000,") + QString::number(i < 12 ? defaults[i] : 0)
                             + QStringLiteral(",") + QString::fromUtf8(names[i]) + QStringLiteral(",mV,");
        (row <= 24 ? first : second) += line;
    }
    // The comma left at the end would split into an extra empty field, 151 instead of 150, and
    // initFieldFrom would reject the piece.
    first.chop(1);
    second.chop(1);
    return {first, second};
}

int16_t initFieldFrom(const QStringList& pieces, std::vector<ORN_Parameter>& table, QString& message)
{
    table.clear();
    int16_t result = 0;
    for (const QString& piece : pieces) {
        const QStringList f = piece.split(QLatin1Char(','));
        // A wrong field count makes the row borders unknowable, so the whole table is dropped. An
        // empty piece fails too, because splitting it still gives one field.
        if (f.size() % 6 != 0) {
            message = LNG_Get_Text(626) + QString::number(f.size()) + LNG_Get_Text(627) + QStringLiteral("6")
                      + LNG_Get_Text(628);
            table.clear();
            return 5;
        }
        for (int k = 0; k + 5 < f.size(); k += 6) {
            bool ok[4] = {};
            const int32_t kind = f[k].trimmed().toInt(&ok[0]);
            const int32_t min = f[k + 1].trimmed().toInt(&ok[1]);
            const int32_t max = f[k + 2].trimmed().toInt(&ok[2]);
            const int32_t def = f[k + 3].trimmed().toInt(&ok[3]);
            // A bad number does not stop the parsing: the row is kept with 0 in that field, so
            // later rows keep their addresses. The result is still 5, and the message is that of
            // the first bad row.
            if (!(ok[0] && ok[1] && ok[2] && ok[3])) {
                if (result == 0)
                    message = LNG_Get_Text(625) + QStringList(f.mid(k, 4)).join(QStringLiteral(", "));
                result = 5;
            }
            ORN_Parameter p;
            // The size before the push is the row's index, and each row takes two bytes: row 3
            // gets 0x204 + 6 = 0x20A.
            p.Address = int16_t(kFirstValue + 2 * int(table.size()));
            p.Kind = int16_t(kind);
            p.Min = min;
            p.Max = max;
            p.Default = def;
            p.Name = f[k + 4];
            p.Unit = f[k + 5];
            table.push_back(p);
        }
    }
    return result;
}

bool isSwitch(const ORN_Parameter& p) { return p.Min == 0 && p.Max == 1; }

QString rowCaption(int row, const ORN_Parameter& p)
{
    // The offset of 2 counts the marker word and the word after it, which lie before the values;
    // row 0 is labelled "02: " and row 48 "50: ".
    return QStringLiteral("%1: ").arg(row + 2, 2, 10, QLatin1Char('0')) + p.Name;
}

int16_t shownValue(const ORN_Parameter& p, int16_t stored)
{
    // a switch is on for any non-zero word
    if (isSwitch(p))
        return stored != 0 ? 1 : 0;
    // Both limits belong to the range. With -20000 to 20000 and default 750, a stored 25000 is
    // shown as 750.
    return stored >= p.Min && stored <= p.Max ? stored : int16_t(p.Default);
}

RowCheck checkRow(const ORN_Parameter& p, const QString& caption, const QString& text)
{
    RowCheck c;
    const QString head = caption + QStringLiteral(" = ") + text;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        c.message = LNG_Get_Text(616) + head + LNG_Get_Text(617);
        return c;
    }
    // The text must equal the number's own plain spelling: "12" passes, while "12.5", "+5", "007"
    // and " 12" do not. The size test comes first to keep the conversion to qint64 within range.
    const bool plain = std::abs(v) < 2147483648.0 && QString::number(qint64(std::nearbyint(v))) == text;
    if (!plain && std::abs(v) < 2147483648.0) {
        c.message = LNG_Get_Text(618) + head + LNG_Get_Text(629);
        return c;
    }
    // Numbers of 2147483648 and above in size are never plain, so they skip the spelling message
    // and end here with the range message.
    if (!plain || v < p.Min || v > p.Max) {
        c.message = LNG_Get_Text(630) + head + LNG_Get_Text(619) + QString::number(p.Min) + QStringLiteral(" - ")
                    + QString::number(p.Max) + LNG_Get_Text(620);
        return c;
    }
    c.ok = true;
    c.value = int32_t(v);
    return c;
}

std::vector<uint8_t> valueBlock(const std::vector<ORN_Parameter>& table)
{
    std::vector<uint8_t> b(table.size() * 2, 0);
    for (size_t i = 0; i < table.size(); ++i) {
        // The unsigned cast keeps the bit pattern of negative values: -2 becomes FF FE, and 750
        // becomes 02 EE.
        const auto w = uint16_t(table[i].Value);
        b[2 * i] = uint8_t(w >> 8);
        b[2 * i + 1] = uint8_t(w & 0xFF);
    }
    return b;
}

int16_t blockWord(const std::vector<uint8_t>& block, int row)
{
    const size_t at = size_t(row) * 2;
    // A row beyond the block reads as 0; a block of 98 bytes covers rows 0 to 48.
    if (at + 1 >= block.size())
        return 0;
    return int16_t(uint16_t((block[at] << 8) | block[at + 1]));
}

} // namespace kiv::orn
