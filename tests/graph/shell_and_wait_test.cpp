// The outside-program runner: exit codes, a program that cannot start or crashes, the tool
// wrapper in front, window events running during the wait; and the byte-shift coding's edges.
#include "graph/ascii_encrypt.h"
#include "graph/runner/shell_and_wait.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// The fixture for both the program runner tests and the byte-shift cases further down. Each test
// starts from reset state with an empty prompt history and no wrapper, and failure boxes are
// answered in code, so a test can read the history afterwards to see whether a box came up.
class ShellAndWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        INI_Write_Key("Eagle", "BuildToolWrapper", "");
    }
    void TearDown() override
    {
        // Runs after a failed test too, so the wrapper set by one test cannot end up in front of
        // the commands of the next.
        INI_Write_Key("Eagle", "BuildToolWrapper", "");
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
};

struct ExitCase {
    const char* name;
    const char* command;
    int32_t expected;
    bool reported;
    // Last and defaulted, so only the rows that switch the handlers off have to name it.
    bool handlersOn = true; // the error-handler switch
};
// googletest finds this by argument lookup, so it must stay in the namespace of the struct. A
// failure then shows the row's name instead of raw bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ShellAndWaitExit : public ShellAndWaitTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ShellAndWaitExit, GivesTheExitCodeOrItsOwnFailureValue)
{
    const ExitCase& c = GetParam();
    gErrorHandlersOn = c.handlersOn;
    EXPECT_EQ(ShellAndWait(QString::fromUtf8(c.command)), c.expected);
    // Only a box with this title and an "ERROR: " text counts. The comparison below works both
    // ways, so a box that was not expected fails the row as well.
    bool boxed = false;
    for (const P::Request& r : kivtest::promptHistory())
        boxed = boxed || (r.title == "ShellAndWait" && r.text.startsWith("ERROR: "));
    EXPECT_EQ(boxed, c.reported);
}

// In the crash row $$ is the shell's own process id, so sh kills itself with signal 9 and leaves
// no exit code; that gives kShellCrashed without a box. The two missing rows differ only in the
// switch: the return value stays the same and just the box goes away.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellAndWaitExit,
    ::testing::Values(ExitCase{"zero", "sh -c \"exit 0\"", 0, false}, ExitCase{"one", "sh -c \"exit 1\"", 1, false},
                      ExitCase{"highest", "sh -c \"exit 255\"", 255, false},
                      // a program that cannot start gives its own failure value, never a success
                      ExitCase{"quoted_program_with_blanks", "\"/no such/program\" -x", kShellNotStarted, true},
                      ExitCase{"missing", "kiv-no-such-program-here", kShellNotStarted, true},
                      ExitCase{"missing_handlers_off", "kiv-no-such-program-here", kShellNotStarted, false, false},
                      ExitCase{"empty", "", kShellNotStarted, true},
                      ExitCase{"crash", "sh -c \"kill -9 $$\"", kShellCrashed, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellAndWaitTest, AFileThatIsNoProgramIsNotStarted)
{
    const kivtest::ScratchDir dir;
    const QString plain = dir.file("plain_tool");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("exit 0\n");
    f.close();
    // Without any execute permission the system refuses to start the file, although its content
    // would be a valid shell script.
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(ShellAndWait(plain, {}), kShellNotStarted);
}

TEST_F(ShellAndWaitTest, ProgramAndArgumentsAreNotSplitAgain)
{
    const kivtest::ScratchDir dir;
    const QString out = dir.file("a b.txt");
    // After -c and the script, sh takes "x" as $0, the quoted text as $1 and the path as $2.
    // Joining and splitting the list again would break the blank in "a b.txt" or lose the inner
    // quotes. printf '%s' adds no newline, so the file must match exactly.
    EXPECT_EQ(ShellAndWait("sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "x", "one \"two\"", out}), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "one \"two\"");
}

TEST_F(ShellAndWaitTest, TheWrapperRunsInFrontOfTheProgram)
{
    INI_Write_Key("Eagle", "BuildToolWrapper", "env KIV_WRAPPED=7");
    // env sets the variable and then runs the rest of the line, so the exit code 7 can only come
    // through the wrapper.
    EXPECT_EQ(ShellAndWait("sh -c \"exit $KIV_WRAPPED\""), 7);
}

TEST_F(ShellAndWaitTest, WindowEventsRunWhileItWaits)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_EQ(ShellAndWait("sleep 0.5"), 0);
    // The timer fires only if this thread handles events during the half second. One tick is
    // enough, so a slow machine does not fail the test.
    EXPECT_GT(ticks, 0);
}

struct ShiftCase {
    const char* name;
    QByteArray source;
    int16_t mode, shift;
    bool ok;
    QByteArray expected;
    bool handlersOn = true; // the error-handler switch: the failure box only when on
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class AsciiEncryptEdges : public ShellAndWaitTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(AsciiEncryptEdges, WritesTheShiftedBytesOrNothing)
{
    const ShiftCase& c = GetParam();
    gErrorHandlersOn = c.handlersOn;
    const kivtest::ScratchDir dir;
    {
        QFile s(dir.file("src"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(c.source);
        QFile d(dir.file("dst"));
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("an older and much longer destination text");
    }
    EXPECT_EQ(ASCII_Encrypt(c.mode, dir.file("src"), dir.file("dst"), c.shift), c.ok);
    QFile d(dir.file("dst"));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), c.ok ? c.expected : QByteArray("an older and much longer destination text"));
    bool boxed = false;
    for (const P::Request& r : kivtest::promptHistory())
        boxed = boxed || r.title == "ASCII_Encrypt";
    EXPECT_EQ(boxed, !c.ok && c.handlersOn);
}

// The shift must fit every byte: 0xfa + 5 = 0xff passes, 0xfb + 5 = 0x100 fails. In the failing
// pairs the first byte still fits, which shows that nothing is written before the whole source is
// checked or held. Mode 1 subtracts, so a shift of -2 turns A into C. The explicit length 2 keeps
// the zero byte in "\x00\x0b".
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiEncryptEdges,
    ::testing::Values(ShiftCase{"up_to_255", QByteArray("\xfa\x01", 2), 0, 5, true, QByteArray("\xff\x06", 2)},
                      ShiftCase{"up_past_255", QByteArray("\x01\xfb", 2), 0, 5, false, {}},
                      ShiftCase{"down_to_0", QByteArray("\x05\x10", 2), 1, 5, true, QByteArray("\x00\x0b", 2)},
                      ShiftCase{"down_past_0", QByteArray("\x10\x04", 2), 1, 5, false, {}},
                      ShiftCase{"other_mode_shifts_up", QByteArray("AB"), 2, 1, true, QByteArray("BC")},
                      ShiftCase{"negative_shift_mode_1_goes_up", QByteArray("AB"), 1, -2, true, QByteArray("CD")},
                      ShiftCase{"empty_source", QByteArray(), 0, 1, false, {}},
                      ShiftCase{"up_past_255_handlers_off", QByteArray("\x01\xfb", 2), 0, 5, false, {}, false},
                      ShiftCase{"shorter_than_destination", QByteArray("x"), 0, 0, true, QByteArray("x")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
