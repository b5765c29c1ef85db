/*
 * Logs an operator in by badge scan, typed name and password, or a stored automatic login, then
 * brings up the production window. Showing the window queues Form_Activate, which fills the ports
 * and the user list and may start the automatic login. The three ways meet in Execute_Login, which
 * sets gUser, closes the window through Form_Unload and hands over to Login_Finish.
 * Login_Activated is 1 only between the end of activation and the unload, and several steps depend
 * on it. The production window is reached through a replaceable port, so this code does not need
 * its class.
 */
#include "windows/production/login/frm_login.h"
#include "shell/texts/lng.h"

#include "factorydb/operators/operators.h"
#include "windows/factorydb/frm_moduldaten_db.h"
#include "production/articles/article_pictures.h"
#include "windows/production/articles/frm_picture.h"
#include "production/login/login_globals.h"
#include "production/login/login_rules.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/production_windows.h"
#include "production/scanner/scanner_link.h"
#include "production/screenshot/production_screenshot.h"
#include "production/station/article_data.h"
#include "production/station/production_station.h"
#include "windows/production/produktion_rules.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/helpers/db_locations.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"
#include "shell/windows/window_fit.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "platform/state/port.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace kiv::production;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kChoose = QStringLiteral("Bitte wählen...");

using TheWindow = kiv::windows::SingleWindow<frmLogin>;

void processEvents() { QCoreApplication::processEvents(); }

// Pads to at least three digits: 7 becomes "007", while 1234 stays as it is. This undoes the loss
// of leading zeros when the combo stores the ID as a number.
QString idText(int id) { return QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0')); }

// Each function of this port can be called and does nothing, and window() gives nullptr, so
// Form_Unload and Login_Finish need no test for empty functions.
LoginProductionPort noProductionWindow()
{
    LoginProductionPort p;
    p.window = []() -> QWidget* { return nullptr; };
    p.loggedOut = [] { return false; };
    p.unload = [] {};
    p.restore = [] {};
    p.show = [] {};
    return p;
}
using ProductionSlot = kiv::state::PortSlot<LoginProductionPort, noProductionWindow>;
} // namespace

LoginProductionPort& loginProductionPort() { return ProductionSlot::get(); }
void setLoginProductionPort(LoginProductionPort port) { ProductionSlot::set(std::move(port)); }

frmLogin::frmLogin(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setupUi(this);
    // the key handlers search what was typed: no completion puts other text in the box
    cbUsers->setCompleter(nullptr);
    // "Bitte wählen..." stands in the empty box; it is no text the operator types after
    cbUsers->lineEdit()->setPlaceholderText(kChoose);
    frLogin->hide();

    tiLogStatus = new QTimer(this);
    tiLogStatus->setObjectName(QStringLiteral("tiLogStatus"));
    tiLogStatus->setInterval(30000);
    m_scanner = std::make_unique<scanner::ScannerLink>(this);
    m_scanner->evaluate = [this](const QString& t) { Login_Scanner_Evaluate(t); };
    // After a successful scan Form_Unload has already set Login_Activated to 0, so this gives
    // false for a window that is closing.
    m_scanner->drainAfterEvaluate = [this] { return Login_Activated == 1; };
    m_scanner->gone = [this](const QString& why) {
        // The port is read before the switch goes off, because switching off closes the link. The
        // message comes last, or chScanner_Click would overwrite it with its own.
        const int port = m_scanner->port();
        if (chScanner->isChecked())
            chScanner->setChecked(false);   // runs the switching off
        setMessage(LNG_Get_Text(4409).arg(port).arg(why));
    };
    m_scanner->overlong = [this](const QString& report) {
        setMessage(report);
        eventRow(1, 20, report + kCrLf, true);
    };

    connect(tiLogStatus, &QTimer::timeout, this, [this] { tiLogStatus_Timer(); });
    connect(cdLogin, &QPushButton::clicked, this, [this] { cdLogin_Click(); });
    connect(cdRefreshCOM, &QPushButton::clicked, this, [this] { cdRefreshCOM_Click(); });
    connect(chScanner, &QCheckBox::toggled, this, [this](bool) { chScanner_Click(); });
    connect(chManuallyLogin, &QCheckBox::toggled, this, [this](bool) { chManuallyLogin_Click(); });
    connect(cbCOMScanner, &QComboBox::currentIndexChanged, this, [](int) {});
    connect(tbPassword, &QLineEdit::returnPressed, this, [this] { cdLogin_Click(); });
    // Enter reaches the combo from the keyboard, its editor when sent there
    cbUsers->installEventFilter(this);
    cbUsers->lineEdit()->installEventFilter(this);
    tbPassword->installEventFilter(this);
    // typing in the name box leaves no operator chosen
    connect(cbUsers->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // Setting the index to -1 empties the edit field, so the typed text and the cursor
        // position are put back afterwards. The blocker keeps the combo's own signals quiet
        // meanwhile.
        const QSignalBlocker b(cbUsers);
        const int pos = cbUsers->lineEdit()->cursorPosition();
        cbUsers->setCurrentIndex(-1);
        cbUsers->setEditText(t);
        cbUsers->lineEdit()->setCursorPosition(pos);
    });
}

