// The checks before flashing: bootloader version, baud rates, drawing and part numbers with
// their questions, the flashing password, and command-line runs that cannot ask.
#include "tests/flasher/flash_check_fixture.h"

// Runs the download against a simulated module and checks which mismatches between file header and
// module raise a question, and how each answer ends the run. A test calls begin() with the
// module's data and the prepared answers, then alters the S0 fields, ports or records, and only
// then calls run(). The outcome is read from gDownloadResult, the log and the prompt history,
// which must agree. Tests that loop over cases call TearDown() themselves after each pass, and the
// test framework calls it once more after the body, so it has to tolerate a second call.
TEST_F(FlashCheck, DrawingNumberQuestionDecides)
{
    // An empty revs list leaves the hardware revision out of the check. With A, B, C listed, hw B
    // is logged as "Z100 [B] OK", while hw D leads to the question although the number fits. The
    // passing Z100 rows carry the answer No, so an unexpected question would abort them and show
    // up.
    struct Case { QStringList znr; QStringList revs; QByteArray hw; int answer; bool flashes; const char* line; };
    const Case cases[] = {
        {{"Z100"}, {}, "B", kiv::prompt::No, true, " Check Zeichnungsnummer Z100 OK"},
        {{"Z100"}, {"A", "B", "C"}, "B", kiv::prompt::No, true, " Check Zeichnungsnummer Z100 [B] OK"},
        {{"Z999", "Z998"}, {}, "B", kiv::prompt::No, false, " MCU : Download abgebrochen"},
        {{"Z999"}, {}, "B", kiv::prompt::Cancel, false, " MCU : Download abgebrochen"},
        {{"Z999"}, {}, "B", kiv::prompt::Yes, true, " MCU : Fertig->Download => OK"},
        {{"Z100"}, {"A", "B", "C"}, "D", kiv::prompt::No, false, " MCU : Download abgebrochen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.znr.join(",").toStdString() + " hw " + c.hw.toStdString());
        ModuleData s;
        s.hw = c.hw;
        Answers a;
        a.box = c.answer;
        begin(s, a);
        fb->s0Znr = c.znr;
        fb->s0HwRev = c.revs;
        run();
        EXPECT_EQ(gDownloadResult, c.flashes ? 1 : 0) << fb->log().toStdString();
        EXPECT_EQ(flashed(), c.flashes);
        EXPECT_TRUE(logs(c.line)) << fb->log().toStdString();
        EXPECT_FALSE(logs(" Kein Modul Check verfügbar"));
        EXPECT_EQ(gModZeichnungsnummer.trimmed(), QStringLiteral("Z100"));
        TearDown();
    }
}

TEST_F(FlashCheck, PasswordIsTheInstallationSetting)
{
    Answers a;
    a.custom = 1;
    a.password = QStringLiteral("7418");
    begin({}, a);
    // The typed 7418 has to differ from what this port returns; the comparison uses the
    // installation's setting, not a fixed password.
    kiv::download::downloadPort().flashPassword = [] { return QStringLiteral("other"); };
    fb->s0Tnr = {"T200"};
    run();
    EXPECT_EQ(gDownloadResult, 0);
    EXPECT_TRUE(logs(" MCU : Passwort falsch"));
}

TEST_F(FlashCheck, ModuleWithoutPartNumber)
{
    ModuleData s;
    s.part = "";
    begin(s);
    fb->s0Tnr = {"T200"};
    run();
    EXPECT_EQ(gDownloadResult, 0);
    EXPECT_TRUE(asked().contains(QStringLiteral("Das Modul hat keine Teilenummer.")));
}

TEST_F(FlashCheck, IgnoreModuleCheckFlag)
{
    begin();
    // Z999 makes the drawing number test ask, so an empty prompt history here shows that the flag
    // skips the check itself instead of answering it.
    kiv::download::downloadPort().ignoreModuleCheck = [] { return true; };
    fb->s0Znr = {"Z999"};
    run();
    EXPECT_EQ(gDownloadResult, 1);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_FALSE(logs(" Kein Modul Check verfügbar"));
}

TEST_F(FlashCheck, FailedReadFailsTheDownload)
{
    begin();
    fb->s0Znr = {"Z100"};
    fb->bus().withModule(0, [](SimModule& m) { m.addFault({FaultTarget::EepromRead, FaultKind::NoAnswer, 0, 0, -1}); });
    run();
    EXPECT_EQ(gDownloadResult, 0);
    EXPECT_TRUE(logs(" MCU : Download abgebrochen"));
    // The failed read has to stop the run before any block is written, so the simulated flash
    // stays empty.
    EXPECT_TRUE(fb->flash().empty());
}

TEST_F(FlashCheck, OldBootloaderAndLowFlash)
{
    // Only version 61 together with low flash data asks; 62, or 61 without such data, goes
    // straight on. Yes merely continues: the module then refuses the write with ERR_PROTECT and
    // the download still fails.
    struct Case { uint16_t version; int lowFlash; int answer; bool asks; const char* line; };
    const Case cases[] = {
        {61, 1, kiv::prompt::Cancel, true, " MCU : Download abgebrochen"},
        {61, 1, kiv::prompt::Yes, true, "ERROR => MCU_Flashfehlercode : 16 => ERR_PROTECT"},
        {62, 1, kiv::prompt::No, false, " MCU : Fertig->Download => OK"},
        {61, 0, kiv::prompt::No, false, " MCU : Fertig->Download => OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 10 + c.lowFlash);
        ModuleData s;
        s.blVersion = c.version;
        Answers a;
        a.box = c.answer;
        begin(s, a);
        // The low record goes in front so that the erase below removes exactly this one and leaves
        // the fixture's records alone.
        records.insert(records.begin(), {1, 0x1080, QByteArray(16, 0x11)});
        if (!c.lowFlash)
            records.erase(records.begin());
        run(c.lowFlash);
        EXPECT_EQ(!kivtest::promptHistory().empty(), c.asks);
        EXPECT_TRUE(logs(c.line)) << fb->log().toStdString();
        // The expected result is derived from the log line: only the "=> OK" text contains "OK",
        // so the abort and ERR_PROTECT rows expect 0.
        EXPECT_EQ(gDownloadResult, std::string(c.line).find("OK") != std::string::npos ? 1 : 0);
        TearDown();
    }
}

TEST_F(FlashCheck, ProgramBaudQuestion)
{
    // selected is the baud number handed to the window, -1 when the hook is never called. Code 4
    // asks: No gives result 0 and no selection, Yes flashes and selects 4. Code 5 and -1 raise no
    // question.
    struct Case { int32_t progBaud; int answer; bool asks; int16_t result; int selected; };
    const Case cases[] = {
        {int32_t(codeOfBaudNumber(4)), kiv::prompt::No, true, 0, -1},
        {int32_t(codeOfBaudNumber(4)), kiv::prompt::Yes, true, 1, 4},
        {int32_t(codeOfBaudNumber(5)), kiv::prompt::No, false, 1, -1},
        {-1, kiv::prompt::No, false, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progBaud);
        Answers a;
        a.box = c.answer;
        begin({}, a);
        int selected = -1;
        kiv::download::flasherWindowPort().selectBaudNumber = [&](int nr) { selected = nr; };
        fb->s0ProgBaud = c.progBaud;
        run();
        EXPECT_EQ(!kivtest::promptHistory().empty(), c.asks);
        EXPECT_EQ(gDownloadResult, c.result) << fb->log().toStdString();
        EXPECT_EQ(selected, c.selected);
        TearDown();
    }
}

TEST_F(FlashCheck, CommandLineRunAsksNobody)
{
    // The mismatch Z999 must fail with exit code 1 without a prompt, since nobody is there to
    // answer; Z100 ends with 0.
    struct Case { QStringList znr; int exitCode; };
    for (const Case& c : {Case{{"Z999"}, 1}, Case{{"Z100"}, 0}}) {
        begin();
        auto& hooks = kiv::automaton::automatonPort();
        hooks.flashCmdMode = [] { return true; };
        fb->s0Znr = c.znr;
        run();
        EXPECT_TRUE(kivtest::promptHistory().empty());
        EXPECT_EQ(fb->exitCode(), c.exitCode) << fb->log().toStdString();
        EXPECT_EQ(gDownloadResult, c.exitCode == 0 ? 1 : 0);
        TearDown();
    }
}
