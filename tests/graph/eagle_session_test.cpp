// Starting the stand-in EAGLE on a project, finding its window, closing it and cleaning up.
#include "graph/eagle_port.h"
#include "graph/eagle_session.h"
#include "graph/ascii_encrypt.h"
#include "graph/graph_globals.h"
#include "platform/eagle_host/process_alive.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/settings_file.h"
#include "tests/common/all_state.h"
#include "tests/graph/eagle_rig.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace P = kiv::prompt;
using kivtest::EagleRig;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

// Each test gets reset globals, a new rig and scripted prompt answers. The usual course is
// start(), a wait for the log, close() and then Eagle_Cleanup(), with the prompt history showing
// which boxes appeared on the way.
class EagleSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kiv::apislots::resetSlots();
        // The lambda reads the member at each query, so a test can let the other instance appear
        // or vanish in mid-run.
        kiv::apislots::setOtherInstanceTest([this] { return otherInstance; });
        kivtest::clearPromptHistory();
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a = P::defaultAnswer(r);
            // The low three bits of the style select the button set. Yes/no questions follow
            // answerYes; other boxes get their default answer.
            if ((r.style & 7) == P::YesNo || (r.style & 7) == P::YesNoCancel)
                a.button = answerYes ? P::Yes : P::No;
            return a;
        });
        // The rig sets globals and settings itself, so it has to come after the resets above.
        rig = std::make_unique<EagleRig>();
        Manage_Api_Exe_Read();
    }
    void TearDown() override
    {
        // A test that failed halfway may leave its EAGLE running. It is ended before the rig's
        // folder goes. The check for a positive id matters because kill() with 0 would signal the
        // whole process group, this test included.
        if (gEaglePID > 0 && kiv::eaglehost::processAlive(gEaglePID))
            ::kill(gEaglePID, SIGKILL);
        kiv::graph::resetEagleSession();
        rig.reset();
        kiv::apislots::setOtherInstanceTest(nullptr);
        kiv::apislots::resetSlots();
        P::clearScriptedHandler();
    }

    // Starts EAGLE and waits until its window was looked for.
    void start()
    {
        // A result of 0 means the process was launched, not that a window exists. The search goes
        // on while events run, so gEagleHwnd is meaningful after the wait below.
        ASSERT_EQ(StartEagle(), 0);
        ASSERT_TRUE(QTest::qWaitFor([] { return !kiv::graph::eagleWindowSearchRunning(); }, 15000));
    }
    // Closes EAGLE through its window; the result of the close.
    int16_t close()
    {
        // Real results are zero or more, so -1 marks a callback that has not come yet.
        int16_t result = -1;
        const int16_t first = Close_Eagle_TaskID([&](int16_t r) { result = r; });
        // 3 means the close is still under way and the callback will bring the result. Other
        // values are final and returned at once.
        if (first != 3)
            return first;
        EXPECT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 10000));
        return result;
    }
    // Waits for the process itself to go, which can be later than the closing of its window.
    bool ended() { return QTest::qWaitFor([] { return !Is_Process_Running(gEaglePID); }, 10000); }
    std::vector<QString> titles() const
    {
        std::vector<QString> t;
        for (const auto& r : kivtest::promptHistory())
            t.push_back(r.title);
        return t;
    }
    bool asked(const QString& textStart) const
    {
        for (const auto& r : kivtest::promptHistory())
            if (r.text.startsWith(textStart))
                return true;
        return false;
    }
    QString eagleSlots() { return INI_Read_Key("Flasher", "ApiEagleActive", "<none>"); }
    void sharedFilesGone()
    {
        // These four files are made for a session and go with it; the coded rondel.def they are
        // checked against must outlive it.
        for (const char* f : {"eagle.scr", "savepath.cfg", "rondel.ulp", "rdx-makelist.inc"})
            EXPECT_FALSE(QFile::exists(rig->programs() + "/" + f)) << f;
        EXPECT_TRUE(QFile::exists(rig->programs() + "/rondel.def"));
    }

    bool otherInstance = false;
    // False answers No to yes/no questions, so a test that expects consent has to set this before
    // the question comes up.
    bool answerYes = false;
    std::unique_ptr<EagleRig> rig;
};