// Covers a window destroyed without being closed; after an earlier unload the call returns at
// once.
frmLogin::~frmLogin() { Form_Unload(); }

void frmLogin::Form_Load()
{
    resize(twipsToPixels(4680), twipsToPixels(3150));
    cbUsers->clear();
    // The mode is 1 only with gKivMode at 1 and gStartMode at 0. It decides on prefilled fields,
    // on continuing without a user and on the scanner error box.
    Maker_Login_Mode = (gKivMode == 1 && gStartMode == 0) ? 1 : 0;
    gLoginOpen = 1;
    gLoginLoaded = 1;
    tiLogStatus->start();
}

void frmLogin::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Activation waits for the next turn of the event loop, so the window can appear before ports
    // are probed and the user list is read.
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

// Shows or hides the name and password part and changes the height to suit. A twip is 1/1440 inch,
// so at 96 dpi 3150 twips are 210 pixels and 4365 are 291.
void frmLogin::chManuallyLogin_Click()
{
    const bool on = chManuallyLogin->isChecked();
    frLogin->setVisible(on);
    kiv::windows::resizeChildWindow(this, QSize(width(), twipsToPixels(on ? 4365 : 3150)));
    kiv::windows::fitToContents(this);
}

QString frmLogin::message() const { return lbLog->text(); }
void frmLogin::setMessage(const QString& text) { lbLog->setText(text); }

// Must follow Login_Fill_COM_Ports, which selects the configured port if it is present. Ticking
// the box then opens that port through chScanner_Click; in the other cases a message is shown and
// nothing is opened.
void frmLogin::checkScannerAfterFill()
{
    if (cbCOMScanner->count() > 0 && cbCOMScanner->currentData().toInt() == gProductionComScanner) {
        if (!chScanner->isChecked())
            chScanner->setChecked(true);
    } else if (cbCOMScanner->count() > 0) {
        setMessage(QStringLiteral("Scanner nicht aktiviert"));
    } else {
        setMessage(QStringLiteral("Keine COM-Ports für Scanner gefunden"));
    }
}

