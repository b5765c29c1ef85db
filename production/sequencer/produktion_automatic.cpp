/*
 * Runs a production cycle as a state machine: tick() passes the station's gAutomatState to
 * dispatch(), and the chosen handler does one step and sets the state for the next tick.
 * stateStart checks the order data, program file, scan step and relays, the search handlers look
 * for the module over CAN, and stateEnd logs errors and releases the station. The states for
 * factory data, download, verify and log are handed to functions that take this object. Run values
 * live in m_v, while the state and the order data are shared globals, so handlers depend on what
 * earlier ones left there.
 */
#include "production/sequencer/produktion_automatic.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "platform/state/reset_registry.h"
#include "factorydb/station_rows.h"
#include "factorydb/verkaufsartikel_read.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_flasher_window.h"
#include "production/orders/article_display.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/sequencer/sequencer_module_search.h"
#include "production/sequencer/va_states.h"
#include "production/sequencer/werksdaten_states.h"
#include "production/station/article_data.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace kiv::production {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("produktion_automatic");

ProductionStation& st() { return productionStation(); }

// The cast makes a negative id come out as its 32-bit pattern: -16 gives FFFFFFF0. The search
// takes the id as text, the form gVA.Bootloader_ID already has.
QString hexId(int32_t id) { return QString::number(uint32_t(id), 16).toUpper(); }

int16_t powerAction(int16_t mode, int16_t flag, const QString& prompt, QString& err)
{
    return Production_Ext_Power_Action(mode, flag, prompt, err, gFA.Baudrate);
}

// Milliseconds since the first call, counted independently of changes to the system time. The
// 32-bit value wraps after about 49.7 days; differences taken as uint32_t stay right across the
// wrap.
uint32_t steadyMs()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return uint32_t(t.elapsed());
}

// Keeps the window responsive while waiting. Events handled here can include another tick or a
// stop request, which m_inTick and m_stopPending take care of.
void waitWithEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

enum PowerMode : int16_t { RM_CONNECT_ALL = 0, RM_DISCONNECT_ALL = 2, RM_RESTART = 3 };
} // namespace

ProduktionAutomatic::ProduktionAutomatic()
{
    clock = steadyMs;
    now = [] { return QDateTime::currentDateTime(); };
    wait = waitWithEvents;
}

void ProduktionAutomatic::reset()
{
    m_v = ProduktionAutomaticValues();
    gProductionBusy = 0;
    m_inTick = false;
    m_stopPending = false;
}

void ProduktionAutomatic::line(const QString& text, int32_t colour, bool bold, int16_t size)
{
    int16_t b = bold ? -1 : 0;
    QVariant sz(size);
    QVariant cl(false);
    Production_Ext_Log(text + kCrLf, colour, b, sz, cl);
}
void ProduktionAutomatic::errorLine(const QString& text) { line(text, 255, true, 9); }
void ProduktionAutomatic::promptLine(const QString& text) { line(text, 255, true, 12); }
// Shows the text through the given line function and then sets the next state. The caller must
// still return by itself, since nothing here ends the handler.
void ProduktionAutomatic::fail(const QString& text, int16_t next, void (*show)(const QString&))
{
    show(text);
    st().gAutomatState = next;
}
void ProduktionAutomatic::noteLine(const QString& text) { line(text, 0, true, 9); }
void ProduktionAutomatic::bigNoteLine(const QString& text) { line(text, 0, true, 12); }
void ProduktionAutomatic::infoLine(const QString& text) { line(text, 0, false, 9); }
void ProduktionAutomatic::successLine(const QString& text) { line(text, 49152, true, 9); }

// With the programming box active there is no question and the answer counts as No, so a loop that
// asks before another try ends there.
bool ProduktionAutomatic::askYesNo(const QString& text)
{
    if (gProductionProgBoxActive == 1)
        return false;
    return kiv::prompt::msgBox(text, kiv::prompt::YesNo, kTitle) == kiv::prompt::Yes;
}

// Can be called while a handler runs, because waits let events through. That handler may then
// overwrite the state, so the request is also noted and applied after it.
void ProduktionAutomatic::requestStop()
{
    st().gAutomatState = PA_USER_STOP;
    if (m_inTick)
        m_stopPending = true;
}

void ProduktionAutomatic::tick()
{
    if (m_inTick)
        return;   // ticks never overlap
    m_inTick = true;
    dispatch(st().gAutomatState);
    m_inTick = false;
    if (m_stopPending) {
        m_stopPending = false;
        // A handler that ended the run has set state 0; a late stop must not start the machine
        // again.
        if (st().gAutomatState != 0)
            st().gAutomatState = PA_USER_STOP;
    }
    // Adds the nominal tick length, not measured time: ten ticks at 100 count as 1000 ms even if
    // the handlers ran longer.
    m_v.ElapsedMs += st().gAutomatTick;
}

