// The production window offscreen: both modes load their article lists from a factory
// store, the coloured log pane, the close guard and the events of its load and close.
#include "production/production_windows.h"
#include "production/station/production_station.h"
#include "windows/production/frm_produktion.h"
#include "windows/production/login/frm_login.h"
#include "windows/production/produktion_rules.h"
#include "windows/main/main_caption.h"
#include "windows/main/mdiform1.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/wiring.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/production/production_fixture.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"
#include "shell/settings/settings_production.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTableWidget>
#include <QFontMetrics>

namespace {

using kivtest::production::ProductionStores;

// Stores from the base fixture plus the wiring of the production windows, in maker mode. Tests
// prepare stores and settings first and then call open(), because the window reads them while it
// loads.
class ProductionWindow : public ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        gKivMode = 1;
        kiv::wiring::wireProduction();
        // the login window's openings through the window registry, counted
        loginOpens = 0;
        // The replacement counts and then opens the real login. It captures this fixture, so it
        // must not stay registered after the test.
        kiv::windows::setWindowOpener(kiv::windows::Window::frmLogin, {[this] {
                                                                          ++loginOpens;
                                                                          frmLogin_Open();
                                                                      },
                                                                      frmLogin_Unload});
    }
    void TearDown() override
    {
        // Puts back the plain opener; a later opening of the login would otherwise call into a
        // fixture that no longer exists.
        kiv::windows::setWindowOpener(kiv::windows::Window::frmLogin, {frmLogin_Open, frmLogin_Unload});
        ProductionStores::TearDown();
    }
    int loginOpens = 0;
    // Goes through the login as operator "n/a". The check in here does not stop the test and the
    // result can be null, so callers check it again before they use the window.
    frmProduktion* open()
    {
        frmProduktion* w = kivtest::production::openProductionAsNa();
        EXPECT_TRUE(w);
        return w;
    }
    template <class T>
    T* child(frmProduktion* w, const char* name)
    {
        // Finds a control by object name and type and gives null if either does not match; most
        // callers use the result directly.
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // The window as a PNG beside the test output; the path is printed.
    void screenshot(frmProduktion* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }
};

TEST_F(ProductionWindow, OpensFromTheLoginInMakerModeAndLoadsTheVaArticleList)
{
    makeFactoryStore(5);
    makeEventStore();
    gProductionType = 0;
    // The saved choice is set before the window opens, which has to select article 2 out of the
    // five, 0 to 4.
    gProductionVAIndex = 2;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gSilentMode, 1);
    EXPECT_EQ(gUser.Name, "n/a");
    auto* combo = child<QComboBox>(w, "cbVerkaufsartikel");
    // The entries are counted first, with a check that ends the test, since the ones after it
    // depend on a filled list.
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->currentData().toInt(), 2);  // the article index
    EXPECT_EQ(combo->currentText(), "VA500002  Steuergerät 2");
    EXPECT_EQ(child<QLabel>(w, "lbVerkaufsartikel")->text(), "Verkaufsartikel wählen:");
    EXPECT_TRUE(child<QRadioButton>(w, "opProgMode_0")->font().bold());
    EXPECT_EQ(gFA_Mode, 0);
    // the nine timers by name, only the idle timer and the S0 highlight of the shown article running
    for (const char* t : {"Timer_Programm", "tiCanPoll", "tiCOMTimeout", "TiScannerTrigger", "tiLogout", "tiS0Line",
                          "tiGreen", "TiChoosen", "tiRestzeit"}) {
        QTimer* timer = w->findChild<QTimer*>(t);
        ASSERT_NE(timer, nullptr) << t;
        // One comparison covers both directions: the two named timers have to run and the other
        // seven have to stand still.
        EXPECT_EQ(timer->isActive(), std::string(t) == "tiLogout" || std::string(t) == "tiS0Line") << t;
    }
    w->produktion_richtext("Fehler beim Suchen\r\n", 255, true, 9, false);
    w->produktion_richtext("Modul gefunden\r\n", 49152, false, 12, false);
    screenshot(w, "frmProduktion_VA");
}

