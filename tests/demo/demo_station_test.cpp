// The demo station end to end: tools/demo-station.sh lays it out in a fresh folder; the
// station's program flashes its S19 file into a demo module from the command line, a start
// in production reaches the login with the demo operator and the printed password opens
// the production window, and a new project made from the station's template opens and
// writes its C tables.
#include "tests/demo/demo_station.h"
#include "service/moduledata/moduledata_rules.h"

#include "graph/graph_globals.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/protect/protect.h"
#include "windows/production/login/frm_login.h"
#include "records/production_globals.h"
#include "production/login/login_globals.h"
#include "windows/production/frm_produktion.h"
#include "windows/projects/newproject/frm_project_name.h"
#include "windows/main/main_menu.h"
#include "windows/main/mdiform1.h"
#include "windows/editors/iolist/liste_io_texts.h"
#include "windows/main/wiring.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "can/transport/virtual_bus_client.h"
#include "graph/editors/sym/sym_import.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"
#include "tests/common/all_state.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "tests/common/station_profiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using kivtest::demo::Station;

std::map<uint32_t, uint8_t> flashOf(const QString& s19File)
{
    std::map<uint32_t, uint8_t> flash;
    QFile f(s19File);
    if (!f.open(QIODevice::ReadOnly))
        return flash;
    QString error;
    kiv::sim::s19ToFlash(f.readAll(), flash, error);
    return flash;
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

class DemoStation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(station.ok()) << station.error().toStdString(); }
    Station station;
};

TEST_F(DemoStation, PrintsItsLinesInOrderAndItsTimeOnAFreshFolder)
{
    ASSERT_EQ(station.lines().size(), 5) << station.lines().join("\n").toStdString();
    EXPECT_TRUE(station.lines()[0].startsWith("hub 127.0.0.1:"));
    EXPECT_EQ(station.lines()[1], "config " + station.stationFolder() + "/config");
    EXPECT_TRUE(station.lines()[2].startsWith("s19 "));
    EXPECT_TRUE(station.lines()[3].startsWith("operator Demo "));
    EXPECT_EQ(station.lines()[3], "operator Demo " + station.password() + " expert " + station.expertCode());
    EXPECT_EQ(station.lines()[4], "ready");
    EXPECT_TRUE(QFileInfo(station.config() + "/kiv-tevarin/KIV_Tevarin.ini").isFile());
    EXPECT_TRUE(QFileInfo(station.s19()).isFile());
    std::printf("[ benchmark ] demo station on a fresh folder ready after %.2f s (limit 10 s)\n",
                double(station.readyMs()) / 1000.0);
    // the station ends with the signal
    EXPECT_TRUE(station.stop());
}

// The station makes an access code for the module data window's expert view and prints it
// with the operator's login; its settings hold the code's SHA-256 value, which the program
// takes, and the same code at the next start.
TEST_F(DemoStation, MakesAnExpertCodeAndPrintsItWithTheLogin)
{
    const QString code = station.expertCode();
    ASSERT_FALSE(code.isEmpty()) << station.lines().join("\n").toStdString();
    EXPECT_FALSE(code.contains(' '));
    const QSettings ini(station.config() + "/kiv-tevarin/KIV_Tevarin.ini", QSettings::IniFormat);
    const QString stored = ini.value("Flasher/ModuldatenExpertCode").toString();
    EXPECT_FALSE(stored.contains(code)) << "the settings hold the code's hash only";
    EXPECT_TRUE(kiv::moduledata::expertCodeMatches(code, stored)) << stored.toStdString();
    EXPECT_FALSE(kiv::moduledata::expertCodeMatches(code + "x", stored));
    EXPECT_EQ(ini.value("Flasher/S19Path").toString(), QFileInfo(station.s19()).path()) << "the other keys stay";
}

