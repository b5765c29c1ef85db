// The login window offscreen on a test-system store: badges on the scanner port, the manual
// login and its refusals, the automatic re-login with and without the restart's token, the
// production window per level after the login, the automatic logout and the re-login.
#include "windows/production/login/frm_login.h"
#include "production/login/login_globals.h"
#include "production/login/login_rules.h"
#include "production/production_windows.h"
#include "production/scanner/scanner_link.h"
#include "production/station/production_station.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "shell/texts/lng.h"
#include "sim/scanner/scanner_sim.h"
#include "tests/production/login_fixture.h"
#include "tests/production/scanner_pty.h"
#include "tests/common/keyboard.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

using kivtest::production::LoginStores;

// Takes the real login and production windows through whole logins on a test store: by badge, by
// name and password, by restart token, and again after a logout. Most badges are pushed into
// in-memory scanner ports, while the last two tests use a pseudo-terminal and the serial layer. A
// successful login closes the login window and opens the production window, or brings back the one
// that was logged out. The tests then compare the global user, the controls and the log rows.
// Operators, ports and mode have to be set before the login window opens, because it fills its
// controls from them.
class LoginWindow : public LoginStores {
protected:
    void SetUp() override
    {
        LoginStores::SetUp();
        gAppPath = dir.path();
        // The normal production mode. Tests of the maker mode set these two to 1 and 0 before they
        // open the login window.
        gKivMode = 0;
        gStartMode = 2;
        kiv::wiring::wireProduction();
        makeEventStore();
        makeFactoryStore(2);
    }
    void TearDown() override
    {
        // The production window goes first, while the scanner ports, the clock and the stores it
        // may use are still in place. The base class unloads the login window.
        frmProduktion_Unload();
        LoginStores::TearDown();
    }
    // Gives null when there is no child of that name and type, so a renamed control shows up as a
    // crash at the first use of the pointer.
    template <class T>
    T* child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // The badge through the port and its 100 ms end of transmission.
    void badge(const char* id)
    {
        // Port 8 is the scanner port set by the fixture. The 160 ms wait is longer than the 100 ms
        // of silence that end a transmission, so the badge has been handled on return.
        ports.arrive(8, QByteArray("@! ") + id + " !@\r");
        QTest::qWait(160);
    }
    // Waits up to 300 times 5 ms for the first activation. The instance is fetched once, so the
    // window must already exist; otherwise the result is null at once.
    frmProduktion* waitProduction()
    {
        frmProduktion* w = frmProduktion_Instance();
        for (int i = 0; w && !w->activatedOnce() && i < 300; ++i)
            QTest::qWait(5);
        return w;
    }
    // Only the rows about logins, in the order written. In these tests type 10 is a login, with
    // category 0 for success and 1 for failure, 15 the automatic logout and 20 a refused scan.
    std::vector<QVariantList> loginRows()
    {
        return events(QStringLiteral("SELECT log_type, log_category, log_title FROM pc_logs WHERE log_type IN (10, 15, 20, 21) "
                                     "ORDER BY rowid"));
    }
};

