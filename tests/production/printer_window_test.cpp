// The production window's printer controls offscreen, against the printer simulator: the
// switch with its hints and codes, the kind and port choice, the saved choice and the
// enabled rules.
#include "production/printer/label_printer.h"
#include "production/production_windows.h"
#include "production/station/production_station.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "sim/printer/label_printer_sim.h"
#include "tests/factorydb/store_kit.h"
#include "tests/production/production_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <iostream>

namespace {

using kivtest::production::ProductionStores;
using Reply = kiv::sim::LabelPrinterModel::Reply;

// Exercises the printer switch of the production window against a serial and a TCP simulator held
// by the fixture. SetUp builds the stores, points COM3 and the TCP port setting at the simulators
// and selects FA mode before any window exists; open() then logs in and waits for the first
// activation. The tests choose a connection, click chDrucker and compare the box, the station, the
// globals, the settings file and the pane. TearDown unloads the window while the simulators are
// still alive.
class PrinterWindow : public ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        makeEventStore();
        makeFactoryStore(1);
        gKivMode = 1;
        kiv::wiring::wireProduction();
        kiv::wiring::wireOperatorRoad();   // the port lists probe the serial port layer
        // The folder and the file name of the settings have to be in place before the
        // INI_Write_Key calls below, which write the ports the window will later read.
        gAppPath = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(gAppPath);
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        // COM3 leads to the serial simulator, while COM5 has an empty path and so no device behind
        // it.
        INI_Write_Key("Serial", "COM3", serialSim.slavePath());
        INI_Write_Key("Serial", "COM5", "");
        // The port number is asked from the running simulator, so the test does not depend on a
        // fixed one being free.
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(tcpSim.port()));
        QString err;
        ASSERT_TRUE(labels.create(kivtest::factory::Backend::Sqlite, scratch, QStringLiteral("probatix"), err))
            << err.toStdString();
        ASSERT_TRUE(labels.insert("L_Var_Kenner_Def", {{"L_Var_Kenner", 1.0}, {"L_Var_Beschreibung", "KIV_ANR"}}, err));
        gProbatixdatenbank_Path = labels.setting();
        gProductionType = 1;   // the window opens in FA mode
    }
    void TearDown() override
    {
        frmProduktion_Unload();
        ProductionStores::TearDown();
    }
    // Through the login as the "n/a" operator, or straight to the hand-over for the operator
    // the test has put into gUser.
    frmProduktion* open(bool asTheSetOperator = false)
    {
        if (asTheSetOperator)
            Login_Finish();
        else
            kivtest::production::loginAsNa();
        frmProduktion* w = kivtest::production::waitForProductionWindow();
        EXPECT_TRUE(w);
        return w;
    }
    template <class T>
    T* child(frmProduktion* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // Picks the entry by its port number, not its position. Changing the index from code does not
    // emit the combo's activated signal, so the click handler is called by hand.
    static void selectPort(frmProduktion* w, int port)
    {
        auto* c = w->findChild<QComboBox*>("cbCOMDrucker");
        c->setCurrentIndex(c->findData(port));
        w->cbCOMDrucker_Click();
    }
    // The assertion in here leaves only this helper: a picture that cannot be saved marks the test
    // as failed, but the caller carries on.
    static void shot(frmProduktion* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }

    // Hides the dir of ProductionStores: the app folder with the settings lies in this one, the
    // share and the factory store in the base's.
    QTemporaryDir dir;
    kivtest::ScratchDir scratch;
    kivtest::factory::TestStore labels;
    kiv::sim::SerialPrinterSim serialSim;
    kiv::sim::TcpPrinterSim tcpSim;
};

