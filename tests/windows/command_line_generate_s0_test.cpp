// The S0 stamping run in-process: the records it writes and its exit codes.
#include "codegen/codegen_globals.h"
#include "flasher/s19/s0_header.h"
#include "graph/graph_globals.h"
#include "graph/s0_check.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/test_paths.h"
#include "tests/common/read_only_folder.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected records fails instead
// of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces any earlier content. The file is closed on return, so the code under test sees all
// bytes.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test first parses a command line, which leaves its values in globals, and then runs
// generateS0 on them. Those globals are process-wide, so they are reset both before and after a
// test.
class GenerateS0 : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::shell::resetShellGlobals();
        kiv::cmdline::resetCommandLine();
        kiv::shell::setProgramFolders(dir.path());
        QDir(dir.path()).mkpath("DATA");
        // An empty file is enough here: the run needs the database named by /IO_DEF_NAME to exist.
        writeAll(dir.file("DATA/IO_DEF_Modul.MDB"), "");
        s19 = dir.file("prog.s19");
        // One header, one data and one end record with valid checksums. For the data record, 0x13
        // + 0x19 + 0x00 + 0x78 (the sum of 0 to 15) is 0xA4, and its complement is 0x5B.
        writeAll(s19, "S00600004844521B\r\nS1131900000102030405060708090A0B0C0D0E0F5B\nS9030000FC\r\n");
        kivtest::profiles::language(2);
        // Answers each prompt with its default, so no box waits for a user.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::cmdline::resetCommandLine();
        kiv::shell::resetShellGlobals();
    }
    kiv::cmdline::ParseOutcome parse(const QString& raw)
    {
        return kiv::cmdline::parseArguments(kiv::cmdline::splitCommandLine(raw));
    }
    kivtest::ScratchDir dir;
    QString s19;
};

} // namespace

TEST_F(GenerateS0, StampsCheckAndProgramDataRecords)
{
    ASSERT_EQ(parse("/GENERATE_S0 /S19_FILE \"" + s19 + "\" /IO_DEF_NAME Modul /LIB_VERSION 17 /BAUDRATE 250k /SW_VERSION 2.1").code, 0);
    // A stale value, to prove that the run clears it.
    gDrawingNumber = "left over";
    EXPECT_EQ(kiv::cmdline::generateS0(), 0);
    EXPECT_EQ(gProjectLibVersion, 17);
    EXPECT_TRUE(gDrawingNumber.isEmpty());

    // The expected text comes from the program's own record functions, so this checks which
    // records are written and their order, not their encoding.
    QStringList expected = S19_Get_S0_Line_Check("Codewarrior");
    expected.append("KIV-ProgData>>>250k;2.1");
    QByteArray want;
    for (const QString& text : expected) {
        QString record;
        ASSERT_EQ(s19_Generate_S0(text, record), 0);
        want += record.toLatin1() + "\r\n";
    }
    // The old header is gone, while the data and end records stay byte for byte.
    want += "S1131900000102030405060708090A0B0C0D0E0F5B\r\nS9030000FC\r\n";
    EXPECT_EQ(readAll(s19), want);

    QString err, baudErr;
    // Reads the stamped file back: the text 250k returns as the baud code 0x011C.
    ASSERT_EQ(s19_Parse_S0_Info(s19, err, baudErr), 0);
    EXPECT_EQ(gS0ProgBaud, 0x011C);
}

// The files go only after parsing has accepted them, so the run's own checks are reached. The
// database is still missing in the second run, yet the code is 32: the S19 file is checked first.
TEST_F(GenerateS0, MissingFilesAtRunTime)
{
    ASSERT_EQ(parse("/GENERATE_S0 /S19_FILE " + s19 + " /IO_DEF_NAME Modul /LIB_VERSION 1 /BAUDRATE 125k").code, 0);
    QFile::remove(dir.file("DATA/IO_DEF_Modul.MDB"));
    EXPECT_EQ(kiv::cmdline::generateS0(), 112);
    QFile::remove(s19);
    EXPECT_EQ(kiv::cmdline::generateS0(), 32);
}

TEST_F(GenerateS0, FileWithoutDataLinesGives122AndStaysUnchanged)
{
    writeAll(s19, "S00600004844521B\r\n");
    ASSERT_EQ(parse("/GENERATE_S0 /S19_FILE " + s19 + " /IO_DEF_NAME Modul /LIB_VERSION 1 /BAUDRATE 125k").code, 0);
    EXPECT_EQ(kiv::cmdline::generateS0(), 122);
    EXPECT_EQ(readAll(s19), QByteArray("S00600004844521B\r\n"));
}

TEST_F(GenerateS0, UnwritableFolderGives122WithoutHanging)
{
    ASSERT_EQ(parse("/GENERATE_S0 /S19_FILE " + s19 + " /IO_DEF_NAME Modul /LIB_VERSION 1 /BAUDRATE 125k").code, 0);
    const QByteArray before = readAll(s19);
    int code = -1;
    QString why;
    {
        // The block limits the read-only state to the run itself.
        kivtest::ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.error().isEmpty()) << readOnly.error().toStdString();
        code = kiv::cmdline::generateS0(why);
    }
    EXPECT_EQ(code, 122);
    EXPECT_EQ(readAll(s19), before);
    // the report says why, with the file
    EXPECT_TRUE(why.contains(s19)) << why.toStdString();
    // Asks for more than 24 characters beyond the path, so a report with the bare file name does
    // not pass.
    EXPECT_GT(why.size(), s19.size() + 24) << why.toStdString();
}

TEST_F(GenerateS0, RunEndsTheProcessWithItsCode)
{
    // In this style the child process runs the test again from its start, with its own SetUp and
    // folder. It therefore also passes the remove line before the second exit check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(parse("/GENERATE_S0 /S19_FILE " + s19 + " /IO_DEF_NAME Modul /LIB_VERSION 1 /BAUDRATE 125k").code, 0);
    EXPECT_EXIT(Cmd_Generate_S0(), ::testing::ExitedWithCode(0), "");
    QFile::remove(dir.file("DATA/IO_DEF_Modul.MDB"));
    EXPECT_EXIT(Cmd_Generate_S0(), ::testing::ExitedWithCode(112), "");
}

TEST_F(GenerateS0, BadLineEndsTheProcessWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A name with path parts ends with 112, the code of a missing database; the bare switch below
    // ends with 118.
    EXPECT_EXIT({
        QStringList args = kiv::cmdline::splitCommandLine("/GENERATE_S0 /IO_DEF_NAME ../x");
        QString report;
        Parse_Command_Line(args, report);
    }, ::testing::ExitedWithCode(112), "");
    EXPECT_EXIT({
        QStringList args = kiv::cmdline::splitCommandLine("/GENERATE_S0");
        QString report;
        Parse_Command_Line(args, report);
    }, ::testing::ExitedWithCode(118), "");
}
