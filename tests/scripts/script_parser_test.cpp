// Script sources, line collection, comments, keywords and parse results.
#include "flasher/s19/s0_header.h"
#include "tests/common/test_paths.h"
#include "tests/scripts/script_test_support.h"

using namespace kivtest;

namespace {

// Feeds script sources to Read_Script_File and checks the returned code, the error text, the log
// and the entries left in gScript_Commands. The input is either a handed-over text, bytes written
// to a scratch file, or an S19 file built from generated S0 records. The listing is global: a
// second parse within a test replaces the first one's entries, and the fixture resets the script
// state before and after each test so that nothing carries over.
class ScriptParser : public ::testing::Test {
protected:
    void SetUp() override { resetScriptState(); }
    void TearDown() override { resetScriptState(); }

    // An S19 file whose S0 records carry the given texts, then one data record.
    QString s19With(const QStringList& s0Texts, const QString& name = QStringLiteral("carrier.s19"))
    {
        QByteArray bytes;
        for (const QString& t : s0Texts) {
            QString record;
            s19_Generate_S0(t, record);
            bytes += record.toLatin1() + "\r\n";
        }
        bytes += "S1051000AABB8F\r\nS9030000FC\r\n";
        const QString path = dir.file(name);
        writeBytes(path, bytes);
        return path;
    }
    ScratchDir dir;
};

TEST_F(ScriptParser, KeywordTable)
{
    EXPECT_EQ(Script_Get_Command_Code("BL_ID"), 1);
    EXPECT_EQ(Script_Get_Command_Code("CAN_READ_CF"), 14);
    EXPECT_EQ(Script_Get_Command_Code("SET_MCU_TYPE"), 24);
    // The lookup itself is case-sensitive and wants the whole word. Lower-case keywords in a
    // script are accepted all the same, so the parser has to change the case before it asks for
    // the code.
    EXPECT_EQ(Script_Get_Command_Code("wait"), -1);
    EXPECT_EQ(Script_Get_Command_Code("WAITS"), -1);
}

TEST_F(ScriptParser, CommentsAndEmptyLinesOnlyParseWithEmptyListing)
{
    const auto o = parseScriptText("# one\r\n\r\n# two");
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(gScript_Commands.size(), 3u);
    for (const auto& c : gScript_Commands) {
        EXPECT_EQ(c.Code, 0);
        // Positions count from one, so 1 means that nothing stands before the comment. The empty
        // middle line gets the same value although it has no hash.
        EXPECT_EQ(c.CommentPos, 1);
        EXPECT_TRUE(c.Text.isEmpty());
    }
}

TEST_F(ScriptParser, QuotedHashStaysInTextAndSecondHashStartsTheComment)
{
    const QString line = QStringLiteral("SHOW_MESSAGE \"Step #1 done\" # note");
    const auto o = parseScriptText(line);
    ASSERT_EQ(o.result, 0);
    const auto& c = gScript_Commands[0];
    EXPECT_EQ(c.Code, 10);
    EXPECT_EQ(c.Text, QStringLiteral("SHOW_MESSAGE \"Step #1 done\""));
    // The hash inside the quotes is at index 19 and must not count. The one that opens the comment
    // is at index 28, so CommentPos is 29.
    EXPECT_EQ(c.CommentPos, line.indexOf(QStringLiteral("# note")) + 1);
    // The quotes stay in Text but are taken off the parameter, while Line keeps the whole source
    // line with its comment.
    EXPECT_EQ(c.Param1, QStringLiteral("Step #1 done"));
    EXPECT_EQ(c.Line, line);
}

TEST_F(ScriptParser, LowerCaseKeywordIsAcceptedAndTabIsNoSeparator)
{
    EXPECT_EQ(parseScriptText("wait 100").result, 0);
    EXPECT_EQ(gScript_Commands[0].Param1, QStringLiteral("100"));
    const auto o = parseScriptText("WAIT\t100");
    // Only a blank ends the keyword. With a tab the parser looks up "WAIT\t100" as one word, and
    // the error text quotes it whole.
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Befehl unbekannt: WAIT\t100")));
}

TEST_F(ScriptParser, TextSourceKeepsTrailingEmptyEntryButFileDropsIt)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("WAIT %1").arg(i) + (i < 59 ? QStringLiteral("\r\n") : QString());
    EXPECT_EQ(parseScriptText(text).result, 0);
    EXPECT_EQ(gScript_Commands.size(), 60u);
    // The last of the 60 lines has no line end. Adding one to a text opens a further, empty line,
    // which becomes entry 61.
    EXPECT_EQ(parseScriptText(text + "\r\n").result, 0);
    EXPECT_EQ(gScript_Commands.size(), 61u);

    const QString path = dir.file("s.txt");
    // A file loses its empty lines at the end, also those holding only blanks, so the count is
    // back at 60.
    writeBytes(path, (text + "\r\n\r\n  \r\n").toLatin1());
    EXPECT_EQ(parseScriptFile(path).result, 0);
    EXPECT_EQ(gScript_Commands.size(), 60u);
}

