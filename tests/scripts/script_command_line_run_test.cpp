// The end of a command-line script run: its log file and its exit codes.
#include "tests/common/test_paths.h"
#include "tests/scripts/script_run_test_support.h"
#include "shell/texts/lng.h"

#include <QDir>

using namespace kivtest;

namespace {

// Runs short scripts the way a command line would and checks how they end: the exit code collected
// in exits and the log file left on disk. The table part feeds script, log option and expected end
// through one parameterised case. The interface part refuses baud switches or reports a bus
// failure, then reads the reason back from the log. The fixture makes its scratch folder the
// working folder, because a log without a given name lands there as log.txt. The last two cases go
// through startCommandLineScriptRun with a script file on disk.
struct EndCase {
    const char* name;
    const char* script;
    const char* logOption;   // gCmdLogFile: "" none, "NO", or a file name in the scratch folder
    // 0 for success, 71 when the CAN_READ line gets no match, 70 when the named log file cannot be
    // created.
    int exitCode;
    // Refers to the named file, or to log.txt when the option is empty or "NO".
    bool logWritten;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ScriptCommandLineEnd : public ScriptRunFixture, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        savedFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        gFlashCmdMode = 1;
        gCmdScriptFile = dir.file("s.txt");
    }
    void TearDown() override
    {
        // The working folder belongs to the whole process, so without this step later tests would
        // start inside the scratch folder.
        QDir::setCurrent(savedFolder);
        ScriptRunFixture::TearDown();
    }
    ScratchDir dir;
    QString savedFolder;
};

TEST_P(ScriptCommandLineEnd, ExitCodeAndLogFile)
{
    const EndCase& c = GetParam();
    const QString option = QString::fromLatin1(c.logOption);
    // "NO" and the empty option pass through untouched because they are settings, not names.
    // "missing/run.txt" becomes a path whose folder nobody creates, which is what makes that log
    // fail.
    gCmdLogFile = option.isEmpty() || option == QLatin1String("NO") ? option : dir.file(option);
    // With no file named, the default place is watched, so the "NO" rows also prove that no
    // log.txt appears after a failure.
    const QString logPath = option.isEmpty() || option == QLatin1String("NO") ? dir.file("log.txt") : gCmdLogFile;
    if (QFile::exists(logPath) || option == QLatin1String("old.txt"))
        writeBytes(logPath, "before\r\n");
    start(QString::fromLatin1(c.script));
    EXPECT_TRUE(runToEnd());
    // Exactly one exit is expected, and stopping here keeps exits[0] from reading an empty vector.
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], c.exitCode);
    QFile f(logPath);
    EXPECT_EQ(f.exists(), c.logWritten);
    if (c.logWritten) {
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("WAIT 0\r\n")));
        // The earlier content has to stay in front, followed by two blank lines, so a log that was
        // truncated or written without the gap fails.
        if (option == QLatin1String("old.txt"))
            EXPECT_TRUE(text.startsWith(QStringLiteral("before\r\n\r\n\r\n")));
    }
}

// The rows come in pairs of a good and a failing script for the same option. An empty option logs
// failures and stays quiet on success, while a file name logs both. In the missing folder the
// result is 70 even after a failed CAN_READ, so the log fault replaces 71.
const EndCase kEnds[] = {
    {"SuccessWithoutLogOption", "WAIT 0", "", 0, false},
    {"FailureWritesLogTxt", "WAIT 0\r\nCAN_READ 10,1,0,0", "", 71, true},
    {"SuccessWithLog", "WAIT 0", "run.txt", 0, true},
    {"FailureWithLog", "WAIT 0\r\nCAN_READ 10,1,0,0", "run.txt", 71, true},
    {"ExistingLogGrows", "WAIT 0", "old.txt", 0, true},
    {"NoLogOnSuccess", "WAIT 0", "NO", 0, false},
    {"NoLogOnFailure", "WAIT 0\r\nCAN_READ 10,1,0,0", "NO", 71, false},
    {"LogInMissingFolder", "WAIT 0", "missing/run.txt", 70, false},
    {"LogInMissingFolderAfterFailure", "WAIT 0\r\nCAN_READ 10,1,0,0", "missing/run.txt", 70, false},
};

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ScriptCommandLineEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// A run that cannot use the rate or the bus it was told: the reason in the log file, the end
// with the CAN interface's code, never success.
class ScriptCommandLineInterface : public ScriptCommandLineEnd {};

TEST_F(ScriptCommandLineInterface, ARefusedBaudStepIsLoggedAndEndsWithTheInterfaceFault)
{
    baudRefusal = QStringLiteral("CAN interface can0 runs at 500000 bit/s and cannot be set to the 250000 bit/s needed.");
    start(QStringLiteral("BAUD 250k\r\nWAIT 0\r\nCAN_WRITE 100H,0,1,1"));
    EXPECT_TRUE(runToEnd());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], 21);
    // One entry, 4 for 250k: the step was tried once and not repeated.
    EXPECT_EQ(baudNrs, std::vector<int16_t>{4});
    EXPECT_TRUE(sent.empty()) << "a frame went out at the old rate";
    QFile f(dir.file("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no log file";
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(LNG_Get_Text(4017) + baudRefusal)) << text.toStdString();
    EXPECT_FALSE(text.contains(LNG_Get_Text(2961))) << "success was logged: " << text.toStdString();
}