// Runs to its end once per window. If the user list cannot be read, Login_Activated stays 0, so
// showing the window again repeats the attempt.
void frmLogin::Form_Activate()
{
    if (Login_Activated != 0 || m_unloaded)
        return;
    processEvents();
    Login_Fill_COM_Ports();
    checkScannerAfterFill();
    // The loading text appears only in an empty message line, and only then is it cleared later,
    // so a scanner message from the step above stays readable.
    const bool loading = lbLog->text().isEmpty();
    if (loading) {
        setMessage(QStringLiteral("Lade Benutzerliste..."));
        processEvents();
    }
    std::vector<USER_STR> users;
    if (DB_ADO_Probatix_Read_Users(1, QString(), users) != 0) {
        // the way forward: the setting that names the operators' store
        setMessage(QStringLiteral("Fehler beim Laden der Benutzerliste aus der Datenbank über DB_ADO_Probatix_Read_Users()") +
                   kiv::helpers::settingHint(QStringLiteral("Production"), QStringLiteral("ProbatixDatenbank")) +
                   kiv::helpers::settingsDocHint());
        return;
    }
    if (loading)
        setMessage(QString());
    gUserList = users;
    gUserListLoaded = true;
    cbUsers->clear();
    const QFontMetrics fm(cbUsers->font());
    const int minWidth = twipsToPixels(850);
    for (const USER_STR& u : gUserList) {
        if (u.UserID.isEmpty())
            continue;
        // Blanks are added until the surname reaches a minimum pixel width, so the IDs line up
        // roughly in a proportional font. Longer names get a single blank.
        QString t = u.NachName + QLatin1Char(' ');
        while (fm.horizontalAdvance(t) < minWidth)
            t += QLatin1Char(' ');
        cbUsers->addItem(t + QLatin1Char('(') + u.UserID + QLatin1Char(')'), u.UserID.toInt());
    }
    // This is an index into gUserList, not a combo row. Users without an ID are skipped in the
    // combo, so the two can differ and the row is looked up by ID below.
    const int windowsUser = login::windowsUserIndex(gUserList, Get_Windows_User());
    cbUsers->setCurrentIndex(-1);
    cbUsers->setEditText(QString());
    if (!gProductionLoginUserName.isEmpty()) {
        const int wanted = gProductionLoginUserName.toInt();
        const int i = cbUsers->findData(wanted);
        if (i >= 0) {
            cbUsers->setCurrentIndex(i);
            if (Maker_Login_Mode == 1)
                tbPassword->setText(gProductionLoginUserPassword);
        }
    }
    if (Maker_Login_Mode == 1) {
        // Ticking the box runs chManuallyLogin_Click, which shows the name and password part.
        chManuallyLogin->setChecked(true);
        if (cbUsers->currentIndex() < 0 && windowsUser >= 0) {
            const int i = cbUsers->findData(gUserList[size_t(windowsUser)].UserID.toInt());
            if (i >= 0) {
                cbUsers->setCurrentIndex(i);
                // Remembers the combo row of the Windows user. While that row stays selected,
                // cdLogin_Click and Execute_Login accept an empty password box.
                m_windowsUser = i;
            }
        }
        cdLogin->setFocus();
    }
    tiLogStatus_Timer();
    Production_Log_Screenshot(this);
    // Must be set before the automatic login below: a successful one unloads the window and sets
    // the value to 0, which a later assignment would undo.
    Login_Activated = 1;

    if (!gProductionAutoLoginUserId.isEmpty()) {
        const QString stored = gProductionAutoLoginUserId;
        // The stored ID is emptied and saved before it is used, so it serves for one attempt and
        // is not tried again at the next start.
        gProductionAutoLoginUserId.clear();
        Save_Config_INI(QStringLiteral("ProductionAutoLoginUserId"), 1);
        bool numeric = false;
        const int n = stored.toInt(&numeric);
        // A numeric ID is brought to the padded form, "7" to "007"; other text is used unchanged.
        const QString id = numeric ? idText(n) : stored;
        QPointer<frmLogin> self(this);
        if (login::takeAutoLoginToken(id, login::currentPlace())) {
            Execute_Login(id, false, QString());
        } else {
            // an automatic re-login without the restart's token is a failed login
            setMessage(QStringLiteral("Automatischer Login von User-ID ") + id + QStringLiteral(" abgelehnt"));
            eventRow(1, 10, lbLog->text() + QLatin1Char(' ') + kCrLf, true);
            Production_Log_Screenshot(this);
        }
    }
}

int frmLogin::selectedUserId() const
{
    if (cbUsers->currentIndex() < 0)
        return -1;
    return cbUsers->currentData().toInt();
}