TEST_F(LoginWindow, ABadgeOnTheScannerOpensTheProductionWindow)
{
    makeOperators(standardOperators());
    // Naming a port is enough to create it, since operator[] of the map inserts a missing entry.
    // This has to happen before the login window lists the ports.
    ports.ports[3];
    ports.ports[8];
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(gLoginOpen, 1);
    auto* box = child<QComboBox>(l, "cbCOMScanner");
    // Both ports are listed, and the configured port 8 is chosen although port 3 comes first.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "COM3");
    EXPECT_EQ(box->currentText(), "COM8");
    EXPECT_TRUE(child<QCheckBox>(l, "chScanner")->isChecked());
    // Opening the port sends the trigger command exactly once.
    EXPECT_EQ(ports.triggersOn(8), 1);
    EXPECT_EQ(child<QComboBox>(l, "cbUsers")->count(), 4);
    screenshotOf(l, "frmLogin");

    // a short scan and an unframed one are refused with a row each
    ports.arrive(8, "@! 7 !@\r");
    QTest::qWait(160);
    EXPECT_EQ(l->message(), "Ungültig: @! 7 !@\r\nScannen Sie Ihre Personal-ID!");
    // Nine characters with the CR, so this scan is long enough and fails for its missing blanks.
    // The scan before it had only eight.
    ports.arrive(8, "@!0007!@\r");
    QTest::qWait(160);
    EXPECT_EQ(l->message(), "Ungültig: @!0007!@\r\nScannen Sie Ihre Personal-ID!");
    EXPECT_EQ(gProductionComScanner, 8) << "the port kept (the file is written in maker mode only)";

    // other text before the badge: the badge alone counts
    ports.arrive(8, "XYZ\r");
    // Shorter than the 100 ms end of transmission, so XYZ and the badge land in the same buffer
    // and the badge has to be picked out of it.
    QTest::qWait(40);
    badge("002");
    frmProduktion* w = waitProduction();
    ASSERT_NE(w, nullptr);
    // The instance pointer must be null after the login, so l is dangling from here on and must
    // not be used again.
    EXPECT_EQ(frmLogin_Instance(), nullptr) << "the login window is gone";
    EXPECT_EQ(gLoginOpen, 0);
    EXPECT_EQ(gUser.Name, "Carla Kraft");
    EXPECT_EQ(w->windowTitle(), "Programmier-Automat CAN Produkte, Benutzer: Carla Kraft [CRAFTER]");
    EXPECT_TRUE(ports.triggersOff(8) >= 1) << "the login switched its trigger off";
    EXPECT_TRUE(child<QCheckBox>(w, "chScanner")->isChecked()) << "the production window took the port over";

    // Two refused scans and one login make three rows. The XYZ text got no row of its own because
    // a valid badge followed it.
    const auto rows = loginRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].toInt(), 20);
    EXPECT_EQ(rows[0][2].toString(), "Fehler beim Login-Fenster Scantext: @! 7 !@\r\n");
    EXPECT_EQ(rows[2][0].toInt(), 10);
    EXPECT_EQ(rows[2][1].toInt(), 0);
    EXPECT_TRUE(rows[2][2].toString().startsWith("Carla Kraft hat sich soeben eingeloggt [t="));
    // Only the successful login adds to the statistics, and its remark says that no order has been
    // scanned yet.
    const auto stats = logins();
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0][0].toString(), "002");
    EXPECT_TRUE(stats[0][2].toString().endsWith("Noch kein Auftrag"));
}

