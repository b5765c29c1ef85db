// Orders typed into the production window end to end: the order cache and the ERP on the
// PostgreSQL test server through ODBC, the factory and log stores and the event store as
// SQLite files, an S19 file made in code; the grid, the markers, the counter, the mode
// switch, the not-found path, the completed order and the screenshot on the share.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "production/orders/order_store.h"
#include "production/production_windows.h"
#include "production/screenshot/production_screenshot.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "tests/common/keyboard.h"
#include "tests/factorydb/erp_kit.h"
#include "tests/factorydb/store_kit.h"
#include "tests/production/login_fixture.h"
#include "tests/production/production_fixture.h"
#include "tests/common/recorders.h"
#include "production/printer/label_printer.h"
#include "production/station/production_station.h"
#include "sim/printer/label_printer_sim.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {

using kivtest::factory::Backend;

// Drives the real production window by keyboard, mouse and scan text against stores filled for
// each test, then reads the result from the widgets, the globals and the event store. SetUp builds
// the stores and points the global settings at them. A test then puts its order into the cache or
// the ERP, sets gProductionType, opens the window and enters the order. That sequence matters,
// since the window starts in the mode set before it opens and the order is looked up when it is
// entered.
class OrderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test left in the globals before anything is wired or set.
        kivtest::resetAllState();
        QString why;
        // Skipping leaves SetUp here and the test body is not run, but GoogleTest still calls
        // TearDown, which therefore has to cope with a fixture that has no stores and no window.
        if (!kivtest::factory::pgServer(&why))
            GTEST_SKIP() << "no PostgreSQL test server: " << why.toStdString();
        kivtest::factory::installFixedClockAndStation();
        gKivMode = 1;
        kiv::wiring::wireProduction();
        kiv::wiring::wireOrders();
        kivtest::clearPromptHistory();
        // Each prompt gets its default answer, so no box waits for an operator and blocks the run.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        share = dir.file(QStringLiteral("share"));
        // Creates the share along with its Pics folder; the event store is written into the share
        // just below, and the screenshot is read from Pics.
        QDir().mkpath(share + QStringLiteral("/Pics"));
        gProductionShare_Path = share;
        ASSERT_TRUE(kivtest::production::runScript(share + QStringLiteral("/Production_Events.mdb"),
                                                   kivtest::production::sourcePath("factorydb/schema/production_events_sqlite.sql")));
        QString err;
        ASSERT_TRUE(factory.create(Backend::Sqlite, dir, QStringLiteral("factory"), err)) << err.toStdString();
        ASSERT_TRUE(log.create(Backend::Sqlite, dir, QStringLiteral("log"), err)) << err.toStdString();
        ASSERT_TRUE(cache.create(Backend::OdbcPostgres, dir, QStringLiteral("order_cache"), err)) << err.toStdString();
        ASSERT_TRUE(erp.create(err)) << err.toStdString();
        gWerksdatenbank_Path = factory.setting();
        gLogdatenbank_Path = log.setting();
        gSqlServerKiv = cache.setting();
        gErpStore = erp.setting();
        gErpPassword = erp.password();
        // The same AP-10 stands in the relab row of erpOrder and in the AP column of cacheOrder;
        // change them together.
        gErpWorkPlanMaterial1 = QStringLiteral("AP-10");
        gErpWorkPlanMaterial2 = QStringLiteral("AP-20");
        gErpPlateMaterial = QStringLiteral("KL-1");

        s19File = dir.file(QStringLiteral("prog.s19"));
        writeS19();
        // The board behind the sales article: the next insert refers to it by Teilenummer 100200,
        // and the FA orders name it directly. HW_Version A and drawing Z-200 are repeated in the
        // S0 text of the S19 file.
        ASSERT_TRUE(factory.insert(QStringLiteral("Werksdaten"),
                                   {{"Teilenummer", "100200"}, {"Bezeichnung", "Platine Z"}, {"HW_Version", "A"},
                                    {"Zeichnungsnummer", "Z-200"}, {"Baudrate", 5}, {"CAN_HW_Type", 0},
                                    {"Bootloader_ID", 0x1FFFFFF0}, {"Bootloader_ID_ext", 2}},
                                   err))
            << err.toStdString();
        // The stored file time is kFileTime, the same value writeS19 gives the file, so the grid
        // shows the plain file name until a test changes the file's time.
        ASSERT_TRUE(factory.insert(QStringLiteral("Verkaufsartikel"),
                                   {{"VA_Artikelnummer", "VA500100"}, {"Artikelbezeichnung", "Steuergerät Z"},
                                    {"Teilenummer", "100200"}, {"HW_Version", "A"}, {"Zeichnungsnummer", "Z-200"},
                                    {"Programm_Disable", 0}, {"Programmcode_Name", "prog.s19"},
                                    {"Programmcode_Pfad", dir.path()},
                                    {"Programmcode_DateTime", kFileTime.toString("dd.MM.yyyy HH:mm:ss")},
                                    {"Programm_Baudrate", 5}, {"Programm_SW_Version", "2.4"},
                                    {"Bootloader_ID", "1FFFFFF0"}, {"Bootloader_ID_ext", 2}, {"KIV_Codes", 0},
                                    {"Klischee_Active", 0}, {"Klischee_Txt", ""}},
                                   err))
            << err.toStdString();
    }
    // The window goes first, while the prompt handler and the fixed clock are still in place,
    // because closing it can raise a prompt. The stores and the scratch folder are members and
    // last until after this method.
    void TearDown() override
    {
        frmProduktion_Unload();
        kiv::prompt::clearScriptedHandler();
        kivtest::factory::restoreClockAndStation();
        kivtest::resetAllState();
    }
    // Writes three S0 header records, one data record and an end record. The second header's text
    // behind "//" and the whole third one end up in lbLib, joined without a blank: "SW 2.4 Lib
    // 7.1HCS08".
    void writeS19()
    {
        QFile f(s19File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const char* t : {"KIV-Check>>>100200;Z-200<<<A", "KIV-Check>>>100200 // SW 2.4 Lib 7.1", "KIV-Check>>> HCS08"}) {
            QString r;
            s19_Generate_S0(QString::fromLatin1(t), r);
            f.write((r + "\r\n").toLatin1());
        }
        const QString data = QStringLiteral("0710000102030405");
        f.write((QStringLiteral("S1") + data + s19_Checksum(data) + "\r\n").toLatin1());
        f.write("S9030000FC\r\n");
        f.close();
        // The time is set after the content is written and closed, since writing would renew it.
        // setFileTime needs an open file, and ReadWrite opens it without emptying it as WriteOnly
        // would.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(kFileTime, QFileDevice::FileModificationTime));
    }
    // MENG_1 is the quantity that comes back as gVA.Auftrag.MENG. The row is dated with the fixed
    // clock, so the result doesn't depend on the day of the run.
    void cacheOrder(const QString& anr, const QString& mnr, int meng)
    {
        QString err;
        ASSERT_TRUE(cache.insert(QStringLiteral("tb_TEVARIN"),
                                 {{"MNR", mnr}, {"ANR", anr}, {"MENG_1", meng}, {"KOMM", "K1"},
                                  {"Datum", kivtest::factory::fixedNow()}, {"KTXT", "Kurz"}, {"AP", "AP-10"},
                                  {"Klischee", ""}, {"Version", "V0"}, {"Info", ""}},
                                 err))
            << err.toStdString();
    }
    // An ERP order takes two rows: the order itself in reldb and its material in relab, joined
    // through utnr, which repeats the article number. The quantity goes into meng_4; meng_3 is a
    // fixed 1, so reading the wrong column would show up as a wrong piece count.
    void erpOrder(const QString& anr, const QString& mnr, qint64 meng)
    {
        QString err;
        ASSERT_TRUE(erp.insert(QStringLiteral("reldb"),
                               {{"mnr", mnr}, {"anr", anr}, {"meng_4", meng}, {"meng_3", 1}, {"komm", "K2"},
                                {"ktxt", "Platine Z"}, {"saext", "H"}},
                               err))
            << err.toStdString();
        ASSERT_TRUE(erp.insert(QStringLiteral("relab"), {{"utnr", mnr}, {"mnr", "AP-10"}, {"ktxt", ""}}, err))
            << err.toStdString();
    }
    frmProduktion* open()
    {
        // orders are typed: a MASTER's rights
        frmProduktion* w = kivtest::production::openProductionAs(MASTER);
        // ASSERT_NE cannot stand in a function that returns a value, so the callers assert on the
        // pointer again before they use it.
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Works only for a login that may type orders, as the box must be enabled; Return then starts
    // the load.
    void type(frmProduktion* w, const QString& order)
    {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("cbAuftragNr"));
        ASSERT_TRUE(combo && combo->isEnabled());
        kivtest::typeIntoCombo(combo, order);
        kivtest::pressOnWindow(combo, Qt::Key_Return);
    }
    QString cell(frmProduktion* w, int row)
    {
        auto* g = w->findChild<QTableWidget*>(QStringLiteral("FlexGridDaten"));
        return g && g->item(row, 1) ? g->item(row, 1)->text() : QStringLiteral("<none>");
    }
    QString label(frmProduktion* w, const char* name)
    {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString pane(frmProduktion* w) { return w->logPane()->toPlainText(); }
    void picture(frmProduktion* w, const QString& name)
    {
        // The pictures go under the working directory and not into the scratch folder, so they can
        // still be looked at after the run.
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + "/" + name + ".png";
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }

    const QDateTime kFileTime{QDate(2026, 2, 1), QTime(8, 30, 15)};
    // Declared before the stores, so it is destroyed after them: their files lie in this folder.
    kivtest::ScratchDir dir;
    QString share;
    QString s19File;
    kivtest::factory::TestStore factory, log, cache;
    kivtest::factory::TestErp erp;
};