TEST_F(EagleSession, PreparesEverythingAndGivesTheUserSettingsBack)
{
    writeAll(rig->rcFile(), EagleRig::userRc());
    bool closeEnabled = false;
    int lowered = 0, raised = 0;
    // The three callbacks enable closing, lower the main window's side and raise it again; the
    // counters below expect one lowering and one raising for a whole session.
    kiv::graph::setEaglePort({[&](bool e) { closeEnabled = e; }, [&] { ++lowered; }, [&] { ++raised; }});
    start();
    EXPECT_NE(gEagleHwnd, 0);
    EXPECT_NE(gEagleActive, 0);
    EXPECT_TRUE(closeEnabled);
    // This instance has slot 0, entered in the list of instances that run EAGLE.
    EXPECT_EQ(eagleSlots(), "0");
    // The fake EAGLE writes its log in its own time. Reading before this line appears could give a
    // partial log.
    ASSERT_TRUE(rig->waitForLog("ulp ok"));
    const QStringList log = rig->log();
    const QString programs = rig->programs();
    EXPECT_EQ(log.value(0), "argv " + rig->project() + "/Pump.sch");
    // The user's script folder is replaced by the programs folder and the unit is kept. The
    // Directories.Dir line is not among the logged entries, and five folders the user had not set
    // follow at the end.
    EXPECT_EQ(log.mid(1, 7),
              (QStringList{"rc Directories.Scr = \"" + programs + "\"", "rc Interface.PreferredUnit = \"1\"",
                           "rc Directories.Lbr = \"" + gGraphBasePath + "/lbr\"", "rc Directories.Cam = \"$EAGLEDIR/Cam\"",
                           "rc Directories.Dru = \"$EAGLEDIR/Dru\"",
                           "rc Directories.Epf = \"$EAGLEDIR/projects/examples\"", "rc Directories.Ulp = \"$EAGLEDIR/Ulp\""}));
    // The '0' marks the first start of this program run; the second start below passes '1'.
    EXPECT_TRUE(log.contains("scr3 run '" + programs + "/init-rdx.ulp' '0';"));
    // The fields are the project folder, gMcuFamilyIndex (2 in the rig) and gProjectLibVersion
    // (14), separated by semicolons.
    EXPECT_TRUE(log.contains("savepath " + rig->project() + ";2;14"));
    // The run command stands under SCH alone; the other sections stay empty.
    EXPECT_EQ(readAll(programs + "/eagle.scr"), ("BRD:\r\nSCH:\r\nrun '" + programs + "/init-rdx.ulp' '0';\r\nLBR:\r\n"
                                                 "DEV:\r\nSYM:\r\nPAC:\r\n").toLatin1());
    EXPECT_EQ(readAll(programs + "/rondel.ulp"), EagleRig::plainUlp());
    // An MD5 digest written in hex has 32 digits. It is kept to notice later whether the ULP was
    // edited.
    EXPECT_EQ(gUlpMD5.size(), 32);

    EXPECT_EQ(close(), 0);
    EXPECT_EQ(lowered, 1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(gEagleClosing, 0);
    EXPECT_TRUE(rig->log().contains("closed"));
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(gEagleActive, 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc()); // byte for byte
    // Neither the backup nor the working copy may remain, since a leftover .bak would be taken for
    // the user's file at the next start.
    EXPECT_FALSE(QFile::exists(rig->rcFile() + ".bak"));
    EXPECT_FALSE(QFile::exists(rig->rcFile() + ".kiv"));
    EXPECT_EQ(eagleSlots(), "");
    sharedFilesGone();
    // The streamed text is evaluated when the check fails, so indexing an empty history does not
    // happen here.
    EXPECT_TRUE(kivtest::promptHistory().empty()) << kivtest::promptHistory()[0].text.toStdString();

    // The second start of the run tells the start ULP so.
    QFile::remove(rig->project() + "/fake_eagle.log");
    // The old log was removed first; otherwise the wait would be met at once by the first run's
    // "ulp ok".
    start();
    ASSERT_TRUE(rig->waitForLog("ulp ok"));
    EXPECT_TRUE(rig->log().contains("scr3 run '" + programs + "/init-rdx.ulp' '1';"));
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
}

TEST_F(EagleSession, WithoutAUserFileTheTemplateIsUsedAndStays)
{
    start();
    ASSERT_TRUE(rig->waitForLog("ulp ok"));
    EXPECT_TRUE(rig->log().contains("rc Interface.Template = \"1\""));
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    // With no user file there is nothing to give back, so the file made from the template stays,
    // including the folder lines added to it.
    EXPECT_TRUE(readAll(rig->rcFile()).startsWith("Interface.Template = \"1\"\r\nDirectories.Scr"));
    sharedFilesGone();
}

TEST_F(EagleSession, AStaleBackupIsTheUsersFileAndSurvives)
{
    // A run that ended without its clean-up left the user's file in the backup.
    writeAll(rig->rcFile() + ".bak", EagleRig::userRc());
    // This file is the product of the broken run. Copying it over the backup would lose the user's
    // settings, so the start has to leave an existing backup alone.
    writeAll(rig->rcFile(), "Directories.Scr = \"/left/over\"\n");
    start();
    EXPECT_EQ(readAll(rig->rcFile() + ".bak"), EagleRig::userRc());
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
}

TEST_F(EagleSession, BesideASecondInstanceTheSharedFilesStay)
{
    writeAll(rig->rcFile(), EagleRig::userRc());
    // Instance 3 runs EAGLE too.
    otherInstance = true;
    // Both lists name slot 3, while otherInstance makes the slot test report that instance as
    // running.
    INI_Write_Key("Flasher", "ApiExeActive", "0,3");
    INI_Write_Key("Flasher", "ApiEagleActive", "3");
    writeAll(rig->programs() + "/savepath.cfg", "/other/Project;3;12\r\n");
    start();
    EXPECT_EQ(eagleSlots(), "0,3");
    // The line of this project is appended. Replacing the file would take the project entry away
    // from the other EAGLE.
    EXPECT_EQ(readAll(rig->programs() + "/savepath.cfg"), "/other/Project;3;12\r\n" + (rig->project() + ";2;14\r\n").toLatin1());
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    // The clean-up removes slot 0 and keeps 3. Because the list is not empty, the shared files and
    // the backup stay for the other instance.
    EXPECT_EQ(eagleSlots(), "3");
    EXPECT_EQ(gEagleActive, 0);
    EXPECT_TRUE(QFile::exists(rig->programs() + "/eagle.scr"));
    EXPECT_TRUE(QFile::exists(rig->programs() + "/rondel.ulp"));
    EXPECT_EQ(readAll(rig->rcFile() + ".bak"), EagleRig::userRc());

    // The other instance has gone without its clean-up: its slot no longer blocks ours.
    otherInstance = false;
    // A repeated clean-up completes the work put off before: slot 3 is dropped as dead, the list
    // becomes empty, and the settings and shared files are dealt with.
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(eagleSlots(), "");
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
    sharedFilesGone();
}

TEST_F(EagleSession, ACrashedEagleIsCleanedUp)
{
    writeAll(rig->rcFile(), EagleRig::userRc());
    rig->setScenario("crash");
    start();
    // Waiting for the end makes sure that close() meets a process that has already gone, which
    // must count as closed and give 0.
    ASSERT_TRUE(ended());
    EXPECT_TRUE(rig->log().contains("crash"));
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
    sharedFilesGone();
}

TEST_F(EagleSession, AnEagleThatEndsAtOnceLeavesNoWindow)
{
    writeAll(rig->rcFile(), EagleRig::userRc());
    rig->setScenario("exit:3");
    // The start itself succeeds because the process was launched. The failure shows up in the
    // window search, which ends without a handle.
    start();
    EXPECT_EQ(gEagleHwnd, 0);
    // Exactly one box is expected, so the search must not report the same failure repeatedly.
    ASSERT_EQ(titles(), std::vector<QString>{"StartEagle"});
    EXPECT_TRUE(asked("The window handle at starting of eagle could not be found."));
    EXPECT_TRUE(kivtest::promptHistory()[0].text.contains("The task ID ")) << kivtest::promptHistory()[0].text.toStdString();
    // With no window and no process left, closing has nothing to do and still gives 0, which lets
    // the clean-up go ahead.
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
}

TEST_F(EagleSession, AnEagleThatIgnoresClosesIsGivenUpAndCannotBeCleanedUp)
{
    writeAll(rig->rcFile(), EagleRig::userRc());
    // The fake EAGLE ignores five close requests, more than the session sends before giving up.
    rig->setScenario("ignore:5");
    start();
    ASSERT_NE(gEagleHwnd, 0);
    EXPECT_EQ(close(), 6);
    // The flag has to be cleared after a failure too, as no close is under way any more.
    EXPECT_EQ(gEagleClosing, 0);
    EXPECT_TRUE(asked("The eagle window could not be closed."));
    // The clean-up refuses while the process lives: EAGLE is still using its settings and script
    // files.
    EXPECT_EQ(Eagle_Cleanup(), 6);
    EXPECT_TRUE(asked("Eagle is still active [P" + QString::number(gEaglePID) + "]."));
    EXPECT_NE(gEagleActive, 0);
    // Two ignored requests in the log show that the close was tried twice before the result 6.
    EXPECT_EQ(rig->log().count("close ignored"), 2);
    ::kill(gEaglePID, SIGTERM);
    ASSERT_TRUE(ended());
    // Once the process has ended, the same clean-up goes through and the user's settings come
    // back, so the earlier refusal lost nothing.
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());

    // One ignored close: the second request ends it.
    kivtest::clearPromptHistory();
    // One is less than the two attempts: the first request is ignored, the second works and no box
    // appears.
    rig->setScenario("ignore:1");
    start();
    EXPECT_EQ(close(), 0);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_EQ(Eagle_Cleanup(), 0);
}