TEST_F(LoginWindow, ManualLoginRefusalsRevealNoPassword)
{
    makeOperators(standardOperators());
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    // This test creates no port, so the scanner box is disabled and the manual login is the only
    // way in.
    EXPECT_FALSE(child<QCheckBox>(l, "chScanner")->isEnabled()) << "no serial port";
    EXPECT_EQ(l->message(), "Keine COM-Ports für Scanner gefunden");
    child<QCheckBox>(l, "chManuallyLogin")->setChecked(true);
    auto* users = child<QComboBox>(l, "cbUsers");
    auto* pw = child<QLineEdit>(l, "tbPassword");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    struct Case {
        const char* name;
        const char* password;
        const char* message;
    };
    // The checks run in order: a name must be given, then a password, then the name must be found,
    // and only then is the password compared. "geheim-007" differs from the right one in case
    // alone.
    const Case cases[] = {
        {"", "x", "Name nicht ausgewählt"},
        {"Meister", "", "Passwort nicht ausgefüllt"},
        {"Niemand", "x", "Benutzer wurde nicht gefunden"},
        {"Meister", "geheim-007", "Passwort ist falsch!"},
        {"Meister", "qorbemtulvingexra", "Passwort ist falsch!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is cleared first. Otherwise the operator chosen in the case before could
        // count instead of the typed name.
        users->setCurrentIndex(-1);
        users->setEditText(QString::fromLatin1(c.name));
        pw->setText(QString::fromLatin1(c.password));
        l->cdLogin_Click();
        EXPECT_EQ(l->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(frmProduktion_Instance(), nullptr);
    }
    // Reads the log rows written so far. The comparison ignores case, so the mistyped "geheim-007"
    // may not turn up in the log either.
    for (const auto& r : events("SELECT log_title, log_text FROM pc_logs"))
        for (const QVariant& v : r)
            EXPECT_FALSE(v.toString().contains("Geheim-007", Qt::CaseInsensitive));
    // the right password in the right case
    users->setCurrentIndex(-1);
    // The name is found in any case, while the password has to match exactly.
    users->setEditText("meister");
    pw->setText("Geheim-007");
    l->cdLogin_Click();
    frmProduktion* w = waitProduction();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gUser.UserID, "007");
    EXPECT_TRUE(gProductionLoginUserPassword.isEmpty()) << "outside maker mode nothing is remembered";
}

TEST_F(LoginWindow, ReturnInTheUserBoxSearchesTheNameAndInThePasswordLogsIn)
{
    makeOperators(standardOperators());
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    child<QCheckBox>(l, "chManuallyLogin")->setChecked(true);
    auto* users = child<QComboBox>(l, "cbUsers");
    auto* pw = child<QLineEdit>(l, "tbPassword");
    struct Case {
        const char* typed;
        Qt::Key key;
        // Compared as a number, so ID 002 appears as 2.
        int chosen;  // the id of the operator chosen afterwards, -1 for none
        const char* message;
    };
    // A fragment is enough for the search, and Return and Enter on the keypad do the same. An
    // empty message means that the text is not checked for that row.
    const Case cases[] = {
        {"niemand", Qt::Key_Return, -1, "Benutzer wurde nicht gefunden"},
        {"kraf", Qt::Key_Enter, 2, ""},
        {"MEIST", Qt::Key_Return, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        users->setCurrentIndex(-1);
        kivtest::typeIntoCombo(users, QString::fromLatin1(c.typed));
        kivtest::pressOnWindow(users, c.key);
        EXPECT_EQ(users->currentIndex() < 0 ? -1 : users->currentData().toInt(), c.chosen);
        if (*c.message)
            EXPECT_EQ(l->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(frmProduktion_Instance(), nullptr) << "the name search alone logs nobody in";
    }
    // Return in the password box logs the chosen operator in
    kivtest::clickOnWindowAt(pw);
    // The last case left operator 007 chosen, so it is this operator's password that gets typed.
    // The click before it moves the focus into the box.
    kivtest::typeOnWindow(pw, QStringLiteral("Geheim-007"));
    kivtest::pressOnWindow(pw, Qt::Key_Return);
    ASSERT_NE(waitProduction(), nullptr);
    EXPECT_EQ(gUser.UserID, "007");
}

// "Bitte wählen..." is the empty box's placeholder: a click and a typed name are the name alone.
TEST_F(LoginWindow, TheChooseHintIsAPlaceholderNotTextBeforeTheTypedName)
{
    makeOperators(standardOperators());
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    auto* manual = child<QCheckBox>(l, "chManuallyLogin");
    // A real click instead of setChecked, so that focus and events run as they do for an operator.
    kivtest::clickOnWindowAt(manual);
    ASSERT_TRUE(manual->isChecked());
    auto* users = child<QComboBox>(l, "cbUsers");
    ASSERT_EQ(users->currentIndex(), -1);
    EXPECT_EQ(users->lineEdit()->placeholderText(), QStringLiteral("Bitte wählen..."));
    // The hint must not be part of the text. If it were, the typed "kraf" would be added to it and
    // the search would find nobody.
    EXPECT_EQ(users->currentText(), QString());
    kivtest::clickOnWindowAt(users->lineEdit());
    kivtest::typeOnWindow(users, QStringLiteral("kraf"));
    EXPECT_EQ(users->currentText(), QStringLiteral("kraf"));
    kivtest::pressOnWindow(users, Qt::Key_Return);
    EXPECT_EQ(users->currentIndex() < 0 ? -1 : users->currentData().toInt(), 2) << l->message().toStdString();
    EXPECT_NE(l->message(), QStringLiteral("Benutzer wurde nicht gefunden"));
}

TEST_F(LoginWindow, MakerModeRemembersTheLoginProtected)
{
    makeOperators(standardOperators());
    gKivMode = 1;
    gStartMode = 0;
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    // In maker mode the manual login is already ticked when the window opens, so the test need not
    // tick it.
    EXPECT_TRUE(child<QCheckBox>(l, "chManuallyLogin")->isChecked());
    auto* users = child<QComboBox>(l, "cbUsers");
    // The items carry the ID as a number, so 001 is found as 1.
    users->setCurrentIndex(users->findData(1));
    child<QLineEdit>(l, "tbPassword")->setText("pw-user");
    l->cdLogin_Click();
    ASSERT_NE(waitProduction(), nullptr);
    EXPECT_EQ(gUser.Name, "Uwe Ulrich");
    const QString stored = INI_Read_Key("Production", "ProductionLoginUserPassword", "");
    // What the settings file keeps must be in protected form, and the plain password must not show
    // up inside it. The operator is stored by ID, although the key speaks of a name.
    EXPECT_TRUE(kiv::protect::isProtected(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains("pw-user"));
    EXPECT_EQ(INI_Read_Key("Production", "ProductionLoginUserName", ""), "001");
}

TEST_F(LoginWindow, AutomaticReLoginNeedsTheRestartToken)
{
    makeOperators(standardOperators());
    // without a token: refused, the setting cleared
    gProductionAutoLoginUserId = "7";
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(frmProduktion_Instance(), nullptr);
    // The setting is cleared on refusal as well, so the next opening of the login window does not
    // try the automatic login again.
    EXPECT_TRUE(gProductionAutoLoginUserId.isEmpty());
    auto rows = loginRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].toInt(), 1) << "a failed login";
    // The first window is unloaded so that the next openLogin creates a new one, which looks at
    // the setting and the token again.
    frmLogin_Unload();

    // with the token the self-update wrote before its restart
    ASSERT_TRUE(kiv::production::login::writeAutoLoginToken("007", kiv::production::login::currentPlace()));
    // The setting says 7 while the token was written for 007. They belong together because leading
    // zeros do not count.
    gProductionAutoLoginUserId = "7";
    openLogin();
    ASSERT_NE(waitProduction(), nullptr);
    EXPECT_EQ(gUser.UserID, "007");
    // Both the variable and the stored key are empty after use, so a login by token happens once
    // per restart.
    EXPECT_TRUE(gProductionAutoLoginUserId.isEmpty());
    EXPECT_TRUE(INI_Read_Key("Production", "ProductionAutoLoginUserId", "").isEmpty());
}

TEST_F(LoginWindow, AnEmptyOperatorTableLeavesTheMakerLogin)
{
    makeOperators({});
    // With no operators in the table nobody could log in. Maker mode keeps a way in as n/a, with
    // level NONE.
    gKivMode = 1;
    gStartMode = 0;
    ports.ports[8];
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(child<QComboBox>(l, "cbUsers")->count(), 0);
    EXPECT_TRUE(child<QCheckBox>(l, "chScanner")->isChecked());
    // An unknown badge is still refused in maker mode; it does not fall back to the n/a login.
    badge("007");
    EXPECT_EQ(l->message(), "User-ID 007 wurde nicht gefunden.");
    // No operator is chosen and no password is typed. With an empty table in maker mode this click
    // alone opens the production window.
    l->cdLogin_Click();
    frmProduktion* w = waitProduction();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gUser.Name, "n/a");
    EXPECT_EQ(w->windowTitle(), "Programmier-Automat CAN Produkte, Benutzer: n/a [NONE]");
    EXPECT_TRUE(logins().empty()) << "no statistics row for n/a";
}

TEST_F(LoginWindow, TheProductionWindowPerLevel)
{
    makeOperators(standardOperators());
    ports.ports[8];
    // The rights expected after the login. Only a MASTER may choose an order and switch the
    // logging off, and the two boxes for the background check and the long logout appear from
    // CRAFTER upwards.
    struct Case {
        const char* id;
        const char* name;
        bool order, logOff, bgCheck, logoutLong;
    };
    const Case cases[] = {{"001", "USER", false, false, false, false},
                          {"002", "CRAFTER", false, false, true, true},
                          {"003", "DEVELOPER", false, false, true, true},
                          {"007", "MASTER", true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openLogin();
        badge(c.id);
        frmProduktion* w = waitProduction();
        ASSERT_NE(w, nullptr);
        QTest::qWait(20);
        EXPECT_EQ(child<QComboBox>(w, "cbAuftragNr")->isEnabled(), c.order);
        // isVisibleTo asks whether the box would show if the window did, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_EQ(child<QCheckBox>(w, "chLogOFF")->isVisibleTo(w), c.logOff);
        EXPECT_EQ(child<QCheckBox>(w, "chScanBGCheck")->isVisibleTo(w), c.bgCheck);
        EXPECT_TRUE(child<QCheckBox>(w, "chScanBGCheck")->isEnabled());
        EXPECT_EQ(child<QCheckBox>(w, "chLogoutLong")->isVisibleTo(w), c.logoutLong);
        EXPECT_TRUE(child<QPushButton>(w, "cdAEAuftrag")->isEnabled());
        EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("[%1]").arg(c.name)));
        screenshotOf(w, QStringLiteral("frmProduktion_login_%1").arg(c.name));
        // Both windows go, so that the next case starts with a new login window and the rights of
        // the operator before cannot remain.
        frmProduktion_Unload();
        frmLogin_Unload();
    }
}

