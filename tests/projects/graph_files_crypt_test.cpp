// The XOR scrambling: the stream, the round trip, the names and the two commands with
// scripted dialogs.
#include "graph/graph_globals.h"
#include "graph/crypt/graph_files_crypt.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/projects/zip_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv::crypt;

namespace {

// XOR with zero bytes leaves the key stream itself, so zeros as input show the generator's output
// directly.
TEST(XorStream, XorshiftTopBytesFromTheSeed)
{
    // xorshift32 (13, 17, 5) from 1: 270369, 67634689, 2647435461
    const QByteArray zeros(3, '\0');
    // A second copy of the generator to compare with. The unsigned 32-bit type matters: the left
    // shifts have to drop the bits above 32.
    uint32_t s = 1;
    QByteArray expected;
    for (int i = 0; i < 3; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        expected += char(s >> 24);
    }
    EXPECT_EQ(xorStream(zeros, 1), expected);
    // Only the top byte of each state is used: 270369 gives 0, 67634689 gives 4 and 2647435461
    // gives 157.
    EXPECT_EQ(uint8_t(expected[0]), 270369u >> 24);
    EXPECT_EQ(uint8_t(expected[1]), 67634689u >> 24);
    EXPECT_EQ(uint8_t(expected[2]), 2647435461u >> 24);
    // From a state of 0 the shifts would yield 0 for ever and leave the data unchanged, so that
    // seed needs a replacement.
    EXPECT_EQ(xorStream(zeros, 0), xorStream(zeros, 1)) << "a seed of 0 counts as 1";
    // Seeds 1 and 2 both start with a zero byte, as their first states 270369 and 540738 are below
    // 2 to the power of 24, so a longer run is compared.
    EXPECT_NE(xorStream(QByteArray(16, '\0'), 2), xorStream(QByteArray(16, '\0'), 1));
}

struct NameCase {
    const char* in;
    const char* out;
    bool encode;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.in; }
class CryptNameTest : public ::testing::TestWithParam<NameCase> {};
TEST_P(CryptNameTest, PairsPlainAndScrambledNames)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(c.encode ? encodedName(c.in) : decodedName(c.in), QString::fromLatin1(c.out));
}
// Extensions are accepted in either case but written in lower case, so the pairing is not fully
// reversible: x.H becomes x.bif, which comes back as x.h.
INSTANTIATE_TEST_SUITE_P(Cases, CryptNameTest,
                         ::testing::Values(NameCase{"/p/x.c", "/p/x.bin", true}, NameCase{"/p/x.H", "/p/x.bif", true},
                                           NameCase{"/p/x.h", "/p/x.bif", true}, NameCase{"/p/x.BIF", "/p/x.h", false},
                                           NameCase{"/p/x.bin", "/p/x.c", false}));

class CryptTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    std::optional<QString> chosen;
    QStringList titles;
    int answer = kiv::prompt::Yes;

    void SetUp() override
    {
        // The commands open their file dialog in the project folder; the chooser below checks that
        // on each call.
        gProjectFolder = tmp.path();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            // Only Yes/No/Cancel boxes take the scripted answer; others are closed with Ok.
            return kiv::prompt::Answer{(r.style & 7) == kiv::prompt::YesNoCancel ? answer : int(kiv::prompt::Ok)};
        });
        CryptPort p;
        p.chooseOpenFile = [this](const QString& title, const QString&, const QString&, const QString& folder) {
            titles << title;
            EXPECT_EQ(folder, tmp.path());
            return chosen;
        };
        setCryptPort(p);
    }
    void TearDown() override
    {
        setCryptPort({});
        kiv::prompt::clearScriptedHandler();
        // The scratch folder goes away with the fixture, so the global must not keep its path.
        gProjectFolder.clear();
    }
    QString path(const QString& name) const { return tmp.path() + "/" + name; }
};

TEST_F(CryptTest, ScramblingTwiceGivesTheFileBackAndLeavesNoOldBytes)
{
    QByteArray plain;
    for (int i = 0; i < 5000; ++i)
        plain += char(i % 251);
    ztest::writeFile(path("a.c"), plain);
    // The old target is longer than the 5000 new bytes. If it were overwritten without being cut,
    // 4000 old bytes would remain at the end.
    ztest::writeFile(path("a.bin"), QByteArray(9000, 'z'));   // longer, older
    ASSERT_EQ(Graph_Files_Crypt(path("a.c"), path("a.bin")), 0);
    EXPECT_EQ(ztest::readFile(path("a.bin")).size(), plain.size());
    EXPECT_NE(ztest::readFile(path("a.bin")), plain);
    // The same call works in both directions, because XOR with the same stream twice cancels out.
    ASSERT_EQ(Graph_Files_Crypt(path("a.bin"), path("b.c")), 0);
    EXPECT_EQ(ztest::readFile(path("b.c")), plain);

    // An empty source is no error: it gives an empty target and the result 0.
    ztest::writeFile(path("e.c"), QByteArray());
    ASSERT_EQ(Graph_Files_Crypt(path("e.c"), path("e.bin")), 0);
    EXPECT_TRUE(QFile::exists(path("e.bin")));
    EXPECT_TRUE(ztest::readFile(path("e.bin")).isEmpty());
}

TEST_F(CryptTest, MissingSourceIsToldAndWritesNothing)
{
    // A source that can't be read gives the code 4 and one message, and the target is not even
    // created.
    EXPECT_EQ(Graph_Files_Crypt(path("none.c"), path("none.bin")), 4);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(2152) + path("none.c"));
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Graph_Files_Crypt");
    EXPECT_FALSE(QFile::exists(path("none.bin")));
}

TEST_F(CryptTest, MenusRoundTripWithScriptedDialogs)
{
    ztest::writeFile(path("x.H"), "#define X 1\r\n");
    chosen = path("x.H");
    mXorEncode();
    EXPECT_EQ(titles.value(0), LNG_Get_Text(2386));
    ASSERT_TRUE(QFile::exists(path("x.bif")));
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(2390) + "x.bif");
    // On a file system that ignores case x.H and x.h are one file, so the source is removed to let
    // the decode find its target free.
    QFile::remove(path("x.H"));

    chosen = path("x.bif");
    mXorDecode();
    EXPECT_EQ(titles.value(1), LNG_Get_Text(2391));
    EXPECT_EQ(ztest::readFile(path("x.h")), "#define X 1\r\n");
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(2395) + "x.h");

    // an existing target is kept unless Yes
    ztest::writeFile(path("x.h"), "mine");
    // With No the existing file keeps its content and a message says so; with Yes the same command
    // replaces it.
    answer = kiv::prompt::No;
    mXorDecode();
    EXPECT_EQ(ztest::readFile(path("x.h")), "mine");
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(2394));
    answer = kiv::prompt::Yes;
    mXorDecode();
    EXPECT_EQ(ztest::readFile(path("x.h")), "#define X 1\r\n");

    // cancel ends without a message
    const size_t before = kivtest::promptHistory().size();
    chosen.reset();
    mXorEncode();
    EXPECT_EQ(kivtest::promptHistory().size(), before);
}

} // namespace
