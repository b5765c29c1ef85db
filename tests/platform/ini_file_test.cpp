// The private-profile reader and writer on real files.
#include "platform/ini/ini_file.h"
#include "tests/common/non_regular_file.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kiv::ini;

namespace {

// Checks the ini functions against real files, byte for byte. put and get bypass the code under
// test: put lays down exact bytes, line ends and code page included, and get shows what a write
// left behind. The tests then go through readKey and writeKey, covering lookup rules, length
// limit, preserved layout, refused writes and paths that are no regular files. Each test has its
// own scratch folder.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unopened file reads as empty, so a comparison with expected bytes fails instead of stopping
// the test.
QByteArray get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, ReadsLikePrivateProfile)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("a.ini");
    // Mixes the forms the reader must tell apart: blanks around key and value, paired quotes that
    // are removed, a lone quote that stays, a comment, and the same key in two sections. The last
    // value holds single bytes above 0x7F, so it is not UTF-8.
    put(path, "[General]\r\n  Key1 =  spaced value  \r\nQuoted=\"  keep blanks \"\r\nsingle='x'\r\n"
              "half=\"open\r\n;Comment=1\r\nEmpty=\r\n[Flasher]\r\nKey1=other\r\n"
              "Latin=Gr\xF6\xDF" "e\r\n");
    // An empty optional means the key is not found, which differs from a key present with an empty
    // value, as for Empty.
    struct Case { const char* section; const char* key; std::optional<QString> want; };
    const Case cases[] = {
        {"General", "Key1", QStringLiteral("spaced value")},
        {"general", "KEY1", QStringLiteral("spaced value")},
        {"Flasher", "key1", QStringLiteral("other")},
        {"General", "Quoted", QStringLiteral("  keep blanks ")},
        {"General", "single", QStringLiteral("x")},
        {"General", "half", QStringLiteral("\"open")},
        {"General", ";Comment", std::nullopt},
        {"General", "Empty", QString()},
        {"General", "Missing", std::nullopt},
        {"Nope", "Key1", std::nullopt},
        {"Flasher", "Latin", QStringLiteral("Größe")},
    };
    for (const Case& c : cases) {
        const auto got = readKey(path, QString::fromLatin1(c.section), QString::fromLatin1(c.key));
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.section << "/" << c.key;
        // Both sides are checked before they are dereferenced; a mismatch has already been
        // reported by the line above.
        if (got && c.want) {
            EXPECT_EQ(*got, *c.want) << c.section << "/" << c.key;
        }
    }
    EXPECT_FALSE(readKey(dir.file("missing.ini"), "General", "Key1").has_value());
    EXPECT_EQ(readKey(dir.file("missing.ini"), "General", "Key1", "dflt"), "dflt");
}

TEST(IniFile, LongValuesAreCut)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("a.ini");
    const QString longValue(1500, QLatin1Char('v'));
    ASSERT_TRUE(writeKey(path, "S", "K", longValue).ok);
    // The limit shows on reading: 1500 characters come back as kMaxValueLength. 1023 characters,
    // tested next, still come back whole.
    EXPECT_EQ(readKey(path, "S", "K")->size(), kMaxValueLength);
    ASSERT_TRUE(writeKey(path, "S", "K", QString(1023, QLatin1Char('w'))).ok);
    EXPECT_EQ(readKey(path, "S", "K")->size(), 1023);
}

