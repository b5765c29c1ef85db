// Bit timing of the CAN controllers and the bit-timing search.
#include "can/can_bittiming.h"

#include "can/can_baud_table.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kAdapterClock = 8000000;

// Only shows the message and then returns; the caller still has to leave with its own error
// result.
void reportOverflow(const char* procedure)
{
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(QStringLiteral("ERROR: Overflow"), kiv::prompt::Critical, QString::fromLatin1(procedure));
}

QLocale userLocale()
{
    QLocale l;
    // Without this option a locale may write 1000 with a group separator.
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

} // namespace

QString kiv::can::kBaudText(double kbaud)
{
    QString t = userLocale().toString(kbaud, 'f', 2);
    const QString point = userLocale().decimalPoint();
    if (t.contains(point)) {
        // The decimal point stops the loop before the zeros of the whole part: "10.00" shrinks to
        // "10." and then, with the point removed, to "10".
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(point))
            t.chop(point.size());
    }
    return t;
}

namespace {

// Rounds halves to the even neighbour.
double roundEven(double x)
{
    // std::round takes halves away from zero, so exact halves are rounded at half size and
    // doubled: 62.5 gives 62, 63.5 gives 64.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

} // namespace

double CAN_Bittiming_Baudrate(int32_t clock, int16_t presc, int16_t tseg1, int16_t tseg2)
{
    // The added 1 is the synchronisation segment, which belongs to the bit time but to neither
    // TSEG field.
    const int16_t nq = int16_t(tseg1 + tseg2 + 1);
    const int64_t divisor = int64_t(nq) * presc * 1000;
    if (divisor == 0)
        return 1000;
    return double(clock) / double(divisor);
}

int16_t CAN_Bittiming_To_Reg(int16_t sjw, int16_t presc, int16_t tseg1, int16_t tseg2)
{
    // Limiting SJW to 2 keeps the top bit clear, so the largest word is 0x7F7F and fits int16_t.
    if (sjw > 2)
        sjw = 2;
    if (sjw < 1 || presc < 1 || presc > 64 || tseg1 < 1 || tseg1 > 16 || tseg2 < 1 || tseg2 > 8) {
        reportOverflow("CAN_Bittiming_To_Reg");
        return 0;
    }
    // Fields are stored less one: SJW 1, prescaler 4, TSEG1 13 and TSEG2 2 give 0x300 + 0x10 + 0xC
    // = 0x031C.
    return int16_t((sjw - 1) * 0x4000 + (presc - 1) * 0x100 + (tseg2 - 1) * 0x10 + (tseg1 - 1));
}

// Not a full inverse of CAN_Bittiming_To_Reg: an SJW of 3 or 4 can come out here, but packs again
// as 2.
int16_t CAN_Reg_To_Bittiming(int16_t reg, int16_t& sjw, int16_t& presc, int16_t& tseg1, int16_t& tseg2)
{
    const uint16_t w = uint16_t(reg);
    sjw = int16_t(((w >> 14) & 0x3) + 1);
    presc = int16_t(((w >> 8) & 0x3F) + 1);
    tseg2 = int16_t(((w >> 4) & 0x7) + 1);
    tseg1 = int16_t((w & 0xF) + 1);
    return 0;
}

// For 0x4B14 the prescaler is 12 and the bit has 5 + 2 + 1 = 8 quanta, so 8000000 / 96000 gives
// 83.33.
double CAN_Reg_To_kBaud(int16_t reg)
{
    int16_t sjw = 0, presc = 0, tseg1 = 0, tseg2 = 0;
    CAN_Reg_To_Bittiming(reg, sjw, presc, tseg1, tseg2);
    const double kbaud = CAN_Bittiming_Baudrate(kAdapterClock, presc, tseg1, tseg2);
    return std::round(kbaud * 100.0) / 100.0;
}

int16_t CAN_Baud_Reg_Parse(const QString& regText, int32_t& reg, QString& display)
{
    if (!regText.endsWith(QLatin1Char('h'), Qt::CaseInsensitive)) {
        display = QStringLiteral(" [n/a]");
        return 5;
    }
    const QString hex = regText.left(regText.size() - 1);
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    if (!hexDigits.match(hex).hasMatch()) {
        display = QStringLiteral(" [") + hex + LNG_Get_Text(2765);
        return 5;
    }
    // At most four digits passed the pattern, so the value fits 16 bits. The signed cast gives
    // "8888h" the same form as the table codes.
    const int16_t word = int16_t(uint16_t(hex.toUInt(nullptr, 16)));
    reg = word;
    display = QStringLiteral(" [") + hex + QStringLiteral("h ") + kiv::can::kBaudText(CAN_Reg_To_kBaud(word)) + QStringLiteral("k]");
    return 0;
}

QString CAN_Baud_Reg_To_Text(int32_t code)
{
    QVariant value = int(code);
    // The space keeps Combobox_CAN_Get from opening a message box and makes a miss visible, since
    // only a hit clears it. The user flag stays 0, otherwise an unlisted code would return "USER"
    // instead of its computed rate.
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    const QString name = Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, value, err, user).toString();
    if (err.isEmpty())
        return name;
    return kiv::can::kBaudText(CAN_Reg_To_kBaud(int16_t(code))) + QLatin1Char('k');
}

