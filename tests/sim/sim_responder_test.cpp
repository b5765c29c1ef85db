// The responder node: its rules as text and its answers on the bus.
#include "sim/simulator.h"

#include <gtest/gtest.h>

namespace {

using kiv::sim::ResponderRule;
using kiv::sim::SimResponder;

// Parses responder rules from text, then gives one to a simulator, feeds it frames and collects
// its replies. deliver() takes a frame, a rate number and a time; takeDue() hands out the replies
// due by a later time, so both need times from one rising clock.
CAN_Message frame(int32_t id, uint8_t type, std::vector<uint8_t> data)
{
    CAN_Message m;
    m.ID = id;
    m.MSGTYPE = type;
    m.LEN = uint8_t(data.size());
    std::copy(data.begin(), data.end(), m.DATA);
    return m;
}

TEST(SimResponder, RuleTextAndItsErrors)
{
    ResponderRule r;
    QString err;
    ASSERT_TRUE(kiv::sim::parseResponderRule("100,0,01=>101,0,0506;1FFFFFF0,1,", r, err)) << err.toStdString();
    EXPECT_EQ(r.trigger.ID, 0x100);
    EXPECT_EQ(r.trigger.LEN, 1);
    ASSERT_EQ(r.replies.size(), 2u);
    EXPECT_EQ(r.replies[0].DATA[1], 6);
    EXPECT_EQ(r.replies[1].MSGTYPE, MSGTYPE_EXTENDED);
    EXPECT_EQ(r.replies[1].LEN, 0);
    // One broken rule each: no arrow, a type of 2, a digit that is not hex, half a data byte, no
    // reply, nine data bytes.
    for (const char* bad : {"100,0", "100,2=>1,0,", "10G,0=>1,0,", "1,0=>1,0,123", "1,0=>", "1,0=>1,0,001122334455667788"})
        EXPECT_FALSE(kiv::sim::parseResponderRule(bad, r, err)) << bad;
}

TEST(SimResponder, AnswersMatchingFramesInOrderAtItsRate)
{
    ResponderRule r;
    QString err;
    ASSERT_TRUE(kiv::sim::parseResponderRule("100,0,01=>101,0,AA;102,0,BB", r, err));
    kiv::sim::Simulator sim;
    sim.addResponder(SimResponder({r}, 5));
    EXPECT_EQ(sim.ratesInUse(), std::vector<int>{5});
    sim.deliver(frame(0x100, 0, {2}), 5, 0);          // other data
    sim.deliver(frame(0x100, 2, {1}), 5, 0);          // extended
    sim.deliver(frame(0x100, 0, {1, 9}), 4, 0);       // other rate
    EXPECT_FALSE(sim.hasPending());
    // The trigger's data need only be a prefix: 01 matches 01 09.
    sim.deliver(frame(0x100, 0, {1, 9}), 5, 10);
    EXPECT_TRUE(sim.hasPending());
    // Two ticks after the frame only the first reply is due; the second follows by 20.
    auto due = sim.takeDue(12);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].frame.ID, 0x101);
    due = sim.takeDue(20);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].frame.DATA[0], 0xBB);
    EXPECT_FALSE(sim.hasPending());
}

} // namespace