TEST_F(LoginWindow, IdleMinutesLogOutAndALoginRestores)
{
    makeOperators(standardOperators());
    ports.ports[8];
    openLogin();
    badge("001");
    frmProduktion* w = waitProduction();
    ASSERT_NE(w, nullptr);
    // a 20-minute run, then 4 idle minutes: still logged in
    productionStation().gAutomatState = 50;
    for (int i = 0; i < 20; ++i)
        w->tiLogout_Timer();
    // State 0 is idle. Had the 20 run minutes counted, the first of these four calls would already
    // log out.
    productionStation().gAutomatState = 0;
    for (int i = 0; i < 4; ++i)
        w->tiLogout_Timer();
    EXPECT_FALSE(w->loggedOut());
    // The fifth idle minute reaches the limit named in the log text.
    w->tiLogout_Timer();
    ASSERT_TRUE(w->loggedOut());
    // The production window has to give the port up, because the login window needs it for the
    // next badge.
    EXPECT_FALSE(child<QCheckBox>(w, "chScanner")->isChecked()) << "the port handed back";
    EXPECT_FALSE(child<QPushButton>(w, "cbProg")->isEnabled());
    frmLogin* l = frmLogin_Instance();
    ASSERT_NE(l, nullptr);
    // The logout has created the login window, but it takes the scanner port only once activated.
    // A badge sent earlier would find no reader.
    for (int i = 0; l->Login_Activated == 0 && i < 300; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(child<QCheckBox>(l, "chScanner")->isChecked());
    screenshotOf(l, "frmLogin_after_logout");
    auto rows = loginRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0].toInt(), 15);
    EXPECT_EQ(rows.back()[2].toString(), "Uwe Ulrich wurde nach 5min automatisch ausgeloggt!\r\n");

    // another operator by badge at the login window: the same production window again
    badge("002");
    // The same pointer as before: a logout keeps the production window, so the order in progress
    // is not lost.
    EXPECT_EQ(frmProduktion_Instance(), w);
    EXPECT_FALSE(w->loggedOut());
    EXPECT_EQ(w->IdleMinutes, 0) << "a login starts the count again";
    // Tells the station not to ask for the order to be scanned again. The text in the log pane
    // announces the same to the operator.
    EXPECT_EQ(productionStation().gOrderRescanSkip, 1);
    EXPECT_TRUE(child<QCheckBox>(w, "chScanner")->isChecked());
    EXPECT_TRUE(w->logPane()->toPlainText().contains("Fahren Sie wie gewohnt fort ohne erneutes Scannen des Auftrags."));
    EXPECT_EQ(gUser.Name, "Carla Kraft");
    w->tiLogout_Timer();
    EXPECT_FALSE(w->loggedOut()) << "one minute after the re-login";
    screenshotOf(w, "frmProduktion_after_relogin");
}

