// The user-defined baud-rate dialogue, driven by scripted answers.
#include "windows/production/manual_baudrate.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QLocale>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace {

using kiv::prompt::Request;

// One scripted answer: a typed text (nullopt: input cancelled) or a pressed button.
struct Step {
    std::optional<QString> text;
    int button = 0;
};
Step typed(const char* t) { return {QString::fromUtf8(t), 1}; }
Step cancelInput() { return {std::nullopt, 2}; }
Step press(int button) { return {std::nullopt, button}; }

const QString kRateQuestion = QStringLiteral("Geben Sie die gewünschte Baudrate in kBit/s ein:");
const QString kRegisterQuestion = QStringLiteral("Geben Sie die gewünschte Registereinstellung für BTR0/1 in hex ein.\n"
                                                 "(siehe Bit-Timing-Werkzeug 'BaudTool' auf der Webseite des Adapterherstellers)");
const QString kInputTitle = QStringLiteral("Benutzerdefinierte Baudrateneinstellung");
const QString kNothing = QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?");

class ManualBaudrateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        // Taken before setDefault, because a default-constructed QLocale copies the default in
        // force at that moment; TearDown puts it back.
        saved = QLocale();
        // The cases type 0.4 and expect 83.33, so the decimal point must not depend on the locale
        // of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            asked.push_back(r);
            kiv::prompt::Answer a;
            // Running out of steps fails the test but still has to answer the box. Cancel with no
            // text is used, since a Retry would bring up the next question.
            if (script.empty()) {
                ADD_FAILURE() << "unscripted box: " << r.text.toStdString();
                a.button = kiv::prompt::Cancel;
                return a;
            }
            const Step s = script.front();
            script.pop_front();
            a.button = s.button;
            if (r.kind == Request::Kind::Input)
                a.text = s.text;
            return a;
        });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        QLocale::setDefault(saved);
    }
    // Runs the dialogue; every scripted answer must be used.
    int16_t run(const std::vector<Step>& steps, int32_t current = 0x031C)
    {
        script.assign(steps.begin(), steps.end());
        asked.clear();
        // A marker that no accepted case yields; the cancelled cases expect it back, which shows
        // that the dialogue leaves the caller's code alone.
        code = 0x7777;
        const int16_t r = Get_Manual_Baudrate(code, current);
        // Left-over answers mean the dialogue ended too early. It is an EXPECT because the ASSERT
        // macros need a function returning void.
        EXPECT_TRUE(script.empty()) << script.size() << " answers left";
        return r;
    }
    std::vector<QString> texts() const
    {
        std::vector<QString> t;
        for (const Request& r : asked)
            t.push_back(r.text);
        return t;
    }
    std::deque<Step> script;
    std::vector<Request> asked;
    int32_t code = 0;
    QLocale saved;
};

QString useWord(const char* hex)
{
    return QStringLiteral("Soll die PCAN-Einstellung ") + QString::fromLatin1(hex) +
           QStringLiteral("h für BTR0/1 verwendet werden?");
}