TEST_F(ScriptParser, FileLinesEndAtCrLfCrOrLf)
{
    const QString path = dir.file("s.txt");
    // CR, CRLF and LF are mixed on purpose. CRLF has to count as one line end, or extra empty
    // entries would push the count above six. Blanks and tabs around WAIT 3 are cut, while the
    // empty line in the middle stays as an entry with code 0.
    writeBytes(path, "WAIT 1\rWAIT 2\r\n\t WAIT 3 \t\r\n\r\nSHOW_MESSAGE a\nWAIT 4\r\n");
    EXPECT_EQ(parseScriptFile(path).result, 0);
    ASSERT_EQ(gScript_Commands.size(), 6u);
    EXPECT_EQ(gScript_Commands[2].Line, QStringLiteral("WAIT 3"));
    EXPECT_EQ(gScript_Commands[3].Code, 0);
    EXPECT_EQ(gScript_Commands[4].Param1, QStringLiteral("a"));
    EXPECT_EQ(gScript_Commands[5].Param1, QStringLiteral("4"));
}

// The same script with every kind of line end, from a file and as a handed-over text: one
// entry per line, a comment line ends at its own line end.
struct LineEndCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    const char* eol;
    bool text;   // handed over as a text rather than read from a file
};

class ScriptLineEnds : public ScriptParser, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(ScriptLineEnds, EveryLineIsOneEntry)
{
    const LineEndCase& c = GetParam();
    const QByteArray eol(c.eol);
    const QByteArray script = "# first line is a comment" + eol + "BL_ID 1FFFFFFX" + eol + "BAUD 125k" + eol + eol
                              + "SCAN_ALL  # scan" + eol + "WAIT 200";
    ParseOutcome o;
    if (c.text) {
        o = parseScriptText(QString::fromLatin1(script));
    } else {
        const QString path = dir.file("s.txt");
        // The file gets one more line end than the text. The file reader drops the empty line this
        // makes, but a text would keep it as a seventh entry.
        writeBytes(path, script + eol);
        o = parseScriptFile(path);
    }
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    ASSERT_EQ(gScript_Commands.size(), 6u);
    // The comment line and the empty line both have code 0, which keeps entry numbers equal to
    // line numbers.
    const int codes[] = {0, 1, 2, 0, 3, 9};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(gScript_Commands[i].Code, codes[i]) << i;
    EXPECT_EQ(gScript_Commands[0].Line, QStringLiteral("# first line is a comment"));
    EXPECT_EQ(gScript_Commands[4].Text, QStringLiteral("SCAN_ALL"));
    EXPECT_EQ(gScript_Commands[5].Param1, QStringLiteral("200"));
}

// There is no text case with a lone CR, because in a text that character does not end a line; the
// next test pins this down.
INSTANTIATE_TEST_SUITE_P(Sources, ScriptLineEnds,
                         ::testing::Values(LineEndCase{"FileLf", "\n", false}, LineEndCase{"FileCrLf", "\r\n", false},
                                           LineEndCase{"FileCr", "\r", false}, LineEndCase{"TextLf", "\n", true},
                                           LineEndCase{"TextCrLf", "\r\n", true}),
                         [](const ::testing::TestParamInfo<LineEndCase>& i) { return std::string(i.param.name); });

TEST_F(ScriptParser, TextKeepsALoneCrInsideItsLine)
{
    EXPECT_EQ(parseScriptText("SHOW_MESSAGE a\rb\nWAIT 1").result, 0);
    ASSERT_EQ(gScript_Commands.size(), 2u);
    EXPECT_EQ(gScript_Commands[0].Param1, QStringLiteral("a\rb"));
}

TEST_F(ScriptParser, FileOfOnlyEmptyLinesGivesSeven)
{
    const QString path = dir.file("empty.txt");
    writeBytes(path, "\r\n  \r\n");
    // 7 means that no line was collected at all. Lines holding only comments are collected and
    // give 0.
    EXPECT_EQ(parseScriptFile(path).result, 7);
    EXPECT_TRUE(gScript_Commands.empty());
}

TEST_F(ScriptParser, MissingFileGivesSixWithItsName)
{
    const auto o = parseScriptFile(dir.file("none.txt"));
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.startsWith(QStringLiteral("Scriptdatei nicht gefunden: ")));
}

TEST_F(ScriptParser, S0RecordsAreSplitAtSemicolons)
{
    const QString path = s19With({QStringLiteral("KIV-Check>>>X"), QStringLiteral("KIV-Script>>>WAIT 10;WAIT 20;"),
                                  QStringLiteral("KIV-Script>>>CAN_RESET")});
    const auto o = parseScriptFile(path);
    EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
    EXPECT_EQ(o.fromS19, 1);
    // The KIV-Check record adds nothing. "WAIT 10;WAIT 20;" gives three pieces, the last one empty
    // after the closing semicolon, and CAN_RESET is the fourth entry.
    ASSERT_EQ(gScript_Commands.size(), 4u);
    EXPECT_EQ(gScript_Commands[0].Line, QStringLiteral("WAIT 10"));
    EXPECT_EQ(gScript_Commands[1].Line, QStringLiteral("WAIT 20"));
    EXPECT_EQ(gScript_Commands[2].Code, 0);
    EXPECT_EQ(gScript_Commands[3].Code, 15);
}