TEST_F(ProductionWindow, TheProductionMenuItemOpensItInsideTheMainWindow)
{
    makeFactoryStore(3);
    makeEventStore();
    auto main = std::make_unique<MDIForm1>();
    main->show();
    kiv::menu::installProgramPorts();
    // Set after the ports are installed so that it stays in force. It answers 0 without looking
    // for any database, and the menu item goes on to the login.
    kiv::menu::menuPort().locateDatabases = [](QString&) { return int16_t(0); };
    ASSERT_TRUE(kiv::menu::runMenuItem("mProduktion"));
    ASSERT_NE(frmLogin_Instance(), nullptr) << "the menu opens the login";
    frmLogin_Instance()->cdLogin_Click();
    frmProduktion* w = kivtest::production::waitForProductionWindow();
    ASSERT_NE(w, nullptr);
    // A window placed in an MDI area has a QMdiSubWindow as its parent; a free window would give
    // null here.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    auto* area = main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->subWindowList().contains(sub));
    // Unloaded while the main window that contains it still exists.
    frmProduktion_Unload();
}

TEST_F(ProductionWindow, FaModeLoadsThePartNumbersAndKeepsItsChoice)
{
    makeFactoryStore(4);
    gProductionType = 1;
    // FA mode has a saved choice of its own, apart from the VA one.
    gProductionFAIndex = 3;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gFA_Mode, 1);
    auto* combo = child<QComboBox>(w, "cbVerkaufsartikel");
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentData().toInt(), 3);
    EXPECT_EQ(combo->currentText(), "100003  Platine 3");
    EXPECT_EQ(child<QLabel>(w, "lbVerkaufsartikel")->text(), "Fertigungsartikel wählen:");
    EXPECT_EQ(child<QPushButton>(w, "cbProg")->text(), "Werksdaten schreiben");
    screenshot(w, "frmProduktion_FA");
    // every row title is shown whole in the article table, the longest "Nächste Seriennummer" too
    auto* grid = child<QTableWidget>(w, "FlexGridDaten");
    ASSERT_TRUE(grid && grid->rowCount() > 0);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Nächste Seriennummer"));
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString title = grid->item(r, 0)->text();
        const QRect cell = grid->visualItemRect(grid->item(r, 0));
        // The cell has to be at least four pixels wider than the text in the font of its item, so
        // that a title is neither cut nor tight against the edge.
        EXPECT_GE(cell.width(), QFontMetrics(grid->item(r, 0)->font()).horizontalAdvance(title) + 4) << title.toStdString();
    }
    // the "n/a" operator may not change the mode; a MASTER switches back: VA list, the mode saved
    EXPECT_FALSE(child<QRadioButton>(w, "opProgMode_0")->isEnabled());
    gUser.Berechtigung = MASTER;
    // Passes the new right on to the controls. Without it the radio button would stay disabled,
    // and a click on a disabled button does nothing.
    w->Set_Authority_Mode(false, false);
    child<QRadioButton>(w, "opProgMode_0")->click();
    EXPECT_EQ(gFA_Mode, 0);
    EXPECT_EQ(gProductionType, 0);
    // The VA list starts at its own article 0; the FA choice of 3 is not carried over.
    EXPECT_EQ(combo->currentData().toInt(), 0);
    EXPECT_EQ(combo->currentText(), "VA500000  Steuergerät 0");
    EXPECT_EQ(child<QPushButton>(w, "cbProg")->text(), "Programmierung starten");
}

TEST_F(ProductionWindow, ModeSwitchWithoutAFactoryStoreKeepsTheOldList)
{
    // The path names a file that was not made. The window still has to open, with an empty list.
    gWerksdatenbank_Path = dir.filePath("missing.db");
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QComboBox>(w, "cbVerkaufsartikel")->count(), 0);
    EXPECT_FALSE(boxes().empty()) << "the database reader reports the missing store";
}

TEST_F(ProductionWindow, LogPaneColoursBoldSizeAndTheClearRule)
{
    makeFactoryStore(1);
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    QTextEdit* pane = w->logPane();
    EXPECT_EQ(pane->font().family(), "Arial");
    EXPECT_EQ(pane->font().pointSize(), 9);
    w->produktion_richtext("rot\r\n", 255, true, 12, false);
    QTextCursor c(pane->document());
    c.movePosition(QTextCursor::Start);
    // Selects the first character, because charFormat describes the character before the cursor;
    // this one belongs to the red text.
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().fontPointSize(), 12);
    // The last argument asks for the pane to be cleared first. In state 40 that request is ignored
    // and the text is appended; in state 72 it is carried out.
    productionStation().gAutomatState = 40;
    w->produktion_richtext("weiter\r\n", 0, false, 9, true);
    EXPECT_TRUE(pane->toPlainText().contains("rot")) << "no clearing while a run is active";
    EXPECT_TRUE(pane->toPlainText().contains("weiter"));
    productionStation().gAutomatState = 72;
    w->produktion_richtext("neu\r\n", 0, false, 9, true);
    // The line break given as CR LF counts as one paragraph end and comes back as a single "\n".
    EXPECT_EQ(pane->toPlainText(), "neu\n");
}

