/*
 * Turns one scanner transmission into the next step at the production station: loading an order,
 * checking the Klischee, collecting trace codes or serial number stickers, or logging in the owner
 * of a badge. Scanner_Evaluate trims the text and picks a handler from the shape of the scan and
 * from the station's gScanStep; the handlers write to the view and move that step on. Progress is
 * kept in the globals gVA, gFA, gUser and Same_Order_Scans, so what a scan means depends on the
 * scans before it. Saving the Klischee, log lookups, baud conversion and the current year go
 * through a replaceable ScanServicePort.
 */
#include "production/scanner/scan_evaluation.h"

#include "platform/state/port.h"

#include "can/can_baud_table.h"
#include "factorydb/log_queries.h"
#include "factorydb/operators/operators.h"
#include "factorydb/store/station_info.h"
#include "production/login/login_globals.h"
#include "production/login/login_rules.h"
#include "production/orders/order_intake.h"
#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "platform/state/reset_registry.h"

#include <QVariant>
#include <algorithm>

namespace kiv::production::scanner {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int32_t kGreen = 49152;
const QString kTitle = QStringLiteral("Scanner_Evaluate");

// Builds the port from the real services. The lambdas capture nothing and read gVA when they are
// called, so they see the order loaded at that moment and not the one present when the port was
// built.
ScanServicePort defaults()
{
    ScanServicePort s;
    s.saveKlischee = [](QString& message) { return orderStore().saveKlischee(gVA, message); };
    s.readLog = [](int16_t mode, const QString& text, QString& err) {
        return int16_t(DB_ADO_Read_Logdaten_Produktion(mode, gVA, text, err).toInt());
    };
    s.baudNumber = [](const QString& name, int16_t& number, QString& err) {
        QVariant v = name;
        QString e = QStringLiteral(" ");
        int16_t user = 0;
        const QVariant r = Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, v, e, user);
        // Success is judged by the error text alone: it starts as a single blank, and if it is
        // still empty after trimming, the result is taken as the baud number. Otherwise the
        // trimmed text goes to the caller with code 5 and number stays untouched.
        if (e.trimmed().isEmpty()) {
            number = int16_t(r.toInt());
            return int16_t(0);
        }
        err = e.trimmed();
        return int16_t(5);
    };
    s.year = [] { return kiv::factorydb::store::now().date().year(); };
    return s;
}