void ProduktionAutomatic::dispatch(int16_t state)
{
    switch (state) {
    case PA_START: stateStart(); return;
    // The states of a search series share a handler: the first starts a search, the later ones
    // wait for its result and may start the next.
    case PA_SCAN_VA_START:
    case PA_SCAN_VA_START_FA_DATA:
    case PA_SCAN_VA_START_VA_DATA:
    case PA_SCAN_VA_START_FAVA_DATA:
    case PA_SCAN_VA_START_LAST_VA_DATA: stateSearchVa(state); return;
    case PA_RESCAN_VA_DOWNLOAD:
    case PA_RESCAN_VA_DOWNLOAD_VA_DATA:
    case PA_RESCAN_VA_DOWNLOAD_FAVA_DATA: stateRescanDownload(state); return;
    case PA_RESCAN_VA_FINISH:
    case PA_RESCAN_VA_FINISH_VA_DATA: stateRescanFinish(state); return;
    case PA_SCAN_FA_START:
    case PA_SCAN_FA_START_DEFAULT_DATA:
    case PA_SCAN_FA_START_FA_DATA:
    case PA_SCAN_FA_START_VA_DATA: stateSearchFa(state); return;
    case PA_USER_STOP: stateStop(); return;
    case PA_END:
    case PA_ERROR:
    case PA_ABORT: stateEnd(state); return;
    case PA_WERKSDATEN_WRITE: stateWerksdatenWrite(*this); return;
    case PA_WERKSDATEN_COMPARE: stateWerksdatenCompare(*this); return;
    case PA_WERKSDATEN_FINISH: stateWerksdatenFinish(*this); return;
    case PA_WERKSDATEN_CHECK: stateModuleChecks(*this); return;
    case PA_DOWNLOAD_START: stateDownloadStart(*this); return;
    case PA_DOWNLOAD_WAIT: stateDownloadWait(*this); return;
    case PA_DOWNLOAD_RESTART: stateDownloadRestart(*this); return;
    case PA_VERIFY: stateVerify(*this); return;
    case PA_LOG: stateLog(*this); return;
    default: return;   // nothing but the time
    }
}

// ---- state 1 ----------------------------------------------------------------------------

bool ProduktionAutomatic::s19Checks()
{
    // Checks the program file against the article before it may be flashed: it must exist, pass
    // the S0 header check and carry the change date stored in the database. On failure the next
    // state is already PA_ABORT, so the caller just returns.
    const QString stored = articleS19Path(gVA.Programmcode_Pfad, gVA.Programmcode_Name);
    const QString file = QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(file);
    if (file.isEmpty() || !fi.isFile()) {
        fail(QStringLiteral("Die s19-Datei ") + gVA.Programmcode_Name + QStringLiteral(" kann nicht gefunden werden!"),
             PA_ABORT);
        return false;
    }
    QString err;
    QString note;
    int status = s19_Parse_S0_Info(file, err, note);
    // The restriction applies only when the header lists numbers. Drawing numbers take precedence:
    // with 2 drawing numbers and 3 part numbers listed, the part numbers are not compared. With
    // neither, this check is passed over.
    if (status == 0 && (gS0ZnrCount > 0 || gS0TnrCount > 0)) {
        QString checkErr, info, missing;
        if (gS0ZnrCount > 0) {
            if (HW_Revision_Check_S0(gS0Znr, gVA.Zeichnungsnummer, QStringLiteral("Zeichnungsnummer"), gS0HwRev,
                                     gVA.HW_Version, checkErr, info, missing) == 0) {
                infoLine(QStringLiteral("Zeichnungsummer ") + gVA.Zeichnungsnummer + QStringLiteral(" - S0 Check OK"));
            } else {
                err = QStringLiteral("Nur für Zeichnungsummern ") + info + QStringLiteral(" zugelassen.");
                status = 4;
            }
        } else {
            if (HW_Revision_Check_S0(gS0Tnr, gVA.Teilenummer, QStringLiteral("Teilenummer"), gS0HwRev, gVA.HW_Version,
                                     checkErr, info, missing) == 0) {
                infoLine(QStringLiteral("Teilenummer ") + gVA.Teilenummer + QStringLiteral(" - S0 Check OK"));
            } else {
                err = QStringLiteral("Nur für Teilenummern ") + info + QStringLiteral(" zugelassen.");
                status = 4;
            }
        }
    }
    if (status != 0) {
        fail(QStringLiteral("Fehler in s19-Datei / S0 Check: ") + err, PA_ABORT);
        return false;
    }
    if (!note.isEmpty())
        line(note, 1182, true, 9);
    const QDateTime fileTime = fi.lastModified();
    const QString storedText = gVA.Programmcode_DateTime.trimmed();
    if (storedText.isEmpty() || !fileTime.isValid()) {
        fail(QStringLiteral("Im Änderungsdatum der s19-Datei steht nichts (Datenbankeintrag oder Datei)!"), PA_ABORT);
        return false;
    }
    const auto storedTime = storedFileTime(storedText);
    // A stored date that cannot be read counts as different. The first line names the file, the
    // second shows both dates so the user can compare them.
    if (!storedTime || Compare_File_Date(*storedTime, fileTime) != 0) {
        errorLine(QStringLiteral("Das Änderungsdatum der s19-Datei ") + gVA.Programmcode_Name +
                  QStringLiteral(" unterscheidet sich!"));
        fail(QStringLiteral("DB: ") + storedText + QStringLiteral(" <=> File: ") +
             fileTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), PA_ABORT);
        return false;
    }
    return true;
}