TEST_F(EagleSession, AnEditedUlpKeptWithYesIsCodedWithThreeBackups)
{
    answerYes = true;
    rig->setScenario("change-ulp");
    const QString def = rig->programs() + "/rondel.def";
    const QByteArray shipped = readAll(def);
    const QByteArray include = readAll(rig->programs() + "/rdx-makelist.def");
    // Each run appends one 20-byte line to the decoded ULP and codes it back. Four runs with three
    // backups push the shipped file out of the chain.
    for (int run = 0; run < 4; ++run) {
        start();
        ASSERT_TRUE(rig->waitForLog("ulp ok"));
        EXPECT_EQ(close(), 0);
        EXPECT_EQ(Eagle_Cleanup(), 0);
        QFile::remove(rig->project() + "/fake_eagle.log");
    }
    // Coding shifts bytes and keeps the length. After four runs the .def is 80 bytes longer than
    // shipped, .bak1 60, .bak2 40 and .bak3 20.
    EXPECT_EQ(readAll(def + ".bak1").size(), shipped.size() + 3 * 20);
    EXPECT_EQ(readAll(def + ".bak3").size(), shipped.size() + 20);
    EXPECT_TRUE(QFile::exists(def + ".bak3"));
    EXPECT_FALSE(QFile::exists(def + ".bak4"));
    ASSERT_TRUE(ASCII_Encrypt(0, def, rig->file("decoded"), kiv::graph::kUlpCodingShift));
    QByteArray edited = EagleRig::plainUlp();
    for (int i = 0; i < 4; ++i)
        edited += "// edited in EAGLE\r\n";
    EXPECT_EQ(readAll(rig->file("decoded")), edited);
    EXPECT_EQ(readAll(rig->programs() + "/rdx-makelist.def"), include);
    // The intermediate coded copy must have taken the place of rondel.def and not lie beside it.
    EXPECT_FALSE(QFile::exists(rig->programs() + "/rondel_a.def"));
    int questions = 0;
    // A comparison counts as 1 or 0 here, so the sum is the number of questions asked: one for
    // each edited run.
    for (const auto& r : kivtest::promptHistory())
        questions += r.title == "Check_inc_ulp_Change";
    EXPECT_EQ(questions, 4); // the include was never asked about
    sharedFilesGone();
}