TEST_F(ScriptParser, S19WithoutS0LogsTheReaderMessageAndGivesSeven)
{
    const QString path = dir.file("plain.s19");
    writeBytes(path, "S1051000AABB8F\r\n");
    const auto o = parseScriptFile(path);
    EXPECT_EQ(o.result, 7);
    EXPECT_TRUE(o.errorText.startsWith(QStringLiteral("Fehler: ")));
}

TEST_F(ScriptParser, S19WithoutScriptRecordGivesSeven)
{
    EXPECT_EQ(parseScriptFile(s19With({QStringLiteral("KIV-Check>>>ABC")})).result, 7);
}

TEST_F(ScriptParser, DefectiveS0RecordStopsCollecting)
{
    const QString path = dir.file("bad.s19");
    QString good;
    s19_Generate_S0(QStringLiteral("KIV-Script>>>WAIT 1"), good);
    // The bytes 03 00 00 of the second record add up to 03, which calls for the checksum FC, but
    // the record carries FF. The good record before it does not save the result.
    writeBytes(path, (good + "\r\nS0030000FF\r\n").toLatin1());
    const auto o = parseScriptFile(path);
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.startsWith(QStringLiteral("Fehler: ")));
}

TEST_F(ScriptParser, ParseStopsAtTheFirstLineInError)
{
    const auto o = parseScriptText("WAIT 1\r\nFOO\r\nBAR");
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("FOO")));
    EXPECT_FALSE(o.errorText.contains(QStringLiteral("BAR")));
    // All lines are collected before the first is interpreted, so BAR has its entry, but with code
    // 0 because the parse ended at FOO.
    EXPECT_EQ(gScript_Commands.size(), 3u);
    EXPECT_EQ(gScript_Commands[2].Code, 0);
}

TEST_F(ScriptParser, SilentParseLogsNothingAndLoudParseLogsStartAndEnd)
{
    EXPECT_TRUE(parseScriptText("WAIT 1", 1).log.isEmpty());
    const auto o = parseScriptText("WAIT 1", 0);
    // For a handed-over text the log names the source 'Textbox', not the file name script.txt that
    // the helper passes along.
    EXPECT_TRUE(o.log.startsWith(QStringLiteral("Scriptdatei 'Textbox' wird eingelesen...\r\n")));
    EXPECT_TRUE(o.log.contains(QStringLiteral("Einlesen erfolgreich.")));
    EXPECT_TRUE(o.errorText.isEmpty());
}

TEST_F(ScriptParser, NoLineCollectedLogsNoData)
{
    const QString path = s19With({QStringLiteral("KIV-Check>>>ABC")});
    const auto o = parseScriptFile(path, 0);
    EXPECT_EQ(o.result, 7);
    EXPECT_TRUE(o.log.contains(QStringLiteral("Keine Daten in ") + path + QStringLiteral(" gefunden")));
}

TEST_F(ScriptParser, ListingGoesToTheScriptWindowWhenLoaded)
{
    gScriptsVisible = 1;
    int shown = 0;
    kiv::scripts::ScriptWindowPort hooks;
    hooks.showTable = [&] { ++shown; };
    kiv::scripts::setScriptWindowPort(hooks);
    parseScriptText("# c\r\nWAIT 5", 0);
    EXPECT_EQ(shown, 1);
    // The words of the comment line do not appear between the heading and WAIT 5.
    EXPECT_TRUE(kiv::scripts::scriptWindowLogText().contains(QStringLiteral("Inhalt: \r\n\r\nWAIT 5\r\n")));
    gScriptsVisible = 0;
}

TEST_F(ScriptParser, NextIsNotCanRead)
{
    parseScriptText("WAIT 1\r\n# c\r\n\r\nCAN_READ 10,100,0,0\r\nWAIT 2");
    gScript_Step = 0;
    // The search starts behind the current step and passes over entries with code 0. From step 0
    // it skips the comment and the empty line and finds CAN_READ at 3. From step 3 it finds WAIT
    // 2, and from step 4 nothing, which also counts as "not CAN_READ".
    EXPECT_FALSE(Script_Next_Is_Not_CAN_READ());
    gScript_Step = 3;
    EXPECT_TRUE(Script_Next_Is_Not_CAN_READ());
    gScript_Step = 4;
    EXPECT_TRUE(Script_Next_Is_Not_CAN_READ());
}

} // namespace

namespace {

TEST_F(ScriptParser, TenThousandLineFileParsesWhole)
{
    QByteArray bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += i % 3 == 0 ? QByteArray("# step\r\n") : QByteArray("CAN_WRITE 7F0H,0,2,1,") + QByteArray::number(i % 256) + "\r\n";
    const QString path = dir.file("long.txt");
    writeBytes(path, bytes);
    const auto o = parseScriptFile(path);
    EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
    ASSERT_EQ(gScript_Commands.size(), 10000u);
    EXPECT_EQ(gScript_Commands[9998].Msg.DATA[1], 9998 % 256);
}

} // namespace
