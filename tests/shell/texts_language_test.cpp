// Choice of the language: command line first, then LngId of the settings file.
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/texts/module_texts.h"
#include "tests/common/test_paths.h"

#include <QFile>
#include <gtest/gtest.h>


// Runs the language choice against a scratch folder, with gAppPath and gIniFileName pointing at a
// settings file that exists only once storeLngId has written it. Language, shell globals, prompt
// handler and exit hook are process-wide, so SetUp and TearDown both reset them. Prompts get their
// default answer and a fatal exit only raises a counter, which lets a test carry on after either.
// Within a test, resetLanguage and setCommandLine come before the call that settles the language.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::texts::resetLanguage();
        kiv::shell::resetShellGlobals();
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        kiv::texts::setFatalExit([this] { ++exits; });
    }
    void TearDown() override
    {
        kiv::texts::setFatalExit({});
        kiv::prompt::clearScriptedHandler();
        kiv::texts::resetLanguage();
        kiv::shell::resetShellGlobals();
    }
    void storeLngId(const char* value)
    {
        // WriteOnly truncates, so a second call replaces the stored value. The file is closed when
        // f leaves scope, before any lookup reads it.
        QFile f(dir.file("KIV_Tevarin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[LngPtnr]\r\nLngId=") + value + "\r\n");
    }
    kivtest::ScratchDir dir;
    int exits = 0;
};

TEST_F(LanguageTest, CommandLineThenSetting)
{
    struct Case { const char* line; const char* stored; int16_t want; };
    // Where both sources are given, they mostly differ, so the result shows which one won. 1.5 and
    // 2.5 both give 2, a half going to the even number. 0, 3 and x fall back to the stored 2, yet
    // -1 is taken from the line; stored, -1 gives 1 while 5 is kept.
    const Case cases[] = {
        {"", nullptr, 1},                       // no switch, no file: German
        {"", "2", 2},
        {"/LNGID 2", "1", 2},
        {"/lngid 2", nullptr, 2},
        {"KIV /LNGID 2 /FLASH_CMD", nullptr, 2},
        {"/LNGID 1.5", "1", 2},
        {"/LNGID 2.5", "1", 2},
        {"/LNGID 0", "2", 2},
        {"/LNGID 3", "2", 2},
        {"/LNGID x", "2", 2},
        {"/LNGID=2", nullptr, 1},
        {"/LNGID", "2", 2},
        {"/LNGID 99999999999", "2", 2},
        {"", "-1", 1},
        {"", "abc", 1},
        {"", "2abc", 2},
        {"", "", 1},
        {"/LNGID -1", "2", -1},
        {"", "5", 5},
    };
    for (const Case& c : cases) {
        kiv::texts::resetLanguage();
        QFile::remove(dir.file("KIV_Tevarin.ini"));
        if (c.stored)
            storeLngId(c.stored);
        kiv::texts::setCommandLine(QString::fromLatin1(c.line));
        LNG_Init();
        EXPECT_EQ(gLngId, c.want) << "line '" << c.line << "' stored " << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(LanguageTest, InvalidLanguageStopsAtTheFirstLookup)
{
    for (const char* line : {"/LNGID -1", ""}) {
        kiv::texts::resetLanguage();
        storeLngId("5");
        kiv::texts::setCommandLine(QString::fromLatin1(line));
        kivtest::clearPromptHistory();
        // Both passes share one fixture object, so the count has to restart like the prompt
        // history.
        exits = 0;
        // The replaced exit returns, so the lookup still has to hand back a text, an empty one.
        EXPECT_TRUE(LNG_Get_Text(34).isEmpty());
        EXPECT_EQ(exits, 1) << line;
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        EXPECT_EQ(kivtest::promptHistory()[0].text, "Wrong LngId !?!");
        EXPECT_EQ(kivtest::promptHistory()[0].style, kiv::prompt::OkOnly);
    }
}

TEST_F(LanguageTest, LookupsAndModuleTextsFollowTheLanguage)
{
    kiv::texts::setCommandLine(QStringLiteral("/LNGID 2"));
    LNG_Init_Module_Texts();
    EXPECT_EQ(gLngId, 2);
    EXPECT_EQ(gSelectionPrefix, "Choice: ");
    EXPECT_EQ(gCanWaitText, "Please wait");
    EXPECT_EQ(LNG_Get_Text(2581), "Error while writing ini setting");

    kiv::texts::resetLanguage();
    // With the switch gone and no settings file written in this test, the language falls back to
    // 1.
    kiv::texts::setCommandLine(QString());
    LNG_Init_Module_Texts();
    EXPECT_EQ(gSelectionPrefix, "Auswahl: ");
    EXPECT_EQ(gCanWaitText, "Mach besser nix");
    EXPECT_EQ(LNG_Get_Text(2581), "Fehler beim Schreiben der ini-Einstellung ");
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST(TextTable, RestartNotesAreTheSameInBothLanguages)
{
    for (int lng : {1, 2}) {
        EXPECT_EQ(kiv::texts::textFor(2303, lng), QString::fromUtf8("Starten Sie das Programm neu, um die Sprache zu ändern."));
        EXPECT_EQ(kiv::texts::textFor(2304, lng), "Restart the Program to change the language.");
    }
    EXPECT_EQ(kiv::texts::textFor(62, 1), "Mach besser nix");
    EXPECT_EQ(kiv::texts::textFor(62, 2), "Please wait");
    EXPECT_EQ(kiv::texts::textFor(1418, 1), QString::fromUtf8("µC Typ:"));
    EXPECT_EQ(kiv::texts::textFor(2666, 2), " | Selected: Module");
}
