// Embedding the parsed script into an S19 file and reading it back from there.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "scripts/script_append_s19.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "tests/common/test_paths.h"
#include "tests/scripts/script_test_support.h"

#include <QDir>
#include <QFile>

using namespace kivtest;

namespace {

// One data record of 16 bytes and the end record. There is no S0 record in it, so the S0 records
// found later come from the test or from the embedding.
const QByteArray kData = "S1130000000102030405060708090A0B0C0D0E0F74\r\nS9030000FC\r\n";

QString s0(const QString& text)
{
    QString record;
    s19_Generate_S0(text, record);
    return record;
}

// The target and a second S19 file share one scratch folder, because the embedded DOWNLOAD lines
// depend on where a file lies relative to the carrier.
class ScriptAppendS19 : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptState();
        kivtest::clearPromptHistory();
        // answer is read when the box appears, not when the handler is set, so a test can change
        // the button between two calls.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            asked.push_back(r.text);
            kiv::prompt::Answer a;
            a.button = answer;
            return a;
        });
        // Only the name is fixed here. The file appears with writeTarget, and the test for a
        // missing target relies on that.
        target = dir.file("A.s19");
        other = dir.file("B.s19");
        writeBytes(other, kData);
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        resetScriptState();
    }
    // The S0 records come before the data, and kData stays an unbroken tail that can be checked
    // with endsWith.
    void writeTarget(const QStringList& s0Records)
    {
        QByteArray bytes;
        for (const QString& r : s0Records)
            bytes += r.toLatin1() + "\r\n";
        writeBytes(target, bytes + kData);
    }
    // A file that cannot be opened reads as empty.
    QByteArray fileBytes() const
    {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The decoded texts of the target's S0 records.
    QStringList s0Texts() const
    {
        QStringList lines;
        EXPECT_EQ(s19_Read_S0(target, lines), 0);
        QStringList texts;
        for (QString l : lines) {
            QString t;
            // A record that fails its check is listed as <bad> and not skipped, so a damaged
            // record left in the file makes the comparison fail.
            texts << (s19_Check_Line(l, t, QStringLiteral("S0"), 0) == 0 ? t : QStringLiteral("<bad>"));
        }
        return texts;
    }
    // Parsing comes first because the embedding takes the script from the global command list, not
    // from an argument. quiet suppresses the success box, skip the message about a missing target.
    int16_t embed(const QString& script, int16_t quiet = 1, int16_t skip = 0)
    {
        const auto o = parseScriptText(script, 1, 0, dir.file("script.txt"));
        EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
        QString t = target;
        return Script_Automat_Append_S19(t, quiet, skip);
    }
    // Parses the carrier itself as a script file; fromS19 shows that the script came out of S0
    // records. gScript_Commands stays filled, so a caller can look at the parameters afterwards.
    QStringList readBackLines()
    {
        const auto o = parseScriptFile(target);
        EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
        EXPECT_EQ(o.fromS19, 1);
        QStringList lines;
        for (const Script_Command& c : gScript_Commands)
            lines << c.Line;
        return lines;
    }

    ScratchDir dir;
    QString target;
    QString other;
    QStringList asked;
    int answer = kiv::prompt::Ok;
};

TEST_F(ScriptAppendS19, ThirtyLinesGiveTwoRecordsAndComeBackInOrder)
{
    writeTarget({});
    QStringList script;
    for (int i = 0; i < 30; ++i)
        script << QStringLiteral("WAIT 1000");
    ASSERT_EQ(embed(script.join(QStringLiteral("\r\n"))), 0);
    const QStringList texts = s0Texts();
    ASSERT_EQ(texts.size(), 2);
    // The prefix KIV-Script>>> has 13 characters and "WAIT 1000;" has 10. 23 lines give 13 + 230 =
    // 243; a 24th would make 253, one more than the 252 a record holds. The remaining 7 lines give
    // 13 + 70 = 83.
    EXPECT_EQ(texts[0].size(), 243);
    EXPECT_EQ(texts[1].size(), 83);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("KIV-Script>>>WAIT 1000;")));
    EXPECT_TRUE(fileBytes().endsWith(kData)) << "the data records stay";
    EXPECT_TRUE(asked.isEmpty()) << "quiet: no success box";

    const QStringList back = readBackLines();
    EXPECT_EQ(back.count(QStringLiteral("WAIT 1000")), 30);
}

TEST_F(ScriptAppendS19, EmbeddingAgainReplacesTheScriptAndKeepsTheOtherRecords)
{
    QString bad = s0(QStringLiteral("defect"));
    // Replaces the last two digits, the checksum, so the record no longer passes its check.
    bad.chop(2);
    bad += QStringLiteral("00");
    writeTarget({s0(QStringLiteral("KIV-Check>>>TN-1")), bad, s0(QStringLiteral("KIV-ProgData>>>X")),
                 s0(QStringLiteral("KIV-Script>>>WAIT 5;"))});
    ASSERT_EQ(embed(QStringLiteral("WAIT 10"), 0), 0);
    // The damaged record and the old script are gone, the two other records keep their order, and
    // the new script comes last.
    EXPECT_EQ(s0Texts(), (QStringList{QStringLiteral("KIV-Check>>>TN-1"), QStringLiteral("KIV-ProgData>>>X"),
                                      QStringLiteral("KIV-Script>>>WAIT 10;")}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], LNG_Get_Text(2930));
    ASSERT_EQ(embed(QStringLiteral("WAIT 20")), 0);
    // The second embedding replaces the first: the count stays at three and does not grow with
    // repeated calls.
    EXPECT_EQ(s0Texts().last(), QStringLiteral("KIV-Script>>>WAIT 20;"));
    EXPECT_EQ(s0Texts().size(), 3);
}