TEST_F(PrinterWindow, SwitchingOnProbesAndReportsWhy)
{
    frmProduktion* w = open();
    ASSERT_TRUE(w);
    auto* box = child<QCheckBox>(w, "chDrucker");
    auto* pane = w->logPane();
    // One attempt to switch on and its expected outcome. Kind 0 is the serial printer and uses
    // port, kind 1 the network printer and uses host; the other field is ignored.
    struct Case {
        int kind;
        int port;
        QString host;
        Reply reply;
        bool on;
        QString line;
        bool unplugged = false;   // the port's device goes away after it was listed
    };
    const QString serialHint = "! Ist der Drucker wirklich an COM%1 seriell angeschlossen und eingeschaltet?";
    // A silent serial printer is reported with the code 0x6, a port whose device has gone without
    // a code, and both carry the hint for COM3. The network failure names the host and suggests a
    // ping.
    const Case cases[] = {
        {0, 3, "", Reply::Normal, true, "OK, Drucker gefunden"},
        {0, 3, "", Reply::Normal, false, "Drucker nicht gefunden" + serialHint.arg(3), true},
        {0, 3, "", Reply::Silent, false, "Drucker nicht gefunden (0x6)" + serialHint.arg(3)},
        {1, 0, "127.0.0.1", Reply::Normal, true, "OK, Drucker gefunden"},
        {1, 0, "127.0.0.1", Reply::NoN, false,
         "Drucker nicht gefunden! Ist der Drucker wirklich über das Netzwerk unter 127.0.0.1 erreichbar?\n"
         "Führen Sie über 'Win-R' den Befehl 'ping 127.0.0.1' aus und prüfen Sie ob der Drucker antwortet."},
    };
    for (const Case& c : cases) {
        // Emptied per case, because the check below only looks for the line somewhere in the pane
        // and would also find one left by an earlier case.
        pane->clear();
        serialSim.model().setReply(c.reply);
        tcpSim.model().setReply(c.reply);
        child<QRadioButton>(w, c.kind == 1 ? "opPrinter_1" : "opPrinter_0")->setChecked(true);
        if (c.kind == 0)
            selectPort(w, c.port);
        else
            child<QLineEdit>(w, "tbPrinter")->setText(c.host);
        // Removed only after selectPort, so the port is still chosen in the combo and the failure
        // comes from opening it.
        if (c.unplugged)
            INI_Write_Key("Serial", "COM3", "");
        QTest::mouseClick(box, Qt::LeftButton);
        // Restored right after the click, since the next serial case needs the simulator behind
        // COM3 again.
        INI_Write_Key("Serial", "COM3", serialSim.slavePath());
        // On failure the box falls back to unchecked, and the station, the global and the settings
        // file all have to agree with it.
        EXPECT_EQ(box->isChecked(), c.on) << c.line.toStdString();
        EXPECT_EQ(productionStation().gPrinterActive, c.on ? 1 : 0);
        EXPECT_TRUE(pane->toPlainText().contains(c.line)) << pane->toPlainText().toStdString();
        EXPECT_EQ(gProductionDruckerActive, c.on ? 1 : 0);
        EXPECT_EQ(INI_Read_Key("Production", "ProductionDruckerActive", "?"), c.on ? "1" : "0");
        if (c.on) {
            EXPECT_EQ(gProductionDruckerType, c.kind);
            // the controls of the connection are locked while the printer is on
            EXPECT_FALSE(child<QComboBox>(w, "cbCOMDrucker")->isEnabled());
            EXPECT_FALSE(child<QRadioButton>(w, "opPrinter_0")->isEnabled());
            EXPECT_TRUE(child<QPushButton>(w, "cdShoot")->isEnabled());
            EXPECT_TRUE(child<QPushButton>(w, "cdPrintRepeat")->isEnabled());
            shot(w, c.kind == 1 ? "frmProduktion_printer_network_on" : "frmProduktion_printer_serial_on");
            // Switching off again is also what the next case needs: the kind and port controls
            // stay locked while the printer is on.
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_FALSE(box->isChecked());
            EXPECT_FALSE(kiv::production::labelPrinter().serialOpen());
            EXPECT_FALSE(kiv::production::labelPrinter().socketConnected());
            EXPECT_FALSE(child<QPushButton>(w, "cdShoot")->isEnabled());
        }
    }
    // Read after the last case, which was a network one: choosing the other kind does not wipe the
    // saved COM port.
    EXPECT_EQ(INI_Read_Key("Production", "ProductionComDrucker", "?"), "3");
    EXPECT_EQ(INI_Read_Key("Production", "ProductionTcpDruckerName", "?"), "127.0.0.1");
}

TEST_F(PrinterWindow, ClosingTheWindowKeepsTheSavedChoice)
{
    frmProduktion* w = open();
    ASSERT_TRUE(w);
    selectPort(w, 3);
    child<QRadioButton>(w, "opPrinter_0")->setChecked(true);
    QTest::mouseClick(child<QCheckBox>(w, "chDrucker"), Qt::LeftButton);
    ASSERT_TRUE(child<QCheckBox>(w, "chDrucker")->isChecked());
    frmProduktion_Unload();
    // Unloading closes the port but leaves the saved flag at 1, unlike a failed attempt, which
    // stores 0. The next window relies on that flag.
    EXPECT_EQ(gProductionDruckerActive, 1);
    EXPECT_FALSE(kiv::production::labelPrinter().serialOpen());

    // the next window switches it on again in FA mode
    w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(child<QCheckBox>(w, "chDrucker")->isChecked());
    EXPECT_TRUE(kiv::production::labelPrinter().serialOpen());
}

TEST_F(PrinterWindow, TheMasterSeesNoRedLineDuringTheFirstActivation)
{
    gUser.Berechtigung = MASTER;
    gUser.Name = QStringLiteral("Meister");
    // These three globals stand for a choice saved earlier, so the window tries COM3 by itself
    // while it opens. They and the silent reply must be set before open().
    gProductionDruckerActive = 1;
    gProductionDruckerType = 0;
    gProductionComDrucker = 3;
    serialSim.model().setReply(Reply::Silent);
    frmProduktion* w = open(true);
    ASSERT_TRUE(w);
    // The attempt did fail, as the cleared box shows; only its message is held back.
    EXPECT_FALSE(child<QCheckBox>(w, "chDrucker")->isChecked());
    EXPECT_FALSE(w->logPane()->toPlainText().contains("Drucker nicht gefunden"));
    // after the first activation the same failure is shown
    QTest::mouseClick(child<QCheckBox>(w, "chDrucker"), Qt::LeftButton);
    EXPECT_TRUE(w->logPane()->toPlainText().contains("Drucker nicht gefunden (0x6)"));
}

} // namespace