TEST_F(ManualBaudrateTest, AnswersTable)
{
    using K = kiv::prompt::Result;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // 0 when a setting was accepted, 6 when the dialogue was cancelled, at whichever box.
        int16_t result;
        // The word is widened from 16 signed bits: C31C has its top bit set, so it arrives as
        // -15588 and not as 49948.
        int32_t code;
        std::vector<QString> texts;
    };
    // Zero, negatives and 1001 get this text, but 0.4 passes the range check and is turned down
    // later for lack of a setting.
    const QString rangeMsg = QStringLiteral("Die Baudrate muss zwischen 1-1000 kBit/s liegen. Korrigieren?");
    const QString numberMsg = QStringLiteral("Geben Sie die Baudrate als gültige Zahl ein. Korrigieren?");
    const QString hexMsg = QStringLiteral("Geben Sie einen gültigen Hex-Wert ein. Korrigieren?");
    const QString lengthMsg = QStringLiteral("Der Hex-Wert darf maximal aus 4 Zeichen bestehen. Korrigieren?");
    // The words follow the usual BTR0/1 layout with an 8 MHz clock: 431C is prescaler 4 and 1 + 13
    // + 2 = 16 quanta, so 8000 / (4 * 16) = 125 kBit/s. At most 64 * 25 = 1600 clocks fit into a
    // bit, which puts the lowest rate at 5; 1 and 2 pass the range check and still find no
    // setting. The affixes 0x and h are taken off before the checks: 0x500 is decimal 500, 0x1C14
    // counts as 4 characters, but 0001C counts as 5 and is refused despite its small value.
    const Case cases[] = {
        {"cancel", {cancelInput()}, 6, 0x7777, {kRateQuestion}},
        {"empty then retry", {typed(""), press(K::Retry), typed("125"), press(K::Yes)}, 0, 0x431C,
         {kRateQuestion, kNothing, kRateQuestion, useWord("431C")}},
        {"empty then cancel", {typed("  "), press(K::Cancel)}, 6, 0x7777, {kRateQuestion, kNothing}},
        {"h removed", {typed("250h"), press(K::Yes)}, 0, 0x411C, {kRateQuestion, useWord("411C")}},
        {"0x removed", {typed("0x500"), press(K::Yes)}, 0, 0x401C, {kRateQuestion, useWord("401C")}},
        {"not numeric", {typed("abc"), press(K::Retry), typed("h"), press(K::Cancel)}, 6, 0x7777,
         {kRateQuestion, numberMsg, kRateQuestion, numberMsg}},
        {"0 and 1001 then 1000",
         {typed("0"), press(K::Retry), typed("1001"), press(K::Retry), typed("1000"), press(K::Yes)}, 0, 0x4014,
         {kRateQuestion, rangeMsg, kRateQuestion, rangeMsg, kRateQuestion, useWord("4014")}},
        {"negative", {typed("-125"), press(K::Cancel)}, 6, 0x7777, {kRateQuestion, rangeMsg}},
        {"no timing", {typed("1"), press(K::Retry), typed("2"), press(K::Cancel)}, 6, 0x7777,
         {kRateQuestion, QStringLiteral("Für die angegebene Baudrate von 1 kBit/s no possible PCAN setting was found. Retry?"),
          kRateQuestion, QStringLiteral("Für die angegebene Baudrate von 2 kBit/s no possible PCAN setting was found. Retry?")}},
        {"below one rounds to nothing", {typed("0.4"), press(K::Cancel)}, 6, 0x7777,
         {kRateQuestion, QStringLiteral("Für die angegebene Baudrate von 0.4 kBit/s no possible PCAN setting was found. Retry?")}},
        {"No then a hex word", {typed("125"), press(K::No), typed("0x1C14")}, 0, 0x1C14,
         {kRateQuestion, useWord("431C"), kRegisterQuestion}},
        {"short hex word", {typed("125"), press(K::No), typed("1C")}, 0, 0x001C,
         {kRateQuestion, useWord("431C"), kRegisterQuestion}},
        {"hex word with h, sign bit set", {typed("125"), press(K::No), typed("c31ch")}, 0, int32_t(int16_t(0xC31C)),
         {kRateQuestion, useWord("431C"), kRegisterQuestion}},
        {"5 hex digits then retry", {typed("125"), press(K::No), typed("12345"), press(K::Retry), typed("0001C"),
                                     press(K::Retry), typed("031C")}, 0, 0x031C,
         {kRateQuestion, useWord("431C"), kRegisterQuestion, lengthMsg, kRegisterQuestion, lengthMsg, kRegisterQuestion}},
        {"invalid hex", {typed("125"), press(K::No), typed("XYZ"), press(K::Retry), typed("0x"), press(K::Cancel)}, 6,
         0x7777, {kRateQuestion, useWord("431C"), kRegisterQuestion, hexMsg, kRegisterQuestion, hexMsg}},
        {"empty hex word", {typed("125"), press(K::No), typed(""), press(K::Retry), cancelInput()}, 6, 0x7777,
         {kRateQuestion, useWord("431C"), kRegisterQuestion, kNothing, kRegisterQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.steps), c.result);
        EXPECT_EQ(code, c.code);
        // Also shows where the dialogue goes after a refusal: back to the question that was
        // refused, so a bad hex word does not ask for the rate again.
        EXPECT_EQ(texts(), c.texts);
    }
}

