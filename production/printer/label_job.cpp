/*
 * Turns lists of label types and counts into print jobs and asks the user about counts. Both lists
 * pass through Get_Label_Arr, and a type and its count belong together by their position. A job
 * checks the lists, asks the printer for its status, sets the label variables and then reads,
 * loads and sends one type after the other through the shared LabelPrinter. The edited flag and
 * the reprint memory belong to the caller and are changed here only when an input is accepted or
 * the type list differs.
 */
#include "production/printer/label_job.h"

#include "factorydb/operators/label_def.h"
#include "production/bridge/production_view.h"
#include "production/printer/label_printer.h"
#include "platform/codepage/codepage.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

#include <QDate>
#include <cmath>
#include <limits>
#include <optional>

namespace kiv::production {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int32_t kWarnColour = 33023;  // orange (BGR)

// A number as the list items are read: decimal, blanks around it allowed, rounded to the
// nearest whole number (a half to the even one).
std::optional<int32_t> labelNumber(const QString& item)
{
    bool ok = false;
    const double d = item.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d);
    // The range is tested before the cast, because converting a double outside the int32_t range
    // is undefined.
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(r);
}

QString joined(const std::vector<int32_t>& v, const QString& sep)
{
    QStringList parts;
    for (int32_t n : v)
        parts << QString::number(n);
    return parts.join(sep);
}

// The printer's code page prints a character it lacks as "?": each such character is named
// with its label type and line, before the job goes out.
void warnUnprintable(int32_t type, const std::vector<QString>& lines)
{
    // This only warns; the job goes on with the same lines. The scan by character runs just for
    // lines that do not fit as a whole.
    for (size_t n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (kiv::codepage::fitsCp1252(line))
            continue;
        QStringList shown;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // a character outside the basic plane is one pair of code units
            const bool pair = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate();
            const QString c = line.mid(i, pair ? 2 : 1);
            if (pair)
                ++i;
            if (!kiv::codepage::fitsCp1252(c)) {
                const char32_t code = pair ? QChar::surrogateToUcs4(c[0], c[1]) : char32_t(c[0].unicode());
                // The code is padded to at least four hex digits: an arrow U+2192 is listed as '→'
                // (U+2192), and once per line however often it occurs.
                const QString item = QStringLiteral("'") + c + QStringLiteral("' (U+") +
                                     QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper() +
                                     QStringLiteral(")");
                if (!shown.contains(item))
                    shown << item;
            }
        }
        // The stored line's own line ends are cut, since paneLine adds one.
        QString text = line;
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        paneLine(LNG_Get_Text(3844) + QString::number(type) + LNG_Get_Text(3845) + QString::number(n + 1) +
                     LNG_Get_Text(3846) + shown.join(QStringLiteral(", ")) + LNG_Get_Text(3847) + text,
                 kWarnColour);
    }
}

} // namespace

void paneLine(const QString& text, int32_t colour)
{
    int16_t bold = 0;
    QVariant size;
    QVariant clear(false);
    Production_Ext_Log(text + kCrLf, colour, bold, size, clear);
}

void resetLogoutCounter()
{
    // Without a production window there is no counter to reset, and the call does nothing.
    if (auto* v = productionView())
        v->setIdleMinutes(0);
}

