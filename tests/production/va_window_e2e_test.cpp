// Sales-order items end to end through the production window: the order typed in, looked
// up in the order cache, its article read from the factory store; the start button runs
// the window's own timers against a simulated HCS08 or HCS12 module; the restart prompts
// are answered by restarting the module; the run log gets its row and the counter advances.
#include "factorydb/logdb/run_log.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_flasher_window.h"
#include "production/production_windows.h"
#include "shell/shell_globals.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "tests/common/keyboard.h"
#include "tests/production/login_fixture.h"
#include "tests/production/va_run_fixture.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_stores.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <iostream>

namespace {

using kiv::sim::Family;

// The fixture puts the real window on top of VaRunTest. SetUp stores one order in a cache file and
// wires the program, storeArticle fills the factory rows, open and type bring the order into the
// window, and runThroughTheWindow waits until the sequencer is back in state 0. The article has to
// be stored before the order is typed, and the bus has to run before the start button is pressed.
class VaWindow : public kivtest::production::VaRunTest {
public:
    void SetUp() override
    {
        // The base SetUp goes first so that nothing it sets can replace the clock and wait
        // assigned to seq() below.
        VaRunTest::SetUp();
        // the program's own clock and waits: the window's timers run the item
        kiv::production::ProduktionAutomatic fresh;
        // Only clock and wait are taken from the default-constructed object; the rest of seq()
        // stays as the base fixture left it.
        seq().clock = fresh.clock;
        seq().wait = fresh.wait;
        cacheFile = dir.filePath(QStringLiteral("order_cache.db"));
        // The one order of the cache: typing VA261234 (ANR) leads to article VA500000 (MNR), and
        // MENG_1 = 5 is the total that the quantity label shows as "0 / 5".
        ASSERT_TRUE(kivtest::production::runScript(cacheFile, kivtest::production::sourcePath("factorydb/schema/order_cache_sqlite.sql"),
                                                   {QStringLiteral("INSERT INTO \"tb_TEVARIN\" (\"MNR\", \"ANR\", \"MENG_1\", \"KOMM\", "
                                                                   "\"Datum\", \"KTXT\", \"AP\", \"Klischee\", \"Version\", \"Info\") "
                                                                   "VALUES ('VA500000', 'VA261234', 5, 'K1', '%1', 'Kurz', '', '', "
                                                                   "'V0', '')")
                                                        .arg(QDateTime::currentDateTime().toString(Qt::ISODate))}));
        gSqlServerKiv = QStringLiteral("sqlite:") + cacheFile;
        gKivMode = 1;
        kiv::wiring::wireProduction();
        kiv::wiring::wireOrders();
        kiv::wiring::wireSequencer();
    }
    void TearDown() override
    {
        // The window goes before the base fixture, so none of its timers can tick against a
        // fixture that is being taken down.
        frmProduktion_Unload();
        VaRunTest::TearDown();
    }
    // The article and the factory data in the factory store.
    void storeArticle(int16_t port = 0, int16_t bit = 0)
    {
        // An UPDATE that matches no row is no SQL error, so the row VA500000 must already exist in
        // the factory store. Two values come back in the checks: version 2.4 is the one the module
        // has to report after the download, and port and bit decide whether the run deals with a
        // bootloader pin.
        const QString va = QStringLiteral(
                               "UPDATE \"Verkaufsartikel\" SET \"HW_Version\" = 'A', \"Zeichnungsnummer\" = 'Z-200', "
                               "\"Programm_Disable\" = 0, \"Programmcode_Name\" = 'prog.s19', \"Programmcode_Pfad\" = '%1', "
                               "\"Programmcode_DateTime\" = '%2', \"Programm_Baudrate\" = 5, \"Programm_SW_Version\" = '2.4', "
                               "\"Modulname\" = 'Steuergerät Z', \"Bootloader_ID\" = '1F123450', \"Bootloader_ID_ext\" = 2, "
                               "\"Bootloader_ID_NIBBLE\" = 0, \"Bootloader_CAN_Bus\" = 1, \"User_EEPROM_Erase\" = "
                               "'0x200=0x1234', \"KIV_Codes\" = 0, \"Port_nr\" = %3, \"Bit_nr\" = %4, \"Klischee_Active\" = 0 "
                               "WHERE \"VA_Artikelnummer\" = 'VA500000'")
                               .arg(dir.path(), kFileTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                               .arg(port)
                               .arg(bit);
        // The bootloader id is a number here and a hex text in the article row: arg() writes
        // 0x1FFFFFF0 as decimal 536870896.
        const QString fa = QStringLiteral("UPDATE \"Werksdaten\" SET \"HW_Version\" = 'A', \"Zeichnungsnummer\" = 'Z-200', "
                                          "\"Baudrate\" = 5, \"Bootloader_ID\" = %1, \"Bootloader_ID_ext\" = 2, "
                                          "\"Bootloader_ID_NIBBLE\" = 0, \"Geraetetypnummer\" = 3, \"CAN_HW_Type\" = 0 "
                                          "WHERE \"Teilenummer\" = '100000'")
                               .arg(0x1FFFFFF0);
        ASSERT_TRUE(kivtest::production::runScript(factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
                                                   {va, fa}));
    }
    // A function with a return value cannot use ASSERT macros, so a null window is only recorded
    // here and each caller stops on it with its own ASSERT_NE.
    frmProduktion* open()
    {
        // orders are typed: a MASTER's rights
        frmProduktion* w = kivtest::production::openProductionAs(MASTER);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // A failed ASSERT leaves only this helper; the test body goes on and meets the missing order
    // in its own checks.
    void type(frmProduktion* w, const QString& order)
    {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("cbAuftragNr"));
        ASSERT_TRUE(combo && combo->isEnabled());
        kivtest::typeIntoCombo(combo, order);
        // Return follows once the text is complete, so whatever reads the box on that key finds
        // the whole order number.
        kivtest::pressOnWindow(combo, Qt::Key_Return);
    }
    // A missing label gives a text that matches no expected value, so the comparison fails
    // readably instead of dereferencing null.
    QString label(frmProduktion* w, const char* name)
    {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Presses the start button and lets the window's timers run the item.
    void runThroughTheWindow(frmProduktion* w)
    {
        auto* b = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
        ASSERT_TRUE(b);
        // A click on a disabled button does nothing, the state would still read 0 and the wait
        // below would end at once as if the item had run. The tooltip is printed as the reason.
        ASSERT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        // qWait runs the event loop, which is what lets the window's timers fire. State 0 alone
        // does not end the wait, because the tick that set it may still be at work. The limit is
        // 6000 waits of 10 ms, about a minute; after that the state check fails.
        for (int i = 0; i < 6000 && (state() != 0 || seq().inTick()); ++i)
            QTest::qWait(10);
        EXPECT_EQ(state(), 0);
    }
    // Pictures go to the folder screenshots below the working directory; one of the same name is
    // overwritten.
    void picture(frmProduktion* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }
    // isVisible() also needs every parent to be shown, so the button counts only while the window
    // itself is on screen.
    bool yesShown(frmProduktion* w)
    {
        auto* yes = w->findChild<QWidget*>(QStringLiteral("pbYES"));
        return yes && yes->isVisible();
    }

    QString cacheFile;
};

TEST_F(VaWindow, TypedOrderProgramsAnHcs08Module)
{
    // 4 KB at 125 kbit/s: the window's timer ticks while the blocks go out
    writeS19(Family::HCS08, 4096);
    storeArticle();
    testerRecord();
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    // 4096 bytes are 32768 payload bits, at 125 kbit/s about 0.26 s before frame overhead, so many
    // timer ticks fall into the download.
    startPacedBus({module()});
    type(w, QStringLiteral("VA261234"));
    ASSERT_EQ(gVA.VA_Artikelnummer, "VA500000") << w->logPane()->toPlainText().toStdString();
    EXPECT_EQ(label(w, "lbStueckzahl"), "0 / 5");
    runThroughTheWindow(w);
    const QString pane = w->logPane()->toPlainText();
    EXPECT_TRUE(pane.contains("Downloadvorgang erfolgreich beendet!")) << pane.toStdString();
    // Both messages are expected with just a blank between them: the second one continues the line
    // of the first.
    EXPECT_TRUE(pane.contains("Flash-Speicher wird gelöscht... Flashvorgang läuft...")) << pane.toStdString();
    EXPECT_EQ(label(w, "lbStueckzahl"), "1 / 5");
    EXPECT_TRUE(yesShown(w));
    // The filter on TestArt leaves just the programming row, and a second one for the same item
    // would fail here.
    EXPECT_EQ(logRows("SELECT * FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'").size(), 1u);
    EXPECT_GE(powerCycles, 1);
    picture(w, QStringLiteral("frmProduktion_va_item_good"));
}

TEST_F(VaWindow, TypedOrderProgramsAnHcs12ModuleWithTheBootloaderPin)
{
    // File and simulated module have to be of the same family, so HCS12 is given here and again to
    // module() below.
    writeS19(Family::HCS12);
    // Port 2, bit 3 instead of the default 0, 0: this is what brings up the prompt about the
    // bootloader pin checked below.
    storeArticle(2, 3);
    testerRecord();
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    startBus({module(Family::HCS12)});
    type(w, QStringLiteral("VA261234"));
    ASSERT_EQ(gVA.Port_nr, 2);
    runThroughTheWindow(w);
    const QString pane = w->logPane()->toPlainText();
    EXPECT_TRUE(pane.contains("Downloadvorgang erfolgreich beendet!")) << pane.toStdString();
    EXPECT_TRUE(prompts.contains("HCS12: Setzen Sie den Bootloader Pin auf 0 ohne die Versorgungsspannung zu trennen."));
    EXPECT_EQ(label(w, "lbStueckzahl"), "1 / 5");
    EXPECT_TRUE(yesShown(w));
}

TEST_F(VaWindow, FailedItemShowsItsReason)
{
    writeS19();
    storeArticle();
    testerRecord();
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    kiv::sim::ModuleConfig m = module();
    // Without a version to take over from the download, the module goes on reporting 1.0, and the
    // comparison with the article's 2.4 fails after the blocks went out.
    m.downloadSwVersion.clear();
    startBus({m});
    type(w, QStringLiteral("VA261234"));
    runThroughTheWindow(w);
    const QString pane = w->logPane()->toPlainText();
    EXPECT_TRUE(pane.contains("SW-Version stimmt noch nicht! Soll: 2.4 <=> Ist: 1.0")) << pane.toStdString();
    // A failed item must not count: the label stays at 0 of 5, the yes button stays hidden and one
    // error row is written.
    EXPECT_EQ(label(w, "lbStueckzahl"), "0 / 5");
    EXPECT_FALSE(yesShown(w));
    EXPECT_EQ(errorRows(), 1);
    picture(w, QStringLiteral("frmProduktion_va_item_failed"));
}

// The mirror failing at the end of an item: the module is programmed and in the log, so the
// item ends well and is counted as the log holds it; the pane says that only the mirror copy
// failed and its rows wait for the server; the event log names the run.
TEST_F(VaWindow, AMirrorThatCannotBeWrittenLeavesTheItemProgrammedLoggedAndCounted)
{
    // the mirror is the order cache's store, here without its copy tables
    gStartupDone = true;
    gErrorHandlersOn = true;
    writeS19();
    storeArticle();
    testerRecord();
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    startBus({module()});
    type(w, QStringLiteral("VA261234"));
    // Cleared after the order is typed, so the loop over the history sees prompts of the run
    // alone.
    kivtest::clearPromptHistory();
    runThroughTheWindow(w);
    const QString pane = w->logPane()->toPlainText();
    EXPECT_TRUE(pane.contains("Downloadvorgang erfolgreich beendet!")) << pane.toStdString();
    // This text belongs to a failure of the log itself and must not appear when just the mirror
    // copy fails.
    EXPECT_FALSE(pane.contains("Loggen der Daten in die Datenbank fehlgeschlagen!")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("ist programmiert und in der Logdatenbank geloggt; nur die Kopie in die "
                              "Spiegel-Datenbank (SqlServerKiv) ist fehlgeschlagen: "))
        << pane.toStdString();
    EXPECT_EQ(label(w, "lbStueckzahl"), "1 / 5");
    EXPECT_TRUE(yesShown(w));
    // The mirror failure is told in the pane; no prompt may interrupt the operator with it.
    for (const auto& r : kivtest::promptHistory())
        EXPECT_FALSE(r.text.contains("Spiegel-Datenbank")) << r.text.toStdString();
    EXPECT_EQ(kiv::factorydb::logdb::pendingMirrorRuns(), 1);
    gErrorHandlersOn = false;
}

TEST_F(VaWindow, AnOpenSystemWindowLeavesTheBusToTheRunAndShowsTheProgramBaud)
{
    writeS19();
    storeArticle();
    testerRecord();
    kiv::flasher::installSystemWindow();
    frmSystem_Show();
    frmSystem* sys = kiv::flasher::systemWindow();
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(gFlasherVisible, 1);
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    startBus({module()});
    type(w, QStringLiteral("VA261234"));
    // Started by hand so that the poll is running when the button is clicked; a poll that was idle
    // anyway would make the count of 0 below prove nothing.
    sys->tiCanPoll->start();
    auto* b = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
    ASSERT_TRUE(b && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    int ticksWithSystemPoll = 0, ticks = 0;
    // The wait of runThroughTheWindow is repeated here because the poll timer has to be sampled
    // after every 10 ms step.
    for (int i = 0; i < 6000 && (state() != 0 || seq().inTick()); ++i) {
        QTest::qWait(10);
        ++ticks;
        // between the start check (state 1, which hands the bus to the run) and the end states
        const int16_t st = state();
        // The whole && chain is the condition of the ?: operator, so 1 is added just for an active
        // poll in states 2 to 71; in state 1 or 72 it adds 0.
        ticksWithSystemPoll += sys->tiCanPoll->isActive() && st >= 2 && st < 72 ? 1 : 0;
    }
    EXPECT_EQ(state(), 0);
    // Shows that the loop sampled at least once, without which the zero below would be empty.
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(ticksWithSystemPoll, 0) << "the system window polled the bus during the item";
    EXPECT_TRUE(w->logPane()->toPlainText().contains("Downloadvorgang erfolgreich beendet!"));
    EXPECT_TRUE(sys->tiCanPoll->isActive()) << "the system window polls again after the item";

    // the program baud shows in the system window's baud box; the adapter keeps its baud
    const int32_t adapterBaud = gPeakBaudRate;
    // Code 5 stands for 125k and 4 for 250k. The one not showing is chosen, so the box has to
    // change for the check to pass.
    const bool was250 = sys->cbBaudrate->currentText().startsWith("250k");
    Production_Ext_System_Refresh(was250 ? 5 : 4);
    EXPECT_TRUE(sys->cbBaudrate->currentText().startsWith(was250 ? "125k" : "250k"))
        << sys->cbBaudrate->currentText().toStdString();
    EXPECT_EQ(gPeakBaudRate, adapterBaud);
    // VaWindow::TearDown unloads just the production window, so the system window is closed here.
    frmSystem_Unload();
}

} // namespace