int16_t CAN_Bittiming_Search(std::vector<CAN_Bittiming_Result>& results, int32_t oscMHz, int16_t maxDevPercent,
                             int16_t wishedKBaud, int16_t wishedSP)
{
    results.clear();
    const int64_t clock64 = int64_t(oscMHz) * 1000000;
    if (clock64 > INT32_MAX || clock64 < INT32_MIN) {
        reportOverflow("CAN_Bittiming_Search");
        return 5;
    }
    if (wishedKBaud <= 0)
        return 5;
    const double clock = double(clock64);
    results.reserve(11);
    for (int16_t presc = 1; presc <= 64; ++presc) {
        for (int16_t tseg1 = 4; tseg1 <= 16; ++tseg1) {
            for (int16_t tseg2 = 2; tseg2 <= 8; ++tseg2) {
                const int nq = tseg1 + 1 + tseg2;
                // The deviation is measured on the rate rounded to whole kbit/s: 16 MHz with
                // prescaler 24 and 8 quanta gives 83.33, taken as 83, which is an exact hit for a
                // wished 83.
                const double baud = roundEven(clock / double(nq * presc) / 1000.0);
                const double errBaud = std::fabs(baud - wishedKBaud) / wishedKBaud * 100.0;
                // The limit itself is excluded, so a maximum deviation of 0 finds nothing, not
                // even exact rates.
                if (!(errBaud < maxDevPercent))
                    continue;
                // The sample point lies after the synchronisation segment and TSEG1: with TSEG1 13
                // and TSEG2 2 it is 14 / 16 = 87.5 percent, rounded to the even 88.
                const double sp = roundEven(double(tseg1 + 1) / nq * 100.0);
                CAN_Bittiming_Result row;
                row.Presc = presc;
                row.T_seg1 = tseg1;
                row.T_seg2 = tseg2;
                row.SJW = tseg2 >= 4 ? int16_t(4) : tseg2;
                row.Baud = baud;
                row.SP = int16_t(sp);
                row.Err_Baud = errBaud;
                row.Err_SP = wishedSP == 0 ? 0.0 : std::fabs(sp - wishedSP) / wishedSP * 100.0;
                results.push_back(row);
            }
        }
    }
    if (results.empty())
        return 5;
    // The order matters: the second sort works only inside runs of equal Err_Baud, which the first
    // one creates.
    CAN_Bittiming_Sort_Baud(results);
    CAN_Bittiming_Sort_SP(results);
    return 0;
}

void CAN_Bittiming_Sort_Baud(std::vector<CAN_Bittiming_Result>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CAN_Bittiming_Result& a, const CAN_Bittiming_Result& b) { return a.Err_Baud < b.Err_Baud; });
}

void CAN_Bittiming_Sort_SP(std::vector<CAN_Bittiming_Result>& rows)
{
    auto first = rows.begin();
    while (first != rows.end()) {
        // Exact comparison of doubles works because equal deviations come from the same
        // calculation. Rates equally far above and below the wish, such as 124 and 126 for 125,
        // share a run. The run holds at least its first row, so the loop advances.
        auto last = std::find_if(first, rows.end(),
                                 [&](const CAN_Bittiming_Result& r) { return r.Err_Baud != first->Err_Baud; });
        std::stable_sort(first, last,
                         [](const CAN_Bittiming_Result& a, const CAN_Bittiming_Result& b) { return a.Err_SP < b.Err_SP; });
        first = last;
    }
}