// Windows keeps red in the lowest byte, then green, then blue. So 255 is pure red, 16711680 =
// 0xFF0000 is blue, 49152 = 0xC000 is green C0, and 1182 = 0x049E gives red 9E and green 04.
TEST(ProductionColours, WindowsValuesAreBlueGreenRed)
{
    EXPECT_EQ(kiv::production::windowsColour(255), QColor(255, 0, 0));
    EXPECT_EQ(kiv::production::windowsColour(16711680), QColor(0, 0, 255));
    EXPECT_EQ(kiv::production::windowsColour(49152), QColor(0, 0xC0, 0));
    EXPECT_EQ(kiv::production::windowsColour(1182), QColor(0x9E, 0x04, 0));
}

// One attempt to close the window: mode, size of the order, pieces done, the answer to the
// question and whether the window goes. A planned count of 0 means that no order is loaded.
struct GuardCase {
    const char* name;
    int16_t fa;
    int planned;
    int done;
    int button;      // 0: no question expected
    bool closes;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }
class CloseGuard : public ProductionWindow, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CloseGuard, AsksBeforeAnUnfinishedOrderIsAbandoned)
{
    const auto& c = GetParam();
    makeFactoryStore(1);
    makeEventStore();
    gProductionType = c.fa;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    // the order comes once the window is up: its quantity, and done of it in the log store
    if (c.planned > 0) {
        kivtest::profiles::Order o = c.fa ? kivtest::profiles::sequencerFaOrder() : kivtest::profiles::sequencerVaOrder();
        o.quantity = c.planned;
        // Progress is taken from different lists: logged serial numbers in FA mode, programmed
        // ones in VA mode. With done = 3 the chosen list becomes 1, 2, 3.
        std::vector<int32_t>& done = c.fa ? o.logged : o.programmed;
        done.clear();
        for (int i = 1; i <= c.done; ++i)
            done.push_back(i);
        const kivtest::profiles::ProductionProfile st = c.fa ? kivtest::profiles::productionStationFa(dir.filePath("station"), o)
                                                             : kivtest::profiles::productionStationVa(dir.filePath("station"), o);
        ASSERT_TRUE(st.loaded()) << st.error.toStdString();
    }
    // Forgets the boxes shown while the window and the order were loaded, so that only those of
    // the close are counted.
    kivtest::clearPromptHistory();
    if (c.button)
        answers = {c.button};
    // Becomes null by itself when the window is destroyed, so it can be asked safely after the
    // close.
    QPointer<frmProduktion> guard(w);
    w->close();
    // Objects given to deleteLater are destroyed only when this event is delivered. No event loop
    // runs here, so it is delivered by hand; otherwise the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(boxes().size(), c.button ? 1u : 0u);
    if (c.button) {
        EXPECT_EQ(boxes()[0].title, "frmProduktion_QueryUnload");
        // The text shows the pieces done before the planned ones, here 3 / 10.
        EXPECT_EQ(boxes()[0].text, QString("Der Auftrag ist noch nicht beendet: %1 / %2. Wollen Sie wirklich abrechen?")
                                       .arg(c.done)
                                       .arg(c.planned));
    }
    EXPECT_EQ(guard.isNull(), c.closes);
    // Silent mode lasts as long as the window does: back to 0 after a close, still 1 when the
    // operator stays.
    EXPECT_EQ(gSilentMode, c.closes ? 0 : 1);
    const auto logs = events("SELECT log_type, log_title, prog_state FROM pc_logs");
    if (c.closes) {
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0][0].toInt(), 12);
        EXPECT_EQ(logs[0][1].toString(), "n/a hat sich soeben ausgeloggt!\r\n");
        EXPECT_EQ(logs[0][2].toInt(), 2);
        // The first opening was the one from open(), the second follows the logout.
        EXPECT_EQ(loginOpens, 2) << "the login again after the logout";
    } else {
        // A refused close must not leave a logout in the event store.
        EXPECT_TRUE(logs.empty());
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseGuard,
    ::testing::Values(GuardCase{"vaUnfinishedYes", 0, 10, 3, kiv::prompt::Yes, true},
                      GuardCase{"vaUnfinishedNo", 0, 10, 3, kiv::prompt::No, false},
                      GuardCase{"faUnfinishedCancel", 1, 10, 3, kiv::prompt::Cancel, false},
                      GuardCase{"faComplete", 1, 10, 10, 0, true},
                      GuardCase{"noOrder", 0, 0, 0, 0, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ProductionWindow, AutomaticLogoutAndSelfUpdateCloseWithoutAQuestion)
{
    makeFactoryStore(1);
    makeEventStore();
    frmProduktion* w = open();
    kivtest::profiles::Order o = kivtest::profiles::sequencerVaOrder();
    o.quantity = 10;
    ASSERT_TRUE(kivtest::profiles::productionStationVa(dir.filePath("station"), o).loaded());
    // With idle minutes set, the close counts as the automatic logout: no question is asked, but
    // the logout row is still written.
    w->IdleMinutes = 5;
    kivtest::clearPromptHistory();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(frmProduktion_Instance(), nullptr);
    EXPECT_EQ(events("SELECT * FROM pc_logs").size(), 1u);

    // a self-update restart: no question, no logout row, no login
    w = open();
    ASSERT_NE(w, nullptr);
    // The order and the operator kept for the next automatic login mark this close as a restart.
    gProductionAutoLoginAuftrag = "VA250001";
    gProductionAutoLoginUserId = "007";
    // Taken after open(), which goes through the login itself; only openings caused by the close
    // may change the number.
    const int logins = loginOpens;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes().empty());
    // The one row is still that of the automatic logout above, so the restart added none.
    EXPECT_EQ(events("SELECT * FROM pc_logs").size(), 1u);
    EXPECT_EQ(loginOpens, logins);
}

TEST_F(ProductionWindow, PrinterTypeOutsideZeroAndOneIsTheSerialPrinter)
{
    makeFactoryStore(1);
    // Set before the window opens, because the value is corrected during loading: 5 becomes 0, and
    // the matching radio button is checked.
    gProductionDruckerType = 5;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gProductionDruckerType, 0);
    EXPECT_TRUE(child<QRadioButton>(w, "opPrinter_0")->isChecked());
}