TEST_F(EagleSession, AnEditedUlpDroppedWithNoLeavesTheShippedFile)
{
    rig->setScenario("change-ulp");
    const QByteArray shipped = readAll(rig->programs() + "/rondel.def");
    start();
    ASSERT_TRUE(rig->waitForLog("ulp ok"));
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
    // answerYes is false by default, so the question gets No: the edit is dropped, and no backup
    // is made because the .def was not replaced.
    EXPECT_TRUE(asked("The file rondel.ulp was changed."));
    EXPECT_EQ(readAll(rig->programs() + "/rondel.def"), shipped);
    EXPECT_FALSE(QFile::exists(rig->programs() + "/rondel.def.bak1"));
    sharedFilesGone();
}

// Keeping an edited ULP whose coded copy cannot take the .def file's place: the decoded file
// stays with the edit, the shipped .def is untouched and the check reports the failure.
struct KeepEditCase {
    const char* name;
    QByteArray edited;
    // Runs after the edited file is written and before the check, so it can block one particular
    // step of the storing.
    std::function<void(EagleRig&)> setup;
    // True when the edit is expected to reach the .def file; it selects both the result and the
    // set of files checked.
    bool kept;
};
// GoogleTest finds this through the argument's type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const KeepEditCase& c, std::ostream* os) { *os << c.name; }

