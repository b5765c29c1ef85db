// The production window's operator road: the rights matrix, the automatic logout and the
// logging switch, the scanner port and its transmissions, and the AE dialog.
#include "windows/production/frm_produktion.h"

#include "windows/factorydb/frm_moduldaten_db.h"
#include "production/production_log.h"
#include "production/articles/article_pictures.h"
#include "windows/production/articles/frm_picture.h"
#include "flasher/protocol/protocol_globals.h"
#include "production/login/authority.h"
#include "production/login/login_rules.h"
#include "windows/production/login/logout_rules.h"
#include "production/manual/manual_input.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/production_windows.h"
#include "production/scanner/scanner_link.h"
#include "production/station/production_station.h"
#include "factorydb/store/station_info.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

using namespace kiv::production;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Colour numbers here carry red in the lowest byte and blue in the third: 255 is the red of the
// warnings, and 16711680 = 255 * 65536 is pure blue.
constexpr int32_t kBlue = 16711680;

void extLog(const QString& text, int32_t colour, bool bold)
{
    productionPort().shared.extLog(text, colour, bold, 9, false);
}

// The loaded flag is tested first, so the walk over the application's widgets is skipped when it
// is not 1. Callers must handle nullptr.
frmModuldatenDB* factoryWindow()
{
    if (gModuldatenDBLoaded != 1)
        return nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* db = dynamic_cast<frmModuldatenDB*>(w))
            return db;
    return nullptr;
}

// Colour 255 sets a red style sheet; another value, such as the 0 passed for the normal look,
// clears the sheet and the box returns to its default colour.
void setCaptionStyle(QCheckBox* box, int32_t colour, bool bold)
{
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
    box->setStyleSheet(colour == 255 ? QStringLiteral("QCheckBox { color: #ff0000; }") : QString());
}
} // namespace

// Needs m_intake and the form's controls and timers to exist already, as they are dereferenced
// here. A second call would connect the handlers twice, so one click would run them twice.
void frmProduktion::connectOperatorRoad()
{
    m_scanner = std::make_unique<scanner::ScannerLink>(this);
    m_scan = std::make_unique<scanner::ScanEvaluation>(*this, *m_intake);
    // The callbacks use m_scan, so they are set once it exists.
    m_scanner->evaluate = [this](const QString& t) {
        // dropped while the scanner is off or a run is going
        if (chScanner->isChecked() && !Timer_Programm->isActive())
            m_scan->Scanner_Evaluate(t);
    };
    m_scanner->drainAfterEvaluate = [] { return true; };
    m_scanner->overlong = [this](const QString& report) { m_scan->Scanner_Overlong(report); };
    // a scanner that went away: its port is closed, the box unticked, the pane says so
    m_scanner->gone = [this](const QString& why) {
        // Read before the box is unticked, because unticking runs chScanner_Click, which closes
        // the link, while the message still has to name the port.
        const int port = m_scanner->port();
        if (chScanner->isChecked())
            chScanner->setChecked(false);   // runs the switching off
        extLog(LNG_Get_Text(4409).arg(port).arg(why) + kCrLf + kCrLf, 255, true);
    };
    connect(tiLogout, &QTimer::timeout, this, [this] { tiLogout_Timer(); });
    // toggled, unlike clicked, also fires when code calls setChecked with a changed value. Code
    // that puts a box back must therefore expect its handler to run, or hold it off as
    // chLogOFF_Click and chScanner_Click do.
    connect(chLogOFF, &QCheckBox::toggled, this, [this](bool) { chLogOFF_Click(); });
    connect(chLogoutLong, &QCheckBox::toggled, this, [this](bool) { chLogoutLong_Click(); });
    connect(chScanner, &QCheckBox::toggled, this, [this](bool) { chScanner_Click(); });
    connect(cdRefreshCOM, &QPushButton::clicked, this, [this] { cdRefreshCOM_Click(); });
    connect(cdAEAuftrag, &QPushButton::clicked, this, [this] { cdAEAuftrag_Click(); });
    connect(chScanBGCheck, &QCheckBox::toggled, this, [this](bool) { Reset_Logout_Counter(); });
}