TEST_F(ScriptAppendS19, DownloadLinesNameTheCarrierOrAFileBesideIt)
{
    writeTarget({});
    ASSERT_EQ(embed(QStringLiteral("DOWNLOAD ") + target + QStringLiteral(",ALL\r\nDOWNLOAD ") + other +
                    QStringLiteral(",ALL\r\nDOWNLOAD ") + other),
              0);
    // A download of the carrier itself shrinks to the bare command, without path or ALL. A file
    // beside it keeps its name in quotes but loses the folder, so both files can be moved
    // together.
    EXPECT_EQ(s0Texts(), QStringList{QStringLiteral("KIV-Script>>>DOWNLOAD;DOWNLOAD \"B.s19\",ALL;DOWNLOAD \"B.s19\";")});
    // read back, they resolve against the carrier's folder
    readBackLines();
    ASSERT_GE(gScript_Commands.size(), 3u);
    EXPECT_EQ(gScript_Commands[0].Param1, target);
    EXPECT_EQ(gScript_Commands[1].Param1, other);
    EXPECT_EQ(gScript_Commands[1].Param2, QStringLiteral("ALL"));
}

TEST_F(ScriptAppendS19, ADownloadFromAnotherFolderLeavesTheFileUntouched)
{
    QDir(dir.path()).mkdir(QStringLiteral("q"));
    const QString elsewhere = dir.file("q/C.s19");
    // The file exists, so the refusal comes from its folder and not from a missing file.
    writeBytes(elsewhere, kData);
    writeTarget({s0(QStringLiteral("KIV-Script>>>WAIT 5;"))});
    const QByteArray was = fileBytes();
    EXPECT_NE(embed(QStringLiteral("WAIT 1\r\nDOWNLOAD ") + elsewhere), 0);
    // The old script record is still there too: the check happens before anything is written.
    EXPECT_EQ(fileBytes(), was);
    // quiet is 1 in this call, yet the error is shown; it silences the success box, not a refusal.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(LNG_Get_Text(2994) + QStringLiteral("\r\n")));
}

TEST_F(ScriptAppendS19, AMissingDownloadFileIsEmbeddedOnlyOnYes)
{
    writeTarget({});
    const QByteArray was = fileBytes();
    // Parsed directly and not through embed, because the file has to disappear between parsing and
    // embedding. The parsed commands then serve all three attempts.
    const auto o = parseScriptText(QStringLiteral("DOWNLOAD ") + other, 1, 0, dir.file("script.txt"));
    ASSERT_EQ(o.result, 0);
    QFile::remove(other);
    int16_t quiet = 1;
    int16_t skip = 0;
    // No and Cancel have the same effect: a result other than 0 and an unchanged file.
    for (int a : {int(kiv::prompt::No), int(kiv::prompt::Cancel)}) {
        answer = a;
        asked.clear();
        QString t = target;
        EXPECT_NE(Script_Automat_Append_S19(t, quiet, skip), 0);
        EXPECT_EQ(fileBytes(), was);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(LNG_Get_Text(2993)));
    }
    answer = kiv::prompt::Yes;
    QString t = target;
    EXPECT_EQ(Script_Automat_Append_S19(t, quiet, skip), 0);
    EXPECT_EQ(s0Texts(), QStringList{QStringLiteral("KIV-Script>>>DOWNLOAD \"B.s19\";")});
}

TEST_F(ScriptAppendS19, LinesThatWouldChangeOnReadBackAreRefused)
{
    writeTarget({s0(QStringLiteral("KIV-Script>>>WAIT 5;"))});
    const QByteArray was = fileBytes();
    // Lines are joined with semicolons inside a record, so the one in this comment would split it
    // into two lines when read back.
    EXPECT_NE(embed(QStringLiteral("WAIT 10 # first; second")), 0);
    EXPECT_EQ(fileBytes(), was);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(LNG_Get_Text(2991))) << asked[0].toStdString();

    asked.clear();
    // 2 + 236 = 238 characters, the longest line allowed: with the 13 of the prefix and the
    // closing semicolon it fills the 252 of a record. One more x is refused, and the message names
    // the limit.
    const QString longest = QStringLiteral("# ") + QString(236, QLatin1Char('x'));
    EXPECT_NE(embed(QStringLiteral("WAIT 10\r\n") + longest + QLatin1Char('x')), 0);
    EXPECT_EQ(fileBytes(), was);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(LNG_Get_Text(2979) + QStringLiteral("238"))) << asked[0].toStdString();

    asked.clear();
    ASSERT_EQ(embed(QStringLiteral("WAIT 10\r\n") + longest), 0) << "238 characters fit";
    EXPECT_TRUE(asked.isEmpty());
    // The line comes back whole, so it was not divided between two records.
    EXPECT_TRUE(readBackLines().contains(longest));
}

TEST_F(ScriptAppendS19, MissingTarget)
{
    // skip silences the message, but the result still reports the failure and no file is created.
    EXPECT_NE(embed(QStringLiteral("WAIT 1"), 0, 1), 0);
    EXPECT_TRUE(asked.isEmpty()) << "skip: no message";
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_NE(embed(QStringLiteral("WAIT 1"), 0, 0), 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(LNG_Get_Text(2929))) << asked[0].toStdString();
}

} // namespace