TEST_F(ManualBaudrateTest, BoxesCarryTheirTitlesAndButtons)
{
    run({typed(""), press(kiv::prompt::Retry), typed("125"), press(kiv::prompt::No), typed(""),
         press(kiv::prompt::Retry), typed("1C")});
    ASSERT_EQ(asked.size(), 7u);
    EXPECT_EQ(asked[0].kind, Request::Kind::Input);
    EXPECT_EQ(asked[0].title, kInputTitle);
    EXPECT_EQ(asked[1].title, QStringLiteral("Get_Manual_Baudrate"));
    EXPECT_EQ(asked[1].style & 7, int(kiv::prompt::RetryCancel));
    EXPECT_EQ(asked[3].title, QStringLiteral("Get_Manual_Baudrate"));
    EXPECT_EQ(asked[3].style & 7, int(kiv::prompt::YesNo));
    EXPECT_EQ(asked[4].title, kInputTitle);
    // Answering No to the computed word offers it as the default for typing one; asked[6] shows
    // that an empty entry does not lose it.
    EXPECT_EQ(asked[4].defaultText, QStringLiteral("431C"));
    EXPECT_EQ(asked[5].title, QStringLiteral("cbBaudrate"));
    EXPECT_EQ(asked[5].style & 7, int(kiv::prompt::RetryCancel));
    EXPECT_EQ(asked[6].defaultText, QStringLiteral("431C"));
}

TEST_F(ManualBaudrateTest, TheRateOfTheCurrentCodeIsProposedAndCanBeTakenAsItIs)
{
    // Replaces the fixture's handler, so script and run() are out of play: inputs return their own
    // default.
    kiv::prompt::setScriptedHandler([this](const Request& r) {
        asked.push_back(r);
        kiv::prompt::Answer a;
        a.button = kiv::prompt::Yes;
        if (r.kind == Request::Kind::Input)
            a.text = r.defaultText;
        return a;
    });
    asked.clear();
    ASSERT_EQ(Get_Manual_Baudrate(code, 0x4B14), 0);
    ASSERT_EQ(asked.size(), 2u);
    // 4B14 is prescaler 12 with 1 + 5 + 2 = 8 quanta, and 8000 / (12 * 8) gives 83.33.
    EXPECT_EQ(asked[0].defaultText, QStringLiteral("83.33"));
    // 83 kbit/s: prescaler 8, TSEG1 9, TSEG2 2 has the sample point nearest 85 %
    EXPECT_EQ(asked[1].text, useWord("4718"));
    // Taking the default does not keep 4B14: the word is worked out anew from the rate. Both use
    // 96 clocks per bit, but 4718 samples at 10 / 12 = 83 % and 4B14 at 6 / 8 = 75 %.
    EXPECT_EQ(code, 0x4718);

    asked.clear();
    ASSERT_EQ(Get_Manual_Baudrate(code, 0x031C), 0);
    EXPECT_EQ(asked[0].defaultText, QStringLiteral("125"));
}

TEST_F(ManualBaudrateTest, ABatchRunAsksNobodyAndCancels)
{
    kiv::prompt::clearScriptedHandler();
    kiv::prompt::setBatchPredicate([] { return true; });
    kiv::prompt::setBatchSink([](const QString&) {});
    code = 0x7777;
    EXPECT_EQ(Get_Manual_Baudrate(code, 0x031C), 6);
    EXPECT_EQ(code, 0x7777);
    // Of the prompt hooks TearDown clears only the scripted handler, so these two are taken back
    // here. The checks above are EXPECTs, which let the test go on to this point after a failure.
    kiv::prompt::setBatchPredicate(nullptr);
    kiv::prompt::setBatchSink(nullptr);
}

} // namespace
