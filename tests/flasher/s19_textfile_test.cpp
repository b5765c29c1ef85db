// Whole text files: line ends on read, Windows-1252 and CR LF on write, the path test.
#include "shell/helpers/textfile.h"
#include "tests/common/s19_test_support.h"
#include "tests/common/non_regular_file.h"
#include "tests/common/test_paths.h"

#include <gtest/gtest.h>

using namespace s19test;

TEST(Textfile, ReadsEveryLineEndStyle)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("mixed.txt");
    // Five line ends in three styles. The two CR LF pairs after d give the empty entry, and e
    // counts as a line though nothing ends it.
    writeBytes(path, QByteArray("a\r\nb\nc\rd\r\n\r\ne"));
    QStringList lines;
    EXPECT_EQ(Read_Textfile(path, lines), 0);
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", "d", "", "e"}));
}

// Each line end ends one line, in any order; a last line end adds no line.
TEST(Textfile, LineEndsInAnyOrder)
{
    kivtest::ScratchDir dir;
    // Only CR directly followed by LF counts as one line end. So "a\n\rb" has two ends with an
    // empty line between them, while "a\r\r\nb" splits into CR and CR LF and gives the same three
    // lines.
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\n\rb", {"a", "", "b"}},      {"a\r", {"a"}},           {"\r\n", {""}},
        {"a\n\n", {"a", ""}},            {"\ra", {"", "a"}},       {"a\r\r\nb", {"a", "", "b"}},
        {"ab", {"ab"}},                  {"a\r\n\r", {"a", ""}},  {"\n", {""}},
    };
    for (const auto& c : cases) {
        const QString path = dir.file("ends.txt");
        writeBytes(path, c.bytes);
        QStringList lines;
        EXPECT_EQ(Read_Textfile(path, lines), 0) << c.bytes.toHex().constData();
        EXPECT_EQ(lines, c.lines) << c.bytes.toHex().constData();
    }
}

TEST(Textfile, MissingOrEmptyFileGivesOneEmptyLine)
{
    kivtest::ScratchDir dir;
    // The old entry shows that a failed read replaces the list. The caller gets one empty string,
    // not an empty list.
    QStringList lines{"old"};
    EXPECT_EQ(Read_Textfile(dir.file("none.txt"), lines), 4);
    EXPECT_EQ(lines, QStringList{QString()});
    writeBytes(dir.file("empty.txt"), QByteArray());
    EXPECT_EQ(Read_Textfile(dir.file("empty.txt"), lines), 4);
    EXPECT_EQ(lines, QStringList{QString()});
}

TEST(Textfile, SavesWindows1252WithCrLfAndReadsItBack)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("out.txt");
    const QStringList lines{QStringLiteral("Größe €"), QString(), QStringLiteral("x")};
    EXPECT_EQ(Save_Textfile(path, &lines, 1), 0);
    // The literal is split after \xDF because a hex escape takes in each hex digit that follows,
    // so the e would become part of it. The last line gets its CR LF too.
    EXPECT_EQ(readBytes(path), QByteArray("Gr\xF6\xDF" "e \x80\r\n\r\nx\r\n"));
    QStringList back;
    EXPECT_EQ(Read_Textfile(path, back), 0);
    EXPECT_EQ(back, lines);
}

TEST(Textfile, SaveRefusesUnallocatedListAndBadPaths)
{
    kivtest::ScratchDir dir;
    const QStringList lines{"x"};
    // The same path is accepted in the table below, so the refusal here comes from the null list.
    EXPECT_EQ(Save_Textfile(dir.file("a.txt"), nullptr, 1), 4);
    struct Case { QString path; int flag; bool ok; };
    // Flag 1 takes .txt and .log in either case but not .s19, and flag 0 takes .s19. Wildcards,
    // parent steps and relative paths fail even with a good ending, while drive and share paths
    // pass.
    const Case cases[] = {
        {dir.file("a.txt"), 1, true},
        {dir.file("a.LOG"), 1, true},
        {dir.file("a.s19"), 1, false},
        {dir.file("a.s19"), 0, true},
        {dir.file("a.c"), 0, false},
        {dir.file("a"), 0, false},
        {dir.file("b*c.txt"), 1, false},
        {dir.file("../x.txt"), 1, false},
        {QStringLiteral("relative/x.txt"), 1, false},
        {QStringLiteral("C:\\Daten\\Übung 1\\x.txt"), 1, true},
        {QStringLiteral("\\\\server\\share\\x.txt"), 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::textfile::pathAccepted(c.path, c.flag), c.ok) << c.path.toStdString();
}

TEST(Textfile, SaveIntoMissingFolderFailsWithoutHanging)
{
    kivtest::ScratchDir dir;
    const QStringList lines{"x"};
    EXPECT_EQ(Save_Textfile(dir.file("no_such_folder/a.txt"), &lines, 1), 4);
}

TEST(Textfile, APipeIsRefusedWithoutWaiting)
{
    kivtest::ScratchDir dir;
    const QString pipe = dir.file("script.txt");
    // Opening a named pipe for reading normally blocks until a writer opens it, and none does
    // here. The read therefore runs under a time limit.
    ASSERT_TRUE(kivtest::makeFifo(pipe));
    QStringList lines;
    // Starts at the success code, so the 4 checked below can only come from the call.
    int result = 0;
    EXPECT_TRUE(kivtest::returnsWithin(2000, pipe, [&] { result = Read_Textfile(pipe, lines); }));
    EXPECT_EQ(result, 4);
    EXPECT_EQ(lines, QStringList{QString()});
}
