// The simulator's link to a paced hub: a module's answer leaves at the end of the frame it
// answers, as a controller's does, even when the simulator's thread comes to it later.
#include "sim/sim_frames.h"
#include "sim/sim_vbus_link.h"

#include "can/transport/can_frame.h"
#include "can/transport/virtual_bus_client.h"
#include "can/transport/virtual_bus_hub.h"

#include <gtest/gtest.h>
#include <thread>
#include <time.h>

namespace {

constexpr uint16_t k10k = 0x672F;
constexpr int64_t kMs = 1000000;

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t busNs(const kiv::can::CanFrame& f) { return int64_t(kiv::can::frameBits(f)) * 1000000000 / 10000; }

} // namespace

TEST(SimHubLink, AnAnswerTheSimulatorMakesLateLeavesAtTheEndOfTheFrameItAnswers)
{
    kiv::can::VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    QString error;
    std::unique_ptr<kiv::sim::FrameLink> module = kiv::sim::virtualBusLinks("main", hub.address())(k10k, error);
    ASSERT_TRUE(module) << error.toStdString();
    kiv::can::VirtualBusClient tester;
    ASSERT_TRUE(tester.open("main", k10k, {}, hub.address())) << tester.errorText();

    kiv::can::CanFrame question;
    question.id = 0x600;
    question.dlc = 8;
    kiv::can::CanFrame answer;
    answer.id = 0x580;
    answer.dlc = 2;
    // At 10 kbit/s the question takes 11.1 ms and the answer 6.3 ms. The module's thread
    // answers 1 ms after the question's end. A run where the hub's thread or this one was
    // held up (the question late on the bus, or the answer past the hub's 2 ms for a written
    // time) says nothing, so the exchange is repeated until both were on time.
    bool onTime = false;
    for (int run = 0; run < 8 && !onTime; ++run) {
        const int64_t sent = nowNs();
        ASSERT_EQ(tester.send(question), kiv::can::VirtualBusClient::SendResult::Sent);
        CAN_Message in;
        ASSERT_TRUE(module->receive(in, 2000));
        const int64_t receivedAt = nowNs();
        EXPECT_EQ(in.ID, 0x600u);
        const int64_t questionEnd = sent + busNs(question);
        while (nowNs() < questionEnd + kMs) {
        }
        const int64_t answeredAt = nowNs();
        ASSERT_TRUE(module->send(kiv::sim::messageOfFrame(answer)));
        // the question on the bus from when it was sent, and the answer within the hub's 2 ms
        onTime = receivedAt - questionEnd < kMs / 4 && answeredAt - questionEnd < kMs + kMs / 2;

        kiv::can::CanFrame got;
        int64_t end = 0;
        ASSERT_TRUE(tester.wait(2000));
        ASSERT_TRUE(tester.receive(got, end));
        EXPECT_EQ(got.id, 0x580u);
        ASSERT_GT(end, 0) << "the hub sends the answer ahead";
        // on the bus right after the question, not when the thread came to it
        EXPECT_GE(end - questionEnd, busNs(answer) - kMs / 10);
        if (onTime)
            EXPECT_LT(end - questionEnd, busNs(answer) + kMs / 2) << "answered " << (answeredAt - questionEnd) << " ns late";
        CAN_Message none;
        while (module->receive(none, 0)) {
        }
    }
    if (!onTime)
        GTEST_SKIP() << "the module's thread was late in every run";
}