TEST_F(LoginWindow, LoggingOffByAMasterAndOnAgainByOthers)
{
    makeOperators(standardOperators());
    ports.ports[8];
    openLogin();
    badge("007");
    frmProduktion* w = waitProduction();
    ASSERT_NE(w, nullptr);
    auto* off = child<QCheckBox>(w, "chLogOFF");
    ASSERT_TRUE(off->isVisibleTo(w));
    // The answer has to be queued before the box is ticked, because ticking asks the question at
    // once. After a No the box must untick itself and logging stays on.
    answers = {kiv::prompt::No};
    off->setChecked(true);
    EXPECT_FALSE(off->isChecked());
    EXPECT_EQ(gProductionLogOff, 0);
    answers = {kiv::prompt::Yes};
    off->setChecked(true);
    EXPECT_EQ(gProductionLogOff, 1);
    EXPECT_TRUE(off->font().bold());
    EXPECT_EQ(gProductionLogOff, 1);
    const auto& asked = kivtest::promptHistory();
    ASSERT_FALSE(asked.empty());
    // The expected wording depends on the language that is set, so the test holds in German and in
    // English.
    const bool german = gLngId == 1;
    EXPECT_EQ(asked.back().text, german ? QString::fromUtf8("ACHTUNG! Dadurch werden keine Daten mehr geloggt! Sind Sie sich ganz sicher?")
                                        : QString("DANGER! No data will be logged! Are you really sure?"));
    EXPECT_EQ(asked.back().title, german ? QString("Bedenke...") : QString("Remember..."));
    EXPECT_EQ(child<QCheckBox>(w, "chLogoutLong")->toolTip(),
              QString::fromUtf8("Erst nach 30min anstatt 5min automatisch bei Inaktivität das Produktionsfenster abmelden"));
    // a USER takes over by badge in production: logging on again
    ports.arrive(8, "@! 001 !@\r");
    // The production window reads this badge itself, without a login window. The new operator may
    // not switch logging off, so the box disappears and logging resumes.
    QTest::qWait(160);
    EXPECT_EQ(gUser.Name, "Uwe Ulrich");
    EXPECT_FALSE(off->isVisibleTo(w));
    EXPECT_FALSE(off->isChecked());
    EXPECT_EQ(gProductionLogOff, 0);
}