// Returns 0 on success. On failure the error is shown and m_matrixBuilt is not set, so a first
// failure leaves Set_Authority_Mode without effect.
int16_t frmProduktion::Init_Authority_Matrix()
{
    QString error;
    const int16_t r = authority::Init_Authority_Matrix(authority::builtInMatrixText(), AuthorityMatrix, error);
    if (r != 0) {
        kiv::prompt::msgBox(error, kiv::prompt::Critical, QStringLiteral("Set_Authority_Mode"));
        return r;
    }
    m_matrixBuilt = true;
    return 0;
}

// Gathers the user's level and the state of the window, lets the rules turn them into control
// states, and applies these by object name. It must run again after a change to one of the inputs,
// as chScanner_Click does after opening or closing the port.
void frmProduktion::Set_Authority_Mode(bool lockAll, bool lockProg)
{
    if (!m_matrixBuilt)
        return;
    authority::Inputs in;
    in.level = gUser.Berechtigung;
    in.lockAll = lockAll;
    in.lockProg = lockProg;
    in.scannerPorts = cbCOMScanner->count() > 0;
    in.scannerOn = chScanner->isChecked();
    in.faMode = gFA_Mode == 1;
    in.printerOn = chDrucker->isChecked();
    in.progBoxInUse = gProductionProgBoxActive == 1;
    in.selectedMode = opProgMode[1]->isChecked() ? 1 : 0;
    for (const auto& [name, state] : authority::authorityStates(AuthorityMatrix, in)) {
        // The rules know controls by name; a name without a widget in this window is skipped.
        QWidget* w = findChild<QWidget*>(name);
        if (!w)
            continue;
        // Enabled and visible are optional: where the rules give no value, the control keeps what
        // it has.
        if (state.enabled)
            w->setEnabled(*state.enabled);
        if (state.visible)
            w->setVisible(*state.visible);
    }
    // Looks up one right of the current level. The range test comes before the cast, since level
    // -1 would turn into a huge index; a level outside 0 to 4 has none of the rights asked for
    // below.
    const auto M = [&](int e) { return in.level >= 0 && in.level <= 4 && AuthorityMatrix[size_t(in.level)][size_t(e)]; };
    // An operator without the editing right does not keep an edit frame the last one opened.
    if (!M(6) && EditFrameOpen == 1)
        cdBearbeiten_Click();
    // Unticking fires the box's handler, so a switch the new user has no right to is also cleared
    // in its global and written to the settings, not just in the display.
    if (!M(7) && chLogOFF->isChecked())
        chLogOFF->setChecked(false);
    if (!M(8) && chScanBGCheck->isChecked())
        chScanBGCheck->setChecked(false);
    if (!M(14) && chLogoutLong->isChecked())
        chLogoutLong->setChecked(false);
    // Built from the saved caption, not the current title, so repeated calls do not pile up user
    // names.
    setWindowTitle(SavedCaptionWindow + QStringLiteral(", Benutzer: ") + gUser.Name + QStringLiteral(" [") +
                   login::levelName(gUser.Berechtigung) + QStringLiteral("]"));
}

void frmProduktion::Reset_Logout_Counter() { IdleMinutes = 0; }