// Runs the checks in a fixed order and leaves PA_START at the first that fails. If they pass, it
// picks the first search state for the mode and starts the automat.
void ProduktionAutomatic::stateStart()
{
    auto& s = st();
    s.gProdLogText.clear();
    s.gProdErrText.clear();
    if (s.gWerksdatenOnly != 1)
        Production_Ext_Clear();
    const bool va = gFA_Mode != 1;

    // The checks sit in a lambda called at once, so a return leaves only them. The code behind it
    // still runs after a failure, and it sets gProductionBusy, which stateEnd clears again.
    [&] {
        if (gCanChannelOpen[0] == 0) {
            fail(QStringLiteral("Die CAN-Schnittstelle ist nicht initialisiert!"), PA_ABORT);
            return;
        }
        // With an active scanner the run needs scan step 5. Other steps prompt for what is still
        // to be scanned, for example 3 stickers when gVA.KIV_Codes is 3 in step 3, and go to
        // PA_END, so no error row is written.
        if (s.gScannerActive == 1 && s.gScanStep != 5) {
            QString t;
            switch (s.gScanStep) {
            case 0: t = QStringLiteral("Scannen Sie zuerst die Auftragsdaten!"); break;
            case 3:
                t = gVA.KIV_Codes > 0 ? QStringLiteral("Scannen Sie zuerst die ") + QString::number(gVA.KIV_Codes) +
                                            QStringLiteral(" S/N-Aufkleber der Baugruppe")
                                      : QStringLiteral("Scannen Sie zuerst den S/N-Aufkleber der Baugruppe");
                break;
            case 1:
                t = gFA.Trace_Codes > 1 ? QStringLiteral("Scannen Sie zuerst die ") + QString::number(gFA.Trace_Codes) +
                                              QStringLiteral(" Trace-Codes der Baugruppe!")
                                        : QStringLiteral("Scannen Sie zuerst den Trace-Code der Baugruppe!");
                break;
            default: t = QStringLiteral("Scannen Sie zuerst die Daten!"); break;
            }
            promptLine(t);
            s.gAutomatState = PA_END;
            return;
        }
        if (va && (gVA.VA_Artikelnummer.isEmpty() || gVA.Auftrag.MENG == 0)) {
            errorLine(QStringLiteral("VA-Daten nicht vollständig! Scannen Sie zuerst eine Verkaufsauftragsnummer ein "
                                     "oder geben diese manuell ein."));
            s.gAutomatState = PA_END;
            return;
        }
        if (!va && (gFA.Teilenummer.isEmpty() || gFA.Stueck == 0)) {
            errorLine(QStringLiteral("FA-Daten nicht vollständig! Scannen Sie zuerst eine FA-Auftragsnummer ein oder "
                                     "geben diese manuell ein."));
            s.gAutomatState = PA_END;
            return;
        }
        if (va && gVA.Programm_Disable == 0 && !s19Checks())
            return;
        if (gProductionProgBoxActive == 1 && (gFA.RelMatrix_Adapter.isEmpty() || gFA.RelMatrix_CAN_Type.isEmpty())) {
            fail(QStringLiteral("Keine Daten für Programmierbox vorhanden! Falls neuer Adapter vorhanden bitte an "
                                "YV wenden."), PA_ABORT);
            return;
        }
        // The pin counts only with both numbers above 0, taken from gVA or gFA by mode: port 2
        // with bit 0 gives 0.
        m_v.HwBlPinArticle = ((va && gVA.Port_nr > 0 && gVA.Bit_nr > 0) || (!va && gFA.Port_nr > 0 && gFA.Bit_nr > 0))
                                 ? 1 : 0;
        m_v.HwBlPinModule = (va && gFA.HW_BL_active == 1 && gFA.Port_nr > 0 && gFA.Bit_nr > 0) ? 1 : 0;
        QString err;
        // Disconnects before connecting, with 50 ms in between. The result is kept because
        // stateEnd reports a failed disconnect only if this one succeeded.
        m_v.RelayResetResult = powerAction(RM_DISCONNECT_ALL, m_v.HwBlPinArticle, QString(), err);
        if (m_v.RelayResetResult != 0) {
            promptLine(err + kCrLf);
            s.gAutomatState = PA_ERROR;
            return;
        }
        wait(50);
        const int16_t flag = (m_v.HwBlPinArticle == 1 || m_v.HwBlPinModule == 1) ? 1 : 0;
        err.clear();
        if (powerAction(RM_CONNECT_ALL, flag, QString(), err) != 0) {
            fail(err);
            return;
        }
        if (flag == 1)
            wait(50);
    }();

    s.gAutomatEarlyStop = 0;
    // Asked only after the checks above passed, in mode 1 with an active printer. Code 20 means a
    // label must first be taken off the printer; other codes are shown as communication errors.
    if (s.gAutomatState == PA_START && !va && s.gPrinterActive == 1) {
        QString err;
        const int16_t r = Production_Ext_Printer_Check(err);
        if (r != 0) {
            if (r == 20)
                promptLine(QStringLiteral("Entfernen Sie das Label vom Drucker!"));
            else
                errorLine(QStringLiteral("Fehler bei der Kommunikation mit dem Drucker:") + kCrLf + err);
            s.gAutomatEarlyStop = -1;
            s.gAutomatState = PA_END;
        }
    }
    Production_Ext_Set_Progress(0);
    m_v.ElapsedMs = 0;
    m_v.DownloadTimeMs = 0;
    m_v.DownloadSliceMs = 0;
    m_v.BlinkMs = 0;
    m_v.LedOn = 0;
    m_v.PowerCycleAsked = 0;
    m_v.ItemDone = 0;
    gProductionBusy = 1;

    if (s.gAutomatState != PA_START)
        return;
    QString part;
    if (va) {
        // gAutomatFoundState is where a successful search leads, so it is set together with the
        // first search state.
        s.gAutomatState = PA_SCAN_VA_START;
        s.gAutomatFoundState = PA_WERKSDATEN_CHECK;
        part = gVA.Teilenummer;
        // never programmed (no earlier order in the log), or programmed before but not with this file
        if (gVA.Programmed_Count == 0) {
            if (gVA.Prog_History.isEmpty())
                bigNoteLine(QStringLiteral("Das Produkt wird jetzt zum ersten Mal programmiert..."));
            else if (gVA.Program_Used_Before == 0)
                bigNoteLine(QStringLiteral("Die s19-Datei ") + gVA.Programmcode_Name +
                            QStringLiteral(" für dieses Produkt wird jetzt zum ersten Mal programmiert..."));
        }
    } else {
        s.gAutomatState = PA_SCAN_FA_START;
        s.gAutomatFoundState = PA_WERKSDATEN_WRITE;
        part = gFA.Teilenummer;
        if (!gFA.Trace_Code_List.empty() && gFA.Trace_Code_List[0] == 0)
            gFA.Trace_Code_List[0] = -99;
    }
    if (!gLogdatenbankOldPath.isEmpty() && !part.isEmpty() &&
        QFileInfo::exists(gLogdatenbankOldPath + QStringLiteral("/") + part + QStringLiteral("_Logdaten.mdb")))
        noteLine(QStringLiteral("Die alte Logdatenbank ist noch vorhanden: ") + part + QStringLiteral("_Logdaten.mdb"));
    m_v.FoundWithArticleIds = 0;
    m_v.StartTick = clock();
    // The same 100 goes to Production_Ext_Automat_Start; tick() adds gAutomatTick to the elapsed
    // time, so a change to one needs the other.
    s.gAutomatTick = 100;
    QString err;
    if (Production_Ext_Automat_Start(100, err) != 0) {
        fail(err);
        return;
    }
    m_v.StartTime = now();
    if (gFA.CAN_HW_Type == 1) {
        int16_t ch = 0;
        QString resetErr;
        CAN_Interface_Reset_Complete(ch, resetErr);
    }
}