// Selects the user whose name matches the typed text, going from list index to ID to combo row.
// Without a match an existing selection stays, and the message appears only if nothing is
// selected.
void frmLogin::nameSearch()
{
    QString text = cbUsers->currentText();
    const int i = login::findByName(gUserList, text);
    if (i >= 0) {
        const int item = cbUsers->findData(gUserList[size_t(i)].UserID.toInt());
        if (item >= 0)
            cbUsers->setCurrentIndex(item);
    }
    if (cbUsers->currentIndex() < 0)
        setMessage(QStringLiteral("Benutzer wurde nicht gefunden"));
}

// Checks the input in steps and stops at the first gap: no name, no password, name not found. Only
// then does Execute_Login decide on the login itself.
void frmLogin::cdLogin_Click()
{
    const QString name = cbUsers->currentText() == kChoose ? QString() : cbUsers->currentText();
    if (cbUsers->currentIndex() < 0 && name.isEmpty()) {
        // In this mode an empty name box means going on without an operator: gUser gets
        // placeholder names and the right NONE but keeps its ID, and the production window opens.
        if (Maker_Login_Mode == 1) {
            const QString keepId = gUser.UserID;
            gUser = USER_STR{};
            gUser.VorName = QStringLiteral("not");
            gUser.NachName = QStringLiteral("available");
            gUser.Name = QStringLiteral("n/a");
            gUser.Berechtigung = NONE;
            gUser.UserID = keepId;
            Form_Unload();
            hide();
            // Deletion is deferred because this method still runs inside the object after the
            // call.
            deleteLater();
            processEvents();
            Login_Finish();
            return;
        }
        setMessage(QStringLiteral("Name nicht ausgewählt"));
        return;
    }
    const bool windowsUser = m_windowsUser >= 0 && cbUsers->currentIndex() == m_windowsUser;
    if (tbPassword->text().isEmpty() && !windowsUser) {
        setMessage(QStringLiteral("Passwort nicht ausgefüllt"));
        return;
    }
    // Typing clears the selection, so a typed name has to be turned into a row first. nameSearch
    // has already shown the message if that fails.
    if (cbUsers->currentIndex() < 0) {
        nameSearch();
        if (cbUsers->currentIndex() < 0)
            return;
    }
    const QString id = idText(selectedUserId());
    if (Maker_Login_Mode == 1) {
        // The padded ID is stored here, not the name; Form_Activate turns it back into a number to
        // find the combo row.
        gProductionLoginUserName = id;
        gProductionLoginUserPassword = tbPassword->text();
        Save_Config_INI(QStringLiteral("ProductionLoginUserName"), 1);
        Save_Config_INI(QStringLiteral("ProductionLoginUserPassword"), 1);
    }
    Execute_Login(id, true, tbPassword->text());
}

// Builds one log record from category, type and title and passes it on. The timer uses it with an
// empty title and logRow false.
void frmLogin::eventRow(int16_t category, int16_t type, const QString& title, bool logRow)
{
    PRODUCTION_LOG_STR rec;
    productionPort().shared.logFill(rec, category, 2, type, QString());
    rec.log_title = title;
    productionPort().shared.logDbStatus(rec, logRow, false);
}