// The tick rule decides from the idle minutes, the automat state, the long-logout switch and the
// user's level. Reset ends here, Count starts a new interval, and the remaining outcome logs the
// user out.
void frmProduktion::tiLogout_Timer()
{
    const auto tick = logout::tiLogout_Tick(IdleMinutes, productionStation().gAutomatState != 0,
                                            chLogoutLong->isChecked(), gUser.Berechtigung);
    if (tick == logout::Tick::Reset)
        return;
    if (tick == logout::Tick::Count) {
        tiLogout->stop();
        tiLogout->start();
        return;
    }
    // Written before the windows are locked, and left out while logging is switched off.
    // IdleMinutes must still hold its count here, as the text quotes it: 15 gives "nach 15min";
    // loginRestore sets it back to 0 later.
    if (gProductionLogOff == 0) {
        PRODUCTION_LOG_STR rec;
        productionPort().shared.logFillOrder(rec, 0, 2, 15, gFA_Mode);
        rec.log_title = gUser.Name + QStringLiteral(" wurde nach ") + QString::number(IdleMinutes) +
                        QStringLiteral("min automatisch ausgeloggt!") + kCrLf;
        rec.log_text = kiv::production::logoutEventText();
        productionPort().shared.logDbStatus(rec, true, false);
    }
    Production_Disable_Elements(false);
    m_loggedOut = true;
    // Inside the MDI area the frame around the window has to be minimised; without such a frame
    // the window itself is.
    if (QMdiSubWindow* f = kiv::windows::childFrame(this))
        f->showMinimized();
    else
        showMinimized();
    if (frmModuldatenDB* db = factoryWindow()) {
        if (QMdiSubWindow* f = kiv::windows::childFrame(db))
            f->showMinimized();
        else
            db->showMinimized();
        db->Disable_All_Elements(true);
        db->chDBActive->setEnabled(false);
    }
    if (frmPicture* pictures = gPictureVisible == 1 ? frmPicture_Instance() : nullptr) {
        if (QMdiSubWindow* f = kiv::windows::childFrame(pictures))
            f->showMinimized();
        else
            pictures->showMinimized();
    }
    // Comes last, once the windows are locked and minimised and m_loggedOut is set; loginRestore
    // undoes the lock of this window.
    frmLogin_Show();
}

void frmProduktion::loginRestore()
{
    m_loggedOut = false;
    // a new login starts the idle count again
    Reset_Logout_Counter();
    Production_Disable_Elements(true);
    produktion_richtext(LNG_Get_Text(5022) + kCrLf, kBlue,
                        true, 12, false);
    productionStation().gOrderRescanSkip = 1;
    m_scan->Same_Order_Scans = 0;
}

void frmProduktion::chLogoutLong_Click()
{
    // The global is set before saving: the save call gets just the key and a constant 1, the same
    // for both positions of the box, so the value cannot come from its arguments.
    gProductionLogoutLong = chLogoutLong->isChecked() ? 1 : 0;
    Save_Config_INI(QStringLiteral("ProductionLogoutLong"), 1);
    Reset_Logout_Counter();
}

void frmProduktion::chLogOFF_Click()
{
    // Tag "1" marks the box being put back by the code below; that nested call must not touch the
    // setting or save.
    if (chLogOFF->property("Tag").toString() == QStringLiteral("1"))
        return;
    if (chLogOFF->isChecked()) {
        bool yes = true;
        if (gSilentMode == 1)
            yes = kiv::prompt::msgBox(LNG_Get_Text(1643), kiv::prompt::YesNo | kiv::prompt::DefaultButton2,
                                      LNG_Get_Text(1644)) == kiv::prompt::Yes;
        if (!yes) {
            // On a refusal the box is unticked under the Tag guard, and gProductionLogOff stays as
            // it was.
            chLogOFF->setProperty("Tag", QStringLiteral("1"));
            chLogOFF->setChecked(false);
            chLogOFF->setProperty("Tag", QStringLiteral("0"));
        } else {
            gProductionLogOff = 1;
            setCaptionStyle(chLogOFF, 255, true);
        }
    } else {
        gProductionLogOff = 0;
        setCaptionStyle(chLogOFF, 0, false);
    }
    Save_Config_INI(QStringLiteral("ProductionLogOff"), 1);
    Reset_Logout_Counter();
}

