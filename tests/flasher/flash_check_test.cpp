// The checks before flashing: bootloader version, baud rates, drawing and part numbers with
// their questions, the flashing password, and command-line runs that cannot ask.
#include "tests/common/flash_bus.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "graph/s0_check_update.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "sim/sim_host.h"

#include <gtest/gtest.h>
#include <optional>
#include <memory>
#include <vector>

using namespace flashtest;
using namespace kiv::sim;

namespace {

void putText(SimModule& m, int at, const QByteArray& text, int width)
{
    for (int i = 0; i < width; ++i)
        m.eeprom()[at + i] = i < text.size() ? text[i] : ' ';
}

struct ModuleData {
    QByteArray drawing = "Z100";
    QByteArray part = "T100";
    QByteArray hw = "B";
    uint16_t blVersion = 70;
};

struct Answers {
    int box = kiv::prompt::Yes;
    int custom = 2;
    bool checked = false;
    std::optional<QString> password;
};

class FlashCheck : public ::testing::Test {
protected:
    void begin(const ModuleData& s = {}, const Answers& a = {})
    {
        ModuleConfig c = kivtest::modsimModule(0x0A0B0C);
        c.blVersion = s.blVersion;
        fb = std::make_unique<FlashBus>(std::vector<ModuleConfig>{c});
        ASSERT_TRUE(fb->ok()) << fb->error().toStdString();
        fb->bus().withModule(0, [&](SimModule& m) {
            putText(m, 8, s.part, 12);
            putText(m, 20, s.drawing, 12);
            putText(m, 68, s.hw, 2);
        });
        answers = a;
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer out;
            if (r.kind == kiv::prompt::Request::Kind::MessageBox) {
                out.button = answers.box;
            } else if (r.kind == kiv::prompt::Request::Kind::Custom) {
                out.button = answers.custom;
                out.checked = answers.checked;
            } else {
                out.text = answers.password;
            }
            return out;
        });
        gFlasherVisible = 1;
        records = dataRecords(Family::HCS08, 0x1900, 48);
    }
    void run(int lowFlash = 0)
    {
        ASSERT_TRUE(fb->start(blocksFor(Family::HCS08, records), lowFlash));
        ASSERT_TRUE(fb->runToEnd());
    }
    bool flashed() { return fb->flash() == imageOf(Family::HCS08, records); }
    bool logs(const char* text) { return fb->log().contains(QString::fromUtf8(text)); }
    QString asked() const
    {
        QString all;
        for (const auto& r : kivtest::promptHistory())
            all += r.text + QLatin1Char('\n');
        return all;
    }
    void TearDown() override
    {
        fb.reset();
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
    }

    std::unique_ptr<FlashBus> fb;
    Answers answers;
    std::vector<Record> records;
};

} // namespace

TEST_F(FlashCheck, DrawingNumberQuestionDecides)
{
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

TEST_F(FlashCheck, PartNumberNeedsThePassword)
{
    struct Case { int button; std::optional<QString> password; bool checked; bool flashes; const char* line; };
    const Case cases[] = {
        {2, std::nullopt, false, false, " MCU : Benutzerabbruch"},
        {1, std::nullopt, false, false, " MCU : Benutzerabbruch"},
        {1, QStringLiteral("0000"), false, false, " MCU : Passwort falsch"},
        {1, QStringLiteral("74180"), false, false, " MCU : Passwort falsch"},
        {1, QStringLiteral("7418"), false, true, " MCU : Fertig->Download => OK"},
        {1, QStringLiteral("7418"), true, true, " Check Teilenummer T100 Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.value_or("(cancelled)").toStdString());
        Answers a;
        a.custom = c.button;
        a.password = c.password;
        a.checked = c.checked;
        begin({}, a);
        struct S0CheckCall {
            QString path, partNumber, hwVersion;
        };
        auto recorded = std::make_shared<std::vector<S0CheckCall>>();
        kiv::graph::updateS0CheckImpl() = [recorded](const QString& p, const QString& t, const QString& hw) {
            recorded->push_back({p, t, hw});
            return int16_t(0);
        };
        fb->s0Tnr = {"T200", "T300"};
        run();
        EXPECT_EQ(gDownloadResult, c.flashes ? 1 : 0) << fb->log().toStdString();
        EXPECT_EQ(flashed(), c.flashes);
        EXPECT_TRUE(logs(c.line)) << fb->log().toStdString();
        if (!c.flashes)
            EXPECT_TRUE(logs(" MCU : Flashvorgang abgebrochen"));
        if (c.password)
            EXPECT_FALSE(fb->log().contains(*c.password)) << "the password is never logged";
        EXPECT_TRUE(asked().contains(QStringLiteral("Teilenummer des Moduls: T100")));
        EXPECT_TRUE(asked().contains(QStringLiteral("T200, T300")));
        if (c.password && *c.password != QStringLiteral("7418"))
            EXPECT_TRUE(asked().contains(QStringLiteral("Passwort falsch, s19-Datei wird nicht geflasht")));
        const std::vector<S0CheckCall>& calls = *recorded;
        EXPECT_EQ(calls.size(), c.checked ? 1u : 0u);
        if (c.checked && !calls.empty()) {
            EXPECT_EQ(calls[0].partNumber, QStringLiteral("T100"));
            EXPECT_EQ(calls[0].hwVersion, QStringLiteral("B"));
        }
        TearDown();
    }
}

TEST_F(FlashCheck, PasswordIsTheInstallationSetting)
{
    Answers a;
    a.custom = 1;
    a.password = QStringLiteral("7418");
    begin({}, a);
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
    EXPECT_TRUE(fb->flash().empty());
}

TEST_F(FlashCheck, OldBootloaderAndLowFlash)
{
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
        records.insert(records.begin(), {1, 0x1080, QByteArray(16, 0x11)});
        if (!c.lowFlash)
            records.erase(records.begin());
        run(c.lowFlash);
        EXPECT_EQ(!kivtest::promptHistory().empty(), c.asks);
        EXPECT_TRUE(logs(c.line)) << fb->log().toStdString();
        EXPECT_EQ(gDownloadResult, std::string(c.line).find("OK") != std::string::npos ? 1 : 0);
        TearDown();
    }
}

TEST_F(FlashCheck, ProgramBaudQuestion)
{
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
