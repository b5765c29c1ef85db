// File digests, replacement with numbered backups, quoted texts, schematic versions and the
// byte-shift coding.
#include "graph/ascii_encrypt.h"
#include "graph/file_services.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// Opening for writing truncates, so the file afterwards holds exactly these bytes even if it was
// longer before.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives an empty text when the file cannot be read, because the result text is left as it was on
// failure.
QString md5(const QString& path)
{
    QString d;
    Get_File_MD5(path, d);
    return d;
}

// Prompts are answered with their defaults and recorded, so a test can also demand that no box
// appeared.
class FileServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    }
    void TearDown() override { P::clearScriptedHandler(); }
    kivtest::ScratchDir dir;
};

TEST_F(FileServices, DigestOfAFile)
{
    write(dir.file("abc.txt"), "abc");
    QString digest = QStringLiteral("old");
    EXPECT_EQ(Get_File_MD5(dir.file("abc.txt"), digest), 0);
    EXPECT_EQ(digest, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // A failure returns 6 and keeps the earlier digest, so callers have to look at the result and
    // not at the text. A folder counts as unreadable too.
    EXPECT_EQ(Get_File_MD5(dir.file("none.txt"), digest), 6);
    EXPECT_EQ(digest, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Get_File_MD5(dir.path(), digest), 6);
}

struct MoveCase {
    const char* name;
    const char* oldContent; // nullptr: no old file
    const char* newContent;
    int stored;             // 0 none, 1 digest of the old file, 2 digest of the new file,
                            // 3 and 4 the same in the 34-digit form of older installations
    int16_t result;
    const char* oldAfter;
    // Whether the old content is expected in .bak1.
    bool backup;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveBackward : public FileServices, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveBackward, DecidesByDigests)
{
    const MoveCase& c = GetParam();
    const QString oldFile = dir.file("rondel.def"), newFile = dir.file("rondel_a.def");
    if (c.oldContent)
        write(oldFile, c.oldContent);
    write(newFile, c.newContent);
    // Odd numbers take the old file's digest, even ones above 0 the new file's. With 3, the old
    // digest is taken and then turned into upper case with "00" added.
    QString stored = c.stored % 2 == 1 ? md5(oldFile) : c.stored != 0 ? md5(newFile) : QString();
    if (c.stored >= 3)
        stored = stored.toUpper() + "00";
    EXPECT_EQ(Move_File_Backward(newFile, oldFile, 3, stored, true, 0, 0), c.result);
    EXPECT_EQ(read(oldFile), QByteArray(c.oldAfter));
    // The new file is used up in each case, also when the old one is kept.
    EXPECT_FALSE(QFile::exists(newFile));
    EXPECT_EQ(QFile::exists(oldFile + ".bak1"), c.backup);
    if (c.backup)
        EXPECT_EQ(read(oldFile + ".bak1"), QByteArray(c.oldContent));
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

// If the stored digest matches the old file, the user has not touched it and it is replaced
// without a backup (21). If it matches the new file, nothing new has come and the user's version
// stays (0). With no digest to decide by, the differing old file is backed up and replaced (20).
INSTANTIATE_TEST_SUITE_P(Cases, MoveBackward,
                         ::testing::Values(MoveCase{"NoOldFile", nullptr, "new", 0, 21, "new", false},
                                           MoveCase{"Equal", "same", "same", 0, 0, "same", false},
                                           MoveCase{"UntouchedOld", "old", "new", 1, 21, "new", false},
                                           MoveCase{"SameTemplate", "user", "tmpl", 2, 0, "user", false},
                                           MoveCase{"NoDigest", "user", "new", 0, 20, "new", true},
                                           MoveCase{"UntouchedOldStoredIn34Digits", "old", "new", 3, 21, "new", false},
                                           MoveCase{"SameTemplateStoredIn34Digits", "user", "tmpl", 4, 0, "user", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileServices, MissingNewFileDoesNothing)
{
    write(dir.file("a.def"), "x");
    // The result is 6 and the old file stays, so a missing source cannot cost the existing
    // content.
    EXPECT_EQ(Move_File_Backward(dir.file("none"), dir.file("a.def"), 3, {}, true, 0, 0), 6);
    EXPECT_EQ(read(dir.file("a.def")), "x");
}

TEST_F(FileServices, BackupsRotateToTheirDepthAndTellWhenNotSilent)
{
    const QString f = dir.file("rondel.def");
    write(f, "v0");
    for (int i = 1; i <= 4; ++i) {
        write(dir.file("new.def"), "v" + QByteArray::number(i));
        // The fourth pass alone is not silent, which accounts for the single box checked below.
        // Its rotation leaves v3, v2 and v1 as backups; v0 has dropped out of the chain.
        EXPECT_EQ(Move_File_Backward(dir.file("new.def"), f, 3, {}, i != 4, 0, 0), 20);
    }
    EXPECT_EQ(read(f), "v4");
    EXPECT_EQ(read(f + ".bak1"), "v3");
    EXPECT_EQ(read(f + ".bak2"), "v2");
    EXPECT_EQ(read(f + ".bak3"), "v1");
    EXPECT_FALSE(QFile::exists(f + ".bak4"));
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Move_File_Backward");
}

TEST_F(FileServices, UserCodeIsNotReplacedWhenItDiffers)
{
    write(dir.file("user_code.c"), "mine");
    write(dir.file("new.c"), "template");
    // The result 20 is the same as for a replacement with backup, yet here the user's file stays
    // and the new one is removed. The result alone does not tell which file survived.
    EXPECT_EQ(Move_File_Backward(dir.file("new.c"), dir.file("user_code.c"), 9, {}, true, 1, 40), 20);
    EXPECT_EQ(read(dir.file("user_code.c")), "mine");
    EXPECT_FALSE(QFile::exists(dir.file("new.c")));
}

TEST_F(FileServices, MoveByDigestRotatesChangedFiles)
{
    const QString f = dir.file("compiler_linker.txt");
    write(f, "a");
    // Without a stored digest the result is 6. The last argument decides what happens to the file:
    // false leaves it, true moves it to .bak1.
    EXPECT_EQ(Move_File_Backward_MD5(f, 2, {}, false, true, false), 6);
    EXPECT_TRUE(QFile::exists(f));
    EXPECT_EQ(Move_File_Backward_MD5(f, 2, {}, false, true, true), 6);
    EXPECT_EQ(read(f + ".bak1"), "a");
    write(f, "b");
    // An equal digest means unchanged: the file stays, or is deleted without a backup when the
    // fourth argument is true, as in the next call.
    EXPECT_EQ(Move_File_Backward_MD5(f, 2, md5(f), false, true, false), 0);
    EXPECT_TRUE(QFile::exists(f));
    EXPECT_EQ(Move_File_Backward_MD5(f, 2, md5(f), true, true, false), 0);
    EXPECT_FALSE(QFile::exists(f));
    write(f, "c");
    // A differing digest moves the file into the backups. "b" was deleted and not backed up, so
    // "c" is followed by "a".
    EXPECT_EQ(Move_File_Backward_MD5(f, 2, QStringLiteral("0123"), false, true, false), 0);
    EXPECT_EQ(read(f + ".bak1"), "c");
    EXPECT_EQ(read(f + ".bak2"), "a");
    EXPECT_EQ(Move_File_Backward_MD5(dir.file("none"), 2, QStringLiteral("0123"), false, true, false), 6);
    // a digest stored by an older installation (34 digits, trailing "00") is the same file
    write(f, "d");
    EXPECT_EQ(Move_File_Backward_MD5(f, 2, md5(f) + "00", false, true, false), 0);
    EXPECT_EQ(read(f), "d");
    EXPECT_EQ(read(f + ".bak1"), "c");
}

struct DigestFormCase {
    const char* a;
    const char* b;
    bool same;
};

class StoredDigestForms : public ::testing::TestWithParam<DigestFormCase> {};

// The comparison is made both ways round, since either side may be the stored, longer form.
TEST_P(StoredDigestForms, BothFormsOfOneDigestCompareEqual)
{
    EXPECT_EQ(kiv::graph::sameFileDigest(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(kiv::graph::sameFileDigest(GetParam().b, GetParam().a), GetParam().same);
}

// Case and surrounding blanks do not count, and a trailing "00" is ignored. Two empty texts are
// not equal, so a digest that was never stored cannot pass for a match.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDigestForms,
    ::testing::Values(DigestFormCase{"900150983cd24fb0d6963f7d28e17f72", "900150983cd24fb0d6963f7d28e17f72", true},
                      DigestFormCase{"900150983cd24fb0d6963f7d28e17f72", "900150983cd24fb0d6963f7d28e17f7200", true},
                      DigestFormCase{"900150983CD24FB0D6963F7D28E17F7200", "900150983cd24fb0d6963f7d28e17f72", true},
                      DigestFormCase{" 900150983cd24fb0d6963f7d28e17f7200 ", "900150983cd24fb0d6963f7d28e17f7200", true},
                      // a trailing pair other than "00" is a different digest
                      DigestFormCase{"900150983cd24fb0d6963f7d28e17f7201", "900150983cd24fb0d6963f7d28e17f72", false},
                      DigestFormCase{"900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e", false},
                      DigestFormCase{"", "", false}));

// The written form is lower case with 32 digits; a digest already in that form passes through
// unchanged.
TEST(StoredDigestWrittenForm, Has32Digits)
{
    EXPECT_EQ(kiv::graph::normalFileDigest("900150983CD24FB0D6963F7D28E17F7200"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(kiv::graph::normalFileDigest("900150983cd24fb0d6963f7d28e17f72"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(QuotedText, BetweenTheFirstPairOfQuotes)
{
    // The text is trimmed inside the quotes. An unpaired quote gives an empty text and not the
    // rest of the line.
    EXPECT_EQ(Get_Quoted_Text(QStringLiteral("x \" b c \" y")), QStringLiteral("b c"));
    EXPECT_EQ(Get_Quoted_Text(QStringLiteral("only \" one")), QString());
    // Position 4 lies behind the closing quote of "a", so the search starts with the second pair.
    EXPECT_EQ(Get_Quoted_Text(QStringLiteral("\"a\" \"b\""), 4), QStringLiteral("b"));
    EXPECT_EQ(Get_Quoted_Text(QString()), QString());
}

struct SchCase {
    const char* name;
    QByteArray bytes;
    int16_t major, minor;
    // Number of boxes expected; it separates the silent failures from the reported ones.
    size_t boxes;
};
void PrintTo(const SchCase& c, std::ostream* os) { *os << c.name; }

class SchVersion : public FileServices, public ::testing::WithParamInterface<SchCase> {};

QByteArray xmlWithVersionOnLine(int line, const char* version)
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    for (int i = 2; i < line; ++i)
        b += "<!-- filler -->\n";
    return b + "<eagle version=\"" + version + "\">\n</eagle>\n";
}

TEST_P(SchVersion, FromHeaderOrXml)
{
    const SchCase& c = GetParam();
    write(dir.file("p.sch"), c.bytes);
    // 99 is no result of the function in these cases, so it shows outputs left untouched, in
    // contrast to -1, which is set.
    int16_t major = 99, minor = 99;
    // The result is 0 even when no version was found; the two numbers carry the outcome.
    EXPECT_EQ(Get_Sch_Eagle_Version(dir.file("p.sch"), major, minor), 0);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(kivtest::promptHistory().size(), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchVersion,
    ::testing::Values(SchCase{"TooSmall", QByteArray(15, 'x'), 99, 99, 1},
                      SchCase{"BinaryV5", QByteArray("\x10\x80\0\0\0\0\0\0\x05\x0b\0\0\0\0\0\0\0\0", 18), 5, 11, 0},
                      SchCase{"Xml753", xmlWithVersionOnLine(3, "7.5.3"), 7, 5, 0},
                      SchCase{"Xml9Short", xmlWithVersionOnLine(2, "9.6"), 9, 6, 0},
                      SchCase{"XmlLine11", xmlWithVersionOnLine(11, "8.1.0"), 8, 1, 0},
                      SchCase{"XmlLine12", xmlWithVersionOnLine(12, "8.1.0"), -1, -1, 0},
                      SchCase{"XmlNoNumber", xmlWithVersionOnLine(2, "x.y"), -1, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileServices, ByteShiftCodingRoundTripsAndRefusesOverflow)
{
    // The length is given as 23 so that it covers the final 0xff, the highest byte value and the
    // one that overflows below.
    const QByteArray plain("// rondel\r\nint x = 1;\n\xff", 23);
    write(dir.file("plain"), plain);
    write(dir.file("coded"), QByteArray(100, 'z'));
    // Mode 0 adds the shift, so -1 turns 0xff into 0xfe. Mode 1 subtracts it and restores the
    // input.
    ASSERT_TRUE(ASCII_Encrypt(0, dir.file("plain"), dir.file("coded"), -1));
    QByteArray expected = plain;
    for (char& ch : expected)
        ch = char(uint8_t(ch) - 1);
    EXPECT_EQ(read(dir.file("coded")), expected); // no old tail
    ASSERT_TRUE(ASCII_Encrypt(1, dir.file("coded"), dir.file("back"), -1));
    EXPECT_EQ(read(dir.file("back")), plain);

    // 0xff + 1 leaves the byte range: nothing is written.
    write(dir.file("out"), "keep");
    EXPECT_FALSE(ASCII_Encrypt(0, dir.file("plain"), dir.file("out"), 1));
    EXPECT_EQ(read(dir.file("out")), "keep");
    write(dir.file("zero"), QByteArray("\x07\x08", 2));
    // 7 - 7 gives 0, which is still a valid byte. With shift 8 the same byte would become -1, so
    // the file is refused and no output is created.
    EXPECT_TRUE(ASCII_Encrypt(1, dir.file("zero"), dir.file("out"), 7));
    EXPECT_EQ(read(dir.file("out")), QByteArray("\x00\x01", 2));
    EXPECT_FALSE(ASCII_Encrypt(1, dir.file("zero"), dir.file("out2"), 8));
    EXPECT_FALSE(QFile::exists(dir.file("out2")));
    write(dir.file("empty"), "");
    // Empty and missing inputs both fail before an output file is made.
    EXPECT_FALSE(ASCII_Encrypt(0, dir.file("empty"), dir.file("out3"), 7));
    EXPECT_FALSE(ASCII_Encrypt(0, dir.file("missing"), dir.file("out3"), 7));
    EXPECT_FALSE(QFile::exists(dir.file("out3")));
    for (const auto& r : kivtest::promptHistory())
        EXPECT_EQ(r.title, "ASCII_Encrypt");
}

} // namespace