// Common end of the button, badge and automatic login. Returns 0 on success; otherwise the window
// stays open with the reason in its message line, and the failure is logged with a screenshot.
int16_t frmLogin::Execute_Login(const QString& userId, bool manual, const QString& password)
{
    setMessage(QStringLiteral("Login Vorgang läuft..."));
    processEvents();
    // The exemption holds only while the password box is empty; once something is typed, the
    // password is checked as for any manual login.
    const bool windowsUser = m_windowsUser >= 0 && cbUsers->currentIndex() == m_windowsUser && tbPassword->text().isEmpty();
    // A null list tells decideLogin that no user list was ever loaded. Badge and automatic logins
    // arrive with manual false and so ask for no password.
    const login::LoginDecision d =
        login::decideLogin(gUserListLoaded ? &gUserList : nullptr, userId, manual && !windowsUser, password);
    setMessage(d.message);
    QString d1, d2;
    if (d.result == 0) {
        processEvents();
        gUser = d.user;
        // A failed entry in the database is reported, but the login goes on.
        if (DB_ADO_Probatix_Save_Login(gUser, QStringLiteral("Noch kein Auftrag")) != 0)
            kiv::prompt::msgBox(QStringLiteral("Info: Login konnte nicht geloggt werden!"), kiv::prompt::Critical,
                                QStringLiteral("Execute_Login"));
        QElapsedTimer t;
        t.start();
        // Applies when the combo shows someone other than the person logged in, for example row 7
        // selected while badge 12 is scanned.
        if (cbUsers->currentIndex() >= 0 && selectedUserId() != gUser.UserID.toInt() && gProductionLogoutLong == 1)
            gProductionLogoutLong = 0;
        // The login window is closed before Login_Finish opens the next one. The object itself
        // lives on until the event loop deletes it, so the code below may still use its members.
        Form_Unload();
        hide();
        deleteLater();
        processEvents();
        // The first duration covers closing this window, the second Login_Finish; both end up in
        // the log title as "[t=..., ...]".
        d1 = login::Login_Format_Duration(t.elapsed());
        if (gProductionLogOff != 0 && gUser.Berechtigung != MASTER) {
            gProductionLogOff = 0;
            Save_Config_INI(QStringLiteral("ProductionLogOff"), 1);
        }
        t.restart();
        Login_Finish();
        d2 = login::Login_Format_Duration(t.elapsed());
    }
    PRODUCTION_LOG_STR rec;
    productionPort().shared.logFill(rec, d.result != 0 ? 1 : 0, 2, 10, d.found ? d.user.Name : QString());
    if (d.result != 0) {
        rec.log_title = d.wrongPassword ? QStringLiteral("Passwort ist falsch!") + QLatin1Char(' ') + kCrLf
                                        : d.message + QLatin1Char(' ') + kCrLf;
        productionPort().shared.logDbStatus(rec, true, false);
        Production_Log_Screenshot(this);
    } else if (gProductionLogOff == 0) {
        rec.log_title = gUser.Name + QStringLiteral(" hat sich soeben eingeloggt [t=") + d1 + QStringLiteral(", ") + d2 +
                        QStringLiteral("]") + kCrLf;
        productionPort().shared.logDbStatus(rec, true, false);
    }
    return d.result;
}

// Prefers the configured port, then COM8, then the first one found. With the configured port
// present the switch is disabled, since checkScannerAfterFill ticks it in code; chScanner_Click
// enables it again if opening fails.
void frmLogin::Login_Fill_COM_Ports()
{
    cbCOMScanner->clear();
    for (int n : scanner::ScannerLink::probePorts())
        cbCOMScanner->addItem(QStringLiteral("COM%1").arg(n), n);
    const int configured = cbCOMScanner->findData(int(gProductionComScanner));
    if (configured >= 0) {
        cbCOMScanner->setCurrentIndex(configured);
        chScanner->setEnabled(false);
    } else if (cbCOMScanner->count() > 0) {
        const int com8 = cbCOMScanner->findData(8);
        cbCOMScanner->setCurrentIndex(com8 >= 0 ? com8 : 0);
        chScanner->setEnabled(true);
    } else {
        chScanner->setEnabled(false);
    }
}

bool frmLogin::Login_COM_Port_Exists(int port) { return scanner::ScannerLink::portExists(port); }

void frmLogin::cdRefreshCOM_Click()
{
    Login_Fill_COM_Ports();
    checkScannerAfterFill();
}

int16_t frmLogin::Login_Init_COM_Interface_Scanner()
{
    return int16_t(m_scanner->open(cbCOMScanner->currentData().toInt()));
}

