// The build step that checks the text block files.
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

void put(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Exit code of texts_gen over one block "B 10 20" with the given lines; output in out.
int generate(const kivtest::ScratchDir& dir, const QByteArray& lines, QByteArray* out = nullptr)
{
    put(dir.file("blocks.txt"), "# name first last\nB 10 20\nEmpty 30 40\n");
    put(dir.file("B.txt"), lines);
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/../tools/texts_gen", {dir.file("blocks.txt"), dir.file("out.cpp")});
    if (!p.waitForFinished(10000))
        return -1;
    if (out) {
        QFile f(dir.file("out.cpp"));
        *out = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return p.exitCode();
}

} // namespace

TEST(TextsGen, ChecksEveryLine)
{
    struct Case { QByteArray lines; bool ok; };
    const Case cases[] = {
        {"10\t\"a\"\t\"b\"\n12\t\" x \"\t\"say \"\"hi\"\"\"\n", true},
        {"", true},
        {"9\t\"a\"\t\"b\"\n", false},              // outside its block
        {"21\t\"a\"\t\"b\"\n", false},
        {"10\t\"a\"\t\"b\"\n10\t\"c\"\t\"d\"\n", false}, // twice
        {"12\t\"a\"\t\"b\"\n11\t\"c\"\t\"d\"\n", false}, // out of order
        {"10\t\"a\"\n", false},                     // one language missing
        {"10\ta\t\"b\"\n", false},                  // not quoted
        {"10\t\"a\"b\"\t\"c\"\n", false},           // lone quote inside
        {"10\t\"a\"\t\"b\"\t\"c\"\n", false},       // a tab inside a text
        {"10\t\"a\"\t\"b\"\r\n", false},
        {"x\t\"a\"\t\"b\"\n", false},
    };
    for (const Case& c : cases) {
        kivtest::ScratchDir dir;
        EXPECT_EQ(generate(dir, c.lines) == 0, c.ok) << c.lines.constData();
    }
}

TEST(TextsGen, EscapesTextsForTheCompiler)
{
    kivtest::ScratchDir dir;
    QByteArray out;
    ASSERT_EQ(generate(dir, "12\t\"a\\b \"\"q\"\"\"\t\"\xC3\xA4\"\n", &out), 0);
    EXPECT_TRUE(out.contains("{12, \"a\\\\b \\\"q\\\"\", \"\xC3\xA4\"}")) << out.constData();
    EXPECT_TRUE(out.contains("kTextMaxId = 12;"));
    // A "|" inside a text is part of it.
    ASSERT_EQ(generate(dir, "13\t\" Bytes   |   Zeit: \"\t\".map not found!   |   Time: \"\n", &out), 0);
    EXPECT_TRUE(out.contains("{13, \" Bytes   |   Zeit: \", \".map not found!   |   Time: \"}")) << out.constData();
}
