// A graphical project from the stand-in EAGLE's graph code to a stamped S19 file: the watch
// reads finished.txt, the check passes, the stand-in tools build, the S0 records are written
// as the window does and read back; the same without EAGLE; a download's part-number update.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/eagle_session.h"
#include "graph/graph_globals.h"
#include "graph/s0_check_update.h"
#include "graph/s0_project.h"
#include "platform/eagle_host/process_alive.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/graph/build_rig.h"
#include "tests/graph/eagle_rig.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace P = kiv::prompt;
using kivtest::BuildRig;
using kivtest::EagleRig;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

// The line ends are CRLF. The same text serves both routes into the project: copied in by the
// scripted EAGLE, or written straight into the sources by the rig.
const QByteArray kGraphCode = "// generated\r\nvoid graphcode(void)\r\n{\r\n// B1\r\nx;\r\ny;\r\nDIGIN(DI_1, 0);\r\n"
                              "DIGOUT(DO_1, 1);\r\nIN32_DB(rx_speed, 2);\r\n}\r\n";

QStringList s0Texts(const QString& path) { return kivtest::s0RecordTexts(path); }

QString partNumbers(const QString& mdb)
{
    QString value = "<none>";
    {
        // The named connection leaves Qt's default connection alone. The inner block destroys the
        // query and the handle before removeDatabase, which Qt requires to drop a connection that
        // is no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2eparts");
        db.setDatabaseName(mdb);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT Infor_Teilenummer FROM MCU_HW_DEF") && q.next())
                value = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("e2eparts");
    return value;
}

// Each test gets a fresh fixture with one project, "Pump". The globals set in SetUp come back in
// the stamped records: library version 14 as "v14" and the single bus as "125 KBIT".
class BuildEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        INI_Write_Key("Eagle", "BuildToolWrapper", "");
        INI_Write_Key("Eagle", "BuildToolTimeout", "600");
        kiv::apislots::resetSlots();
        kiv::apislots::setOtherInstanceTest([] { return false; });
        kivtest::clearPromptHistory();
        // Every prompt gets its default answer, so no test waits for a click. The history is
        // emptied just before, so boxes() starts without entries from earlier prompts.
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        eagle = std::make_unique<EagleRig>();
        Manage_Api_Exe_Read();
        // gGraphBasePath is read here, so it must already hold its value for this test when the
        // rig is made.
        rig = std::make_unique<BuildRig>(gGraphBasePath, "Pump");
        kivtest::fillGraphTables();
        gProjectLibVersion = 14;
        CAN_BAUDRATE_STR bus;
        bus.Baudrate = "125 KBIT";
        gProject_CAN_Baudrate = {bus};
        // The count is kept apart from the list and has to match its one entry.
        gProject_CAN_Baudrate_Count = 1;
    }
    void TearDown() override
    {
        // The PID must be above zero: kill() with 0 would signal the test's own process group, and
        // with -1 every process it may signal. This runs before the session reset and before the
        // rigs are destroyed, while gEaglePID still names the process.
        if (gEaglePID > 0 && kiv::eaglehost::processAlive(gEaglePID))
            ::kill(gEaglePID, SIGKILL);
        kiv::graph::resetEagleSession();
        rig.reset();
        eagle.reset();
        kiv::apislots::setOtherInstanceTest(nullptr);
        kiv::apislots::resetSlots();
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    // The window's timer: ticks until a result other than 1.
    int16_t watchUntilResult(int ms = 30000)
    {
        // Starting at 1 means a timeout returns "still waiting" along with the failed expectation.
        // The first other result ends the wait at once, with no further tick, so a test can check
        // the next tick itself.
        int16_t r = 1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                r = WatchEagle();
                return r != 1;
            },
            ms));
        return r;
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const P::Request& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    QString s19() const { return rig->project() + "/Pump.s19"; }
    // ASSERT needs a void function, and a failure leaves only this helper, not the calling test.
    // The path comes from the project globals, while s19() takes it from the rig.
    void stampedAsTheWindowDoes()
    {
        ASSERT_EQ(S19_Set_S0_Line_Project(gProjectFolder + "/" + gProjectName + ".s19", 0), 0)
            << boxes().join('\n').toStdString();
    }

    kivtest::ScratchDir dir;
    // The rigs are held by pointer so that SetUp can create them after the state reset and
    // TearDown can destroy them before the last one.
    std::unique_ptr<EagleRig> eagle;
    std::unique_ptr<BuildRig> rig;
};

