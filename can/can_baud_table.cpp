// The baud-rate table and its conversions.
#include "can/can_baud_table.h"
#include "can/can_access_port.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>

std::array<CAN_Baud_Entry, kCanBaudRows> gCanBaudTable;

namespace {

bool gTableBuilt = false;

const char* modeName(int16_t mode)
{
    switch (mode) {
    case 0: return "CAN_BAUD_NR_TO_TXT";
    case 1: return "CAN_BAUD_TXT_TO_REG";
    case 2: return "CAN_BAUD_REG_TO_NR_INTERN";
    case 3: return "CAN_BAUD_NR_TO_REG";
    case 4: return "CAN_BAUD_TXT_TO_NR";
    case 5: return "CAN_BAUD_REG_TO_TXT";
    case 6: return "CAN_BAUD_REG_TO_NR";
    default: return "";
    }
}

// The result of a miss stands for 125k in whatever form the mode returns: 796 is its code 0x031C,
// 4 its row index and 5 its module number.
QVariant modeDefault(int16_t mode)
{
    switch (mode) {
    case 0: case 5: return QStringLiteral("125k");
    case 1: case 3: return 796;
    case 2: return 4;
    case 4: case 6: return 5;
    default: return {};
    }
}

// The leading number of a text ("83,3k" gives 83; "250.5k" gives 250.5), nullopt when none.
QString leadingNumber(const QString& text)
{
    // The pattern is anchored at the start and knows only the point as decimal sign, so a comma
    // ends the number. Without a match the result is an empty text, which leadingValue turns into
    // 0.
    static const QRegularExpression rx(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?"));
    const auto m = rx.match(text);
    return m.hasMatch() ? m.captured(0).trimmed() : QString();
}

// A hexadecimal literal "&H1C2F" as a number (16-bit words sign-extended, as the callers hold them).
bool hexLiteral(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return false;
    bool ok = false;
    const qlonglong n = t.mid(2).toLongLong(&ok, 16);
    // Words from 0x8000 up become negative to compare equal with the table codes: "&H8888" gives
    // -30584, while "&H1C2F" stays 7215.
    if (ok)
        out = double(n >= 0x8000 && n <= 0xFFFF ? n - 0x10000 : n);
    return ok;
}

double leadingValue(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return v.toDouble();
    double hex = 0;
    if (hexLiteral(v.toString(), hex))
        return hex;
    return leadingNumber(v.toString()).toDouble();
}

// Stricter than leadingValue: the whole text must be a number or a hexadecimal literal. "5" equals
// 5, but "5k" matches nothing.
bool numberEquals(const QVariant& v, int32_t x)
{
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        ok = hexLiteral(v.toString(), d);
        if (!ok)
            d = v.toString().trimmed().toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    return ok && d == double(x);
}

} // namespace

void CAN_Baud_Table_Init()
{
    if (gTableBuilt)
        return;
    struct Row { int16_t nr; const char* name; int32_t reg; };
    // The position in this list is the row index handed out by mode 2 and baudRowOfNr, and it
    // differs from the module number: 100k has number 9 but index 5. The user-defined row must
    // stay at kCanBaudUserRow.
    static const Row rows[kCanBaudRows] = {
        {1, "1000k", 0x0014}, {2, "800k", 0x0016}, {3, "500k", 0x001C}, {4, "250k", 0x011C},
        {5, "125k", 0x031C}, {9, "100k", 0x432F}, {10, "83k", 0x4B14}, {6, "50k", 0x472F},
        {11, "33k", 0x1D14}, {7, "20k", 0x532F}, {8, "10k", 0x672F}, {99, "user-def", kCanBaudUserMarker},
    };
    for (int i = 0; i < kCanBaudRows; ++i)
        gCanBaudTable[size_t(i)] = CAN_Baud_Entry{rows[i].nr, QString::fromLatin1(rows[i].name), rows[i].reg};
    gTableBuilt = true;
}

QVariant Combobox_CAN_Get(int16_t mode, QVariant& value, QString& errText, int16_t& userFlag)
{
    CAN_Baud_Table_Init();
    QVariant result = modeDefault(mode);
    const QString name = QString::fromLatin1(modeName(mode));

    // A name with a decimal comma is cut to its whole part to meet the table: "83,3k" becomes
    // "83k". The caller's value is changed as well.
    if ((mode == 1 || mode == 4) && value.toString().contains(QLatin1Char(','))) {
        const double n = leadingValue(value);
        value = QString::number(n, 'g', 15) + QLatin1Char('k');
    }
    for (const CAN_Baud_Entry& row : gCanBaudTable) {
        bool match = false;
        switch (mode) {
        case 0: case 3: match = numberEquals(value, row.Nr); break;
        case 1: case 4: match = value.toString().trimmed().toUpper() == row.Name.toUpper(); break;
        case 2: case 5: case 6: match = numberEquals(value, row.Reg); break;
        default: break;
        }
        if (!match)
            continue;
        switch (mode) {
        case 0: case 5: result = row.Name; break;
        case 1: case 3: result = row.Reg; break;
        // The row is a reference into the contiguous array, so the pointer difference is its
        // index.
        case 2: result = int(&row - gCanBaudTable.data()); break;
        case 4: case 6: result = row.Nr; break;
        }
        // A cleared errText is the sign of a hit for callers that passed in a non-empty one.
        errText.clear();
        return result;
    }
    // Reached only after the table search failed, so a listed rate wins over the user-defined
    // reading.
    if (userFlag > 0) {
        if (mode == 5 && !numberEquals(value, 0)) {
            errText.clear();
            return QStringLiteral("USER");
        }
        if (mode == 1) {
            // The text is read as hexadecimal with its H removed, and comes back as text, not as a
            // number: "1D15h" gives "&H1D15". Zero or unreadable digits fall through to the miss
            // message.
            const QString rest = value.toString().toUpper().remove(QLatin1Char('H'));
            bool ok = false;
            const qlonglong n = rest.toLongLong(&ok, 16);
            if (ok && n != 0) {
                errText.clear();
                return QStringLiteral("&H") + rest;
            }
        }
        // Any code outside the table counts as user-defined here, with no check of the value.
        if (mode == 6) {
            errText.clear();
            return 99;
        }
    }
    const double lead = leadingValue(value);
    const QString hex = QString::number(qlonglong(lead), 16).toUpper();
    QString message = LNG_Get_Text(2549) + hex + QStringLiteral("h (") + value.toString() + LNG_Get_Text(2752) + name;
    // The incoming errText selects the channel. Callers that want no message box must pass
    // something non-empty, such as a single space; with an empty one, the returned default is the
    // only thing they get back.
    if (!errText.isEmpty()) {
        errText = message;
    } else if (!kiv::can::canAccessPort().flashCmdMode()) {
        kiv::prompt::msgBox(message, kiv::prompt::Critical | kiv::prompt::OkOnly, QStringLiteral("Combobox_CAN_Get"));
    }
    return result;
}

bool CAN_Baud_Reg_Known(int32_t code)
{
    CAN_Baud_Table_Init();
    // The marker is itself the code of the user-defined row, so it has to be ruled out before the
    // loop would find it.
    if (code == kCanBaudUserMarker)
        return false;
    for (const CAN_Baud_Entry& row : gCanBaudTable)
        if (row.Reg == code)
            return true;
    return false;
}

namespace kiv::can {
int baudRowOfNr(int nr)
{
    CAN_Baud_Table_Init();
    for (int i = 0; i < kCanBaudRows; ++i)
        if (gCanBaudTable[size_t(i)].Nr == nr)
            return i;
    return -1;
}
} // namespace kiv::can