TEST_F(OrderWindow, TypedVaOrderLoadsThroughTheCacheWithGridMarkersAndCounter)
{
    // The ERP holds no order in this test, so the values checked below can only have come through
    // the cache.
    cacheOrder(QStringLiteral("VA261234"), QStringLiteral("VA500100"), 5);
    gProductionType = 0;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("va261234"));
    EXPECT_EQ(gVA.Auftrag.ANR, "VA261234");
    EXPECT_EQ(gVA.Auftrag.MENG, 5);
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500100");
    EXPECT_EQ(cell(w, 1), "100200 (Rev. A)");
    EXPECT_EQ(cell(w, 3), "prog.s19");  // same file time: no marker
    EXPECT_EQ(cell(w, 4), "2.4");
    EXPECT_EQ(label(w, "lbLib"), "SW 2.4 Lib 7.1HCS08");
    EXPECT_EQ(label(w, "lbStueckzahl"), "0 / 5");
    EXPECT_EQ(label(w, "lbModulesProgrammed"), "0");
    EXPECT_EQ(w->findChild<QComboBox*>("cbVerkaufsartikel")->currentText(), "VA500100  Steuergerät Z");
    EXPECT_EQ(gProductionVA, "VA261234");
    // Decoding the file proves that a readable picture was written to the share, not just that a
    // file exists.
    QImageReader reader(share + QStringLiteral("/Pics/PC-TEST.png"));
    EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
    picture(w, QStringLiteral("order_va_loaded"));

    // the file changed two hours later: the marker shows on the next display
    QFile f(s19File);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(kFileTime.addSecs(7200), QFileDevice::FileModificationTime));
    f.close();
    // Shows the article again without loading the order; the file's time is compared anew, and
    // 7200 seconds of difference bring up the marker.
    w->redisplayArticle();
    EXPECT_EQ(cell(w, 3), "prog.s19 - Änderungsdatum ungleich");

    // all pieces programmed: the order is complete
    gVA.Programmed_Count = 5;
    // Five programmed of five ordered makes the order complete, reported as 7. The count was only
    // set in memory and the log store has no rows, which is why the pane also says that no
    // programmed modules were found.
    EXPECT_EQ(w->checkStueckzahl(), 7);
    EXPECT_TRUE(pane(w).contains("Auftrag beendet!"));
    EXPECT_TRUE(pane(w).contains("Keine programmierten Module gefunden"));
    picture(w, QStringLiteral("order_va_complete"));
}