class EagleKeepEdit : public EagleSession, public ::testing::WithParamInterface<KeepEditCase> {};

TEST_P(EagleKeepEdit, TheDecodedFileStaysUnlessItsCodedCopyWasStored)
{
    const KeepEditCase& c = GetParam();
    answerYes = true;
    const QString programs = rig->programs();
    const QByteArray shipped = readAll(programs + "/rondel.def");
    writeAll(programs + "/rondel.ulp", c.edited);
    // This text cannot equal a digest, so the file counts as changed without an EAGLE having run.
    gUlpMD5 = "digest taken at start";
    c.setup(*rig);
    EXPECT_EQ(Check_inc_ulp_Change(programs), c.kept ? 0 : 6);
    EXPECT_TRUE(asked("The file rondel.ulp was changed."));
    // A failed storing must not lead to an attempt to delete the decoded file, which would then
    // hold the sole copy of the edit.
    for (const auto& r : kivtest::promptHistory())
        EXPECT_FALSE(r.text.contains("fs.DeleteFile")) << r.text.toStdString();
    if (c.kept) {
        EXPECT_FALSE(QFile::exists(programs + "/rondel.ulp"));
        EXPECT_EQ(readAll(programs + "/rondel.def.bak1"), shipped);
        ASSERT_TRUE(ASCII_Encrypt(0, programs + "/rondel.def", rig->file("decoded"), kiv::graph::kUlpCodingShift));
        EXPECT_EQ(readAll(rig->file("decoded")), c.edited);
    } else {
        EXPECT_EQ(readAll(programs + "/rondel.ulp"), c.edited);
        EXPECT_EQ(readAll(programs + "/rondel.def"), shipped);
        // isFile() is used because one case puts a folder of this name in the way; a plain
        // existence test would find that folder.
        EXPECT_FALSE(QFileInfo(programs + "/rondel.def.bak1").isFile());
    }
    // The busy mark must be cleared on success and on failure alike.
    EXPECT_EQ(gEagleRunInfo.Check_Busy, 0);
}