QString labelDateText(const QDate& date)
{
    // An id of 0 is taken as language not loaded yet, so it is initialised before the format is
    // chosen. Id 2 gives slashes, every other id dots.
    if (gLngId == 0)
        LNG_Init();
    return date.toString(gLngId == 2 ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd.MM.yyyy"));
}

// With ";" as separator "1;2;" gives 1 and 2, while "1;;2" and "1;;" fail at the empty item, as
// just one trailing separator is dropped. On failure numbers is empty, so a caller never works
// with half a list; on success errText is left as it was. Negative numbers pass, and their meaning
// is left to the caller.
int16_t Get_Label_Arr(const QString& textIn, const QString& sep, std::vector<int32_t>& numbers, QString& errText,
                      int16_t& status)
{
    status = 0;
    numbers.clear();
    QString text = textIn;
    if (!sep.isEmpty() && text.endsWith(sep))
        text.chop(sep.size());
    if (text.isEmpty()) {
        errText = QStringLiteral("Keine Angabe im Label-String für 'Get_Label_Arr()'");
        status = 3;
        return status;
    }
    for (const QString& item : text.split(sep)) {
        const auto n = labelNumber(item);
        if (!n) {
            errText = QStringLiteral("Kein numerischer Wert im Label-String ") + textIn + QStringLiteral(" bei ") + item;
            status = 3;
            numbers.clear();
            return status;
        }
        numbers.push_back(*n);
    }
    return status;
}

// The printer link must already be open, because the check below reports a closed link as not
// ready. Types "5;7" with counts "2;1" send type 5 twice and type 7 once.
void Produktion_Label_DB_Drucken(const QString& labelTypes, const QString& partNumber, const QString& boardIndex,
                                 const QString& order, int32_t serialNumber, const QString& labelCounts,
                                 QString& errText, int16_t& status)
{
    std::vector<int32_t> counts, types;
    const QString sep = QStringLiteral(";");
    if (Get_Label_Arr(labelCounts, sep, counts, errText, status) != 0)
        return;
    if (Get_Label_Arr(labelTypes, sep, types, errText, status) != 0)
        return;
    if (counts.size() != types.size()) {
        errText = QStringLiteral("Label-Typ=") + labelTypes + QStringLiteral(" oder Anzahl=") + labelCounts +
                  QStringLiteral(" haben ungleiche Anzahl an Argumenten!");
        status = 6;
        return;
    }
    // One type with a count below 1 succeeds here without the printer being asked. In a longer
    // list such a count reaches the loop and sends no lines for its type.
    if (counts.size() == 1 && counts[0] < 1) {
        status = 0;
        return;
    }
    LabelPrinter& printer = labelPrinter();
    QString checkText;
    status = printer.check(gProductionDruckerType == 1, checkText);
    if (status == kPrinterLabelWaiting) {
        errText = QStringLiteral("Entfernen Sie das Label vom Drucker! Das Label wurde nicht gedruckt.");
        return;
    }
    if (status != 0) {
        errText = QStringLiteral("Drucker nicht bereit! Details: ") + kCrLf + checkText;
        return;
    }
    // All variables are set before the first label definition is read; if one is refused, the job
    // ends with nothing sent.
    const std::pair<const char*, QString> variables[] = {
        {"KIV_ANR", order},
        {"KIV_TNR", partNumber},
        {"KIV_LP_IDX", boardIndex},
        {"KIV_IDNrn", QString::number(serialNumber)},
        {"KIV_DATUM_AKT", labelDateText(QDate::currentDate())},
    };
    for (const auto& [name, value] : variables) {
        status = DB_ADO_Probatix_Set_Label_Kenner(QString::fromLatin1(name), value, errText);
        if (status != 0)
            return;
    }
    std::vector<int32_t> failed;
    QStringList reasons;
    for (size_t i = 0; i < types.size(); ++i) {
        std::vector<QString> lines;
        status = DB_ADO_Probatix_Read_Label_Def(types[i], partNumber, lines, errText, false);
        // A definition that cannot be read ends the whole job, unlike a failed send, after which
        // the next type is still tried. Types earlier in the list may already have been sent.
        if (status != 0) {
            printer.clearJob();
            return;
        }
        warnUnprintable(types[i], lines);
        printer.Label_Commands = lines;
        printer.Label_Command_Count = int16_t(lines.size());
        int16_t sent = 6;
        printer.Produktion_Label_Druckbefehl(int16_t(counts[i]), sent);
        // status now holds just this type's result. If type 5 fails and type 7 goes out it is 0
        // again, so the failed list, not status, decides the outcome after the loop.
        status = sent;
        if (sent != 0) {
            failed.push_back(types[i]);
            if (!printer.lastJobError().isEmpty())
                reasons << printer.lastJobError();
        }
    }
    // The printer object is shared, so the lines of this job must not stay loaded for a later one.
    printer.clearJob();
    if (!failed.empty()) {
        // every type must have gone out: the job fails and names each type that did not
        errText = QStringLiteral("Fehler beim Ausführen des Label-Druckbefehls! (Label-Typ ") +
                  joined(failed, QStringLiteral(", ")) + QStringLiteral(")");
        if (!reasons.isEmpty())
            errText += kCrLf + reasons.join(kCrLf);
        status = 6;
    }
    resetLogoutCounter();
}

// On refusal edited stays set and gFA.Label_Anzahl keeps its old value, so the next call checks
// the box again. With types "5;7" the box "2;1" is accepted and stored as typed, while "2" is
// refused for its length.
void Check_Label_Count(int16_t& edited, const QString& boxText, QString& errText, int16_t& status)
{
    status = 0;
    if (edited == 0)
        return;
    std::vector<int32_t> types, counts;
    QString splitErr;
    int16_t s = 0;
    // The second split runs only if the first succeeded, so splitErr describes the list that
    // failed.
    if (Get_Label_Arr(gFA.Label_Typ, QStringLiteral(";"), types, splitErr, s) != 0 ||
        Get_Label_Arr(boxText, QStringLiteral(";"), counts, splitErr, s) != 0) {
        errText = QStringLiteral("Die geänderte Labelanzahl ist ungültig: ") + splitErr;
        status = 3;
    } else if (counts.size() != types.size()) {
        errText = QStringLiteral("Die geänderte Anzahl der Labelanzahl (") + QString::number(counts.size()) +
                  QStringLiteral(") ist ungleich der Anzahl der Labeltypen (") + QString::number(types.size()) +
                  QStringLiteral(")!");
        status = 3;
    } else {
        edited = 0;
        gFA.Label_Anzahl = boxText;
    }
    if (!errText.isEmpty() && status != 0)
        kiv::prompt::msgBox(errText, kiv::prompt::Critical, QStringLiteral("Production_Ext_Automat_Start"));
}

void Label_Reprint_Dialog(ReprintMemory& memory, const std::vector<int32_t>& types, QString& counts,
                          int16_t& status)
{
    const QString typesText = joined(types, QStringLiteral(";"));
    // A new type list starts with one copy each, "1,1,1" for three types. For the same list the
    // counts accepted last are offered again.
    if (typesText != memory.types) {
        memory.types = typesText;
        memory.counts = QStringList(QList<QString>(qsizetype(types.size()), QStringLiteral("1"))).join(QLatin1Char(','));
    }
    const QString prompt = QStringLiteral("Geben Sie mit Komma (,) getrennt die jeweilige Anzahl der zu druckenden "
                                          "Labels ein:") +
                           kCrLf + QStringLiteral("Labeltypen: ") + typesText;
    QString preset = memory.counts;
    for (;;) {
        const std::optional<QString> answer = kiv::prompt::inputBox(prompt, QStringLiteral("Label nachdrucken"), preset);
        if (!answer) {
            status = 6;
            return;
        }
        // Retry after an empty answer shows the prompt again with the preset unchanged.
        if (answer->isEmpty()) {
            if (kiv::prompt::msgBox(LNG_Get_Text(1647), kiv::prompt::RetryCancel) == kiv::prompt::Retry)
                continue;
            status = 6;
            return;
        }
        // Stays 0 while no item is refused. Each bad item brings its own box and the answer to the
        // last one counts. A trailing comma leaves an empty item, which is refused as not numeric.
        int lastAnswer = 0;
        for (const QString& item : answer->split(QLatin1Char(','))) {
            const auto n = labelNumber(item);
            if (!n)
                lastAnswer = kiv::prompt::msgBox(QStringLiteral("Folgender Wert ist nicht numerisch: ") + item +
                                                     QStringLiteral(". Nochmals versuchen?"),
                                                 kiv::prompt::RetryCancel);
            else if (*n < 0)
                lastAnswer = kiv::prompt::msgBox(QStringLiteral("Folgender Wert ist kleiner als 0: ") + item +
                                                     QStringLiteral(" und damit ungültig. Nochmals versuchen?"),
                                                 kiv::prompt::RetryCancel);
        }
        if (lastAnswer == 0) {
            // The number of entries is not compared with the types here;
            // Produktion_Label_DB_Drucken refuses lists of unequal length.
            memory.counts = *answer;
            counts = *answer;
            status = 0;
            return;
        }
        if (lastAnswer != kiv::prompt::Retry) {
            status = 6;
            return;
        }
        // The refused entry is offered again, so the user corrects it instead of typing it anew.
        preset = *answer;
    }
}

} // namespace kiv::production