// The run's own switch to 125k at its start, and the switch back at its end, refused as a
// BAUD step would be: the refusal in the log file, the end 21, no success logged.
TEST_F(ScriptCommandLineInterface, ARefusedSwitchAtTheRunsStartIsLoggedAndEndsWithTheInterfaceFault)
{
    const QString refusal = QStringLiteral("CAN interface can0 runs at 500000 bit/s and cannot be set to the 125000 bit/s needed.");
    // The answers are used in order, so this one meets the switch at the start, before SCAN_ALL
    // has its turn.
    baudCodeAnswers = {refusal};
    start(QStringLiteral("SCAN_ALL\r\nWAIT 0\r\nCAN_WRITE 100H,0,1,1"));
    EXPECT_TRUE(runToEnd());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], 21);
    EXPECT_EQ(scans, 0) << "the scan went out at the old rate";
    EXPECT_TRUE(sent.empty()) << "a frame went out at the old rate";
    QFile f(dir.file("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no log file";
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(LNG_Get_Text(4017) + refusal)) << text.toStdString();
    EXPECT_FALSE(text.contains(LNG_Get_Text(2961))) << "success was logged: " << text.toStdString();
}

TEST_F(ScriptCommandLineInterface, ARefusedSwitchBackAtTheRunsEndIsLoggedAndEndsWithTheInterfaceFault)
{
    const QString refusal = QStringLiteral("CAN interface can0 runs at 125000 bit/s and cannot be set to the 500000 bit/s needed.");
    // The empty answer lets the switch at the start pass, and the refusal then meets the switch
    // back.
    baudCodeAnswers = {QString(), refusal};
    start(QStringLiteral("WAIT 0"));
    EXPECT_TRUE(runToEnd());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], 21);
    // 125k at the start, the saved rate at the end, tried once
    EXPECT_EQ(baudCodes.size(), 2u);
    QFile f(dir.file("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no log file";
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(LNG_Get_Text(4017) + refusal)) << text.toStdString();
    EXPECT_FALSE(text.contains(LNG_Get_Text(2961))) << "success was logged: " << text.toStdString();
}

TEST_F(ScriptCommandLineInterface, ATakenBaudStepGoesOn)
{
    start(QStringLiteral("BAUD 250k\r\nWAIT 0"));
    EXPECT_TRUE(runToEnd());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], 0);
}

TEST_F(ScriptCommandLineInterface, ABusFailureDuringTheRunWritesTheLogAndEndsAsASendFailure)
{
    gCmdLogFile = dir.file("run.txt");
    start(QStringLiteral("WAIT 0\r\nWAIT 100"));
    // the run is on its way when the bus fails
    Script_Automat();
    ASSERT_NE(gScript_State, 0);
    const QString reason = QStringLiteral("CAN interface can0 was removed (bus failure).");
    // True means there was a run to end. Nothing steps the automaton afterwards, so the exit and
    // the log must be complete when this call returns.
    EXPECT_TRUE(Script_Automat_Interface_Failed(22, reason));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], 22);
    QFile f(gCmdLogFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no log file";
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(reason));
    // no run, nothing to end
    EXPECT_FALSE(Script_Automat_Interface_Failed(22, reason));
}

TEST_F(ScriptRunFixture, CommandLineScriptInErrorEndsWithSixtyFive)
{
    ScratchDir dir;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    gFlashCmdMode = 1;
    gCmdScriptFile = dir.file("bad.txt");
    writeBytes(gCmdScriptFile, "WAIT 1\r\nFOO\r\n");
    kiv::scripts::startCommandLineScriptRun();
    // The folder is left before dir goes out of scope. The checks below use full paths and don't
    // depend on it.
    QDir::setCurrent(saved);
    EXPECT_EQ(exits, std::vector<int16_t>{65});
    EXPECT_EQ(gScript_State, 0);
    EXPECT_TRUE(QFile::exists(dir.file("log.txt")));
}

TEST_F(ScriptRunFixture, CommandLineScriptStartsItsRun)
{
    ScratchDir dir;
    gFlashCmdMode = 1;
    gCmdScriptFile = dir.file("ok.txt");
    writeBytes(gCmdScriptFile, "WAIT 1\r\n");
    kiv::scripts::startCommandLineScriptRun();
    // Nothing steps the run here, so a valid script must be left started, with its timer present
    // and no exit reported.
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(gScript_State, 1);
    EXPECT_TRUE(scriptTimer);
}

} // namespace
