/*
 * Two question loops run one after the other. The first turns a typed rate into a register word
 * through the bit-timing search; the second takes a word in hex and is reached when the computed
 * word is not accepted. Wrong input in either loop brings up a Retry/Cancel box, where Retry asks
 * again and anything else leaves with 6. The caller's code is written just before a return of 0,
 * so no cancelled path can change it.
 */
#include "windows/production/manual_baudrate.h"

#include "can/can_bittiming.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Benutzerdefinierte Baudrateneinstellung");

// Retry/Cancel box; true when the user wants to try again.
bool retry(const QString& text, const QString& title)
{
    return kiv::prompt::msgBox(text, kiv::prompt::RetryCancel | kiv::prompt::Exclamation, title) == kiv::prompt::Retry;
}

// The answer without a leading "0x" and a trailing "h".
QString stripped(QString text)
{
    // Both marks are optional and independent of each other: 0x1C, 1Ch and 1C all become 1C.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    if (text.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
        text.chop(1);
    return text.trimmed();
}

bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    value = QLocale().toDouble(text, &ok);
    // A text the user's locale rejects gets a second reading with the decimal point of the C
    // locale.
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

// Rounds halves to the even neighbour, as a whole rate is taken from a typed one.
int16_t wholeRate(double rate)
{
    // A half goes through the halved rate: 82.5 gives 2 * round(41.25) = 82 and 83.5 gives 2 *
    // round(41.75) = 84, while 83.3 is simply rounded to 83.
    const double r = std::fabs(rate - std::trunc(rate)) == 0.5 ? 2.0 * std::round(rate / 2.0) : std::round(rate);
    return int16_t(r);
}

QString hexWord(int16_t word)
{
    // The unsigned cast keeps a word with its top bit set from printing as a negative number:
    // -32768 shows as 8000. No zeros are put in front, so 0x001C shows as 1C.
    return QString::number(uint16_t(word), 16).toUpper();
}

} // namespace

int16_t Get_Manual_Baudrate(int32_t& code, int32_t currentCode)
{
    const QString title = QStringLiteral("Get_Manual_Baudrate");
    const QString proposal = kiv::can::kBaudText(CAN_Reg_To_kBaud(int16_t(currentCode)));
    int16_t word = 0;
    for (;;) {
        const auto answer = kiv::prompt::inputBox(QStringLiteral("Geben Sie die gewünschte Baudrate in kBit/s ein:"),
                                                  kTitle, proposal);
        if (!answer)
            return 6;
        if (answer->trimmed().isEmpty()) {
            if (retry(QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"), title))
                continue;
            return 6;
        }
        const QString text = stripped(answer->trimmed());
        double rate = 0;
        if (!readNumber(text, rate)) {
            if (retry(QStringLiteral("Geben Sie die Baudrate als gültige Zahl ein. Korrigieren?"), title))
                continue;
            return 6;
        }
        // The upper limit also keeps the rate within int16_t for wholeRate; infinity and NaN were
        // refused by readNumber.
        if (!(rate > 0) || rate > 1000) {
            if (retry(QStringLiteral("Die Baudrate muss zwischen 1-1000 kBit/s liegen. Korrigieren?"), title))
                continue;
            return 6;
        }
        std::vector<CAN_Bittiming_Result> rows;
        // A nonzero return is handled as no timing for this rate, so the first row is read only
        // after a return of 0.
        if (CAN_Bittiming_Search(rows, 8, 4, wholeRate(rate), 85) != 0) {
            if (retry(QStringLiteral("Für die angegebene Baudrate von ") + text + LNG_Get_Text(2909), title))
                continue;
            return 6;
        }
        const CAN_Bittiming_Result& best = rows.front();
        word = CAN_Bittiming_To_Reg(best.SJW, best.Presc, best.T_seg1, best.T_seg2);
        break;
    }

    const int use = kiv::prompt::msgBox(QStringLiteral("Soll die PCAN-Einstellung ") + hexWord(word) +
                                            QStringLiteral("h für BTR0/1 verwendet werden?"),
                                        kiv::prompt::YesNo | kiv::prompt::Question, title);
    if (use == kiv::prompt::Yes) {
        code = word;
        return 0;
    }

    const QString boxTitle = QStringLiteral("cbBaudrate");
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    for (;;) {
        const auto answer = kiv::prompt::inputBox(
            QStringLiteral("Geben Sie die gewünschte Registereinstellung für BTR0/1 in hex ein.\n"
                           "(siehe Bit-Timing-Werkzeug 'BaudTool' auf der Webseite des Adapterherstellers)"),
            kTitle, hexWord(word));
        if (!answer)
            return 6;
        if (answer->trimmed().isEmpty()) {
            if (retry(QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"), boxTitle))
                continue;
            return 6;
        }
        const QString text = stripped(answer->trimmed());
        // At least one digit is required, so an entry of just 0x, which is stripped to nothing, is
        // refused here.
        if (!hexDigits.match(text).hasMatch()) {
            if (retry(QStringLiteral("Geben Sie einen gültigen Hex-Wert ein. Korrigieren?"), boxTitle))
                continue;
            return 6;
        }
        if (text.size() >= 5) {
            if (retry(QStringLiteral("Der Hex-Wert darf maximal aus 4 Zeichen bestehen. Korrigieren?"), boxTitle))
                continue;
            return 6;
        }
        // Four digits at most fit 16 bits exactly. The step through int16_t extends the sign, as
        // for the computed word: 001C becomes 28 and FFFF becomes -1.
        code = int16_t(uint16_t(text.toUInt(nullptr, 16)));
        return 0;
    }
}
