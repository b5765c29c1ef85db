/*
 * Asks the operator for the data of an order typed in by hand and writes the answers into
 * gVA.Auftrag. Both input functions first let Parse_Manual_Input load the remembered line as
 * defaults, then put their questions one after another through askUntil, and save the new line in
 * the settings only after the last answer. joinFields and splitFields turn the fields into that
 * line and back. askAeNumber stands apart: it returns the accepted number and keeps the last entry
 * in ManualState, without touching gVA.
 */
#include "production/manual/manual_input.h"

#include "factorydb/store/station_info.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace kiv::production::manual {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kNothing = QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?");

// A quote in the middle of a field needs no quoting, because splitFields gives a quote a meaning
// only at the start of a field.
bool needsQuotes(const QString& f)
{
    return f.contains(QLatin1Char(',')) || f.startsWith(QLatin1Char('"')) || f.startsWith(QLatin1Char('\''));
}

// Asks until an entry passes check ("" = accepted); nullopt on any Cancel.
template <class Check>
std::optional<QString> askUntil(const QString& prompt, const QString& title, const QString& def, Check check)
{
    // Each round offers def again, not the refused entry. The text from check doubles as the
    // question shown with Retry and Cancel.
    for (;;) {
        const std::optional<QString> entry = kiv::prompt::inputBox(prompt, title, def);
        if (!entry)
            return std::nullopt;
        const QString refusal = check(*entry);
        if (refusal.isEmpty())
            return entry;
        if (kiv::prompt::msgBox(refusal, kiv::prompt::RetryCancel, kiv::prompt::programTitle()) != kiv::prompt::Retry)
            return std::nullopt;
    }
}

QString checkQuantity(const QString& e)
{
    double v = 0;
    if (e.isEmpty())
        return kNothing;
    if (!numberValue(e, v))
        return QStringLiteral("Eingegebene Stückzahl ist keine Zahl! Nochmals versuchen?");
    // The range is tested before rounding: 2.5 passes and becomes 3 in rounded, while 0.6 is
    // refused although it would round to 1.
    if (v < 1 || v > 100000)
        return QStringLiteral("Eingegebene Stückzahl ist nicht im gültigen Bereich von 1 - 100000!  Nochmals versuchen?");
    return {};
}

QString checkNotEmpty(const QString& e) { return e.isEmpty() ? kNothing : QString(); }

// Halves go away from zero, 2.5 to 3. Text that is no number or lies outside the int32_t range
// gives 0, so the cast cannot overflow.
int32_t rounded(const QString& text)
{
    double v = 0;
    if (!numberValue(text, v) || !std::isfinite(v) || std::fabs(v) > 2147483647.0)
        return 0;
    return int32_t(std::llround(v));
}

// The field order is the one Parse_Manual_Input reads. The commission comes from Last_Komission,
// since KOMM may have lost its apostrophes or hold the fixed repair text.
QString rememberedVa(const ManualState& state)
{
    const auto& a = gVA.Auftrag;
    return joinFields({a.MNR, QString::number(a.MENG), QString::number(a.Seriennummer), state.Last_Komission,
                       a.Teilenummer});
}

void extLog(const QString& text)
{
    if (productionPort().shared.extLog)
        productionPort().shared.extLog(text, 0, false, 9, false);
}

} // namespace

// The fields A,1 and 5 become "A,1",5 and a field "x becomes """x".
QString joinFields(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) {
        if (needsQuotes(f)) {
            QString q = f;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << f;
        }
    }
    QString t = out.join(QLatin1Char(','));
    // The settings file drops one pair of quotes around a whole value.
    if (t.size() >= 2 && t.front() == QLatin1Char('"') && t.back() == QLatin1Char('"'))
        t = QLatin1Char('"') + t + QLatin1Char('"');
    return t;
}

