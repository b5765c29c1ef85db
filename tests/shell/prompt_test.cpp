// The prompt service: scripted answers, batch defaults and the request history.
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"

#include <gtest/gtest.h>

using namespace kiv::prompt;

namespace {
struct PromptFixture : ::testing::Test {
    QStringList sunk;
    // Removes any earlier scripted handler and reports batch mode, so boxes are answered by their
    // defaults and their texts collect in sunk.
    void SetUp() override
    {
        kivtest::clearPromptHistory();
        clearScriptedHandler();
        setBatchSink([this](const QString& t) { sunk << t; });
        setBatchPredicate([] { return true; });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        setBatchPredicate(nullptr);
        setBatchSink(nullptr);
    }
};
} // namespace

TEST_F(PromptFixture, BatchReturnsDefaultButtonOfEachStyle)
{
    // Without a DefaultButton flag the first button answers; YesNoCancel with DefaultButton3 gives
    // the third, Cancel.
    struct Case { int style; int expected; } cases[] = {
        {OkOnly, Ok}, {OkCancel, Ok}, {OkCancel | DefaultButton2, Cancel},
        {YesNo, Yes}, {YesNo | DefaultButton2, No}, {YesNoCancel | DefaultButton3, Cancel},
        {AbortRetryIgnore | DefaultButton2, Retry}, {RetryCancel, Retry},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msgBox("text", c.style | Question, "t"), c.expected) << c.style;
    EXPECT_EQ(sunk.size(), int(std::size(cases)));
    EXPECT_EQ(sunk.front(), "t: text");
}

TEST_F(PromptFixture, InputTellsCancelFromEmptyAndScriptWins)
{
    // With no handler, batch mode answers an input box with no value, which means cancelled.
    EXPECT_FALSE(inputBox("name?").has_value());
    setScriptedHandler([](const Request& r) {
        Answer a;
        // Even a null QString counts as an answer here, because the optional text is set.
        a.text = r.defaultText == "x" ? QString() : QString("typed");
        return a;
    });
    auto empty = inputBox("name?", "", "x");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(inputBox("name?").value(), "typed");
    // The count includes the request answered by batch mode, so index 1 is the one with default
    // "x".
    ASSERT_EQ(kivtest::promptHistory().size(), 3u);
    EXPECT_EQ(kivtest::promptHistory()[1].defaultText, "x");
}