// ---- searches -----------------------------------------------------------------------------

void ProduktionAutomatic::stateSearchVa(int16_t state)
{
    // Tries up to four searches in turn: the ids and baud rate in gFA, then the article ids at the
    // article's rate, at gFA.Baudrate and at gVA.Last_VA_Value. Each Scan_Module_Start names the
    // state that evaluates it, and that state starts the next search if nothing was found.
    auto& s = st();
    const QString vaId = gVA.Bootloader_ID;
    const int32_t vaExt = gVA.Bootloader_ID_ext;
    const int32_t vaNib = gVA.Bootloader_ID_NIBBLE;
    if (state == PA_SCAN_VA_START) {
        Scan_Module_Start(QStringLiteral("Scannen1 FA-Daten..."), hexId(gFA.Bootloader_ID), gFA.Bootloader_ID_ext,
                          gFA.Bootloader_ID_NIBBLE, gFA.Baudrate, PA_SCAN_VA_START_FA_DATA, QString(), 0);
        return;
    }
    // A nonzero gCanState means the search is still busy, so nothing is evaluated until a later
    // tick finds it 0.
    if (gCanState != 0)
        return;
    const int16_t r = Scan_Module_Evaluate(gFA.Geraetetypnummer);
    static const char* kFound[] = {"Scan1", "Scan2", "Scan3", "Scan4"};
    if (r == 0) {
        if (state != PA_SCAN_VA_START_FA_DATA)
            m_v.FoundWithArticleIds = 1;
        // The states 3 to 6 index the four names, so state 5 gives Scan3. Renumbering these states
        // breaks the lookup.
        Scan_Module_Found(QString::fromLatin1(kFound[state - 3]), s.gAutomatFoundState);
        return;
    }
    // Result 7 ends the series at once instead of trying other settings. In the last search it is
    // treated like nothing found, which still allows the power-cycle prompt.
    if (r == 7 && state != PA_SCAN_VA_START_LAST_VA_DATA) {
        Production_Ext_CanPoll_Enable(0);
        s.gAutomatState = PA_ERROR;
        return;
    }
    switch (state) {
    case PA_SCAN_VA_START_FA_DATA:
        Scan_Module_Start(QStringLiteral("Scannen2 VA-Daten..."), vaId, vaExt, vaNib, gVA.Programm_Baudrate,
                          PA_SCAN_VA_START_VA_DATA, gVA.Programm_User_Baudrate, -1);
        return;
    case PA_SCAN_VA_START_VA_DATA:
        Scan_Module_Start(QStringLiteral("Scannen3 FAVA-Daten..."), vaId, vaExt, vaNib, gFA.Baudrate,
                          PA_SCAN_VA_START_FAVA_DATA, gVA.Programm_User_Baudrate, -1);
        return;
    case PA_SCAN_VA_START_FAVA_DATA:
        Scan_Module_Start(QStringLiteral("Scannen4 Last-VA-Daten..."), vaId, vaExt, vaNib, gVA.Last_VA_Value,
                          PA_SCAN_VA_START_LAST_VA_DATA, gVA.Programm_User_Baudrate, -1);
        return;
    default: break;
    }
    // state 6, nothing found
    Production_Ext_CanPoll_Enable(0);
    const int16_t pin = (m_v.HwBlPinArticle == 1 || m_v.HwBlPinModule == 1) ? 1 : 0;
    QString prompt;
    // The user is asked for a power cycle at most once per run: PowerCycleAsked is cleared in
    // stateStart and set after a successful restart. With the programming box active this branch
    // is passed over, but a CANopen article can still reach the next one.
    if (gProductionProgBoxActive != 1 && pin == 1 && m_v.PowerCycleAsked == 0) {
        prompt = QStringLiteral("Trennen Sie die Versorgung des Moduls und schalten Sie es wieder ein mit gesetztem "
                                "HW-Bootloader Pin.");
    } else if (gVA.CANopen_Active == 1 && m_v.PowerCycleAsked == 0) {
        prompt = QStringLiteral("Trennen Sie die Versorgung des Moduls und schalten Sie es wieder ein") +
                 (m_v.HwBlPinArticle == 1
                      ? QStringLiteral(" mit gesetztem HW-Bootloader Pin.")
                      : QStringLiteral(". Drücken Sie innerhalb der ersten Sekunde nach Einschalten OK."));
    }
    if (!prompt.isEmpty()) {
        QString err;
        if (powerAction(RM_RESTART, pin, prompt, err) == 0) {
            m_v.PowerCycleAsked = 1;
            // the restarted module is searched anew: the series begins again
            s.gScanList.clear();
            gModCount = 0;
            s.gAutomatState = PA_SCAN_VA_START_FA_DATA;
        } else {
            fail(err);
        }
        return;
    }
    fail(QStringLiteral("Scannen abgeschlossen => Kein Modul gefunden") + kCrLf + LNG_Get_Text(2900), PA_ABORT);
}