// Reads a,"b,c", as three fields: a, then b,c, then an empty one. An empty text gives one empty
// field, so the list has at least one entry.
QStringList splitFields(const QString& text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        QString field;
        bool quoted = false;
        if (i < n && text[i] == QLatin1Char('"')) {
            // a quoted field: up to the closing quote that a comma or the end follows
            qsizetype j = i + 1;
            QString inner;
            bool closed = false;
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        inner += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    // A single quote mark closes the field only before a comma or the end.
                    // Otherwise, as in "a"b,c, the field is read again as plain text and keeps its
                    // quotes: "a"b, then c.
                    closed = j + 1 == n || text[j + 1] == QLatin1Char(',');
                    break;
                }
                inner += text[j++];
            }
            if (closed) {
                field = inner;
                i = j + 1;
                quoted = true;
            }
        }
        if (!quoted) {
            const qsizetype c = text.indexOf(QLatin1Char(','), i);
            field = text.mid(i, c < 0 ? -1 : c - i);
            i = c < 0 ? n : c;
        }
        out << field;
        if (i >= n)
            break;
        ++i;  // the comma
        if (i == n) {
            out << QString();
            break;
        }
    }
    return out;
}

// The C format is tried first, so 1.000 is 1 even where the system uses the point for thousands;
// the system's format serves only entries the C format refuses.
bool numberValue(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        value = QLocale::system().toDouble(t, &ok);
    return ok && std::isfinite(value);
}

void Parse_Manual_Input(ManualState& state)
{
    auto& a = gVA.Auftrag;
    if (gFA_Mode == 0) {
        if (gProductionManualInputVA.isEmpty())
            return;
        const QStringList f = splitFields(gProductionManualInputVA);
        // With fewer than four fields the order data in gVA stay as they are. A fifth field is the
        // Teilenummer; a shorter line lets MNR take its place.
        if (f.size() >= 4) {
            a.MNR = f[0];
            a.MENG = rounded(f[1]);
            a.Seriennummer = rounded(f[2]);
            a.KOMM = f[3];
            state.Last_Komission = f[3];
        }
        a.Teilenummer = f.size() >= 5 ? f[4] : a.MNR;
    } else if (!gProductionManualInputFA.isEmpty()) {
        const QStringList f = splitFields(gProductionManualInputFA);
        if (f.size() >= 2) {
            a.MNR = f[0];
            a.MENG = rounded(f[1]);
        }
    }
}

// A Cancel returns 6 at once: the defaults and the answers already taken stay in gVA, but the
// remembered line is not rewritten.
int16_t Manual_Order_Input(ManualState& state)
{
    auto& a = gVA.Auftrag;
    extLog(QStringLiteral("Manuelle Eingabe...") + kCrLf);
    Parse_Manual_Input(state);
    if (gFA_Mode == 1) {
        a.KOMM = QStringLiteral("Lager");
    } else {
        const auto k = askUntil(QStringLiteral("Geben Sie die Komission ein:"), QStringLiteral("Komission"), a.KOMM,
                                checkNotEmpty);
        if (!k)
            return 6;
        // gVA gets the commission without apostrophes, O'Neil as ONeil, while Last_Komission keeps
        // it as typed for the next default.
        a.KOMM = QString(*k).remove(QLatin1Char('\''));
        state.Last_Komission = *k;
    }
    const auto q = askUntil(QStringLiteral("Geben Sie die Stückzahl ein:"), QStringLiteral("Stückzahl"),
                            QString::number(a.MENG), checkQuantity);
    if (!q)
        return 6;
    a.MENG = rounded(*q);
    const auto m = askUntil(QStringLiteral("Geben Sie die Teilenummer ein:"), QStringLiteral("Teilenummer"), a.MNR,
                            checkNotEmpty);
    if (!m)
        return 6;
    a.MNR = *m;
    a.KTXT = QStringLiteral("n/a");
    if (gFA_Mode == 1) {
        gProductionManualInputFA = joinFields({a.MNR, QString::number(a.MENG)});
        Save_Config_INI(QStringLiteral("ProductionManualInputFA"), 1);
    } else {
        gProductionManualInputVA = rememberedVa(state);
        Save_Config_INI(QStringLiteral("ProductionManualInputVA"), 1);
    }
    return 0;
}