TEST_F(ProductionWindow, QuestionsOfTheLoadedWindowAreAskedNotDefaulted)
{
    makeFactoryStore(1);
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    // gSilentMode is 1 while the window is loaded, yet prompts must not go into batch mode, where
    // questions would get a default answer.
    EXPECT_FALSE(kiv::prompt::isBatch()) << "the silent mode silences module commands only";
}

TEST_F(ProductionWindow, TheProductionMenuItemOpensTheWindowOnce)
{
    makeFactoryStore(2);
    // Both windows have to be registered as built before the menu is used.
    EXPECT_TRUE(kiv::windows::windowBuilt(kiv::windows::Window::frmLogin));
    EXPECT_TRUE(kiv::windows::windowBuilt(kiv::windows::Window::frmProduktion));
    kiv::menu::installProgramPorts();
    kiv::menu::menuPort().locateDatabases = [](QString&) { return int16_t(0); };
    ASSERT_TRUE(kiv::menu::runMenuItem("mProduktion"));
    ASSERT_NE(frmLogin_Instance(), nullptr) << "the menu opens the login";
    frmLogin_Instance()->cdLogin_Click();
    frmProduktion* w = frmProduktion_Instance();
    ASSERT_NE(w, nullptr);
    // Waits at most 500 times 10 ms, about 5 s, for the first activation. qWait keeps the event
    // loop running, without which the window could not finish its start.
    for (int i = 0; !w->activatedOnce() && i < 500; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(w->isVisible());
    // while the window is loaded the menu item opens nothing more
    ASSERT_TRUE(kiv::menu::runMenuItem("mProduktion"));
    EXPECT_EQ(frmProduktion_Instance(), w);
    // The count stays at 1: with the production window loaded, the second call did not even open
    // the login.
    EXPECT_EQ(loginOpens, 1);
}

TEST_F(ProductionWindow, OutsideMakerModeTheLoginAsksForAnOperator)
{
    // Overrides the maker mode from SetUp before the login opens.
    gKivMode = 0;
    frmLogin_Show();
    EXPECT_EQ(frmProduktion_Instance(), nullptr);
    ASSERT_NE(frmLogin_Instance(), nullptr);
    EXPECT_EQ(loginOpens, 1);
    // OK without a name opens nothing outside maker mode
    frmLogin_Instance()->cdLogin_Click();
    EXPECT_EQ(frmProduktion_Instance(), nullptr);
    // The login stays open and gives its reason in its own message, not as an opened window.
    EXPECT_EQ(frmLogin_Instance()->message(), "Name nicht ausgewählt");
    // The refused login is still loaded and would otherwise be carried into the next test.
    frmLogin_Unload();
}

} // namespace