// Looks for the module again before the download, with the article's ids at its own baud rate and
// then at gFA.Baudrate. If both fail, a Yes from the user begins the pair again and a No gives up;
// the number of tries has no limit.
void ProduktionAutomatic::stateRescanDownload(int16_t state)
{
    auto& s = st();
    if (state == PA_RESCAN_VA_DOWNLOAD) {
        Scan_Module_Start(QStringLiteral("ReScan nach HW-BL/ID-Änderung..."), gVA.Bootloader_ID, gVA.Bootloader_ID_ext,
                          gVA.Bootloader_ID_NIBBLE, gVA.Programm_Baudrate, PA_RESCAN_VA_DOWNLOAD_VA_DATA,
                          gVA.Programm_User_Baudrate, 0);
        return;
    }
    if (gCanState != 0)
        return;
    if (Scan_Module_Evaluate(gFA.Geraetetypnummer) == 0) {
        Scan_Module_Found(QStringLiteral("ReScan vor Download"), PA_DOWNLOAD_START);
        return;
    }
    if (state == PA_RESCAN_VA_DOWNLOAD_VA_DATA) {
        Scan_Module_Start(QStringLiteral("ReScan2 nach HW-BL/ID-Änderung..."), gVA.Bootloader_ID, gVA.Bootloader_ID_ext,
                          gVA.Bootloader_ID_NIBBLE, gFA.Baudrate, PA_RESCAN_VA_DOWNLOAD_FAVA_DATA,
                          gVA.Programm_User_Baudrate, 0);
        return;
    }
    Production_Ext_CanPoll_Enable(0);
    const bool yes = askYesNo(QStringLiteral("Modul nicht gefunden.") + kCrLf +
                              QStringLiteral("Möchten Sie das Modul nochmal neu einschalten mit gesetztem Bootloader-Pin?"));
    if (yes) {
        s.gAutomatState = PA_RESCAN_VA_DOWNLOAD;
        return;
    }
    errorLine(QStringLiteral("Benutzer möchte beim Rescan nach Programmieren nicht nochmal erneut mit gesetztem "
                             "Bootloader-Pin scannen"));
    fail(QStringLiteral("ReScan vor Download abgeschlossen => Kein Modul gefunden"));
}