TEST_F(LoginWindow, ABadgeOnThePseudoTerminalThroughTheSerialLayer)
{
    makeOperators(standardOperators());
    kiv::sim::ScannerSim sim;
    ASSERT_TRUE(sim.isOpen());
    // The port number must be bound to the pseudo-terminal before the login window opens, since it
    // opens the port on activation.
    kivtest::production::bindScannerPty(8, sim.slavePath());
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(child<QCheckBox>(l, "chScanner")->isChecked());
    QTest::qWait(30);
    // The simulator takes in what the program has written only when polled, so each look at the
    // triggers needs a poll first.
    sim.poll();
    EXPECT_EQ(sim.triggers(), QStringList{"T"});
    // The badge comes in two pieces 50 ms apart. That is less than the 100 ms that end a
    // transmission, so the pieces must be joined into one scan.
    sim.sendBursts({"@! 0", "07 !@\r"}, 50);
    frmProduktion* w = nullptr;
    // The instance is fetched anew in each pass, because the production window does not exist
    // until the badge has been handled. The loop gives up after about two seconds.
    for (int i = 0; i < 200 && !(w && w->activatedOnce()); ++i) {
        QTest::qWait(10);
        w = frmProduktion_Instance();
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gUser.UserID, "007");
    EXPECT_TRUE(child<QCheckBox>(w, "chScanner")->isChecked()) << "the production window reopened the port";
    QTest::qWait(30);
    sim.poll();
    // T switches the trigger on and U off: on by the login window, off when it closes, on again by
    // the production window.
    EXPECT_EQ(sim.triggers(), (QStringList{"T", "U", "T"})) << "armed, handed over, armed again";
    // a badge in production: another operator takes over
    sim.sendScan("@! 001 !@");
    QTest::qWait(200);
    EXPECT_EQ(gUser.Name, "Uwe Ulrich");
    EXPECT_TRUE(w->logPane()->toPlainText().contains("Max Meister wurde aus- und Uwe Ulrich eingeloggt."));
    // The simulator is a local object and is gone before TearDown runs. The window that holds its
    // port therefore has to be unloaded here, before the port is unbound.
    frmProduktion_Unload();
    kivtest::production::unbindScannerPty();
}

