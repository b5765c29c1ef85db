// The manual order input, the repair input and the AE dialog through scripted boxes; the
// remembered inputs in a real settings file, commas and apostrophes included.
#include "production/manual/manual_input.h"
#include "records/production_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_read.h"
#include "shell/shell_globals.h"
#include "tests/common/all_state.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace kiv::production::manual;

namespace {

class ManualInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        ASSERT_TRUE(dir.isValid());
        gAppPath = dir.path();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a;
            if (r.kind == kiv::prompt::Request::Kind::Input) {
                // An empty queue cancels the input, so a dialogue that asks more than the test
                // foresees ends instead of looping.
                if (inputs.empty())
                    return a;  // cancelled
                a.text = inputs.front();
                inputs.pop_front();
                return a;
            }
            a.button = r.style & kiv::prompt::RetryCancel ? kiv::prompt::Retry : kiv::prompt::Ok;
            if (!buttons.empty()) {
                a.button = buttons.front();
                buttons.pop_front();
            }
            return a;
        });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kivtest::resetAllState();
    }
    // The refusal texts of the boxes, in order.
    QStringList refusals() const
    {
        // Input boxes are in the same history and are left out here. The history runs on until it
        // is cleared, so a table test clears it for each case.
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            if (r.kind == kiv::prompt::Request::Kind::MessageBox)
                out << r.text;
        return out;
    }
    QTemporaryDir dir;
    std::deque<QString> inputs;
    std::deque<int> buttons;
    ManualState state;
};

const QString kRange = QStringLiteral("Eingegebene Stückzahl ist nicht im gültigen Bereich von 1 - 100000!  Nochmals versuchen?");