// Mode 1 subtracts the shift, so byte 3 would drop below zero and is refused; an empty file is
// refused as well. The other failing cases put non-empty folders where a file is to be written or
// moved, which works whatever the user's rights are.
INSTANTIATE_TEST_SUITE_P(
    Cases, EagleKeepEdit,
    ::testing::Values(
        KeepEditCase{"Coded", "ulp\r\n// edited\r\n", [](EagleRig&) {}, true},
        KeepEditCase{"ByteBelowTheShift", QByteArray("ulp\x03\r\n"), [](EagleRig&) {}, false},
        KeepEditCase{"EmptyFile", QByteArray(), [](EagleRig&) {}, false},
        KeepEditCase{"CodedFileNotWritable", "ulp\r\n// edited\r\n",
                     [](EagleRig& r) { QDir().mkpath(r.programs() + "/rondel_a.def/x"); }, false},
        KeepEditCase{"BackupsCannotRotate", "ulp\r\n// edited\r\n",
                     [](EagleRig& r) {
                         // All three backup places are blocked, so the chain has no free place to
                         // move into.
                         QDir().mkpath(r.programs() + "/rondel.def.bak1/x");
                         QDir().mkpath(r.programs() + "/rondel.def.bak2/x");
                         QDir().mkpath(r.programs() + "/rondel.def.bak3/x");
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EagleSession, TheTitleWaitBelongsToNewerVersions)
{
    // The window exists before its full title does, so the outcome depends on whether the search
    // waits for the title.
    rig->setScenario("title-late:400");
    for (const char* v : {"7.2.0", "7.3.0"}) {
        kivtest::clearPromptHistory();
        gEaglePath = rig->install(v);
        // The entry is built by hand to select this version. The second number comes from the text
        // between the first two points: "7.3.0" gives 3.
        gEagleInstallations = {{gEaglePath, v, 7, int16_t(QString(v).section('.', 1, 1).toInt())}};
        gEagleInstallCount = 1;
        gEagleInstallIndex = 0;
        start();
        // 7.3 waits for the late title and finds its window; 7.2 does not wait and reports the
        // title it saw, "EAGLE".
        const bool newer = QString(v) == "7.3.0";
        EXPECT_EQ(gEagleHwnd != 0, newer) << v;
        EXPECT_EQ(asked("The window handle at starting of eagle could not be found."), !newer) << v;
        if (!newer) {
            EXPECT_TRUE(kivtest::promptHistory()[0].text.contains("Txt_Found=EAGLE")) << kivtest::promptHistory()[0].text.toStdString();
        }
        // Without a handle the 7.2 run cannot be closed through its window, so it is ended by a
        // signal.
        if (newer)
            EXPECT_EQ(close(), 0);
        else
            ::kill(gEaglePID, SIGTERM);
        ASSERT_TRUE(ended());
        EXPECT_EQ(Eagle_Cleanup(), 0);
    }
}

struct RefusalCase {
    const char* name;
    // Makes the one condition that should stop the start; everything else in the rig stays valid.
    std::function<void(EagleRig&)> setup;
    const char* textStart;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EagleRefusals : public EagleSession, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EagleRefusals, RefusedBeforeAnythingIsWritten)
{
    const RefusalCase& c = GetParam();
    writeAll(rig->rcFile(), EagleRig::userRc());
    c.setup(*rig);
    // 4 is the refusal. The checks below hold it to its promise: no process, no backup, no session
    // file and no slot entry.
    EXPECT_EQ(StartEagle(), 4);
    EXPECT_TRUE(asked(QString::fromLatin1(c.textStart))) << (kivtest::promptHistory().empty() ? std::string("no box")
                                                                                 : kivtest::promptHistory()[0].text.toStdString());
    EXPECT_EQ(gEaglePID, 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
    EXPECT_FALSE(QFile::exists(rig->rcFile() + ".bak"));
    // The case with an unwritable script puts a folder at this path, so the test is for a regular
    // file.
    EXPECT_FALSE(QFileInfo(rig->programs() + "/eagle.scr").isFile());
    EXPECT_FALSE(QFile::exists(rig->programs() + "/savepath.cfg"));
    EXPECT_FALSE(QFile::exists(rig->programs() + "/rondel.ulp"));
    // The key must not have been written at all; an emptied list would read as "" and show that a
    // slot had been taken and released.
    EXPECT_EQ(eagleSlots(), "<none>");
}

// Renames folder and schematic and sets both globals to match, because the schematic is named
// after its folder: "Pump;x" gives projects/Pump;x/Pump;x.sch. It expects Pump.sch, so it works
// once per rig.
void moveProject(const QString& name)
{
    const QString to = gGraphBasePath + "/projects/" + name;
    QDir().rename(gProjectFolder, to);
    QFile::rename(to + "/Pump.sch", to + "/" + name + ".sch");
    gProjectFolder = to;
    gProjectName = name;
}

// A semicolon in the path would split the savepath.cfg line, whose fields it separates. The
// schematic is of version 7, so EAGLE 6 and EAGLE 9 both raise the warning, and the default answer
// No turns it into a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, EagleRefusals,
    ::testing::Values(
        RefusalCase{"Active", [](EagleRig&) { gEagleActive = -1; }, "Eagle is still active. Goto Eagle window"},
        RefusalCase{"NoUlpDef", [](EagleRig& r) { QFile::remove(r.programs() + "/rondel.def"); }, "File is missing:"},
        RefusalCase{"NoIncDef",
                    [](EagleRig& r) { QFile::remove(r.programs() + "/rdx-makelist.def"); },
                    "File is missing:"},
        RefusalCase{"Version3",
                    [](EagleRig& r) {
                        gEagleVersionSet = 3;
                        writeAll(r.project() + "/Pump.sch", "<eagle version=\"3.0\">\n<!-- padding -->\n");
                    },
                    "Eagle version to open the graphical project"},
        RefusalCase{"SemicolonInProject", [](EagleRig&) { moveProject("Pump;x"); }, "Eagle cannot be started: the path"},
        RefusalCase{"QuoteInProject", [](EagleRig&) { moveProject("Pump'x"); }, "Eagle cannot be started: the path"},
        RefusalCase{"NewerSchematicNo", [](EagleRig&) { gEagleVersionSet = 6; }, "Warning: The FUP was created with Eagle 7"},
        RefusalCase{"OlderSchematicNo", [](EagleRig&) { gEagleVersionSet = 9; }, "Warning: The FUP was created with Eagle 7"},
        RefusalCase{"ScriptNotWritable",
                    [](EagleRig& r) { QDir().mkpath(r.programs() + "/eagle.scr"); },
                    "Error: The file "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EagleSession, AnExampleProjectOfAnOlderSchematicIsNotAsked)
{
    gEagleVersionSet = 9;
    // The name marks an example project. Had the version question come up, it would have been
    // answered No and start() would fail.
    moveProject("Pump_Example2");
    start();
    EXPECT_FALSE(asked("Warning: The FUP"));
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Eagle_Cleanup(), 0);
}

TEST_F(EagleSession, TheHomeListTakesItsFirstExistingFolder)
{
    // HOME may hold several folders separated by semicolons. The first does not exist, so the
    // second has to be taken.
    qputenv("HOME", ("/none/such;" + rig->home()).toLocal8Bit());
    writeAll(rig->rcFile(), EagleRig::userRc());
    ASSERT_EQ(StartEagle(), 0);
    EXPECT_EQ(gEagleRcFolder, rig->home());
    EXPECT_EQ(readAll(rig->rcFile() + ".bak"), EagleRig::userRc());
    ::kill(gEaglePID, SIGTERM);
    ASSERT_TRUE(ended());
    EXPECT_EQ(Eagle_Cleanup(), 0);
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
}

TEST_F(EagleSession, AProgramThatCannotStartIsReportedAndUndone)
{
    writeAll(rig->rcFile(), EagleRig::userRc());
    // The launch fails after the preparation is done, unlike the refusals above, so files and slot
    // must be taken back.
    gEaglePath = rig->file("opt/none/eagle");
    EXPECT_EQ(StartEagle(), 4);
    EXPECT_EQ(gEagleActive, 0);
    EXPECT_EQ(titles(), std::vector<QString>{"StartEagle"});
    EXPECT_EQ(readAll(rig->rcFile()), EagleRig::userRc());
    EXPECT_EQ(eagleSlots(), "");
    sharedFilesGone();
}

} // namespace