// Returns 6 with a message when the port is closed, otherwise the link's own result. The parameter
// delayed is read but not changed.
int16_t frmProduktion::Produktion_Scanner_Trigger(int16_t on, int16_t& delayed)
{
    if (!m_scanner->isOpen()) {
        extLog(LNG_Get_Text(5023) + kCrLf, 255, true);
        return 6;
    }
    return m_scanner->trigger(on != 0, delayed != 0);
}

bool frmProduktion::COM_Port_Exists(int port) { return scanner::ScannerLink::portExists(port); }

void frmProduktion::Fill_COM_Port_Lists()
{
    cbCOMScanner->clear();
    cbCOMDrucker->clear();
    for (int n = 1; n <= 16; ++n)
        if (COM_Port_Exists(n)) {
            // The port number is stored as item data because positions do not match it: with COM3
            // and COM7 present, COM7 sits at position 1.
            cbCOMScanner->addItem(QStringLiteral("COM%1").arg(n), n);
            cbCOMDrucker->addItem(QStringLiteral("COM%1").arg(n), n);
        }
    // Selects the saved port, else the first one found, else nothing. With COM3 and COM7 listed
    // and 5 saved, findData gives -1 and COM3 is chosen.
    const int s = cbCOMScanner->findData(int(gProductionComScanner));
    cbCOMScanner->setCurrentIndex(s >= 0 ? s : (cbCOMScanner->count() > 0 ? 0 : -1));
    chScanner->setEnabled(cbCOMScanner->count() > 0);
    const int d = cbCOMDrucker->findData(int(gProductionComDrucker));
    cbCOMDrucker->setCurrentIndex(d >= 0 ? d : (cbCOMDrucker->count() > 0 ? 0 : -1));
    chDrucker->setEnabled(gFA_Mode == 1 && cbCOMDrucker->count() > 0);
}

// Returns 0 when the port is open, otherwise an error code. With an empty list there is no item
// data, and toInt() hands on port 0.
int16_t frmProduktion::Init_COM_Interface_Scanner() { return int16_t(m_scanner->open(cbCOMScanner->currentData().toInt())); }

void frmProduktion::chScanner_Click()
{
    auto& st = productionStation();
    if (chScanner->isChecked()) {
        const int r = Init_COM_Interface_Scanner();
        if (r != 0) {
            // A MASTER user gets no message when the port fails while the window is activating;
            // the box is unticked all the same.
            const bool quiet = gUser.Berechtigung == MASTER && property("activating").toBool();
            if (!quiet) {
                // An invalid port has no code to show; other results appear in hexadecimal, so 31
                // reads "(0x1F)".
                const QString code = r == scanner::kInvalidPort
                                         ? QString()
                                         : QStringLiteral("(0x") + QString::number(r, 16).toUpper() + QLatin1Char(')');
                extLog(LNG_Get_Text(5024).arg(code).arg(cbCOMScanner->currentData().toInt()) + kCrLf + kCrLf +
                           LNG_Get_Text(5025) + kCrLf + kCrLf,
                       255, true);
            }
            {
                // Blocks toggled, which would otherwise run this handler again inside itself
                // through the switching-off branch. The closing and the rights update follow
                // explicitly.
                const QSignalBlocker b(chScanner);
                chScanner->setChecked(false);
            }
            m_scanner->close();
            Set_Authority_Mode(false, false);
        } else {
            // The new port is used at once but reaches the settings file later, when scanPortSeen
            // finds this flag.
            Scanner_Port_Unsaved = 1;
            gProductionComScanner = int16_t(m_scanner->port());
            Set_Authority_Mode(false, false);
            if (chScanner->property("Tag").toString().isEmpty())
                produktion_richtext(LNG_Get_Text(5026) + kCrLf + kCrLf, kBlue, true, 9, true);
            st.gScannerActive = 1;
            int16_t delayed = 0;
            Produktion_Scanner_Trigger(1, delayed);
        }
    } else {
        // Lets waiting events be handled while the port is still open.
        processEvents();
        m_scanner->close();
        Set_Authority_Mode(false, false);
    }
    // Follows the box on both branches, so a failed opening ends with 0.
    st.gScannerActive = chScanner->isChecked() ? 1 : 0;
}