// Looks for the module after the download or parameter step. A hit leads to PA_VERIFY; a failed
// search goes back to PA_RESCAN_VA_FINISH for another try as long as the retry rules below allow
// it.
void ProduktionAutomatic::stateRescanFinish(int16_t state)
{
    auto& s = st();
    const QString kind = gVA.Programm_Disable == 1 ? QStringLiteral("Parametrierung") : QStringLiteral("Download");
    if (state == PA_RESCAN_VA_FINISH) {
        int16_t baud = 0;
        if (gFA_Mode != 1) {
            int16_t ch = 0;
            QString err;
            CAN_Interface_Reset_Complete(ch, err);
            // Example with the pin set and Programm_Baudrate_BL at 0: the first search, with
            // RescanRetries at 0, uses gFA.Baudrate; the automatic retry raises the counter to 1,
            // and the second uses Programm_Baudrate. In mode 1 the rate stays 0.
            baud = (m_v.HwBlPinArticle == 1 && gVA.Programm_Baudrate_BL == 0 && m_v.RescanRetries < 1)
                       ? gFA.Baudrate : gVA.Programm_Baudrate;
        }
        Scan_Module_Start(QStringLiteral("ReScan nach ") + kind + QStringLiteral("..."), gVA.Bootloader_ID,
                          gVA.Bootloader_ID_ext, gVA.Bootloader_ID_NIBBLE, baud, PA_RESCAN_VA_FINISH_VA_DATA,
                          gVA.Programm_User_Baudrate, 0);
        return;
    }
    if (gCanState != 0)
        return;
    if (Scan_Module_Evaluate(gFA.Geraetetypnummer) == 0) {
        Scan_Module_Found(QStringLiteral("ReScan nach ") + kind, PA_VERIFY);
        return;
    }
    bool yes = false;
    // The first matching rule decides. After a remote frame the module must be power-cycled, which
    // is not counted as a retry. Otherwise the search repeats by itself, up to 3 times without the
    // pin and once with it, so 4 or 2 searches when counting from 0. After that the programming
    // box gives up, and without it the user is asked.
    if (gScanRemoteSeen == 1) {
        QString err;
        yes = powerAction(RM_RESTART, m_v.HwBlPinArticle,
                          QStringLiteral("Trennen Sie kurz die Versorgung des Moduls und schalten Sie es wieder ein! "
                                         "Drücken Sie erst danach OK.") +
                              kCrLf + QStringLiteral("[ERR_REMOTE_FRAME]"),
                          err) == 0;
        if (!yes)
            errorLine(err);
    } else if (m_v.HwBlPinArticle == 0 && m_v.RescanRetries < 3) {
        yes = true;
        ++m_v.RescanRetries;
    } else if (m_v.HwBlPinArticle == 1 && m_v.RescanRetries < 1) {
        yes = true;
        ++m_v.RescanRetries;
    } else if (gProductionProgBoxActive == 1) {
        yes = false;
    } else {
        yes = askYesNo(QStringLiteral("Modul nicht gefunden.") + kCrLf +
                       QStringLiteral("Möchten Sie das Modul nochmal neu einschalten") +
                       (m_v.HwBlPinArticle == 1 ? QStringLiteral(" mit gesetztem Bootloader-Pin") : QString()) +
                       QStringLiteral("?"));
        if (!yes)
            errorLine(LNG_Get_Text(4401));
    }
    Production_Ext_CanPoll_Enable(0);
    if (yes) {
        s.gAutomatState = PA_RESCAN_VA_FINISH;
        return;
    }
    fail(QStringLiteral("ReScan nach ") + kind + QStringLiteral(" abgeschlossen => Kein Modul gefunden"));
}

