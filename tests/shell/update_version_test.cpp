// The version check: version numbers, the short version text and the judgement of the
// downloaded version file, menu-started and automatic.
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_general.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/update/update_port.h"
#include "shell/update/version_check.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles_low.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace {

namespace P = kiv::prompt;
using kiv::update::UpdateOffer;

// Checks the version arithmetic on plain strings first, then the whole judgement of a version
// file. For the latter the fixture's check writes a text file, sets whether the user asked for the
// check, runs Check_Update_Version and expects the file to be gone. The result shows up in one of
// two places: an offer caught by the update port, or a message box in the prompt history. The file
// holds, line by line, a format number, the version, the setup address, the date and then the
// notes; the running version is 1.39.1.
struct NumberCase {
    const char* text;
    int32_t number;
    const char* left;   // the argument afterwards
};
// GoogleTest finds this by argument lookup and names a failing case by its text; otherwise it
// would fall back to dumping the struct's bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class VersionNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VersionNumbers, FourTwoDigitGroups)
{
    QString v = QString::fromUtf8(GetParam().text);
    // The call also changes its argument: surrounding spaces and a leading V of either case are
    // removed, which the next check compares.
    EXPECT_EQ(Version_To_Number(v), GetParam().number);
    EXPECT_EQ(v, QString::fromUtf8(GetParam().left));
}

INSTANTIATE_TEST_SUITE_P(Table, VersionNumbers,
                         ::testing::Values(NumberCase{"V1.39.1", 1390100, "1.39.1"}, NumberCase{"1.40", 1400000, "1.40"},
                                           NumberCase{"V1.39.0.1", 1390001, "1.39.0.1"},
                                           NumberCase{"v1.39.1", 1390100, "1.39.1"},
                                           NumberCase{"1.39.1.5", 1390105, "1.39.1.5"},
                                           NumberCase{"1.39.100", 1390000, "1.39.100"},
                                           NumberCase{"1", 1000000, "1"}, NumberCase{"1.2.3.4.5", 1020304, "1.2.3.4.5"},
                                           NumberCase{"1.x.3", 1000300, "1.x.3"}, NumberCase{"", 0, ""},
                                           NumberCase{" V1.40 ", 1400000, "1.40"}, NumberCase{"V", 0, ""}));

TEST(VersionTrim, CutsBeforeTheFirstZeroComponent)
{
    EXPECT_EQ(Version_Trim("V1.39.0.1"), QStringLiteral("V1.39"));
    EXPECT_EQ(Version_Trim("1.40.1"), QStringLiteral("1.40.1"));
    // Only a component that is zero as a whole cuts the text; 40 merely ends in a zero and stays.
    EXPECT_EQ(Version_Trim("1.40"), QStringLiteral("1.40"));
    EXPECT_EQ(Version_Trim("1.0.0"), QStringLiteral("1"));
    EXPECT_EQ(Version_Trim("140"), QStringLiteral("140"));
}

class VersionCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(1);
        gUpdateCheckAsked = 0;
        gCheckUpdateSkip.clear();
        kivtest::clearPromptHistory();
        // Answers each prompt with its default, so no message box waits for a user.
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        kiv::update::UpdatePort port;
        port.showUpdateDialog = [this](const UpdateOffer& o) { offers.push_back(o); };
        kiv::update::setUpdatePort(port);
    }
    void TearDown() override
    {
        // The port's lambda points to this fixture and must not outlive it.
        kiv::update::setUpdatePort({});
        P::clearScriptedHandler();
        gUpdateCheckAsked = 0;
        gCheckUpdateSkip.clear();
    }
    QString file(const QByteArray& text)
    {
        const QString path = dir.file("KIV_Tevarin_Version.txt");
        QFile f(path);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and does not compile in
        // a function that returns one. The file is closed on return, so its content is complete
        // before it is read.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    void check(const QByteArray& text, bool asked)
    {
        // Set on each call, so one test can mix automatic checks and checks from the menu.
        gUpdateCheckAsked = asked ? 1 : 0;
        QString path = file(text);
        Check_Update_Version(path);
        EXPECT_FALSE(QFile::exists(path)) << "the downloaded file is deleted";
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const P::Request& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    kivtest::ScratchDir dir;
    std::vector<UpdateOffer> offers;
};

TEST_F(VersionCheck, NewerVersionFillsTheDialogWithChangeNotes)
{
    // 1.40 counts as 1400000 against 1390100 for the running version, so it is offered. In the
    // notes the tab becomes a space and the empty lines at the end are dropped.
    check("1\r\nV1.40\r\nhttps://127.0.0.1/setup.exe\r\n01.02.2027\r\nfirst\tnote\r\nsecond\r\n\r\n", false);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].label, QString::fromUtf8("Es ist eine neue Version verfügbar: v1.40 vom 01.02.2027\r\n"
                                                 "Diese beinhaltet folgende neuen Features:"));
    EXPECT_TRUE(offers[0].hasChangelog);
    EXPECT_EQ(offers[0].changelog, QStringLiteral("\r\nfirst note\r\nsecond")); // an empty first line
    EXPECT_EQ(offers[0].setupAddress, QStringLiteral("https://127.0.0.1/setup.exe"));
    EXPECT_EQ(offers[0].version, QStringLiteral("1.40"));
}