// The scanner pulled while the production window has it open: the port is closed, the box
// unticked and the pane says so; plugged in again, ticking the box opens it again.
TEST_F(LoginWindow, AScannerPulledInProductionIsClosedSaidAndOpenedAgainByItsBox)
{
    makeOperators(standardOperators());
    // Held by pointer so that the pulled scanner can later be replaced by a new one in the same
    // test.
    auto sim = std::make_unique<kiv::sim::ScannerSim>();
    ASSERT_TRUE(sim->isOpen());
    kivtest::production::bindScannerPty(8, sim->slavePath());
    frmLogin* l = openLogin();
    ASSERT_NE(l, nullptr);
    QTest::qWait(30);
    sim->sendScan("@! 007 !@");
    frmProduktion* w = nullptr;
    for (int i = 0; i < 200 && !(w && w->activatedOnce()); ++i) {
        QTest::qWait(10);
        w = frmProduktion_Instance();
    }
    ASSERT_NE(w, nullptr);
    auto* box = child<QCheckBox>(w, "chScanner");
    ASSERT_TRUE(box->isChecked());
    ASSERT_EQ(productionStation().gScannerActive, 1);

    sim->unplug();
    // The loss is noticed some time after the unplugging, so the loop waits up to three seconds
    // for the box to untick itself.
    for (int i = 0; i < 300 && box->isChecked(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(box->isChecked());
    // The station's flag has to follow the box, or the program would go on counting on a scanner
    // that is gone.
    EXPECT_EQ(productionStation().gScannerActive, 0);
    const QString pane = w->logPane()->toPlainText();
    EXPECT_TRUE(pane.contains("Der Scanner an COM8 ist nicht mehr erreichbar")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("setzen Sie den Haken bei 'Scanner', um ihn wieder zu öffnen")) << pane.toStdString();
    // said once, not on every poll of the dead port
    QTest::qWait(300);
    // Another 300 ms of running must not repeat the message, which would fill the log pane.
    EXPECT_EQ(w->logPane()->toPlainText().count("nicht mehr erreichbar"), 1);

    // plugged in again on the same port number: the operator ticks the box
    sim = std::make_unique<kiv::sim::ScannerSim>();
    ASSERT_TRUE(sim->isOpen());
    // The new simulator has its own pseudo-terminal, so port 8 has to be bound again before the
    // box is ticked.
    kivtest::production::bindScannerPty(8, sim->slavePath());
    // The box must stay enabled after the loss, because ticking it is the way back that the
    // message names.
    ASSERT_TRUE(box->isEnabled());
    kivtest::clickOnWindowAt(box);
    EXPECT_TRUE(box->isChecked()) << w->logPane()->toPlainText().toStdString();
    EXPECT_EQ(productionStation().gScannerActive, 1);
    QTest::qWait(30);
    sim->poll();
    // This simulator is new and has seen nothing before, so the single T can only come from the
    // reopened port.
    EXPECT_EQ(sim->triggers(), QStringList{"T"}) << "the reopened port arms the scanner";
    frmProduktion_Unload();
    kivtest::production::unbindScannerPty();
}

} // namespace
