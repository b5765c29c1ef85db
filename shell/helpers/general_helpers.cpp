/*
 * Converts between an identifier text with an "X" marking its counting digit and the numbers
 * written to a module, and adds version levels, number reading and sounds. Parse_BL_ID_Text yields
 * the value, the extended mark and the position of the "X"; Format_BL_ID_Text turns them back into
 * text, and Build_Module_Address_Bytes packs them into a checked block. Sounds go through a
 * replaceable player function, the only state kept here.
 */
#include "shell/helpers/general_helpers.h"

#include <cmath>

#include <QLocale>

#include <QApplication>

// For "1x3" the text becomes "1X3", nibble 1 and valueText "103", so the result is 259 and
// extended 0. With status 33 the three outputs stay untouched; with 34 nibble and valueText are
// already set but extended is not.
int32_t Parse_BL_ID_Text(QString& text, QString& valueText, int32_t& extended, int32_t& nibble)
{
    text = text.toUpper();
    const qsizetype first = text.indexOf(QLatin1Char('X'));
    if (first < 0 || first != text.lastIndexOf(QLatin1Char('X')))
        return 33;
    nibble = int32_t(text.size() - (first + 1));
    QString value = text;
    while (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    value.replace(QLatin1Char('X'), QLatin1Char('0'));
    valueText = value;
    // A hexadecimal number of at most 32 bits, read as a signed 32-bit value.
    QString digits = value;
    // Leading zeros go before the length test, so a long zero-padded text still fits the
    // eight-digit limit; one digit is kept so that zero stays valid.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    bool ok = !digits.isEmpty() && digits.size() <= 8;
    for (QChar c : digits)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    if (!ok)
        return 34;
    const auto v = int32_t(digits.toUInt(nullptr, 16));
    extended = v >= 0x7FF ? 1 : 0;
    return 0;
}

// Works from the right, position 0 being the last digit, the same count that parsing returns.
// "103" with nibble 1 gives "1X3"; missing digits become "0", digits beyond the width are dropped,
// and a nibble outside the width sets no "X".
QString Format_BL_ID_Text(const QString& hexText, int16_t extended, int16_t nibble)
{
    const int digits = extended != 0 ? 8 : 3;
    QString out;
    for (int pos = 0; pos < digits; ++pos) {
        QChar c = QLatin1Char('0');
        if (pos == nibble)
            c = QLatin1Char('X');
        else if (pos < hexText.size())
            c = hexText[hexText.size() - 1 - pos];
        out.prepend(c);
    }
    return out;
}

uint8_t Build_Module_Address_Bytes(int32_t value, int32_t extended, int32_t nibble,
                                   std::array<uint8_t, 6>& bytes)
{
    const auto v = uint32_t(value);
    // The high four bits hold the nibble and bit 0 the extended mark; the value follows with its
    // highest byte first.
    bytes[0] = uint8_t((uint32_t(nibble) * 16u + (extended > 0 ? 1u : 0u)) & 0xFFu);
    bytes[1] = uint8_t(v >> 24);
    bytes[2] = uint8_t(v >> 16);
    bytes[3] = uint8_t(v >> 8);
    bytes[4] = uint8_t(v);
    unsigned sum = 0;
    for (int i = 0; i < 5; ++i)
        sum = (sum + bytes[i]) % 256u;
    // Makes all six bytes add up to 255 modulo 256. For value 103 hex, nibble 1, not extended, the
    // bytes 10 00 00 01 03 hex sum to 20, so the checksum is 235.
    bytes[5] = uint8_t(255u - sum);
    return bytes[5];
}

int16_t Get_Lib_Feature_Level(int16_t family, int16_t ver)
{
    // The limits are tested from high to low, so the first match decides and their order must
    // stay. Family 2 with version 13 misses 14 and gives level 2.
    switch (family) {
    case 2: // HCS08
    case 6: // HCS08DZ128
        if (ver > 36) return 6;
        if (ver == 36) return 5;
        if (ver >= 14) return 4;
        if (ver >= 12) return 2;
        if (ver == 11) return 1;
        return 0;
    case 3: // HCS12
        if (ver > 8) return 6;
        if (ver == 8) return 5;
        if (ver >= 2) return 4;
        if (ver == 1) return 1;
        return 0;
    case 4: // HCS12XEQ
    case 5: // HCS12XEG
        if (ver > 23) return 6;
        if (ver == 23) return 5;
        if (ver >= 6) return 4;
        if (ver == 5) return 3;
        if (ver >= 2) return 2;
        if (ver == 1) return 1;
        return 0;
    default:
        return 0;
    }
}

namespace kiv::helpers {

std::optional<double> numericValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The conversion also accepts words such as "inf" and "nan", which must not pass as numbers.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int roundHalfEven(double value)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4. The value
    // must fit an int.
    return int(std::nearbyint(value));
}
namespace {
void beepPlayer(const QString&)
{
    QApplication::beep();
}
void (*g_player)(const QString&) = beepPlayer;
} // namespace

QString systemSoundAlias(int32_t index)
{
    static const char* const kAliases[] = {
        "SystemQuestion", "SystemExclamation", "SystemHand", "Maximize", "MenuCommand", "MenuPopUp",
        "Minimize", "MailBeep", "Open", "Close", "AppGPFault", "SystemAsterix", "RestoreUp",
        "RestoreDown", "SystemExit", "SystemStart"};
    if (index < 0 || index > 15)
        return {};
    return QString::fromLatin1(kAliases[index]);
}

void setSoundPlayer(void (*player)(const QString& alias))
{
    // Null restores the beep, so g_player can be called without a test.
    g_player = player ? player : beepPlayer;
}

} // namespace kiv::helpers

void Play_System_Sound(int32_t& index)
{
    const QString alias = kiv::helpers::systemSoundAlias(index);
    if (!alias.isEmpty())
        kiv::helpers::g_player(alias);
}