TEST_F(OrderWindow, FaOrderTypedInVaModeSwitchesAndLoadsFromTheErp)
{
    erpOrder(QStringLiteral("FA2612345"), QStringLiteral("100200"), 8);
    // Starts in VA mode, so gFA_Mode 1 and the checked option below can only result from the FA
    // prefix of the typed order.
    gProductionType = 0;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("FA2612345"));
    EXPECT_EQ(gFA_Mode, 1);
    EXPECT_TRUE(w->findChild<QRadioButton*>("opProgMode_1")->isChecked());
    EXPECT_EQ(gFA.Fertigungsauftrag, "FA2612345");
    EXPECT_EQ(gFA.Teilenummer, "100200");
    EXPECT_EQ(gFA.Stueck, 8);
    EXPECT_EQ(label(w, "lbStueckzahl"), "0 / 8");
    // The titles change with the mode as well: in FA mode the first row is the next serial number.
    EXPECT_EQ(w->findChild<QTableWidget*>("FlexGridDaten")->item(0, 0)->text(), "Nächste Seriennummer");
    EXPECT_EQ(cell(w, 2), "Z-200");
    EXPECT_EQ(gProductionFA, "FA2612345");
    picture(w, QStringLiteral("order_fa_loaded"));
}

TEST_F(OrderWindow, OrderFoundNowhereLeavesTheRedLine)
{
    // an operator below MASTER, who scans the order (a MASTER is asked to type it in)
    gProductionType = 0;
    frmProduktion* w = kivtest::production::openProductionAs(USER, QStringLiteral("Uwe Ulrich"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->findChild<QComboBox*>("cbAuftragNr")->isEnabled());
    // With the order box locked for this login, the number enters through the scan evaluation,
    // closed by a carriage return as a scanner sends it.
    w->scanEvaluation().Scanner_Evaluate(QStringLiteral("VA261299\r"));
    EXPECT_TRUE(pane(w).contains("Auftrag VA261299 wurde nicht gefunden. Prüfen Sie die Auftragsnummer!"))
        << pane(w).toStdString();
    EXPECT_EQ(gVA.Auftrag.ANR, "");
    EXPECT_EQ(w->findChild<QComboBox*>("cbVerkaufsartikel")->currentText(), "Bitte wählen...");
    const auto rows = kivtest::production::rowsOf(share + QStringLiteral("/Production_Events.mdb"),
                                                  QStringLiteral("SELECT log_title FROM pc_logs WHERE log_type = 32"));
    int notFound = 0;
    for (const auto& r : rows) {
        std::cout << "type 32: " << r.value(0).toString().toStdString() << std::endl;
        notFound += r.value(0).toString().contains("VA261299 wurde nicht gefunden") ? 1 : 0;
    }
    // Exactly one event: a second entry for the same failed scan would be as wrong as none.
    EXPECT_EQ(notFound, 1);
    picture(w, QStringLiteral("order_not_found"));
}

// After an FA order with the printer on, a logout and a new login, a VA order leaves the
// printer off and the reprint locked, as a VA order at the first login does; back in the FA
// mode the printer is switched on again.
TEST_F(OrderWindow, AVaOrderAfterAnFaOrderAndANewLoginHasNoPrinterAndNoReprint)
{
    kiv::wiring::wireOperatorRoad();   // the port lists probe the serial port layer
    kiv::sim::SerialPrinterSim printer;
    ASSERT_TRUE(printer.isValid());
    gAppPath = dir.file(QStringLiteral("app"));
    QDir().mkpath(gAppPath);
    gIniFileName = QStringLiteral("KIV_Tevarin.ini");
    // Maps COM3 to the simulated printer's device; gProductionComDrucker = 3 below selects that
    // port.
    INI_Write_Key("Serial", "COM3", printer.slavePath());
    kivtest::factory::TestStore labels;
    QString err;
    ASSERT_TRUE(labels.create(Backend::Sqlite, dir, QStringLiteral("probatix"), err)) << err.toStdString();
    ASSERT_TRUE(labels.insert("L_Var_Kenner_Def", {{"L_Var_Kenner", 1.0}, {"L_Var_Beschreibung", "KIV_ANR"}}, err));
    gProbatixdatenbank_Path = labels.setting();
    gProductionDruckerActive = 1;
    gProductionDruckerType = 0;
    gProductionComDrucker = 3;
    gProductionType = 1;
    erpOrder(QStringLiteral("FA2612345"), QStringLiteral("100200"), 8);
    cacheOrder(QStringLiteral("VA261234"), QStringLiteral("VA500100"), 2);
    // Replaces the handler from SetUp. Only the question on closing the window gets a fixed Yes,
    // so that close() goes through with an open order; all other prompts keep their default.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        if (r.title == QStringLiteral("frmProduktion_QueryUnload")) {
            kiv::prompt::Answer a;
            a.button = kiv::prompt::Yes;   // the order is left unfinished
            return a;
        }
        return kiv::prompt::defaultAnswer(r);
    });
    // Both helpers look the widget up in the window passed in, because the logout destroys the
    // first window and pointers kept from it would dangle.
    auto box = [](frmProduktion* w) { return w->findChild<QCheckBox*>(QStringLiteral("chDrucker")); };
    auto reprint = [](frmProduktion* w) { return w->findChild<QPushButton*>(QStringLiteral("cdPrintRepeat")); };

    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(box(w)->isChecked()) << "the saved printer is switched on in the FA mode";
    type(w, QStringLiteral("FA2612345"));
    ASSERT_EQ(gFA.Fertigungsauftrag, "FA2612345");
    EXPECT_TRUE(reprint(w)->isEnabled());

    // logout: the window closes, the login comes back
    w->close();
    // Lets the event loop run so that the closing can finish before the instance is checked.
    QTest::qWait(20);
    ASSERT_EQ(frmProduktion_Instance(), nullptr);
    w = open();
    ASSERT_NE(w, nullptr);
    // The printer must be on again after the new login; otherwise the unchecked box further down
    // would not prove that the VA order switched it off.
    ASSERT_TRUE(box(w)->isChecked());
    type(w, QStringLiteral("VA261234"));
    ASSERT_EQ(gFA_Mode, 0);
    ASSERT_EQ(gVA.Auftrag.ANR, "VA261234");
    EXPECT_FALSE(box(w)->isChecked()) << pane(w).toStdString();
    EXPECT_FALSE(box(w)->isEnabled());
    EXPECT_FALSE(reprint(w)->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("cdShoot"))->isEnabled());
    EXPECT_FALSE(kiv::production::labelPrinter().serialOpen());
    // The running state and the saved choice are separate: the VA order sets the station's flag to
    // 0, while the setting and its INI key stay 1. The switch back to FA mode relies on that. The
    // "?" default makes a missing key fail the test.
    EXPECT_EQ(productionStation().gPrinterActive, 0);
    EXPECT_EQ(gProductionDruckerActive, 1) << "the saved choice stays";
    EXPECT_EQ(INI_Read_Key("Production", "ProductionDruckerActive", "?"), "1");

    // the FA mode again: the printer comes back on
    QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("opProgMode_1")), Qt::LeftButton);
    ASSERT_EQ(gFA_Mode, 1);
    EXPECT_TRUE(box(w)->isChecked());
    EXPECT_TRUE(reprint(w)->isEnabled());
    // and the VA mode by its option: off again
    QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("opProgMode_0")), Qt::LeftButton);
    ASSERT_EQ(gFA_Mode, 0);
    EXPECT_FALSE(box(w)->isChecked());
    EXPECT_FALSE(reprint(w)->isEnabled());
}

} // namespace
