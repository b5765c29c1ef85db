// Rules of the bit-timing calculator window's controls.
#include "can/calculator/baud_calculator_rules.h"

#include "shell/texts/lng.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kiv::can::calc {

// Turns the texts of the calculator's boxes into checked numbers for the search, and its results
// back into texts for the grid. checkInputs has to pass before readValues is used, because
// readValues reports no error and reads text without digits as 0. Both get their numbers from
// leadingNumber, which cannot tell a bad text from a zero, so isNumber judges the form separately.
// Failures are handed back as text ids, with 0 meaning go ahead, and the window shows the message.
double leadingNumber(const QString& text)
{
    QString digits;
    bool point = false;
    bool any = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        if (!any && digits.isEmpty() && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            digits += c;
            continue;
        }
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
            continue;
        }
        // Only the first point counts; a second one ends the number, so "1.2.3" gives 1.2.
        if (c == QLatin1Char('.') && !point) {
            digits += c;
            point = true;
            continue;
        }
        break;
    }
    if (!any)
        return 0;
    return QLocale::c().toDouble(digits);
}

bool isNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    QLocale().toDouble(t, &ok);
    // The second attempt lets a user whose locale has a decimal comma type a point as well.
    if (!ok)
        QLocale::c().toDouble(t, &ok);
    return ok;
}

double roundHalfEven(double x)
{
    // Halving first moves the tie away: 62.5 becomes 31.25, rounds to 31 and doubles to 62, while
    // 63.5 becomes 31.75, 32 and 64. std::round alone would take 62.5 to 63.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

int16_t checkInputs(const Inputs& in)
{
    // The order decides which message appears: empty boxes come before wrong forms, and each form
    // is tested before its range.
    if (in.baud.trimmed().isEmpty())
        return 721;
    if (in.samplePoint.trimmed().isEmpty())
        return 722;
    if (!isNumber(in.baud))
        return 723;
    const double baud = leadingNumber(in.baud);
    if (baud < 5 || baud > 1000)
        return 724;
    if (!isNumber(in.samplePoint))
        return 725;
    const double sp = leadingNumber(in.samplePoint);
    if (sp < 0 || sp > 100)
        return 726;
    if (!isNumber(in.deviation))
        return 727;
    const double dev = leadingNumber(in.deviation);
    if (dev < 0 || dev > 100)
        return 728;
    if (!isNumber(in.oscillator))
        return 732;
    return 0;
}

std::optional<QString> clockQuestion(bool useBusClock, const QString& oscConstant, int busClockMHz,
                                     const QString& oscText)
{
    if (!useBusClock) {
        // The box is compared as text, so "8.0" also raises the question; the bus clock below is
        // compared as a number. Any other oscillator constant asks nothing.
        if (oscConstant == QLatin1String("OSC_CLK_8MHZ") && oscText != QLatin1String("8"))
            return LNG_Get_Text(733) + oscText + LNG_Get_Text(736);
        if (oscConstant == QLatin1String("OSC_CLK_4MHZ") && oscText != QLatin1String("4"))
            return LNG_Get_Text(735) + oscText + LNG_Get_Text(734);
        return std::nullopt;
    }
    if (leadingNumber(oscText) != double(busClockMHz))
        return LNG_Get_Text(737) + QString::number(busClockMHz) + LNG_Get_Text(738) + oscText + LNG_Get_Text(739);
    return std::nullopt;
}

namespace {
int16_t wholeOf(const QString& text)
{
    QString t = text;
    // leadingNumber would stop at a comma; replaced, "87,5" is read as 87.5 and rounds to 88.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = roundHalfEven(leadingNumber(t));
    // The clamp comes before the cast because converting a double outside the range of int16_t is
    // undefined.
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}
} // namespace

SearchValues readValues(const Inputs& in)
{
    SearchValues v;
    v.kbaud = wholeOf(in.baud);
    v.samplePoint = wholeOf(in.samplePoint);
    v.deviation = wholeOf(in.deviation);
    const double osc = roundHalfEven(leadingNumber(in.oscillator));
    v.oscMHz = int32_t(std::clamp(osc, -2147483648.0, 2147483647.0));
    return v;
}

QString oscillatorTextFor(const QString& oscConstant)
{
    // Every constant other than the 8 MHz one, an empty one included, gives "4".
    return oscConstant == QLatin1String("OSC_CLK_8MHZ") ? QStringLiteral("8") : QStringLiteral("4");
}

QStringList gridHeader()
{
    // The order must match the cells of gridRow, and the count the seven columns set in Form_Load.
    return {QStringLiteral("Presc"), QStringLiteral("T_seg1"), QStringLiteral("T_seg2"), LNG_Get_Text(731),
            QStringLiteral("SP"), QStringLiteral("Err_Baud"), QStringLiteral("Err_SP")};
}

QStringList gridRow(const CAN_Bittiming_Result& r)
{
    QLocale l;
    // Keeps 1000 as "1000.00" instead of "1,000.00" in an English locale.
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return {QString::number(r.Presc), QString::number(r.T_seg1), QString::number(r.T_seg2),
            l.toString(r.Baud, 'f', 2), QString::number(r.SP), l.toString(r.Err_Baud, 'f', 2),
            l.toString(r.Err_SP, 'f', 2)};
}

int16_t applyCheck(const QString& firstDataCell, int selectedRowCount)
{
    // An empty first cell is the sign of a grid without results, as resetGrid leaves it. No
    // selected row at all passes here; the caller then goes by the current row.
    if (firstDataCell.isEmpty())
        return 729;
    if (selectedRowCount > 1)
        return 730;
    return 0;
}

std::pair<int, int> placeWindow(const Placement& p, int ownWidth)
{
    // All values are twips. With the graph window at 100, 9000 wide, and an own width of 6000, the
    // main window must be wider than 15300, the 200 being a margin.
    if (p.mainMaximized && p.graphLeft && p.graphTop && p.graphWidth
        && *p.graphLeft + *p.graphWidth + ownWidth + 200 < p.mainWidth)
        return {*p.graphLeft + *p.graphWidth, *p.graphTop};
    return {800, 400};
}

} // namespace kiv::can::calc