TEST_F(VersionCheck, FormatTwoShowsNoNotesAndTheShortVersion)
{
    // Format 2 leaves out the note although the file has one. The label shows the version cut
    // before its zero component, while the offer keeps all four.
    check("2\nv1.41.0.3\nhttp://127.0.0.1/s\n2027\nnote\n", true);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_FALSE(offers[0].hasChangelog);
    EXPECT_TRUE(offers[0].label.contains(QStringLiteral("v1.41 vom 2027")));
    EXPECT_EQ(offers[0].version, QStringLiteral("1.41.0.3"));
}

TEST_F(VersionCheck, SameOrOlderIsUpToDateOnlyFromTheMenu)
{
    // 1.39.100 looks newer, but its last group counts as 0, which gives 1390000, less than the
    // running 1390100.
    for (const char* v : {"1.39.1", "v1.39.1", "1.39.100"}) {
        kivtest::clearPromptHistory();
        check(QByteArray("1\n") + v + "\nx\ny\n", false);
        EXPECT_TRUE(kivtest::promptHistory().empty()) << v;
        check(QByteArray("1\n") + v + "\nx\ny\n", true);
        EXPECT_EQ(boxes(), QStringList{QString::fromUtf8(
                               "Check_Update_Version: Keine neue Version verfügbar. Ihre Version V1.39.1 ist aktuell.")})
            << v;
        // The mask leaves only the part of the style that tells an information box from an error
        // box.
        EXPECT_EQ(kivtest::promptHistory()[0].style & 0x70, int(P::Information));
    }
    EXPECT_TRUE(offers.empty());
}

TEST_F(VersionCheck, SkippedVersionIsOfferedAgainOnlyFromTheMenu)
{
    gCheckUpdateSkip = QStringLiteral("1.40");
    check("1\nV1.40\nx\ny\n", false);
    EXPECT_TRUE(offers.empty());
    // Set again so that the second check begins with the same skipped version, whatever the first
    // one did with it.
    gCheckUpdateSkip = QStringLiteral("1.40");
    check("1\nV1.40\nx\ny\n", true);
    EXPECT_EQ(offers.size(), 1u);
    // 1400100 is above the skipped 1400000, so even the automatic check offers it.
    check("1\nV1.40.1\nx\ny\n", false);
    EXPECT_EQ(offers.size(), 2u) << "a newer version than the skipped one is offered";
}

TEST_F(VersionCheck, BadFilesReportOnlyFromTheMenu)
{
    struct Bad {
        QByteArray text;
        int16_t id;
    };
    // Text 29 stands for a first line that is no plain number or a file that is too large, 30 for
    // fewer than four lines, 31 for a format number below 1. Where a version is given it is newer
    // than the running one, so only the file's fault prevents an offer.
    const Bad bad[] = {{"x\n1.40\na\nb\n", 29}, {"1\n1.40\na\n", 30}, {"0\n1.40\na\nb\n", 31},
                       {"1 beta\n1.40\na\nb\n", 29}, {"-1\n1.40\na\nb\n", 31}, {"1\n", 30},
                       // larger than any version file: not read whole, judged as one of the wrong format
                       {"1\nV1.40\na\nb\n" + QByteArray(64 * 1024, 'x'), 29}};
    for (const Bad& b : bad) {
        kivtest::clearPromptHistory();
        check(b.text, false);
        EXPECT_TRUE(kivtest::promptHistory().empty()) << b.text.toStdString();
        check(b.text, true);
        ASSERT_EQ(kivtest::promptHistory().size(), 1u) << b.text.toStdString();
        // Compared through the text table, so a changed wording does not break the test.
        EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(b.id)) << b.text.toStdString();
        EXPECT_EQ(kivtest::promptHistory()[0].style & 0x70, int(P::Critical));
    }
    EXPECT_TRUE(offers.empty());
}

TEST_F(VersionCheck, AMissingOrEmptyFileIsReportedEvenForTheAutomaticCheck)
{
    QString path = dir.file("none.txt");
    // Called directly, because check would create the file first. The asked flag is still 0 from
    // SetUp, so both reports come from the automatic check.
    Check_Update_Version(path);
    file("");
    QString empty = dir.file("KIV_Tevarin_Version.txt");
    Check_Update_Version(empty);
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, QString::fromUtf8("Heruntergeladene Datei\r\n") + path + "\r\n konnte nicht gefunden werden!");
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("Check_Update_Version"));
}

} // namespace