// Changes the tick without running chScanner_Click, for callers that close the link themselves.
void frmLogin::setScannerChecked(bool on)
{
    const QSignalBlocker b(chScanner);
    chScanner->setChecked(on);
}

void frmLogin::chScanner_Click()
{
    // The message box and processEvents below let other events in, and one of them may toggle the
    // box again. The flag drops such nested calls, so each path must reach the reset at the end.
    if (m_inScannerClick)
        return;
    m_inScannerClick = true;
    if (chScanner->isChecked()) {
        const int r = Login_Init_COM_Interface_Scanner();
        if (r != 0) {
            // The code is added in hexadecimal, so 5 appears as "(0x5)"; an invalid port has no
            // code to show.
            const QString code = r == scanner::kInvalidPort
                                     ? QString()
                                     : QStringLiteral("(0x") + QString::number(r, 16).toUpper() + QLatin1Char(')');
            // During activation Login_Activated is still 0, so in this mode a missing scanner does
            // not stop the start with a message box; the message line still reports it.
            if (!(Maker_Login_Mode == 1 && Login_Activated == 0))
                kiv::prompt::msgBox(QStringLiteral("Scanner nicht gefunden") + code +
                                        QStringLiteral("! Ist der Scanner 'Seriell' und an COM") +
                                        QString::number(cbCOMScanner->currentData().toInt()) +
                                        QStringLiteral(" angeschlossen?") + kCrLf + kCrLf +
                                        QStringLiteral("Aktivieren Sie zuerst den Scanner."),
                                    kiv::prompt::Critical, QStringLiteral("chScanner_Click"));
            setScannerChecked(false);
            m_scanner->close();
            // Login_Fill_COM_Ports may have disabled the switch, so it is enabled here to let the
            // operator choose another port and try again.
            for (QWidget* w : std::initializer_list<QWidget*>{chScanner, cbCOMScanner, cdRefreshCOM})
                w->setEnabled(true);
            setMessage(QStringLiteral("Fehler mit Scanner"));
        } else {
            cbCOMScanner->setEnabled(false);
            cdRefreshCOM->setEnabled(false);
            // The new port is held in memory for now. Login_Scanner_Evaluate saves it once a long
            // enough scan proves that a scanner is sending on it.
            Scanner_Port_Unsaved = 1;
            gProductionComScanner = int16_t(m_scanner->port());
            setMessage(QString());
            // The message line is cleared before this call, so an error text set by the trigger
            // stays visible.
            Login_Scanner_Trigger(true, false);
        }
    } else {
        processEvents();
        m_scanner->close();
        cbCOMScanner->setEnabled(true);
        cdRefreshCOM->setEnabled(true);
        setMessage(QStringLiteral("Scanner nicht aktiv"));
    }
    m_inScannerClick = false;
}

int16_t frmLogin::Login_Scanner_Trigger(bool on, bool delayed)
{
    const int16_t r = m_scanner->trigger(on, delayed);
    if (r == 6)
        setMessage(QStringLiteral("Fehler Scanner-Trigger (COM-Port nicht aktiv)"));
    return r;
}

void frmLogin::Login_Scanner_Evaluate(const QString& buffer)
{
    if (!chScanner->isChecked())
        return;
    const login::BadgeScan b = login::parseBadge(buffer);
    // Nine characters are enough to save the port, even if the text turns out not to be a valid
    // badge. Clearing the flag keeps later scans from saving it again.
    if (buffer.size() >= 9 && Scanner_Port_Unsaved == 1) {
        Save_Config_INI(QStringLiteral("ProductionComScanner"), 1);
        Scanner_Port_Unsaved = 0;
    }
    if (b.valid) {
        Execute_Login(b.id, false, QString());
        return;
    }
    setMessage(QStringLiteral("Ungültig: ") + b.text + kCrLf + QStringLiteral("Scannen Sie Ihre Personal-ID!"));
    eventRow(1, 20, QStringLiteral("Fehler beim Login-Fenster Scantext: ") + b.text + kCrLf, true);
    // After an invalid scan the scanner is triggered again, with the delay, so the operator can
    // repeat the scan without touching the window.
    Login_Scanner_Trigger(true, true);
}

