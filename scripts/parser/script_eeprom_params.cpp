// The parameters of EEPROM_WRITE, EEPROM_READ and SET_MCU_TYPE: addresses, types, values.
#include "scripts/parser/script_numbers.h"
#include "scripts/parser/script_parse_context.h"
#include "scripts/script_log.h"
#include "shell/texts/lng.h"

namespace kiv::scripts {
namespace {

// The window spans 1310720 - 1307648 = 3072 addresses, which gives offsets 0 to 3071.
constexpr double kWindowStart = 1307648;
constexpr double kWindowEnd = 1310720;   // first address after the window

QString T(int16_t id) { return LNG_Get_Text(id); }
QString whole(double v) { return QString::number(qlonglong(v)); }

// The value as the type reads it: UINT32 takes a negative 32-bit value as its pattern.
double typedValue(const DType& type, double v)
{
    // For UINT32, -1 becomes 4294967295. A value below -2147483648 has no 32-bit pattern and stays
    // negative for the caller's range check.
    if (type.name == QLatin1String("UINT32") && v < 0 && v >= -2147483648.0)
        return v + 4294967296.0;
    return v;
}

// The n bytes of the value's 32-bit pattern, low byte first when lowFirst.
QStringList valueBytes(double v, int n, bool lowFirst)
{
    // Going through int64_t and the mask gives a negative value its two's complement pattern: -2
    // as one byte is "254". The value 300 as two bytes is "1", "44", or "44", "1" with lowFirst.
    // Shifting a 32-bit value by 32 or more is undefined, so bytes beyond the fourth are set to 0.
    const uint32_t pattern = uint32_t(int64_t(roundEven(v)) & 0xFFFFFFFF);
    QStringList bytes;
    for (int k = 0; k < n; ++k) {
        const int shift = 8 * (lowFirst ? k : n - 1 - k);
        bytes.append(QString::number(shift < 32 ? (pattern >> shift) & 0xFF : 0));
    }
    return bytes;
}

// Effective address (or window offset) of a written address; false when it is outside the
// controller's EEPROM. length 0 checks the start address only.
bool eepromAddress(const ParseContext& ctx, double a, bool master, double length, double& stored)
{
    // Addresses written without MASTER are shifted up by 512, so 10 is stored as 522. A window
    // address on controller 4 is stored as its offset instead, without that shift: 1307650 gives
    // 2. stored is filled even when the check fails, because the callers write it to Param1 either
    // way.
    const double e = master ? a : a + 512;
    const bool inWindow = ctx.controller == 4 && a >= kWindowStart;
    stored = inWindow ? a - kWindowStart : e;
    // Tests the written address, not the shifted one; otherwise -1 without MASTER would pass as
    // 511.
    if (a < 0)
        return false;
    if (length <= 0) {
        // Without MASTER the last start address accepted for controller 2 is 1535, as 1535 + 512 =
        // 2047.
        if (ctx.controller == 2)
            return e < 2048;
        return e < 3072 || (a >= kWindowStart && a < kWindowEnd);
    }
    const double end = e + length;
    if (ctx.controller == 2)
        return end < 2048;
    return end < 3072 || (a >= kWindowStart && a + length <= kWindowEnd);
}

} // namespace

// Expects an optional MASTER, then address, type and at least one value. Param1 takes the stored
// address, Param2 the bytes per value and Values one flat list of bytes. For 10 with a two-byte
// type and the values 300 and 5 that is "522", "2" and "1", "44", "0", "5".
void parseEepromWrite(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    if (pt.isEmpty()) {
        ctx.fail(T(3004) + quoted(cmd.Text) + kCrLf);
        return;
    }
    // A single comma anywhere makes the comma the separator; spaces separate only when there is
    // none.
    QStringList fields = pt.split(pt.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(' '));
    const bool master = fields[0] == QLatin1String("MASTER");
    const int base = master ? 1 : 0;
    if (fields.size() - base < 3) {
        ctx.fail(T(3003) + quoted(cmd.Text) + kCrLf);
        return;
    }
    // The loop runs to the end before the return, so each field that is no number gets its own
    // message. The type name at base + 1 is left out of the number test.
    bool numbersOk = true;
    for (int i = base; i < fields.size(); ++i) {
        fields[i] = fields[i].trimmed();
        if (i == base + 1)
            continue;
        const QString marked = hexMarked(fields[i]);
        if (isNumber(marked)) {
            fields[i] = marked;
            continue;
        }
        numbersOk = false;
        if (marked != fields[i])
            ctx.fail(T(2997) + quoted(cmd.Text) + kCrLf + quoted(marked));
        else
            ctx.fail(T(2998) + quoted(cmd.Text) + QStringLiteral(":") + kCrLf + quoted(fields[i]));
    }
    if (!numbersOk)
        return;
    QString typeName = fields[base + 1];
    // The suffix "-I" asks for the low byte first and must come off before the type look-up.
    const bool lowFirst = typeName.endsWith(QLatin1String("-I"));
    if (lowFirst)
        typeName.chop(2);
    const auto address = numberValue(fields[base]);
    if (!address) {
        ctx.fault(QStringLiteral("Overflow: ") + fields[base]);
        return;
    }
    double stored = 0;
    // Length 0 limits the check to the start address. A bad address does not end the parse, so
    // faults in the type and the values are reported as well.
    if (!eepromAddress(ctx, roundEven(*address), master, 0, stored))
        ctx.fail(T(2999) + fields[base] + kCrLf);
    cmd.Param1 = whole(stored);
    const DType* type = ctx.dtype(typeName);
    if (!type) {
        ctx.fail(T(3000) + quoted(typeName) + kCrLf);
        return;
    }
    cmd.Param2 = QString::number(type->bytes);
    cmd.Values.clear();
    for (int i = base + 2; i < fields.size(); ++i) {
        const auto raw = numberValue(fields[i]);
        if (!raw) {
            ctx.fault(QStringLiteral("Overflow: ") + quoted(fields[i]));
            continue;
        }
        // The conversion has to come before the range check, so that a negative UINT32 is judged
        // by its bit pattern.
        const double v = typedValue(*type, *raw);
        if (v < type->min || v > type->max) {
            ctx.fail(T(3001) + quoted(fields[i]) + kCrLf + T(3002) + whole(type->min) + QStringLiteral(" - ") + whole(type->max) +
                     kCrLf);
            continue;
        }
        // A refused value adds no bytes, so after an error Values can be shorter than the written
        // list.
        cmd.Values.append(valueBytes(v, type->bytes, lowFirst));
    }
}

// Needs address and length; type, expected value and one more field may follow. Param4 tells
// whether an expected value was given: as text in Param3 for ASCII, otherwise as bytes in Values.
// Param6 comes from raw, while the other fields are taken from pt.
void parseEepromRead(ParseContext& ctx, Script_Command& cmd, const QString& pt, const QString& raw)
{
    if (pt.isEmpty()) {
        ctx.fail(T(3039) + quoted(cmd.Text) + kCrLf);
        return;
    }
    QStringList fields = pt.split(QLatin1Char(','));
    const bool master = fields[0].trimmed() == QLatin1String("MASTER");
    const int base = master ? 1 : 0;
    if (fields.size() - base < 2) {
        ctx.fail(T(3038) + quoted(cmd.Text) + kCrLf);
        return;
    }
    bool numbersOk = true;
    for (int i = base; i < base + 2; ++i) {
        fields[i] = fields[i].trimmed();
        const QString marked = hexMarked(fields[i]);
        if (isNumber(marked)) {
            fields[i] = marked;
            continue;
        }
        numbersOk = false;
        ctx.fail(T(marked != fields[i] ? 3035 : 3036) + quoted(cmd.Text) + kCrLf + quoted(marked != fields[i] ? marked : fields[i]));
    }
    if (!numbersOk)
        return;
    const auto address = numberValue(fields[base]);
    const auto length = numberValue(fields[base + 1]);
    if (!address || !length) {
        ctx.fault(QStringLiteral("Overflow: ") + fields[base] + QStringLiteral(", ") + fields[base + 1]);
        return;
    }
    const double l = roundEven(*length);
    double stored = 0;
    // A negative length is raised to 0 here, so only the start address is checked; the length
    // itself is refused a few lines below.
    if (!eepromAddress(ctx, roundEven(*address), master, std::max(l, 0.0), stored))
        ctx.fail(T(3037) + fields[base] + QStringLiteral(", ") + fields[base + 1] + kCrLf);
    cmd.Param1 = whole(stored);
    cmd.Param2 = fields[base + 1];
    if (l < 1)
        ctx.fail(T(3054) + fields[base + 1] + kCrLf);
    cmd.Param3.clear();
    if (fields.size() <= base + 2)
        return;
    QString typeName = fields[base + 2].trimmed();
    const bool lowFirst = typeName.endsWith(QLatin1String("-I"));
    cmd.Param5 = lowFirst ? QStringLiteral("1") : QStringLiteral("0");
    if (lowFirst)
        typeName.chop(2);
    const bool ascii = typeName == QLatin1String("ASCII");
    // The "1" marks an ASCII read without an expected text. When one is given, it replaces the
    // mark further down.
    if (ascii)
        cmd.Param3 = QStringLiteral("1");
    const QStringList rawFields = raw.split(QLatin1Char(','));
    cmd.Param6 = rawFields.size() > base + 4 ? rawFields[base + 4].trimmed() : QString();
    if (fields.size() <= base + 3) {
        cmd.Param4 = QStringLiteral("0");
        return;
    }
    cmd.Param4 = QStringLiteral("1");
    const QString expected = fields[base + 3].trimmed();
    // Leaves before the type look-up, since ASCII is handled here without a numeric type.
    if (ascii) {
        cmd.Param3 = expected;
        return;
    }
    const DType* type = ctx.dtype(typeName);
    if (!type) {
        ctx.fail(T(3061) + quoted(cmd.Text) + kCrLf + quoted(typeName));
        return;
    }
    // With a multi-byte type the read length sets the bytes per value: a four-byte type read with
    // length 2 compares the low 16 bits. One-byte types take one byte per value, whatever the
    // length.
    const int n = type->bytes > 1 ? int(l) : 1;
    if (type->bytes > 1 && l > type->bytes) {
        ctx.fail(T(3055) + quoted(cmd.Text) + kCrLf + whole(l) + T(3056) + QString::number(type->bytes) + T(3057) + kCrLf);
        return;
    }
    if (l < 1)
        return;
    const QStringList values = expected.split(QLatin1Char(' '));
    cmd.Values.clear();
    const bool room = !ctx.error;   // an address error leaves the length unchecked
    // Slots are made in advance so that a refused value leaves its own slots empty and the later
    // ones keep their place. The address check has by then limited the length to at most 3072.
    if (room)
        for (qsizetype i = 0; i < qsizetype(l) * values.size(); ++i)
            cmd.Values.append(QString());
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString v = values[i];
        // A lone value is decimal unless it carries a hex sign, but in a list each value is read
        // as hexadecimal: "10" means 10, while "10 10" means 16 and 16.
        if (values.size() == 1) {
            if (v.contains(QLatin1Char('H')) || v.contains(QLatin1String("0X"))) {
                v = hexMarked(v);
                if (!isNumber(v)) {
                    ctx.fail(T(3058) + quoted(cmd.Text) + kCrLf + quoted(v));
                    continue;
                }
            }
        } else {
            v = QStringLiteral("&H") + v;
        }
        const auto raw = isNumber(v) ? numberValue(v) : std::nullopt;
        if (!raw) {
            ctx.fault(QStringLiteral("Type mismatch: ") + values[i]);
            continue;
        }
        const double value = typedValue(*type, *raw);
        if (value < type->min || value > type->max) {
            ctx.fail(T(3059) + values[i] + kCrLf + T(3060) + whole(type->min) + QStringLiteral(" - ") +
                     whole(type->max) + kCrLf);
            continue;
        }
        const QStringList bytes = valueBytes(value, n, lowFirst);
        // With two bytes per value, the second value starts at slot 2.
        const qsizetype at = qsizetype(n) * i;
        for (int k = 0; room && k < n; ++k)
            cmd.Values[at + k] = bytes[k];
    }
}

// Sets the controller that eepromAddress reads, so it affects only commands parsed afterwards with
// the same ctx. An unknown name leaves the earlier choice in place.
void parseSetMcuType(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    if (pt == QLatin1String("HCS12XEQ"))
        ctx.controller = 4;
    else if (pt == QLatin1String("HCS08"))
        ctx.controller = 2;
    else
        ctx.fail(T(3028) + quoted(cmd.Text) + kCrLf);
}

} // namespace kiv::scripts
