// The fixture of the checks before flashing: a flash bus with one module whose EEPROM holds
// its drawing and part numbers, scripted answers to the questions, and a download of HCS08
// records.
#pragma once

#include "tests/common/flash_bus.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "sim/sim_host.h"

#include <gtest/gtest.h>
#include <optional>
#include <memory>
#include <vector>

using namespace flashtest;
using namespace kiv::sim;

namespace {

// Sets up a bus with one module and takes a download through to its result and the questions asked
// on the way. A test calls begin() first, since it creates the bus, the module data and the
// records that run() uses, and afterwards reads flashed(), logs() and asked(). TearDown() drops
// the bus before it clears the prompt handler.
inline void putText(SimModule& m, int at, const QByteArray& text, int width)
{
    // Text is padded with spaces and has no terminator: "T100" at width 12 gives 4 characters and
    // 8 spaces. Longer text is cut.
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
            // The part number fills bytes 8 to 19 and the drawing number follows directly at 20,
            // so the widths must not grow.
            putText(m, 8, s.part, 12);
            putText(m, 20, s.drawing, 12);
            putText(m, 68, s.hw, 2);
        });
        answers = a;
        kivtest::clearPromptHistory();
        // The handler reads answers when a question comes up, so a test may still change them
        // after begin().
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
        // A failed ASSERT leaves run() but not the calling test, which goes on to its next line.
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