TEST_F(ManualInput, QuantitiesAreCheckedAndKeptInThirtyTwoBits)
{
    struct Case {
        const char* entry;
        bool kept;
        int32_t value;
        // nullptr stands for the range text where the entry is refused; where it is kept, the
        // field is not looked at.
        const char* refusal;
    };
    // 1 and 100000 are the outermost accepted values. 40000 and 100000 lie above 32767, so a
    // quantity cut to 16 signed bits would fail here.
    const Case cases[] = {
        {"0", false, 0, nullptr},          {"1", true, 1, nullptr},         {"100000", true, 100000, nullptr},
        {"100001", false, 0, nullptr},     {"40000", true, 40000, nullptr}, {"", false, 0, "Sie haben nichts eingegeben, nochmals versuchen?"},
        {"zehn", false, 0, "Eingegebene Stückzahl ist keine Zahl! Nochmals versuchen?"},
        {"-3", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        kivtest::clearPromptHistory();
        gFA_Mode = 1;
        gVA = VERKAUFSARTIKEL_STR{};
        // quantity, then (after a refusal: Cancel) the article
        inputs = {QString::fromLatin1(c.entry), QStringLiteral("123456")};
        if (!c.kept)
            buttons = {kiv::prompt::Cancel};
        // A refused entry is answered with Cancel, so the call returns 6 with the article still
        // queued; the next case assigns the queue anew.
        const int16_t r = Manual_Order_Input(state);
        EXPECT_EQ(r, c.kept ? 0 : 6);
        if (c.kept) {
            EXPECT_EQ(gVA.Auftrag.MENG, c.value);
            // Article first, then quantity, although the quantity is asked first: 40000 is
            // remembered as 123456,40000.
            EXPECT_EQ(gProductionManualInputFA, QStringLiteral("123456,%1").arg(c.value));
        } else {
            ASSERT_EQ(refusals().size(), 1);
            EXPECT_EQ(refusals()[0], c.refusal ? QString::fromUtf8(c.refusal) : kRange);
        }
        // Checked for refused entries as well, so KOMM must be filled in before a quantity has
        // been accepted.
        EXPECT_EQ(gVA.Auftrag.KOMM, "Lager") << "FA mode asks no Komission";
        buttons.clear();
    }
}

TEST_F(ManualInput, RetryAsksAgainWithTheSameDefault)
{
    gFA_Mode = 1;
    gVA.Auftrag.MENG = 12;
    inputs = {"0", "12", "654321"};
    EXPECT_EQ(Manual_Order_Input(state), 0);
    int asked = 0;
    for (const auto& r : kivtest::promptHistory())
        if (r.kind == kiv::prompt::Request::Kind::Input && r.title == QStringLiteral("Stückzahl")) {
            // The default comes from MENG, and the refused 0 must not have replaced the 12 there.
            EXPECT_EQ(r.defaultText, "12");
            ++asked;
        }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(gVA.Auftrag.MNR, "654321");
    EXPECT_EQ(gVA.Auftrag.KTXT, "n/a");
}

TEST_F(ManualInput, KomissionWithCommaAndApostropheIsReadBackAsTyped)
{
    gFA_Mode = 0;
    inputs = {"a,b", "5", "MNR'1"};
    ASSERT_EQ(Manual_Order_Input(state), 0);
    // the settings file read again from the disk
    const QString stored = gProductionManualInputVA;
    // Reading fills the global again, which is why its value was copied first; equality then shows
    // that comma and apostrophe survive the file.
    Read_Config_INI(INI_File_Path());
    EXPECT_EQ(gProductionManualInputVA, stored);
    // With the record wiped and a fresh state, the values checked below can come only from the
    // remembered text.
    gVA = VERKAUFSARTIKEL_STR{};
    ManualState fresh;
    Parse_Manual_Input(fresh);
    EXPECT_EQ(fresh.Last_Komission, "a,b");
    EXPECT_EQ(gVA.Auftrag.KOMM, "a,b");
    EXPECT_EQ(gVA.Auftrag.MENG, 5);
    EXPECT_EQ(gVA.Auftrag.MNR, "MNR'1");

    inputs = {"O'Neil", "7", "X"};
    ASSERT_EQ(Manual_Order_Input(state), 0);
    EXPECT_EQ(gVA.Auftrag.KOMM, "ONeil") << "no apostrophe in KOMM";
    EXPECT_EQ(state.Last_Komission, "O'Neil") << "remembered as typed";
}

TEST_F(ManualInput, RememberedFieldsSplitAsBefore)
{
    struct Case {
        const char* text;
        QStringList fields;
    };
    // Quotes group only when closed: "open,1 still splits at its comma and keeps the quote. Inside
    // a closed pair a doubled quote stands for one. A trailing comma adds an empty field, and an
    // empty text is one empty field, not none.
    const Case cases[] = {
        {"123456,10,4711,Kunde,654321", {"123456", "10", "4711", "Kunde", "654321"}},
        {"123456,10", {"123456", "10"}},
        {"a,,c,", {"a", "", "c", ""}},
        {"\"a,b\",1", {"a,b", "1"}},
        {"x,\"say \"\"hi\"\"\",y", {"x", "say \"hi\"", "y"}},
        {"\"open,1", {"\"open", "1"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitFields(QString::fromLatin1(c.text)), c.fields) << c.text;
    // The first list is the hard one: its first field needs quotes for the comma and its last
    // holds quotes, so the joined text may begin and end with one. It must split the same after
    // losing that pair.
    for (const QStringList& f : {QStringList{"a,b", "1", "\"q\""}, QStringList{"\"x\"", "y", "z,"}, QStringList{"plain", "2"}}) {
        QString t = joinFields(f);
        // the settings file takes one pair of quotes off a whole value
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
            t = t.mid(1, t.size() - 2);
        EXPECT_EQ(splitFields(t), f) << t.toStdString();
    }
}

TEST_F(ManualInput, RepairSerialNumbersUpToTwentyFourBits)
{
    struct Case {
        const char* serial;
        bool kept;
    };
    // 16777215 is 2^24 - 1, the largest number of 24 bits and the last one accepted.
    for (const Case c : {Case{"16777215", true}, Case{"16777216", false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.serial);
        kivtest::clearPromptHistory();
        gFA_Mode = 0;
        // The first entry becomes Teilenummer, the second the serial number.
        inputs = {"100200", QString::fromLatin1(c.serial), "3"};
        if (!c.kept)
            buttons = {kiv::prompt::Cancel};
        EXPECT_EQ(Manual_Repair_Input(state), c.kept ? 0 : 6);
        if (c.kept) {
            EXPECT_EQ(gVA.Auftrag.Seriennummer, QString::fromLatin1(c.serial).toInt());
            EXPECT_EQ(gVA.Auftrag.KOMM, "KIV Reparatur");
            EXPECT_EQ(gVA.Auftrag.Teilenummer, "100200");
        } else {
            ASSERT_EQ(refusals().size(), 1);
            EXPECT_EQ(refusals()[0], QString::fromUtf8("Eingegebene Seriennummer ist nicht im gültigen Bereich von 1 - "
                                                       "2^24!  Nochmals versuchen?"));
        }
        buttons.clear();
    }
}

TEST_F(ManualInput, AeNumbers)
{
    struct Case {
        const char* entry;
        const char* refusal;  // "" accepted
    };
    // The refused entries differ in the rule they break: VA261234 has its 8 characters, AE26123
    // its prefix. Lower case ae is accepted. The year passed in and the one before it count, so 26
    // admits 26 and 25.
    const Case cases[] = {
        {"ae261234", ""},
        {"AE251234", ""},
        {"AE241234", "Die AE-Nummer mit der Jahreszahl 26 oder 25 beginnen, nochmals versuchen?"},
        {"", "Sie haben nichts eingegeben, nochmals versuchen?"},
        {"VA261234", "Die AE-Nummer muss mit 'AE' beginnen, nochmals versuchen?"},
        {"AE26123", "Die AE-Nummer muss insgesamt 8 Zeichen haben, nochmals versuchen?"},
        {"AE26x234", "Die AE-Nummer nach 'AE' muss eine Zahl sein, nochmals versuchen?"},
    };
    // The year is an argument, not the clock, so the expected texts hold in later years too.
    for (const Case& c : cases)
        EXPECT_EQ(checkAeNumber(QString::fromLatin1(c.entry), 26), QString::fromUtf8(c.refusal)) << c.entry;

    // The first number is refused for its year and Retry asks again. The accepted one comes back
    // as typed, still in lower case.
    inputs = {"AE241234", "ae261234"};
    const auto got = askAeNumber(state, 26);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "ae261234");
    EXPECT_EQ(state.Last_AE_Number, "ae261234");
    ASSERT_GE(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].defaultText, "AE") << "the first default";
    inputs = {"AE241234"};
    buttons = {kiv::prompt::Cancel};
    EXPECT_FALSE(askAeNumber(state, 26).has_value());
    // The typed number is remembered although it was refused and the box cancelled, so it replaces
    // the accepted one from above.
    EXPECT_EQ(state.Last_AE_Number, "AE241234") << "kept after a refusal";
}

} // namespace