TEST_F(BuildEndToEnd, EagleGraphCodeIsCheckedBuiltAndStamped)
{
    writeAll(dir.file("graph_code.c"), kGraphCode);
    writeAll(dir.file("finished.txt"), "DRAWING=4711-01\r\nSWVERSION=V2.10\r\nMODULENAME=Pump\r\n");
    // Each step reads copy:target=source, with a comma between steps. finished.txt is listed after
    // the graph code because it is the file the watch reacts to.
    eagle->setScenario("copy:src/graph_code.c=" + dir.file("graph_code.c") + ",copy:finished.txt=" + dir.file("finished.txt"));
    ASSERT_EQ(StartEagle(), 0) << boxes().join('\n').toStdString();
    ASSERT_TRUE(eagle->waitForLog("copied finished.txt"));
    EXPECT_EQ(watchUntilResult(), 3) << rig->log().toStdString() << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    // The watch has used up finished.txt, so the same export is not built again on the next tick.
    EXPECT_FALSE(QFileInfo::exists(rig->project() + "/finished.txt"));

    stampedAsTheWindowDoes();
    // DRAWING supplies 4711-01, SWVERSION V2.10 and MODULENAME Pump. The plain 4711 does not come
    // from finished.txt: it also appears in the manual build, where that file is empty.
    EXPECT_EQ(s0Texts(s19()), (QStringList{"KIV-Check>>>4711-01;4711<<<A // V1.39.1 Lib-HCS08-v14",
                                           "KIV-ProgData>>>125 KBIT;V2.10;Pump"}));
    QString err, baudErr;
    ASSERT_EQ(s19_Parse_S0_Info(s19(), err, baudErr), 0) << err.toStdString();
    // Only the part before the semicolon comes back: "4711-01;4711" is read as the single number
    // 4711-01.
    EXPECT_EQ(gS0Znr, QStringList{"4711-01"});
    EXPECT_EQ(gS0HwRev, QStringList{"A"});
    // Any value but -1 passes; the test does not pin down which code "125 KBIT" turns into.
    EXPECT_NE(gS0ProgBaud, -1) << baudErr.toStdString();
    // the data records of the linker's file are still there
    EXPECT_TRUE(QString::fromLatin1(readAll(s19())).contains("S1060010010203E3"));

    // EAGLE still runs: the next ticks wait
    EXPECT_EQ(WatchEagle(), 1);
}

// EAGLE is never started here, so after the build result 3 the next tick gives 0, where the test
// with a running EAGLE gets 1.
TEST_F(BuildEndToEnd, ManualBuildWithoutEagleEndsWithZeroOnTheNextTick)
{
    rig->writeSource("graph_code.c", kGraphCode);
    writeAll(rig->project() + "/finished.txt", "");
    writeAll(rig->project() + "/finished_manuell.txt", "");
    // With finished.txt empty, the software version is taken from this strcpy into
    // EEPROM_SW_Version. No module name is given, so the ProgData record ends after V3.0.
    writeAll(rig->project() + "/user_code.c", "void u(void) { strcpy(EEPROM_SW_Version, \"V3.0\", 8); }\r\n");
    EXPECT_EQ(watchUntilResult(), 3) << rig->log().toStdString();
    stampedAsTheWindowDoes();
    EXPECT_EQ(s0Texts(s19()), (QStringList{"KIV-Check>>>4711<<<A // V1.39.1 Lib-HCS08-v14", "KIV-ProgData>>>125 KBIT;V3.0"}));
    EXPECT_EQ(WatchEagle(), 0);
}

TEST_F(BuildEndToEnd, EveryToolFailureGivesFourNeverSuccess)
{
    for (const char* knob : {"FAKE_CW_EXIT=graph_code:1", "FAKE_CW_CRASH=linker", "FAKE_CW_NO_SX=1"}) {
        const QString k = knob;
        // The knob is split at its first equals sign: "FAKE_CW_EXIT=graph_code:1" sets
        // FAKE_CW_EXIT to "graph_code:1". It is removed at the end of the round so that each round
        // has just one fault.
        qputenv(k.section('=', 0, 0).toLatin1(), k.section('=', 1).toLatin1());
        rig->writeSource("graph_code.c", kGraphCode);
        // Both marker files are written anew in each round, since a watch run can remove
        // finished.txt.
        writeAll(rig->project() + "/finished.txt", "");
        writeAll(rig->project() + "/finished_manuell.txt", "");
        // EXPECT rather than ASSERT lets the round go on to unset its variable even when the
        // result is wrong.
        EXPECT_EQ(watchUntilResult(), 4) << knob;
        EXPECT_FALSE(rig->log().contains("success")) << knob << rig->log().toStdString();
        qunsetenv(k.section('=', 0, 0).toLatin1());
    }
}

TEST_F(BuildEndToEnd, DownloadPartNumberUpdateReachesTheFileAndBothDatabases)
{
    rig->writeSource("graph_code.c", kGraphCode);
    writeAll(rig->project() + "/finished.txt", "");
    writeAll(rig->project() + "/finished_manuell.txt", "");
    ASSERT_EQ(watchUntilResult(), 3);
    stampedAsTheWindowDoes();

    // The central database lies under gDataPath and the project's own copy in the project folder;
    // the update has to reach both.
    const QString central = dir.file("DATA/IO_DEF_Pump.MDB");
    QDir().mkpath(dir.file("DATA"));
    QString err;
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(central, kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion, err));
    gDataPath = dir.file("DATA");
    gProjectOpen = true;
    // The number and the revision are appended to their lists: 4711 becomes "4711,47" and A
    // becomes "A,B". The rest of the record stays as stamped.
    EXPECT_EQ(Update_S0_Check_Teilenummer(s19(), "47", "B"), 0) << boxes().join('\n').toStdString();
    EXPECT_EQ(s0Texts(s19()).value(0), "KIV-Check>>>4711,47<<<A,B // V1.39.1 Lib-HCS08-v14");
    EXPECT_EQ(partNumbers(rig->project() + "/IO_DEF_Pump.MDB"), "4711,47");
    // The list is split at the commas because "47" is also the start of "4711"; a plain text
    // search would succeed without the update.
    EXPECT_EQ(partNumbers(central).split(',').contains("47"), true) << partNumbers(central).toStdString();
}

} // namespace
