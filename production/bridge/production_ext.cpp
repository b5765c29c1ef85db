/*
 * Carries calls from the production logic to whatever is connected at the moment: the registered
 * window view, the flasher window, the relay matrix or the label printer. Window calls look up the
 * view pointer each time and are dropped when it is null, except log text, which goes to a
 * fallback pane. Device calls go through a replaceable port. An automatic run is bracketed by a
 * start that stops flasher polling and the scanner, and an end that logs the outcome, shows it and
 * switches them on again.
 */
#include "production/bridge/production_ext.h"

#include "platform/state/port.h"

#include "flasher/download/download_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "production/bridge/production_flasher_window.h"
#include "production/bridge/production_view.h"
#include "records/production_globals.h"
#include "production/printer/label_job.h"
#include "production/printer/label_printer.h"
#include "production/production_log.h"
#include "production/relaymatrix/relay_matrix_modes.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

ProductionDevicesPort defaults()
{
    ProductionDevicesPort p;
    p.relayMatrixMode = [](int16_t mode, int16_t baudNumber, QString& err) {
        return RelaisMatrix_Mode(mode, baudNumber, err);
    };
    p.relayMatrixInit = [](QString& err) { return kiv::relaymatrix::initCurrentProduct(err); };
    // the station's label printer and the label jobs
    p.printerCheck = [](bool network, QString& err) { return kiv::production::labelPrinter().check(network, err); };
    // The status is preset to 6, so a print call that leaves it untouched is reported as a failure
    // and not as 0.
    p.labelPrint = [](const QString& types, const QString& partNumber, const QString& boardIndex, const QString& order,
                      int32_t serial, const QString& counts, QString& err) {
        int16_t status = 6;
        kiv::production::Produktion_Label_DB_Drucken(types, partNumber, boardIndex, order, serial, counts, err, status);
        return status;
    };
    return p;
}

// The pointer lives in a function-local static, so it starts as null and exists before its first
// use, whatever the initialisation order of other files.
kiv::production::ProductionView*& viewSlot()
{
    static kiv::production::ProductionView* v = nullptr;
    return v;
}

// Production_Ext_Log takes bold, size and clear by non-const reference, so literals can't be
// passed. This wrapper supplies the named variables, and it never asks for the pane to be cleared.
void log(const QString& text, int32_t colour, bool bold, int16_t size)
{
    int16_t b = bold ? -1 : 0;
    QVariant sz(size);
    QVariant cl(false);
    Production_Ext_Log(text, colour, b, sz, cl);
}
using Slot = kiv::state::PortSlot<ProductionDevicesPort, defaults>;
} // namespace

ProductionDevicesPort& productionDevicesPort() { return Slot::get(); }

// Bridge functions fetch the port again on each call, so a replacement takes effect at once. All
// four members must be filled, because calling an empty std::function throws.
void setProductionDevicesPort(ProductionDevicesPort port) { Slot::set(std::move(port)); }

void resetProductionDevicesPort() { Slot::reset(); }

namespace kiv::production {

ProductionView* productionView() { return viewSlot(); }
// The view is not owned here. Pass nullptr before the view is destroyed, or the next bridge call
// uses a dangling pointer.
void setProductionView(ProductionView* view) { viewSlot() = view; }

// Assumes the rest runs at the average speed so far. With maximum 100, current 25 and 5000 ms
// elapsed, 75 * 5000 / 1000 / 25 gives 15 seconds. A current of zero or less returns 0, which also
// avoids the division by zero.
double remainingSeconds(int maximum, int current, int32_t elapsedMs)
{
    if (current <= 0)
        return 0;
    return double(maximum - current) * double(elapsedMs) / 1000.0 / double(current);
}

// Only the exact value 1 selects the bootloader variants, so -1 leaves the mode as it is. Modes
// other than 0 and 3 pass through in either case.
int16_t powerActionMode(int16_t mode, int16_t useHwBootloader)
{
    if (useHwBootloader == 1) {
        if (mode == 0)
            return 1;
        if (mode == 3)
            return 4;
    }
    return mode;
}

// With one part empty the result is just the other part, and with both empty it is empty.
// Production_Ext_Automat_Start compares this text with the edit field, so the two must match
// character for character.
QString articleS19Path(const QString& folder, const QString& name)
{
    if (!folder.isEmpty() && !name.isEmpty())
        return folder + QStringLiteral("\\") + name;
    return folder + name;
}

} // namespace kiv::production

using kiv::production::productionView;

