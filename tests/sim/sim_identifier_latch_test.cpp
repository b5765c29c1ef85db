// A bootloader identifier written into a simulated module's EEPROM takes effect at its next
// start, not at once.
#include "flasher/protocol/module_wire.h"
#include "sim/sim_module.h"

#include <gtest/gtest.h>

using namespace kiv::sim;
using namespace kiv::wire;

namespace {

CAN_Message scanRequest(int32_t id)
{
    CAN_Message m;
    m.ID = id;
    m.MSGTYPE = MSGTYPE_EXTENDED;
    m.LEN = 2;
    m.DATA[0] = m.DATA[1] = 0;
    return m;
}

TEST(SimIdentifierLatch, WrittenIdentifierAnswersAfterTheNextPowerOn)
{
    ModuleConfig c;
    c.blId = 0x1FFFFFF0;
    SimModule m(c);
    // the identifier 1FFFFFE0 written as the module's EEPROM write would
    m.eeprom()[99] = char(0xE0);
    EXPECT_EQ(m.blIdFromEeprom(), 0x1FFFFFE0u);
    const int32_t oldCmd = newId(0x1FFFFFF0, 0, IdRole::Cmd);
    const int32_t newCmd = newId(0x1FFFFFE0, 0, IdRole::Cmd);
    m.receive(scanRequest(newCmd), 10);
    EXPECT_TRUE(m.takeDue(10).empty());
    m.receive(scanRequest(oldCmd), 20);
    auto out = m.takeDue(20);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x1FFFFFF0);

    m.powerOff();
    m.powerOn(30);
    out = m.takeDue(30);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].frame.ID, 0x1FFFFFE0) << "the start-up message comes on the new base";
    m.receive(scanRequest(newCmd), 40);
    EXPECT_EQ(m.takeDue(40).size(), 1u);
    m.receive(scanRequest(oldCmd), 50);
    EXPECT_TRUE(m.takeDue(50).empty());
}

} // namespace