TEST(IniFile, WritesKeepOrderCaseAndOtherLines)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("a.ini");
    put(path, "; top comment\r\n[General]\r\nMixedKey=1\r\nOther=2\r\n\r\n[Eagle]\r\nA=1\r\n");
    ASSERT_TRUE(writeKey(path, "GENERAL", "mixedkey", "5").ok);   // kept spelling, new value
    ASSERT_TRUE(writeKey(path, "General", "NewKey", "x").ok);     // appended to its section
    ASSERT_TRUE(writeKey(path, "Flasher", "Port", "3").ok);       // new section at the end
    ASSERT_TRUE(writeKey(path, "Eagle", "A", std::nullopt).ok);   // deleted
    ASSERT_TRUE(writeKey(path, "Eagle", "Gone", std::nullopt).ok); // deleting nothing is fine
    // The new key goes after the last entry of its section, before the blank line that separates
    // it from the next. A new section gets a blank line in front, and a section that lost its only
    // key keeps its header.
    EXPECT_EQ(get(path), QByteArray("; top comment\r\n[General]\r\nMixedKey=5\r\nOther=2\r\nNewKey=x\r\n\r\n"
                                    "[Eagle]\r\n\r\n[Flasher]\r\nPort=3\r\n"));
}

TEST(IniFile, NewFileAndUnixLineEnds)
{
    kivtest::ScratchDir dir;
    const QString fresh = dir.file("new.ini");
    ASSERT_TRUE(writeKey(fresh, "LngPtnr", "LngId", "1").ok);
    // A new file gets CRLF line ends and no blank line before its first section; an existing file
    // keeps the line ends it has, as the next case shows.
    EXPECT_EQ(get(fresh), QByteArray("[LngPtnr]\r\nLngId=1\r\n"));
    const QString unix = dir.file("unix.ini");
    put(unix, "[A]\nx=1\n");
    ASSERT_TRUE(writeKey(unix, "A", "y", "2").ok);
    EXPECT_EQ(get(unix), QByteArray("[A]\nx=1\ny=2\n"));
}

TEST(IniFile, RefusedWritesLoseNothing)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("ro.ini");
    put(path, "[A]\r\nx=1\r\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // Append keeps the probe from truncating the file, which WriteOnly alone would do.
    const bool root = QFile(path).open(QIODevice::WriteOnly | QIODevice::Append); // root ignores modes
    if (!root) {
        const WriteResult r = writeKey(path, "A", "x", "2");
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(get(path), QByteArray("[A]\r\nx=1\r\n"));
    }
    // A missing folder is not created for the write.
    EXPECT_FALSE(writeKey(dir.file("no/such/folder/a.ini"), "A", "x", "1").ok);
    // A line break in a value or an equals sign in a key would be read back as something else, so
    // both are refused before the file is created.
    EXPECT_FALSE(writeKey(dir.file("b.ini"), "A", "x", QStringLiteral("two\r\nlines")).ok);
    EXPECT_FALSE(writeKey(dir.file("b.ini"), "A", "k=v", "1").ok);
    EXPECT_FALSE(QFile::exists(dir.file("b.ini")));
}

// A pipe or a folder in the file's place is never opened: reads give the fallback,
// writes fail with a reason, and nothing waits.
TEST(IniFile, NoRegularFileIsNeitherReadNorWritten)
{
    kivtest::ScratchDir dir;
    const QString pipe = dir.file("pipe.ini");
    // Opening a pipe normally waits for the other end, so a reader or writer that opened it would
    // hang here.
    ASSERT_TRUE(kivtest::makeFifo(pipe));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    for (const QString& path : {pipe, dir.file("folder.ini")}) {
        SCOPED_TRACE(path.toStdString());
        QString read;
        WriteResult written;
        // Runs both calls under a limit of 2000 ms, so a wait shows as a failure and does not
        // block the whole run.
        EXPECT_TRUE(kivtest::returnsWithin(2000, pipe, [&] {
            read = readKey(path, "Flasher", "CanInterface", "fallback");
            written = writeKey(path, "Flasher", "CanInterface", QString("5"));
        }));
        EXPECT_EQ(read, "fallback");
        EXPECT_FALSE(written.ok);
        EXPECT_FALSE(written.error.isEmpty());
    }
    // A write that puts a new file in place of the old one would have turned the pipe into a
    // regular file.
    EXPECT_FALSE(QFileInfo(pipe).isFile()) << "the pipe was replaced";
}