TEST_F(DemoStation, TheFirstModuleSendsTheBlockOfTheSymbolFileBesideTheDemoProgram)
{
    const QFileInfo s19(station.s19());
    const QString sym = s19.path() + "/" + s19.completeBaseName() + ".sym";
    kiv::sym::SymTables t;
    ASSERT_EQ(kiv::sym::loadSymTables(sym, t), 0) << sym.toStdString();
    ASSERT_EQ(t.blocks.size(), 1u);
    EXPECT_EQ(t.blocks[0].name, "DEMO_STATUS");
    EXPECT_EQ(t.blocks[0].can_id, "0x180");
    EXPECT_EQ(t.blocks[0].send, "1");
    QStringList points;
    for (const CAN_DP_STR& d : t.dps)
        points << d.variable_Name + " " + d.bit_start + "," + d.bit_length;
    EXPECT_EQ(points, (QStringList{"Zaehler 0,8", "Rampe 8,8", "Temperatur 16,8", "Spannung 24,16"}));

    // the frames on the bus, read at the module's application rate (125 kbit/s)
    kiv::can::VirtualBusClient bus;
    ASSERT_TRUE(bus.open("main", kiv::sim::codeOfBaudNumber(5), {}, station.hub().toStdString())) << bus.errorText();
    std::vector<kiv::can::CanFrame> seen;
    QElapsedTimer clock;
    clock.start();
    while (seen.size() < 3 && clock.elapsed() < 5000) {
        kiv::can::CanFrame f;
        if (bus.wait(100))
            while (bus.receive(f))
                if (f.id == 0x180 && !f.extended)
                    seen.push_back(f);
    }
    ASSERT_GE(seen.size(), 3u) << "frames of DEMO_STATUS within 5 s";
    for (const kiv::can::CanFrame& f : seen) {
        EXPECT_EQ(f.dlc, 8);
        EXPECT_EQ(f.data[1], uint8_t(f.data[0] * 3)); // the ramp moves with the counter
        EXPECT_EQ(f.data[2] - 40, 50);                 // Temperatur in C
        EXPECT_EQ((f.data[3] | f.data[4] << 8) * 0.01, 100.0); // Spannung in V
    }
    EXPECT_NE(seen[0].data[0], seen[2].data[0]); // live: the counter moves
}