void Production_Ext_Log(const QString& text, int32_t colour, int16_t& bold, QVariant& size, QVariant& clear)
{
    const bool isBold = bold != 0;
    // A missing, zero or negative size falls back to 9 points.
    const int16_t pt = size.isValid() && size.toInt() > 0 ? int16_t(size.toInt()) : int16_t(9);
    if (auto* v = productionView())
        v->produktion_richtext(text, colour, isBold, pt, clear.toBool());
    else
        kiv::production::appendPaneLine(text, colour);
    auto& st = productionStation();
    // The texts are collected even when no view is registered. Nothing is appended to
    // gProdLogText, so callers bring their own line ends.
    st.gProdLogText += text;
    // Colour is 0x00BBGGRR, so 255 is pure red. Only lines that are both bold and red are gathered
    // as errors.
    if (isBold && colour == 255)
        st.gProdErrText += text + kCrLf;
}

// Writes to the pane only. Unlike Production_Ext_Log, it adds nothing to the collected log and
// error texts.
void produktion_richtext_extern(const QString& text, int32_t colour)
{
    if (auto* v = productionView())
        v->produktion_richtext(text, colour, true, 9, false);
    else
        kiv::production::appendPaneLine(text, colour);
}

void Production_Ext_Clear()
{
    if (auto* v = productionView())
        v->Clear_Text_And_Graphics();
}

int16_t Production_Ext_Printer_Check(QString& errText)
{
    return productionDevicesPort().printerCheck(gProductionDruckerType != 0, errText);
}

int16_t Production_Ext_Label_Print(const QString& labelType, const QString& partNumber, const QString& hwVersion,
                                   const QString& order, int32_t serialNumber, const QString& labelCount,
                                   QString& errText)
{
    return productionDevicesPort().labelPrint(labelType, partNumber, hwVersion, order, serialNumber, labelCount,
                                              errText);
}

int16_t Production_Ext_Power_Action(int16_t mode, int16_t useHwBootloader, const QString& prompt, QString& errText,
                                    int16_t baudNumber)
{
    // Without the box the operator has to act by hand, so the mode and baud number are ignored
    // here. An empty prompt means there is nothing to ask and counts as success.
    if (gProductionProgBoxActive != 1) {
        if (prompt.isEmpty())
            return 0;
        const int answer = kiv::prompt::msgBox(prompt, kiv::prompt::OkCancel, QStringLiteral("produktion_automatic"));
        if (answer == kiv::prompt::Cancel) {
            errText = QStringLiteral("Benutzerabbruch");
            return 6;
        }
        return 0;
    }
    return productionDevicesPort().relayMatrixMode(kiv::production::powerActionMode(mode, useHwBootloader),
                                                     baudNumber, errText);
}

int16_t Production_Ext_RelaisMatrix_Init(QString& errText)
{
    return productionDevicesPort().relayMatrixInit(errText);
}

void Production_Ext_Set_Progress(int16_t value)
{
    if (auto* v = productionView())
        v->setProgress(value);
}

void Production_Ext_Restzeit_Start(int32_t elapsedMs)
{
    auto* v = productionView();
    // No progress yet means no speed to extrapolate from, so the display is left alone instead of
    // being started with 0 seconds.
    if (!v || gFlashProgress <= 0)
        return;
    v->startRemainingTime(kiv::production::remainingSeconds(v->progressMaximum(), gFlashProgress, elapsedMs));
}

void Production_Ext_CanPoll_Enable(int16_t enabled)
{
    if (auto* v = productionView())
        v->setCanPollEnabled(enabled != 0);
}

void Production_Ext_Select_Mode(int16_t mode)
{
    if (mode != 0 && mode != 1)
        return;
    if (auto* v = productionView())
        v->selectMode(mode);
}

