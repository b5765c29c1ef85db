// What the protocol tests on the virtual bus share: a fresh protocol state per test,
// German texts, scripted prompts and a stopwatch.
#pragma once

#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/texts/lng.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles_low.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

class ProtocolBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::protocol::resetProtocolGlobals();
        kivtest::profiles::language(1);
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { kiv::prompt::Answer a;
            a.button = 1;
            return a;
        });
    }
    void TearDown() override
    {
        bus.reset();
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        kiv::protocol::resetProtocolGlobals();
    }
    // Starts the bus with the modules and sets the identifiers for the first one.
    void start(const std::vector<kiv::sim::ModuleConfig>& modules, int pcBaud = 5)
    {
        bus = std::make_unique<kivtest::ModsimBus>(modules, pcBaud);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        const auto& c = modules.front();
        if (c.generation == kiv::sim::Generation::Old)
            gFlasherOld = 1;
        ASSERT_TRUE(SetBootloaderIDs(int32_t(c.blId), c.blExt ? 1 : 0, int16_t(c.blNibble)));
        setAddress(c);
    }
    // Puts the module's address into the addressing record, as the module selection does.
    void setAddress(const kiv::sim::ModuleConfig& c)
    {
        const uint8_t a[4] = {c.deviceType, uint8_t(c.serial >> 16), uint8_t(c.serial >> 8), uint8_t(c.serial)};
        const int first = gFlasherOld == 1 ? 0 : 2;
        for (int i = 0; i < 4; ++i)
            gMsgAddress.DATA[first + i] = a[i];
        if (gFlasherOld == 1)
            gMsgAddress.DATA[4] = 0;
    }
    int16_t address()
    {
        QString err;
        return Modul_adressieren(gMsgAddress, 1, 1, err);
    }
    std::unique_ptr<kivtest::ModsimBus> bus;
    QElapsedTimer clock;
};