TEST_F(DemoStation, FlashCommandFlashesTheDemoS19IntoADemoModule)
{
    QProcess p;
    p.setProcessEnvironment(station.programEnvironment());
    p.setWorkingDirectory(station.folder());
    p.start(station.program(), {"/FLASH_CMD", "/S19_FILE", station.s19()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // the simulated modules keep their flash when the station ends
    ASSERT_TRUE(station.stop());
    const auto image = flashOf(station.stationFolder() + "/modules/1/" + kiv::sim::flashFileName(0));
    const auto expected = flashOf(station.s19());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(image, expected);
}

// The station's example script runs against its simulated modules from the command line and
// ends with 0; the script window starts at it (the setting ScriptPath names it).
TEST_F(DemoStation, TheExampleScriptRunsAgainstTheDemoModulesAndEndsWithZero)
{
    const QString script = station.stationFolder() + "/share/Scripts/DEMO_Module.txt";
    ASSERT_TRUE(QFileInfo(script).isFile());
    const QSettings ini(station.config() + "/kiv-tevarin/KIV_Tevarin.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("Flasher/ScriptPath").toString(), script);
    QProcess p;
    p.setProcessEnvironment(station.programEnvironment());
    p.setWorkingDirectory(station.folder());
    const QString log = station.folder() + "/run.txt";
    p.start(station.program(), {"/FLASH_CMD", "/SCRIPT", script, "/LOG", log});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << readAll(log).toStdString();
    const QString text = readAll(log);
    EXPECT_TRUE(text.contains("Adresse 007Fh: Demo-Modul 1\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Script erfolgreich beendet!")) << text.toStdString();
}

// On a paced station (every frame its bit time) the long demo file's download lasts at least
// ten seconds longer than the demo S19 file's, long enough to be cancelled by hand.
TEST(DemoStationPaced, TheLongDemoFileTakesTenSecondsMoreToFlash)
{
    qputenv("KIV_DEMO_PACE", "1");
    Station station;
    qunsetenv("KIV_DEMO_PACE");
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    auto flash = [&](const QString& file, qint64& ms) {
        QProcess p;
        p.setProcessEnvironment(station.programEnvironment());
        p.setWorkingDirectory(station.folder());
        QElapsedTimer clock;
        clock.start();
        p.start(station.program(), {"/FLASH_CMD", "/S19_FILE", file});
        ASSERT_TRUE(p.waitForFinished(120000));
        ms = clock.elapsed();
        EXPECT_EQ(p.exitCode(), 0) << file.toStdString() << "\n" << p.readAllStandardError().toStdString();
    };
    qint64 shortMs = 0, longMs = 0;
    flash(station.s19(), shortMs);
    flash(QFileInfo(station.s19()).path() + "/DEMO_LONG.s19", longMs);
    std::printf("[ benchmark ] paced command-line flash: demo S19 %.1f s, long demo file %.1f s\n", shortMs / 1000.0,
                longMs / 1000.0);
    EXPECT_GE(longMs - shortMs, 10000);
}

// The program's start-up in this process on the station's program folder and settings.
class DemoProgram : public DemoStation {
protected:
    void SetUp() override
    {
        DemoStation::SetUp();
        kivtest::resetAllState();
        // the program's own wiring, as its main() makes it
        kiv::wiring::wireProgram();
        qputenv("XDG_CONFIG_HOME", station.config().toLocal8Bit());
        qputenv("KIV_CANHUB", station.hub().toLocal8Bit());
        kiv::shell::setProgramFilePath(station.program());
        kiv::instance::setLockFolder(station.folder());
        kiv::apislots::setOtherInstanceTest([] { return false; });
        kiv::protect::setKeyFilePath(station.folder() + "/protect.key");
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        frmProduktion_Unload();
        frmLogin_Unload();
        kiv::newproject::unloadProjectNameWindow();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kiv::instance::closeMutex();
        kiv::prompt::clearScriptedHandler();
        kiv::apislots::setOtherInstanceTest({});
        kiv::instance::setLockFolder({});
        kiv::protect::setKeyFilePath({});
        kiv::texts::setCommandLine(QString());
        kivtest::resetAllState();
        qunsetenv("KIV_CANHUB");
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

TEST_F(DemoProgram, ProductionStartReachesTheLoginAndThePrintedPasswordOpensTheProductionWindow)
{
    // the command line of a start with PRODUKTION (the load parses the process's own, which
    // names no mode)
    ASSERT_EQ(kiv::cmdline::parseArguments({"PRODUKTION"}).code, 0);
    MDIForm1 main;
    main.load();
    main.show(); // as the program's main() does after the load
    EXPECT_EQ(gStartMode, 2);
    EXPECT_EQ(INI_File_Path(), station.config() + "/kiv-tevarin/KIV_Tevarin.ini");
    frmLogin* login = nullptr;
    for (int i = 0; i < 400 && !(login = frmLogin_Instance()); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(login) << boxes().join("\n").toStdString();
    auto* users = login->findChild<QComboBox*>("cbUsers");
    ASSERT_TRUE(users);
    for (int i = 0; i < 200 && users->count() == 0; ++i)
        QTest::qWait(25);
    int demo = -1;
    for (int i = 0; i < users->count(); ++i)
        if (users->itemText(i).startsWith(station.operatorName() + " "))
            demo = i;
    QStringList listed;
    for (int i = 0; i < users->count(); ++i)
        listed << users->itemText(i);
    ASSERT_GE(demo, 0) << "the demo operator is listed: " << listed.join("|").toStdString() << "; login says "
                       << login->message().toStdString() << "; activated " << login->Login_Activated << " store "
                       << gProbatixdatenbank_Path.toStdString() << " " << gUserList.size() << "; " << boxes().join("\n").toStdString();
    auto* manual = login->findChild<QCheckBox*>("chManuallyLogin");
    ASSERT_TRUE(manual);
    if (!manual->isChecked()) // the box's indicator, at its left
        QTest::mouseClick(manual, Qt::LeftButton, {}, QPoint(manual->height() / 2, manual->height() / 2));
    ASSERT_TRUE(manual->isChecked());
    users->setCurrentIndex(demo);
    auto* password = login->findChild<QLineEdit*>("tbPassword");
    ASSERT_TRUE(password && password->isVisible());
    password->setFocus();
    QTest::keyClicks(password, station.password());
    click(login->findChild<QPushButton*>("cdLogin"));
    frmProduktion* w = nullptr;
    for (int i = 0; i < 400 && !((w = frmProduktion_Instance()) && w->activatedOnce()); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(w) << "login message: " << (frmLogin_Instance() ? frmLogin_Instance()->message().toStdString() : "")
                   << "\n" << boxes().join("\n").toStdString();
    EXPECT_EQ(gUser.NachName, station.operatorName());
    EXPECT_TRUE(w->isVisible());
    main.close();
}

// A start with PRODUKTION keeps the production mode in the station's settings; the next
// start of the station (the next ./run.sh --demo) opens the workbench again, with its
// graphical programming, when no word asks for production.
TEST_F(DemoProgram, APlainStartAfterAProductionStartOpensTheWorkbench)
{
    const QString ini = station.config() + "/kiv-tevarin/KIV_Tevarin.ini";
    QProcess production;
    production.setProcessEnvironment(station.programEnvironment());
    production.setWorkingDirectory(station.folder());
    production.start(station.program(), {"PRODUKTION"});
    ASSERT_TRUE(production.waitForStarted(5000));
    bool stored = false;
    for (int i = 0; i < 400 && !stored && production.state() == QProcess::Running; ++i) {
        QTest::qWait(25);
        stored = QSettings(ini, QSettings::IniFormat).value("Production/ProductionActive").toString() == "1";
    }
    EXPECT_TRUE(stored) << "the production start keeps its mode: " << readAll(ini).toStdString();
    ::kill(pid_t(production.processId()), SIGTERM);
    ASSERT_TRUE(production.waitForFinished(15000));

    ASSERT_TRUE(station.restart()) << station.error().toStdString();
    qputenv("KIV_CANHUB", station.hub().toLocal8Bit());
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Production/ProductionActive", "0").toString(), "0");
    MDIForm1 main;
    main.load();
    main.show();
    EXPECT_EQ(gStartMode, 0);
    EXPECT_EQ(gProductionActive, 0);
    QAction* graph = kiv::mainmenu::findItem(&main, "mGrafischeProgrammierung");
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->isVisible());
    QTest::qWait(200);
    EXPECT_FALSE(frmLogin_Instance()) << "no production login";
    main.close();
}

TEST_F(DemoProgram, ANewProjectFromTheTemplateOpensAndWritesItsCTables)
{
    MDIForm1 main;
    main.load();
    kivtest::profiles::language(2);
    ASSERT_EQ(gAppPath, QFileInfo(station.program()).absolutePath());
    kiv::newproject::showProjectNameWindow();
    frmProjectName* w = kiv::newproject::projectNameWindow();
    ASSERT_TRUE(w) << boxes().join("\n").toStdString();
    ASSERT_GE(w->cbProdukte->findText("DEMO"), 0);
    const QString parts[3] = {"123", "456", "01"};
    for (int i = 0; i < 3; ++i) {
        w->tbZNR[i]->selectAll();
        QTest::keyClicks(w->tbZNR[i], parts[i]);
    }
    ASSERT_EQ(w->listProducts->count(), 1) << boxes().join("\n").toStdString();
    w->tbProjectName->selectAll();
    QTest::keyClicks(w->tbProjectName, "try");
    click(w->OKButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(gProjectOpen) << boxes().join("\n").toStdString();
    const QString p = gProjectFolder;
    EXPECT_TRUE(p.startsWith(station.stationFolder() + "/projects/")) << p.toStdString();
    EXPECT_TRUE(QFileInfo(p + "/" + gProjectName + ".sch").isFile());
    EXPECT_TRUE(QFileInfo(p + "/src/version_lib.h").isFile());
    EXPECT_TRUE(QFileInfo(p + "/src/SYSTEM_CAN_EEprom.h").isFile());
    EXPECT_EQ(gProjectLibVersion, 59);
    // the C tables are written from the project's databases
    for (const char* f : {"can_db_tables.c", "can_db_tables.h", "os_io_tables.c", "os_io_tables.h", "modulhardwarecode.c"})
        EXPECT_TRUE(QFileInfo(p + "/src/" + f).size() > 0) << f << ": " << QDir(p + "/src").entryList().join(" ").toStdString();
    EXPECT_TRUE(readAll(p + "/src/can_db_tables.h").contains("CAN_BAUDRATE_def_BEZEICHNUNG  125kBit"));
    // the demo product's pins as a real product has them: the pin enumeration carries both
    // end markers, and the names list shows the output under the outputs
    QString pinEnum = readAll(p + "/src/os_io_tables.h");
    pinEnum = pinEnum.mid(pinEnum.indexOf("DI_1"));
    pinEnum = pinEnum.left(pinEnum.indexOf("}")).simplified();
    EXPECT_EQ(pinEnum, "DI_1 =0, OS_PORT_INPUT_PIN_MAX , DO_1 , OS_PORT_PIN_MAX") << pinEnum.toStdString();
    const kiv::iolist::TwoFormList names = kiv::iolist::detailTextDigIO([](const QString& t) { return int(t.size()) * 100; });
    const QString dashes(30, u'-');
    EXPECT_EQ(names.entry[0].text, LNG_Get_Text(1299) + "\r\n" + dashes + "\r\nDI_1\r\n\r\n" + LNG_Get_Text(1300) + "\r\n"
                                       + dashes + "\r\nDO_1\r\n");
    for (const QString& b : boxes())
        EXPECT_FALSE(b.contains("ERROR")) << b.toStdString();
    main.close();
}

} // namespace
