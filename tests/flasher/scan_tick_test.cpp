// The tick frame without a bus: clocks across the 32-bit wrap and a closed channel.
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"

#include <gtest/gtest.h>

using kiv::automaton::CanAutomaton;

TEST(ScanTick, ClocksAdvanceModuloTwoToThe32AndAClosedChannelEndsTheTick)
{
    kiv::automaton::resetAutomatonPort();
    kiv::automaton::automatonPort().channelOpen = [](int16_t) { return false; };
    CanAutomaton a;
    uint32_t now = 0xFFFFFFF0u;
    a.clock = [&] { return now; };
    gCanState = 1;
    gCanStep = 0;
    a.tick();   // first tick: the clocks start here
    EXPECT_EQ(a.memory().tState, 0u);
    now = 0x10;
    a.tick();
    EXPECT_EQ(a.memory().tState, 0x20u);
    EXPECT_EQ(a.memory().tStep, 0x20u);
    EXPECT_EQ(gCanState, 1);   // nothing else happened
    EXPECT_EQ(gCanStep, 0);
    gCanState = 0;
    kiv::automaton::resetAutomatonPort();
}