// Called once at activation and then by the timer every 30 seconds.
void frmLogin::tiLogStatus_Timer() { eventRow(0, 11, QString(), false); }

// Reached from the login itself, closing, frmLogin_Unload and the destructor. The flag set at the
// top makes the first call do the work and the later ones return.
void frmLogin::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    tiLogStatus->stop();
    if (chScanner->isChecked()) {
        // The trigger is switched off while the port is still open. The box is then unticked
        // without its handler, which would process events and change the message during the
        // unload.
        m_scanner->trigger(false, false);
        setScannerChecked(false);
    }
    m_scanner->close();
    if (gSilentMode == 1) {
        const LoginProductionPort& production = loginProductionPort();
        QWidget* p = production.window();
        QWidget* frame = p ? (kiv::windows::childFrame(p) ? static_cast<QWidget*>(kiv::windows::childFrame(p)) : p) : nullptr;
        // Only a visible production window with an operator still logged in is unloaded. A
        // minimised or logged-out one is left, and Login_Finish can show it again.
        if (p && frame && !frame->isMinimized() && !production.loggedOut())
            production.unload();
    }
    Login_Activated = 0;
    gLoginOpen = 0;
    gLoginLoaded = 0;
}

void frmLogin::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
    // frmLogin_Open turns off deletion on close, so the window has to arrange its own deletion
    // here.
    deleteLater();
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == cbUsers || watched == cbUsers->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            nameSearch();
            // Enter in the name box only searches for the name; returning true stops the key here,
            // so it does not reach the combo or its editor.
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == tbPassword)
        QTimer::singleShot(0, tbPassword, [this] { tbPassword->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

frmLogin* frmLogin_Instance() { return TheWindow::instance(); }

// Creates the window through the single-window holder, with Form_Load handed in as the load step,
// and then shows it as a child window.
void frmLogin_Open()
{
    frmLogin* w = TheWindow::create(
        [] {
            auto* w = new frmLogin;
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            return w;
        },
        &TheWindow::formLoad);
    kiv::windows::showChildWindow(w);
}

void frmLogin_Unload()
{
    TheWindow::unload([](frmLogin* p) {
        p->Form_Unload();
        p->hide();
    });
}

// Runs after the login window has been unloaded. In silent mode an existing production window is
// brought back with its companion windows; otherwise the window is opened.
void Login_Finish()
{
    const LoginProductionPort& production = loginProductionPort();
    QWidget* p = production.window();
    if (gSilentMode == 1 && p) {
        // Inside the main window the surrounding frame has to be restored; a window without a
        // frame is restored directly. The same choice is made for the two windows below.
        if (QMdiSubWindow* f = kiv::windows::childFrame(p))
            f->showNormal();
        else
            p->showNormal();
        if (frmPicture* pictures = gPictureVisible == 1 ? frmPicture_Instance() : nullptr) {
            if (QMdiSubWindow* f = kiv::windows::childFrame(pictures))
                f->showNormal();
            else
                pictures->showNormal();
        }
        if (gModuldatenDBLoaded == 1)
            for (QWidget* top : QApplication::allWidgets())
                if (auto* db = dynamic_cast<frmModuldatenDB*>(top)) {
                    if (QMdiSubWindow* f = kiv::windows::childFrame(db))
                        f->showNormal();
                    else
                        db->showNormal();
                    // The database window comes back with its activation box usable, whatever the
                    // call before it does to the other elements.
                    db->Disable_All_Elements(false);
                    db->chDBActive->setEnabled(true);
                    break;
                }
        production.restore();
        return;
    }
    // through the registry, so that the window opens inside the main window
    if (kiv::windows::windowBuilt(kiv::windows::Window::frmProduktion))
        kiv::windows::showWindow(kiv::windows::Window::frmProduktion);
    else
        production.show();
}