// The return value comes solely from the label count check, made when gFA_Mode is 1 and a view
// exists. A nonzero result does not cut the start short: the controls are still locked and the
// editor is still stored.
int16_t Production_Ext_Automat_Start(int16_t interval, QString& errText)
{
    auto* v = productionView();
    int16_t result = 0;
    if (v) {
        if (gFA_Mode == 1) {
            v->setProgCaption(QStringLiteral("Werksdaten schreiben STOP"));
            result = v->checkLabelCount(errText);
        } else {
            v->setProgCaption(QStringLiteral("Programmierung stoppen"));
            const QString stored = kiv::production::articleS19Path(gVA.Programmcode_Pfad, gVA.Programmcode_Name);
            const bool flashShown = v->flashActiveChecked();
            // The checkbox has the opposite sense to Programm_Disable, so equal truth values mean
            // a mismatch. Disable 1 with the box ticked gives true == true, a mismatch; disable 0
            // with it ticked gives false == true, which is consistent.
            const bool flashMismatch = (gVA.Programm_Disable == 1) == flashShown;
            if (stored != v->editPath() || flashMismatch)
                log(QStringLiteral("Hinweis: Wenn Sie bei den VA-Moduldaten eine neue s19-Datei ausgewählt haben, "
                                   "müssen Sie noch auf 'Aktualisieren' klicken!") +
                        kCrLf,
                    255, true, 9);
        }
        v->processEvents();
    }
    if (gFlasherVisible == 1)
        productionFlasherWindowPort().flasherCanPoll(false);
    auto& st = productionStation();
    if (v) {
        v->setProgramTimerInterval(interval);
        if (st.gScannerActive == 1)
            v->scannerTrigger(false);
        v->setAuthorityMode(true, false);
    }
    const QString editor = gUser.Name.toUpper();
    gVA.Editor = editor;
    gFA.Operator = editor;
    gProductionEditor = editor;
    Save_Config_INI(QStringLiteral("ProductionEditor"), 1);
    if (v)
        v->setIdleMinutes(0);
    st.gOrderRescanSkip = 0;
    return result;
}

void Production_Ext_Automat_End(int16_t success)
{
    auto* v = productionView();
    auto& st = productionStation();
    if (v) {
        v->redisplayArticle();
        v->setAuthorityMode(false, false);
    }
    // The result is kept because it decides both the log record and, further down, the rescan.
    // Without a view it is 0, so the order is never taken as complete.
    const int16_t pieces = v ? v->checkStueckzahl() : 0;
    PRODUCTION_LOG_STR rec;
    int16_t writeRow = 0;
    int16_t silent = 0;
    // The completion record needs a full order, a successful run and logging not switched off.
    // Everything else, including a good module in an unfinished order, takes the other branch.
    if (pieces == 7 && success == 1 && gProductionLogOff == 0) {
        Production_Log_Fill_Order(rec, 0, 4, 51, gFA_Mode);
        rec.log_title = QStringLiteral("Der Auftrag wurde erfolgreich beendet");
        rec.log_text = QStringLiteral("Jetzt ist der Auftrag wohl beendet und kann versandt werden");
        writeRow = -1;
    } else {
        Production_Log_Fill_Order(rec, 0, 5, 52, gFA_Mode);
    }
    Production_Log_DB_Status(rec, writeRow, silent);
    if (v) {
        v->setProgCaption(gFA_Mode == 1 ? QStringLiteral("Werksdaten schreiben") : QStringLiteral("Programmierung starten"));
        v->showResult(success == 1);
        if (success == 1)
            // the module that was written: after the read-back gFA.Seriennummer is already
            // the next module's serial number
            v->updateProgrammedModules(gFA_Mode == 1 ? gFA.Seriennummer_Geschrieben : gVA.Modul_Seriennummer);
        v->stopRunTimers();
    }
    if (gFlasherVisible == 1)
        productionFlasherWindowPort().flasherCanPoll(true);
    // The step is changed before the trigger is switched on below, so the next scan is already
    // handled under the new step.
    if (st.gScannerActive == 1 && st.gScanStep == 5) {
        if (gFA_Mode == 1) {
            if (gFA.Trace_Codes >= 1 && st.gAutomatEarlyStop == 0 && success == 1) {
                st.gScanStep = 1;
                // One element more than the number of codes: 3 codes give 4 zeros, with indexes 0
                // to 3 valid. The index restarts together with the list.
                gFA.Trace_Code_List.assign(size_t(gFA.Trace_Codes) + 1, 0);
                gFA.Trace_Code_Index = 0;
            }
        } else {
            const int count = kiv::production::programmedCount();
            // Asks again at 100, 200 and so on; 250 leaves the step unchanged. The count >= 1 test
            // is needed because 0 % 100 is also 0, and a completed order needs no further scan.
            if (success == 1 && pieces != 7 && count >= 1 && count % 100 == 0) {
                st.gScanStep = 2;
                log(QStringLiteral("Nach jeweils 100 Baugruppen muss das Klischee erneut gescannt werden. "
                                   "Scannen Sie dieses nun erneut ein!") +
                        kCrLf,
                    16711680, true, 12);
            }
        }
        if (st.gScannerActive == 1 && v)
            v->scannerTrigger(true);
    }
    if (v) {
        v->setIdleMinutes(0);
        v->screenshot();
    }
}