// The lists are rebuilt only with printer and scanner both off, as refilling could move the
// selection away from a port in use.
void frmProduktion::cdRefreshCOM_Click()
{
    Reset_Logout_Counter();
    if (chDrucker->isChecked())
        extLog(LNG_Get_Text(5027) + kCrLf, 255, true);
    else if (chScanner->isChecked())
        extLog(LNG_Get_Text(5028) + kCrLf, 255, true);
    else
        Fill_COM_Port_Lists();
}

void frmProduktion::cdAEAuftrag_Click()
{
    Reset_Logout_Counter();
    // Two-digit year for the number dialog: 2031 gives 31.
    const int yy = kiv::factorydb::store::now().date().year() % 100;
    const auto entry = manual::askAeNumber(m_intake->Manual, yy);
    if (!entry)
        return;
    cbAuftragNr->setEditText(*entry);
    // Cleared before the load, so that the test further down sees what this load set.
    m_intake->AE_As_FA_Order = 0;
    // What follows just prompts for the next scan, so it is left out when the load fails or the
    // scanner is off.
    if (m_intake->Load_Auftrag(*entry, false) != 0 || !chScanner->isChecked())
        return;
    auto& st = productionStation();
    QString t;
    // Chooses prompt and scan step: KIV_Codes -1, or an AE taken as FA order, goes to step 5; 2
    // goes to step 3 with the 2 in the text; 0 also goes to step 3, with a text without a number.
    if (gVA.KIV_Codes < 0 || m_intake->AE_As_FA_Order == 1) {
        t = LNG_Get_Text(5029);
        st.gScanStep = 5;
    } else if (gVA.KIV_Codes > 0) {
        t = LNG_Get_Text(5030).arg(gVA.KIV_Codes);
        st.gScanStep = 3;
    } else {
        t = LNG_Get_Text(5031);
        st.gScanStep = 3;
    }
    produktion_richtext(t + kCrLf, kBlue, true, 9, false);
}

// ---- ScanView ----

void frmProduktion::scanLine(const QString& text, int32_t colour, bool bold, bool clear)
{
    // Adds the line end, so callers pass the bare text.
    produktion_richtext(text + kCrLf, colour, bold, 9, clear);
}

QString frmProduktion::scanPaneText() const { return RichTextBox1->toPlainText(); }
void frmProduktion::scanClearTextAndGraphics() { Clear_Text_And_Graphics(); }
int16_t frmProduktion::scanQueryUnload() { return frmProduktion_QueryUnload(); }
void frmProduktion::scanFocusProg() { focusProgButton(); }
bool frmProduktion::scanBgCheck() const { return chScanBGCheck->isChecked(); }
void frmProduktion::scanResetIdle() { Reset_Logout_Counter(); }

void frmProduktion::scanRetriggerDelayed()
{
    // A named variable is needed because the trigger takes this argument by non-const reference.
    int16_t delayed = 1;
    Produktion_Scanner_Trigger(1, delayed);
}

void frmProduktion::scanAuthority() { Set_Authority_Mode(false, false); }
void frmProduktion::scanProcessEvents() { processEvents(); }
void frmProduktion::scanRedisplay() { display_mshflexgrid(0); }

void frmProduktion::scanPortSeen()
{
    // Writes the port once per successful opening; later calls find the flag at 0 and do nothing.
    if (Scanner_Port_Unsaved == 1) {
        Save_Config_INI(QStringLiteral("ProductionComScanner"), 1);
        Scanner_Port_Unsaved = 0;
    }
}

void frmProduktion::scannerPromptNext()
{
    if (chScanner->isChecked())
        m_scan->Scanner_Prompt_Next();
}