// Accepts ASCII digits only, so other Unicode digits fail. An empty string is not a number here,
// which keeps an empty scan out of the trace code branch.
bool isDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Decides by prefix alone and is case-sensitive. Length is left to orderScan, which reports an
// order that is too long.
bool isOrderScan(const QString& s)
{
    for (const char* p : {"REP", "RE", "AE", "NA", "FA", "VA"})
        if (s.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Returns true for Yes only, so Cancel counts as a refusal. Button 2 is the default, which is No
// in both button sets used here; an exception therefore has to be chosen deliberately.
bool askYesNo(const QString& question, int style)
{
    return kiv::prompt::msgBox(question, style | kiv::prompt::DefaultButton2, kTitle) == kiv::prompt::Yes;
}
using Slot = kiv::state::PortSlot<ScanServicePort, defaults>;
} // namespace

ScanServicePort& scanServicePort() { return Slot::get(); }

void setScanServicePort(ScanServicePort services) { Slot::set(std::move(services)); }

void resetScanServicePort() { Slot::reset(); }

// Classifies the part behind the hyphen: 1 is a single capital letter (Klischee), 0 is four to six
// digits (sticker), 2 is neither. hyphenPos is the index of the first character after the hyphen,
// not of the hyphen itself: for "123456-A" the caller passes 7 and afterLength 1, giving 1, while
// "123456-01234" has afterLength 5 and gives 0.
int16_t Scanner_Check_Format(const QString& scan, int length, int hyphenPos, int afterLength, QChar last)
{
    (void)length;
    const QString after = scan.mid(hyphenPos);
    if (afterLength == 1 && last >= QLatin1Char('A') && last <= QLatin1Char('Z'))
        return 1;
    if (afterLength >= 4 && afterLength <= 6 && isDigits(after))
        return 0;
    return 2;
}

// Writes one row to the production log. Title and text are set after logFillOrder has filled the
// record, so they are the values that get logged.
void ScanEvaluation::eventRow(int16_t error, int16_t state, int16_t type, const QString& title, const QString& text)
{
    PRODUCTION_LOG_STR rec;
    productionPort().shared.logFillOrder(rec, error, state, type, gFA_Mode);
    rec.log_title = title;
    rec.log_text = text;
    productionPort().shared.logDbStatus(rec, true, false);
}

// Chooses the next gScanStep from the loaded order and tells the operator what to scan. The steps
// are 0 no order yet, 1 trace codes, 2 Klischee, 3 stickers, 5 ready to program. It runs after an
// order is loaded, and again when the Klischee is accepted or switched off; Klischee_OK must be 1
// by then, or Klischee_Active 0, otherwise it asks for the Klischee again.
void ScanEvaluation::Scanner_Prompt_Next()
{
    auto& st = productionStation();
    if (gFA_Mode == 0) {
        if (gVA.Klischee_Active == 1 && gVA.Klischee_OK == 0) {
            blue(QStringLiteral("OK, scannen Sie jetzt das Klischee der Baugruppe"));
            gVA.Klischee_Fails = 0;
            st.gScanStep = 2;
        } else if (gVA.KIV_Codes < 0) {
            // A negative KIV_Codes means no sticker at all. Zero still asks for one, because
            // collectSticker waits for KIV_Codes + 1 stickers.
            blue(QStringLiteral("OK, S/N-Aufkleber der Baugruppe nicht benötigt. Starten Sie jetzt das Programmieren"));
            st.gScanStep = 5;
        } else {
            blue(QStringLiteral("OK, scannen Sie jetzt ") +
                 (gVA.KIV_Codes >= 1 ? QStringLiteral("die ") + QString::number(gVA.KIV_Codes) : QStringLiteral("den")) +
                 QStringLiteral(" S/N-Aufkleber der Baugruppe"));
            st.gScanStep = 3;
        }
        Same_Order_Scans = 0;
        return;
    }
    if (gFA.Trace_Codes != 0) {
        blue(gFA.Trace_Codes <= 1 ? QStringLiteral("OK, scannen Sie jetzt den Trace-Code der Baugruppe")
                                  : QStringLiteral("OK, scannen Sie jetzt die ") + QString::number(gFA.Trace_Codes) +
                                        QStringLiteral(" Trace-Codes der Baugruppe"));
        st.gScanStep = 1;
    } else {
        blue(QStringLiteral("OK, Trace-Code nicht benötigt, starten Sie jetzt das Programmieren"));
        // Trace_Code_Index counts the filled entries, so the one-entry list and the count of 1
        // have to be set together.
        gFA.Trace_Code_List.assign(1, -98);
        gFA.Trace_Code_Index = 1;
        st.gScanStep = 5;
    }
}

// Only marks the scan. Scanner_Evaluate writes the log row once at its end, so hints that merely
// ask for a different scan leave no row.
void ScanEvaluation::refuse() { m_refused = true; }

// Handles one complete transmission. Order scans are recognised first and work in any step; after
// that a scan without a hyphen is a trace code or a badge, and one with a hyphen is a Klischee or
// a sticker, depending on the step.
void ScanEvaluation::Scanner_Evaluate(const QString& transmission)
{
    m_refused = false;
    m_view.scanResetIdle();
    m_view.scanClearTextAndGraphics();
    m_view.scanLine(QStringLiteral("Scanner: ") + transmission, 0, false, true);
    QString scan = transmission;
    // The length is measured with the trailing carriage return still attached, so eight characters
    // plus <Enter> just pass.
    if (transmission.size() < 9) {
        red(QStringLiteral("Unbekannt (zu kurz): ") + transmission);
        m_scan = transmission;
        refuse();
    } else {
        m_view.scanPortSeen();
        if (!scan.endsWith(QLatin1Char('\r')))
            black(QStringLiteral("<Enter>-Zeichen des Scanner nicht gefunden"));
        else
            scan.chop(1);
        // If several scans arrived in one transmission, only the last one counts: "AAA\rBBB\r"
        // first loses its final return and then leaves "BBB".
        const int cr = int(scan.lastIndexOf(QLatin1Char('\r')));
        if (cr >= 0)
            scan = scan.mid(cr + 1);
        m_scan = scan;
        const auto step = productionStation().gScanStep;
        const int hyphen = int(scan.indexOf(QLatin1Char('-')));
        QString badge;
        if (isOrderScan(scan)) {
            orderScan(scan);
        } else if (hyphen < 0) {
            // Nine digits are a trace code only while one is expected, or in step 5 of gFA_Mode 1,
            // where another may follow. In the other steps the operator is told what is due
            // instead, and the number is never tried as a badge.
            if (isDigits(scan) && scan.size() == 9) {
                if (step == 1 || (step == 5 && gFA_Mode == 1))
                    traceCode(scan);
                else if (step == 3 || step == 5)
                    red(gVA.KIV_Codes < 1 ? QStringLiteral("Nein, scannen Sie jetzt den S/N-Aufkleber der Baugruppe")
                                          : QStringLiteral("Nein, scannen Sie jetzt die ") + QString::number(gVA.KIV_Codes) +
                                                QStringLiteral(" S/N-Aufkleber der Baugruppe"));
                else if (step == 0)
                    red(QStringLiteral("Nein, scannen Sie zuerst den Auftrag der Baugruppe"));
                else if (step == 2)
                    red(QStringLiteral("Zustand unbekannt, Trace-ID: ") + scan);
            } else if (login::badgeId(scan, badge)) {
                // The step is not consulted, so a badge works before an order is loaded as well as
                // in the middle of one.
                badgeLogin(badge);
            } else {
                red(QStringLiteral("Unbekannt (zu lang, etc.): ") + scan);
                refuse();
            }
        } else if (step == 1 || (step == 5 && gFA_Mode == 1)) {
            red(gFA.Trace_Codes < 2 ? QStringLiteral("Nein, scannen Sie jetzt den Trace-Code der Baugruppe")
                                    : QStringLiteral("Nein, scannen Sie jetzt die ") + QString::number(gFA.Trace_Codes) +
                                          QStringLiteral(" Trace-Codes der Baugruppe"));
        } else if (step == 0) {
            // Without an order there is nothing to compare a part number with, so this comes
            // before the format checks.
            red(QStringLiteral("Nein, scannen Sie zuerst den Auftrag der Baugruppe"));
        } else if (hyphen != 6) {
            red(QStringLiteral("Die Teilenummer der Artikelnummer ist ungültig und muss 6-stellig sein: ") + scan);
            refuse();
        } else {
            // Six characters of part number and the hyphen make 7. "123456-" gives 0 here, and
            // Scanner_Check_Format then returns 2.
            const int afterLength = int(scan.size()) - 7;
            const int16_t format =
                Scanner_Check_Format(scan, int(scan.size()), 7, afterLength, scan.isEmpty() ? QChar() : scan.back());
            if (step == 2)
                klischee(scan, format);
            else if (step == 3 || step == 5)
                sticker(scan, format);
        }
    }
    // Written after the handler has finished, so one row covers the scan and takes the pane text
    // as it stands at the end.
    if (m_refused)
        eventRow(1, 3, 22, gUser.Name + QStringLiteral(" hat das gescannt: ") + m_scan, m_view.scanPaneText());
    m_view.scanRetriggerDelayed();
    m_view.scanResetIdle();
}

// Takes a finished report and logs it directly with the same codes as a refused scan, since it
// does not pass through Scanner_Evaluate and its m_refused check.
void ScanEvaluation::Scanner_Overlong(const QString& report)
{
    red(report);
    eventRow(1, 3, 22, report, m_view.scanPaneText());
}

// Loads the scanned order unless it is a needless repeat or the operator keeps the current one. If
// loading fails, the step and the rescan flag are not changed here.
void ScanEvaluation::orderScan(const QString& scan)
{
    auto& st = productionStation();
    if (scan.size() > 9) {
        red(QStringLiteral("Gescannter Auftrag ist ungültig (maximal 9 Zeichen): ") + scan);
        refuse();
        return;
    }
    const QString current = m_intake.orderText();
    // The first two repeats of the loaded order only get a hint about what to scan next. The third
    // falls through and loads it again, as does any repeat while gOrderRescanSkip is 0 or no step
    // is active.
    if (scan == current && Same_Order_Scans < 2 && st.gScanStep != 0 && st.gOrderRescanSkip != 0) {
        red(QStringLiteral("Erneutes Scannen des gleichen Auftrags nicht nötig."));
        switch (st.gScanStep) {
        case 1: red(QStringLiteral("Scannen Sie den Trace-Code und fahren Sie fort.")); break;
        case 2: red(QStringLiteral("Scannen Sie das Klischee und fahren Sie fort.")); break;
        case 3:
        case 5: red(QStringLiteral("Scannen Sie den S/N-Aufkleber und fahren Sie fort.")); break;
        default: break;
        }
        ++Same_Order_Scans;
        return;
    }
    // The question concerns a different order only. A non-zero answer stops the load, and the
    // order has to be scanned again.
    if (!current.isEmpty() && current != scan && m_view.scanQueryUnload() != 0) {
        red(QStringLiteral("Scannen Sie den Auftrag erneut"));
        return;
    }
    if (m_intake.Load_Auftrag(scan, true) == 0) {
        Scanner_Prompt_Next();
        st.gOrderRescanSkip = 0;
    }
}

// Checks the age of a nine-digit trace code, whose first two digits are the year, and adds it to
// gFA's list until Trace_Codes entries are there; then the step becomes 5.
void ScanEvaluation::traceCode(const QString& scan)
{
    auto& st = productionStation();
    const int year = scanServicePort().year();
    const int yy = year % 100;
    const int made = scan.left(2).toInt();
    int age = yy - made;
    const QString from = QStringLiteral("20") + QString::number(made);
    if (age > 2 && gUser.Berechtigung >= CRAFTER) {
        const QString q = QStringLiteral("Der Trace-Code darf höchstens 2 Jahre alt sein, dieser stammt aus ") + from +
                          QStringLiteral(" und wir haben aktuell das Jahr ") + QString::number(year) +
                          QStringLiteral(", somit ") + QString::number(age) +
                          QStringLiteral(" Jahre alt. Soll das Modul trotzdem erlaubt werden?");
        // A Yes lowers the age to the limit so that the check below lets the code through. In 2025
        // a code starting with 22 has age 3 and brings up the question for a CRAFTER or higher,
        // while 23 (age 2) and 26 (age -1) pass without it.
        if (askYesNo(q, kiv::prompt::YesNoCancel | kiv::prompt::Question))
            age = 2;
    }
    if (age < -1 || age > 2) {
        red(QStringLiteral("Nein, der Trace-Code darf höchstens 2 Jahre alt sein, dieser stammt aus ") + from +
            QStringLiteral(" und wir haben aktuell das Jahr ") + QString::number(year) + QStringLiteral("."));
        return;
    }
    if (gFA.Trace_Codes < 1) {
        red(QStringLiteral("Nein, bei diesem Artikel werden keine Trace-Codes benötigt. Wenn doch, dann bitte DB "
                           "aktualisieren."));
        black(QStringLiteral("Starten Sie mit dem Schreiben der Werksdaten"));
        return;
    }
    // Nine digits are at most 999999999, which fits into 32 bits.
    const int32_t value = scan.toInt();
    auto& list = gFA.Trace_Code_List;
    int16_t& count = gFA.Trace_Code_Index;
    // The loop below indexes the list up to count, so a count that does not match the list is
    // reset first.
    if (count < 0 || count > int(list.size()))
        count = 0;
    // Looked up before the full-set check, so rescanning a member of a complete set is reported as
    // a repeat and does not start a new set.
    for (int i = 0; i < count; ++i)
        if (list[size_t(i)] == value) {
            if (gFA.Trace_Codes == 1)
                black(QStringLiteral("Dieser Trace-Code wurde schon gescannt: ") + QString::number(value));
            else
                red(QStringLiteral("Nein, dieser Trace-Code wurde schon gescannt: ") + QString::number(value));
            return;
        }
    // The set is complete and this code is new, so it becomes the first of the next module's set.
    if (count >= gFA.Trace_Codes) {
        count = 0;
        list.assign(size_t(gFA.Trace_Codes) + 1, 0);
    }
    if (int(list.size()) <= count)
        list.resize(size_t(count) + 1, 0);
    list[size_t(count)] = value;
    ++count;
    const int missing = gFA.Trace_Codes - count;
    if (missing > 0) {
        blue(missing == 1 ? QStringLiteral("Es muss noch ein weiterer Trace-Code gescannt werden")
                          : QStringLiteral("Es müssen noch ") + QString::number(missing) +
                                QStringLiteral(" weitere Trace-Codes gescannt werden"));
        st.gScanStep = 1;
        return;
    }
    blue(QStringLiteral("OK, starten Sie jetzt das Schreiben der Werksdaten"));
    st.gScanStep = 5;
    m_view.scanFocusProg();
    Same_Order_Scans = 0;
}

// Switches the Klischee check off for the article and carries on as if it had been passed.
// Klischee_Active has to be cleared before saving, because the default service saves gVA as it
// stands. If saving fails, only the redisplay is left out: the check stays off in gVA, and the
// service's message still goes into the log row.
void ScanEvaluation::switchKlischeeOff()
{
    gVA.Klischee_Active = 0;
    QString message;
    if (scanServicePort().saveKlischee(message) == 0)
        m_view.scanRedisplay();
    eventRow(0, 3, 42,
             gUser.Name + QStringLiteral(" hat bei ") + gVA.VA_Artikelnummer + QLatin1Char(' ') +
                 gVA.Artikelbezeichnung + QStringLiteral(" das Klischee manuell deaktiviert:"),
             message);
    gVA.Klischee_OK = 1;
    Scanner_Prompt_Next();
}

// Evaluates a scan in step 2. A match moves on through Scanner_Prompt_Next; anything else leaves
// the step at 2 unless the operator switches the check off.
void ScanEvaluation::klischee(const QString& scan, int16_t format)
{
    if (format == 1) {
        if (scan == gVA.Klischee_Txt) {
            gVA.Klischee_OK = 1;
            Scanner_Prompt_Next();
            return;
        }
        ++gVA.Klischee_Fails;
        red(QStringLiteral("Das eingescannte Klischee ist falsch! ") + kCrLf + QStringLiteral("Ist=") + scan +
            QStringLiteral(" Soll=") + gVA.Klischee_Txt + kCrLf + QString::number(gVA.Klischee_Fails) +
            QStringLiteral(" Fehlversuch(e)"));
        refuse();
        // The offer comes from the third wrong Klischee on, and only to a CRAFTER or higher.
        // Scanner_Prompt_Next resets the count when it asks for a Klischee.
        if (gVA.Klischee_Fails >= 3 && gUser.Berechtigung >= CRAFTER
            && askYesNo(QStringLiteral("Soll das Scannen des Klischees deaktiviert werden?"), kiv::prompt::YesNo))
            switchKlischeeOff();
        return;
    }
    if (format == 2) {
        QString t = QStringLiteral("Die Revisionsangabe des Klischees ist ungültig: ") + scan + kCrLf;
        const QString after = scan.mid(7);
        if (after.size() != 1)
            t += QStringLiteral("Zeichenzahl ist=") + QString::number(after.size()) + QStringLiteral(" soll=1") + kCrLf;
        const QChar last = scan.isEmpty() ? QChar() : scan.back();
        if (!(last >= QLatin1Char('A') && last <= QLatin1Char('Z')))
            t += QStringLiteral("Die Revisionsangabe muss ein Großbuchstabe sein: ") + QString(last);
        // Removes the line break left over when only the length was wrong: "123456-AB" adds the
        // count line, but its last character is a valid capital letter, so nothing follows.
        if (t.endsWith(kCrLf))
            t.chop(2);
        red(t);
        refuse();
        return;
    }
    // A well-formed sticker in the wrong step is only a mix-up, so it is not logged as refused,
    // and the offer to switch off comes without waiting for three failures.
    red(QStringLiteral("Nein, scannen Sie das Klischee der Baugruppe anstatt den S/N-Aufkleber!"));
    if (gUser.Berechtigung >= CRAFTER
        && askYesNo(QStringLiteral("Soll das Scannen des Klischees deaktiviert werden (z.B. ein DataMatrix-Code vorhanden "
                                   "oder es soll ein altes Klischee verwendet werden)?"),
                    kiv::prompt::YesNo))
        switchKlischeeOff();
}

// Evaluates a scan in step 3 or 5. The format is checked first, so a malformed sticker is reported
// even when the article needs none; collectSticker is reached only with KIV_Codes of 0 or more.
void ScanEvaluation::sticker(const QString& scan, int16_t format)
{
    if (format == 2) {
        red(QStringLiteral("Die Seriennummer des Aufklebers ist ungültig (") + QString::number(scan.size() - 7) +
            QStringLiteral("-stellig), sie muss 4- bis 6-stellig und numerisch sein: ") + scan);
        refuse();
    } else if (format == 1) {
        red(QStringLiteral("Nein, scannen Sie den S/N-Aufkleber der Baugruppe anstatt das Klischee!"));
    } else if (gVA.KIV_Codes < 0) {
        blue(QStringLiteral("Nein, S/N-Aufkleber der Baugruppe nicht benötigt. Starten Sie jetzt das Programmieren"));
    } else {
        collectSticker(scan);
    }
}

void ScanEvaluation::collectSticker(const QString& scan)
{
    auto& st = productionStation();
    auto& list = gVA.KIV_Code_List;
    int16_t& count = gVA.KIV_Code_Count;
    const int room = std::max(0, int(gVA.KIV_Codes)) + 1;
    // List and count are always reset together, because count tells how many leading entries are
    // valid.
    auto restart = [&] {
        list.assign(size_t(room), KIV_CODE_STR{});
        count = 0;
    };
    if (count < 0 || count > int(list.size()))
        restart();
    KIV_CODE_STR s;
    s.Scan = scan;
    s.Teilenummer = scan.left(6);
    s.Seriennummer = scan.mid(7).toInt();
    s.Status = 0;
    for (int i = 0; i < count; ++i) {
        const KIV_CODE_STR& e = list[size_t(i)];
        // The same sticker twice is refused only when several are needed. With KIV_Codes 0 it
        // passes on to the part number test, which restarts the set, so a single sticker can be
        // scanned again.
        if (e.Scan == scan && gVA.KIV_Codes > 0) {
            red(QStringLiteral("Nein, dieser Aufkleber wurde schon gescannt: ") + scan);
            return;
        }
        // A second serial number of a part already in the set means another module has begun. With
        // KIV_Codes 2 and stickers 111111-0001 and 222222-0002 held, 111111-0003 empties the set,
        // becomes its only entry, and two are still missing.
        if (e.Teilenummer == s.Teilenummer) {
            restart();
            break;
        }
    }
    // A complete set followed by a new part number also starts over.
    if (count > gVA.KIV_Codes)
        restart();
    if (int(list.size()) < count + 1)
        list.resize(size_t(count) + 1);
    if (s.Teilenummer == gVA.Teilenummer) {
        // Moves the entries back from the end so that none is overwritten: with A and B held, the
        // module's own sticker C gives C, A, B. The resize above made room at index count.
        for (int i = count; i > 0; --i)
            list[size_t(i)] = list[size_t(i - 1)];
        list[0] = s;
    } else {
        list[size_t(count)] = s;
    }
    ++count;
    if (count <= gVA.KIV_Codes) {
        const int missing = gVA.KIV_Codes + 1 - count;
        blue(missing == 1 ? QStringLiteral("Es muss noch ein weiterer Aufkleber gescannt werden")
                          : QStringLiteral("Es müssen noch ") + QString::number(missing) +
                                QStringLiteral(" weitere Aufkleber gescannt werden"));
        st.gScanStep = 3;
        return;
    }
    const KIV_CODE_STR* own = nullptr;
    for (int i = 0; i < count; ++i)
        if (list[size_t(i)].Teilenummer == gVA.Teilenummer) {
            own = &list[size_t(i)];
            break;
        }
    if (!own) {
        if (gVA.KIV_Codes < 1)
            red(QStringLiteral("Aufkleber passt nicht zur FA-Baugruppe:") + kCrLf + QStringLiteral("Aufkleber ") +
                s.Teilenummer + QStringLiteral(" <> ") + gVA.Teilenummer + kCrLf +
                QStringLiteral("Scannen Sie den Aufkleber nochmal ein"));
        else
            red(QStringLiteral("Leider ist der richtige Aufkleber nicht dabei. Scannen Sie nochmal alle ein"));
        st.gScanStep = 3;
        restart();
        return;
    }
    // Copied now because own points into gVA's list, while the lookups below work with gVA.
    const int32_t serial = own->Seriennummer;
    blue(QStringLiteral("OK, starten Sie jetzt das Programmieren"));
    if (m_view.scanBgCheck()) {
        // Set before the query and again before the baud query below, since either block can run
        // without the other.
        gVA.Modul_Seriennummer = serial;
        QString err;
        if (scanServicePort().readLog(3, gVA.VA_Artikelnummer, err) != 0)
            red(QStringLiteral("Fehler beim Prüfen in der Datenbank, ob BG schon programmiert wurde."));
        else if (gVA.Prog_Count_Before >= 1)
            m_view.scanLine(QStringLiteral("Diese Baugruppe wurde schon programmiert"), kGreen, false);
    }
    if (st.gLastBaudChecked == 0) {
        // Cleared first, so a failed lookup or an unknown baud text leaves 0 and not the value of
        // an earlier module.
        gVA.Last_VA_Value = 0;
        gVA.Modul_Seriennummer = serial;
        QString err;
        if (scanServicePort().readLog(14, gVA.Teilenummer, err) != 0) {
            red(QStringLiteral("Fehler beim Prüfen in der Datenbank, ob und wenn ja mit welcher Baudrate diese BG als "
                               "letztes programmiert wurde."));
        } else if (!gVA.Last_VA_Baudrate.isEmpty()) {
            int16_t nr = 0;
            QString e;
            if (scanServicePort().baudNumber(gVA.Last_VA_Baudrate, nr, e) != 0)
                red(QStringLiteral("Fehler beim Konvertieren der Baudrate des letzten Programms ") + gVA.Last_VA_Baudrate +
                    QStringLiteral(" zur Baudrate-Nr:") + kCrLf + e);
            else
                gVA.Last_VA_Value = nr;
        }
        // Set even when the lookup failed, so later stickers do not repeat it while the flag stays
        // set. A failure does not block programming either: the step still becomes 5.
        st.gLastBaudChecked = 1;
    }
    st.gScanStep = 5;
    m_view.scanFocusProg();
    Same_Order_Scans = 0;
}

// Looks the badge up in the loaded user list and, if the person has rights between USER and
// MASTER, makes them gUser. In the other cases the current user stays logged in.
void ScanEvaluation::badgeLogin(const QString& id)
{
    blue(QStringLiteral("Login gestartet... "));
    m_view.scanProcessEvents();
    // Kept before gUser is overwritten, because the messages and the log row name both people.
    const QString previous = gUser.Name;
    QString title;
    QString text;
    std::vector<USER_STR> found;
    if (!gUserListLoaded) {
        title = QStringLiteral("Fehler beim Lesen der UserID-Datenbank");
        // The comma operator runs the search first and then tests what it put into found, so the
        // checks below can rely on a first entry with a name.
        red(title);
    } else if (Find_Probatix_User(gUserList, id, found), found.empty() || found[0].Name.isEmpty()) {
        title = id + QStringLiteral(" wurde nicht gefunden");
        red(title);
    } else if (found[0].Berechtigung >= USER && found[0].Berechtigung <= MASTER) {
        const USER_STR u = found[0];
        blue(previous + QStringLiteral(" wurde aus- und ") + u.Name + QStringLiteral(" eingeloggt."));
        gUser = u;
        QString remark = QStringLiteral("Noch keine Auftragsdaten vorhanden");
        if (gFA_Mode == 0 && !gVA.VA_Artikelnummer.isEmpty())
            remark = QStringLiteral("ANR = ") + gVA.Auftrag.ANR + QStringLiteral(", TNR = ") + gVA.VA_Artikelnummer +
                     QStringLiteral(", s19 = ") + gVA.Programmcode_Name;
        else if (gFA_Mode == 1 && !gFA.Teilenummer.isEmpty())
            remark = QStringLiteral("ANR = ") + gVA.Auftrag.ANR + QStringLiteral(", TNR = ") + gFA.Teilenummer +
                     QStringLiteral(", Rev = ") + gFA.HW_Version + QStringLiteral(", SNR = ") +
                     QString::number(gFA.Seriennummer);
        // A failed login record is only reported; the new user stays logged in.
        if (DB_ADO_Probatix_Save_Login(gUser, remark) != 0)
            red(QStringLiteral("Login konnte nicht geloggt werden!"));
        m_view.scanAuthority();
        title = previous + QStringLiteral(" hat sich aus- und ") + u.Name + QStringLiteral(" eingeloggt");
        text = QStringLiteral("Jetzt wird ") + u.Name + QStringLiteral(" anfangen die Baugruppen zu programmieren...");
    } else {
        title = found[0].Name + QStringLiteral(" hat keine Berechtigung. Benutzer wurde nicht eingeloggt.");
        red(title);
    }
    // Failed attempts are logged too, with the reason as title and an empty text.
    if (gProductionLogOff == 0)
        eventRow(0, 3, 21, title, text);
}

} // namespace kiv::production::scanner