// Searches first with a fixed default id, then with the ids in gFA, then with those of the article
// to be flashed. A hit on the default id leads to PA_WERKSDATEN_WRITE whatever gAutomatFoundState
// says; the later ones follow that value.
void ProduktionAutomatic::stateSearchFa(int16_t state)
{
    auto& s = st();
    if (state == PA_SCAN_FA_START) {
        Scan_Module_Start(QStringLiteral("Scannen1 Default..."), QStringLiteral("1FFFFFF0"), 2, 0, 5,
                          PA_SCAN_FA_START_DEFAULT_DATA, QString(), 0);
        return;
    }
    if (gCanState != 0)
        return;
    const int16_t r = Scan_Module_Evaluate(gFA.Geraetetypnummer);
    if (r == 0) {
        if (state == PA_SCAN_FA_START_DEFAULT_DATA)
            Scan_Module_Found(QStringLiteral("Scan1"), PA_WERKSDATEN_WRITE);
        else
            Scan_Module_Found(state == PA_SCAN_FA_START_FA_DATA ? QStringLiteral("Scan2") : QStringLiteral("Scan3"),
                              s.gAutomatFoundState);
        return;
    }
    if (r == 7) {
        Production_Ext_CanPoll_Enable(0);
        s.gAutomatState = PA_ERROR;
        return;
    }
    if (state == PA_SCAN_FA_START_DEFAULT_DATA) {
        Scan_Module_Start(QStringLiteral("Scannen2 FA-Daten..."), hexId(gFA.Bootloader_ID), gFA.Bootloader_ID_ext,
                          gFA.Bootloader_ID_NIBBLE, gFA.Baudrate, PA_SCAN_FA_START_FA_DATA, QString(), 0);
        return;
    }
    if (state == PA_SCAN_FA_START_FA_DATA) {
        // Without a flash article no third search is started. The next tick evaluates once more in
        // the last state and, if still nothing is found, takes the path at the end.
        if (gFA.Flash_Prog_Active != 1) {
            s.gAutomatState = PA_SCAN_FA_START_VA_DATA;
            return;
        }
        QString err;
        // Read into a copy, so a failed read or an empty result leaves gVA as it was.
        VERKAUFSARTIKEL_STR rec = gVA;
        const int16_t status = DB_ADO_Produktion_Read_Verkaufsartikel(1, rec, gFA.Flash_Prog_Artikelnr, err);
        if (status != 0 || rec.VA_Artikelnummer.isEmpty()) {
            errorLine(QStringLiteral("Fehler beim Lesen des Verkaufsartikels für den Fertigungsartikel oder keinen "
                                     "Eintrag gefunden:") +
                      kCrLf + err);
            Production_Ext_CanPoll_Enable(0);
            s.gAutomatState = PA_ERROR;
            return;
        }
        gVA = rec;
        Scan_Module_Start(QStringLiteral("Scannen3 VA-Daten..."), gVA.Bootloader_ID, gVA.Bootloader_ID_ext,
                          gVA.Bootloader_ID_NIBBLE, gVA.Programm_Baudrate, PA_SCAN_FA_START_VA_DATA,
                          gVA.Programm_User_Baudrate, 0);
        return;
    }
    // state 23, nothing found
    Production_Ext_CanPoll_Enable(0);
    // With PA_WERKSDATEN_COMPARE as target the module is reported as no longer found and the user
    // may switch it on once more; otherwise the search fails without a question.
    if (s.gAutomatFoundState == PA_WERKSDATEN_COMPARE) {
        const bool yes = askYesNo(QStringLiteral("Modul nicht mehr gefunden.") + kCrLf +
                                  QStringLiteral("Möchten Sie das Modul nochmal neu einschalten") +
                                  (m_v.HwBlPinArticle == 1 ? QStringLiteral(" mit gesetztem Bootloader-Pin") : QString()) +
                                  QStringLiteral("?"));
        if (yes) {
            s.gAutomatState = PA_SCAN_FA_START_DEFAULT_DATA;
            return;
        }
        errorLine(LNG_Get_Text(4402));
        errorLine(QStringLiteral("Scan3 abgeschlossen => Kein Modul gefunden") + kCrLf + LNG_Get_Text(2901));
    } else {
        errorLine(QStringLiteral("Scan3 abgeschlossen => Kein Modul gefunden") + kCrLf + LNG_Get_Text(2902));
    }
    s.gAutomatState = PA_ERROR;
}