// MNR and Last_Komission are not asked for here; they go into the remembered line with the values
// they hold at that moment.
int16_t Manual_Repair_Input(ManualState& state)
{
    auto& a = gVA.Auftrag;
    Parse_Manual_Input(state);
    const auto t = askUntil(QStringLiteral("Geben Sie die Teilenummer vom Aufkleber ein:"), QStringLiteral("Teilenummer"),
                            a.Teilenummer, checkNotEmpty);
    if (!t)
        return 6;
    a.Teilenummer = *t;
    const auto s = askUntil(QStringLiteral("Geben Sie die Seriennummer einer Baugruppe der Reperatur ein:"),
                            QStringLiteral("S/N"), QString::number(a.Seriennummer), [](const QString& e) {
                                double v = 0;
                                if (e.isEmpty())
                                    return kNothing;
                                if (!numberValue(e, v))
                                    return QStringLiteral("Eingegebene Seriennummer ist keine Zahl! Nochmals versuchen?");
                                // The highest number accepted is 16777215, the largest value 24
                                // bits hold.
                                if (v < 1 || v > 16777215)
                                    return QStringLiteral("Eingegebene Seriennummer ist nicht im gültigen Bereich von 1 "
                                                          "- 2^24!  Nochmals versuchen?");
                                return QString();
                            });
    if (!s)
        return 6;
    a.Seriennummer = rounded(*s);
    const auto q = askUntil(QStringLiteral("Geben Sie die Stückzahl ein:"), QStringLiteral("Stückzahl"),
                            QString::number(a.MENG), checkQuantity);
    if (!q)
        return 6;
    a.MENG = rounded(*q);
    a.KOMM = QStringLiteral("KIV Reparatur");
    a.Datum = kiv::factorydb::store::now().date().toString(QStringLiteral("dd.MM.yyyy"));
    gProductionManualInputVA = rememberedVa(state);
    Save_Config_INI(QStringLiteral("ProductionManualInputVA"), 1);
    return 0;
}

// With yy 25, AE250123 and AE240123 pass and AE230123 is refused. Small letters pass too, since
// the prefix is upper-cased for the comparison, and the caller gets the entry as typed. Blanks
// count towards the eight characters.
QString checkAeNumber(const QString& entry, int yy)
{
    if (entry.isEmpty())
        return kNothing;
    if (entry.left(2).toUpper() != QLatin1String("AE"))
        return QStringLiteral("Die AE-Nummer muss mit 'AE' beginnen, nochmals versuchen?");
    if (entry.size() != 8)
        return QStringLiteral("Die AE-Nummer muss insgesamt 8 Zeichen haben, nochmals versuchen?");
    const QString digits = entry.right(6);
    // isDigit is also true for digits of other scripts, hence the limit to ASCII. The length is
    // already checked, so these six characters are all that follows AE.
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > 127)
            return QStringLiteral("Die AE-Nummer nach 'AE' muss eine Zahl sein, nochmals versuchen?");
    const int year = entry.mid(2, 2).toInt();
    if (year != yy && year != yy - 1)
        return QStringLiteral("Die AE-Nummer mit der Jahreszahl ") + QStringLiteral("%1").arg(yy, 2, 10, QLatin1Char('0')) +
               QStringLiteral(" oder ") + QString::number(yy - 1) + QStringLiteral(" beginnen, nochmals versuchen?");
    return {};
}

std::optional<QString> askAeNumber(ManualState& state, int yy)
{
    if (state.Last_AE_Number.isEmpty())
        state.Last_AE_Number = QStringLiteral("AE");
    for (;;) {
        const std::optional<QString> entry = kiv::prompt::inputBox(QStringLiteral("Geben Sie die AE-Nummer ein:"),
                                                                   QStringLiteral("AE Nummer"), state.Last_AE_Number);
        if (!entry)
            return std::nullopt;
        // Stored before the check, so that a retry shows the refused entry for correction and a
        // later dialog still offers it after a Cancel.
        state.Last_AE_Number = *entry;
        const QString refusal = checkAeNumber(*entry, yy);
        if (refusal.isEmpty())
            return entry;
        if (kiv::prompt::msgBox(refusal, kiv::prompt::RetryCancel, kiv::prompt::programTitle()) != kiv::prompt::Retry)
            return std::nullopt;
    }
}

} // namespace kiv::production::manual
