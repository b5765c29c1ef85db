// The CAN message notation of CAN_WRITE, CAN_READ and CAN_READ_CF.
#include "scripts/parser/script_numbers.h"
#include "scripts/parser/script_parse_context.h"
#include "scripts/script_log.h"
#include "scripts/script_parser.h"
#include "shell/texts/lng.h"

using namespace kiv::scripts;

// Reads positions 1 to 11 as ID, frame type, length and data. pos counts the written fields and d
// the data bytes filled; they drift apart because one quoted text can fill several bytes. With
// cfMode 0, 100,0,3,"AB",5 puts 65 and 66 in DATA[0] and DATA[1] and 5 in DATA[2], and the missing
// fields zero DATA[3] to DATA[7]. A non-zero cfMode gives positions 4 and 5 another meaning.
int16_t Script_Parse_CAN_Message(QString& text, Script_Command& record, QString& errorText, int16_t cfMode)
{
    int16_t result = 0;
    // Does not leave the function: the loop goes on, so one pass can log the faults of several
    // fields. The result stays 6 from then on, and the record may be partly filled.
    auto fail = [&](const QString& message) {
        Script_Write_Log(message, kScriptRed, true, errorText);
        result = 6;
    };
    auto T = [](int16_t id) { return LNG_Get_Text(id); };
    const QStringList fields = text.split(QLatin1Char(','));
    int d = 0;
    for (int pos = 1; pos <= 11; ++pos) {
        if (pos > fields.size()) {
            if (pos <= 3) {
                fail(T(2959) + quoted(text) + kCrLf);
            } else if (d < 8) {
                record.Msg.DATA[d] = 0;
                ++d;
            }
            continue;
        }
        // The upper case applies to quoted text as well, so "ab" is stored as 65, 66.
        const QString field = fields[pos - 1].trimmed().toUpper();
        if (pos >= 4 && field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"'))) {
            const QString t = field.mid(1, field.size() - 2);
            if (cfMode == 0) {
                // The first test counts from the field position, the second from the bytes really
                // filled. After a six-character text at position 4, "ABC" at position 5 passes the
                // first with 3 + 1 = 4 but fails the second with 6 + 3 = 9.
                if (t.size() + (pos - 4) > 8) {
                    fail(T(3080) + quoted(text) + kCrLf + T(3081) + quoted(t) + kCrLf);
                } else if (d + t.size() > 8) {
                    fail(QStringLiteral("ERROR: Subscript out of range: ") + quoted(text) + kCrLf);
                } else {
                    record.Param6 = QString::number(pos - 4) + QLatin1Char(',') + QString::number(t.size());
                    for (QChar c : t)
                        record.Msg.DATA[d++] = uint8_t(c.unicode() & 0xFF);
                }
            } else if (pos == 5) {
                // For a cf command the text is kept whole with its length, and no data byte is
                // written.
                record.Param3 = t;
                record.Param4 = QString::number(t.size());
            } else {
                fail(T(3078) + quoted(text) + kCrLf + T(3079) + quoted(t) + kCrLf);
            }
            continue;
        }
        const QString number = canNumberForm(field);
        if (!isNumber(number)) {
            fail(T(3082) + quoted(text) + kCrLf + T(3083) + quoted(field) + kCrLf);
            continue;
        }
        const std::optional<double> value = numberValue(number);
        // Without a value v is 0, which would pass the range tests, so the branches below test
        // value too.
        const double v = value ? roundEven(*value) : 0;
        if (pos == 1) {
            if (!value || v > 2147483647.0 || v < -2147483648.0)
                fail(QStringLiteral("ERROR: Overflow: ") + quoted(field) + kCrLf);
            else
                record.Msg.ID = int32_t(v);
        } else if (pos == 2) {
            // Compares the unrounded value, so 0.4 is refused and not rounded to a standard frame.
            if (value && *value == 0)
                record.Msg.MSGTYPE = MSGTYPE_STANDARD;
            else if (value && *value == 1)
                record.Msg.MSGTYPE = MSGTYPE_EXTENDED;
            else
                fail(T(3014) + quoted(text) + kCrLf + T(3011));
        } else if (pos == 3) {
            if (value && *value >= 0 && *value <= 8 && *value == v)
                record.Msg.LEN = uint8_t(v);
            else
                fail(T(2958) + quoted(text) + kCrLf + T(3013));
        } else if (pos == 4 && cfMode != 0) {
            // A cf command keeps 0 to 6 here as text. d does not move, so numbers from position 5
            // on fill DATA from index 0.
            if (!value || v >= 7 || v < 0)
                fail(T(3012) + quoted(text) + kCrLf + T(3077));
            else
                record.Param2 = field;
        } else if (!value || v < 0 || v > 255) {
            fail(QStringLiteral("ERROR: Overflow: ") + quoted(field) + kCrLf);
        } else if (d >= 8) {
            fail(QStringLiteral("ERROR: Subscript out of range: ") + quoted(text) + kCrLf);
        } else {
            record.Msg.DATA[d++] = uint8_t(v);
        }
    }
    // Fields 12 to 15 go to Param2 to Param5, and only when the message itself had no error.
    if (fields.size() > 11 && result == 0) {
        record.Param2 = fields[11].trimmed();
        record.Param3 = QStringLiteral("0");
        record.Param4 = QStringLiteral("0");
        for (int pos = 13; pos <= fields.size(); ++pos) {
            const QString field = fields[pos - 1].trimmed();
            if (pos > 15) {
                fail(T(3062) + kCrLf);
                continue;
            }
            if (!isNumber(field)) {
                fail(T(3064) + quoted(field) + kCrLf);
                continue;
            }
            // A number without a value becomes -1 and so fails the range tests of positions 13 and
            // 14.
            const double v = numberValue(field).value_or(-1);
            if (pos == 13) {
                // Only whole multiples of 8 pass, so 56 is the highest accepted value; 62 leaves a
                // remainder of 6.
                if (v >= 0 && v <= 62 && v == roundEven(v) && qlonglong(v) % 8 == 0)
                    record.Param3 = field;
                else
                    fail(T(3063) + quoted(field) + kCrLf);
            } else if (pos == 14) {
                if (v > 0 && v <= 32)
                    record.Param4 = field;
                else
                    fail(T(3063) + quoted(field) + kCrLf);
            } else {
                record.Param5 = field;
            }
        }
    }
    return result;
}