// ---- stop and end -------------------------------------------------------------------------

void ProduktionAutomatic::stateStop()
{
    // Clears gCanState so that it does not stay busy after the stop. The next state is PA_END and
    // not PA_ERROR, so a stop by the user writes no error row.
    if (gCanState != 0)
        gCanState = 0;
    errorLine(QStringLiteral("Benutzerabbruch"));
    st().gAutomatState = PA_END;
}

// Logs a failed run, disconnects the module and then either closes the run or returns to mode 1 to
// finish the part there.
void ProduktionAutomatic::stateEnd(int16_t state)
{
    auto& s = st();
    if ((state == PA_ERROR || state == PA_ABORT) && gProductionLogOff == 0) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill_Order(rec, 1, 5, 50, gFA_Mode);
        if (s.gProdErrText.isEmpty())
            s.gProdErrText = QStringLiteral("n/a");
        rec.log_title = s.gProdErrText;
        rec.log_text = QString(s.gProdLogText).remove(QLatin1Char('\''));
        // Both error states go to the status log, but only PA_ERROR is also saved through
        // DB_ADO_Save_Logdaten_Fehler. PA_ABORT, used for example for a bad program file, stays
        // out of it.
        if (state == PA_ERROR) {
            QString err;
            if (DB_ADO_Save_Logdaten_Fehler(1, rec, err) != 0)
                errorLine(QStringLiteral("Fehler beim Loggen des Fehlers in die Datenbank ;-)") + kCrLf + err);
        }
        int16_t writeRow = -1;
        int16_t silent = 0;
        if (Production_Log_DB_Status(rec, writeRow, silent).toInt() != 0)
            errorLine(QStringLiteral("Fehler beim Loggen des Fehlers in die Logdatei ;-)"));
    }
    QString err;
    // A failure is shown only if the disconnect in stateStart worked, so the same relay fault is
    // not reported twice.
    if (powerAction(RM_DISCONNECT_ALL, m_v.HwBlPinArticle, QString(), err) != 0 && m_v.RelayResetResult == 0)
        errorLine(err);
    // The mode switch and the saved serial number come before PA_WERKSDATEN_FINISH, which then
    // runs with the part's own number. gProductionBusy stays 1 because the run goes on.
    if (gFA_Mode != 1 && s.gWerksdatenOnly == 1) {
        gFA_Mode = 1;
        Production_Ext_Select_Mode(1);
        gFA.Seriennummer = s.gFA_SavedSerial;
        noteLine(kCrLf + QStringLiteral("Jetzt der Abschluss des Fertigungsartikels:"));
        // Without a good flash the state stays unchanged: the next tick comes here again, finds
        // mode 1 and gWerksdatenOnly 0, and closes the run in the other branch.
        if (s.gFA_FlashOk == 1)
            s.gAutomatState = PA_WERKSDATEN_FINISH;
        else
            line(QStringLiteral("Fehler aufgetreten!"), 255, false, 28);
    } else {
        Production_Ext_Set_Progress(0);
        Production_Ext_CanPoll_Enable(0);
        gProductionBusy = 0;
        Production_Ext_Automat_End(m_v.ItemDone);
        s.gAutomatState = 0;
    }
    writeTraceFile();
    s.gWerksdatenOnly = 0;
}

void ProduktionAutomatic::writeTraceFile()
{
    if (gFlasherVisible != 1 || gCanTraceActive != 1)
        return;
    QString text;
    for (const QString& l : productionFlasherWindowPort().systemWindowLines())
        text += l + kCrLf;
    // QSaveFile replaces the old file only on commit, and a failed open or write skips the commit,
    // so the previous trace then survives.
    QSaveFile f(gAppPath + QStringLiteral("/can_log_production.txt"));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        errorLine(QStringLiteral("can_log_production.txt: ") + f.errorString());
}

ProduktionAutomatic& produktionAutomatic()
{
    static ProduktionAutomatic a;
    return a;
}

namespace {
void resetProduktionAutomatic() { produktionAutomatic().reset(); }
} // namespace
// Registered so that a reset of the stores also clears the run values and the busy flag.
KIV_REGISTER_RESET(Stores, resetProduktionAutomatic)

} // namespace kiv::production

int16_t gProductionBusy = 0;

void produktion_automatic() { kiv::production::produktionAutomatic().tick(); }
