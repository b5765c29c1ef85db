// The hub served by the simulator's process: its listening address and the modules as
// the hub's local participants.
#include "can/transport/virtual_bus_client.h"
#include "can/transport/virtual_bus_hub.h"
#include "sim/sim_hub_link.h"
#include "tests/common/modsim_bus.h"

#include <QThread>
#include <gtest/gtest.h>

TEST(SimServedHub, TheListeningAddressIsHostAndPort)
{
    struct Case { const char* listen; bool ok; };
    for (const Case c : {Case{"127.0.0.1:0", true}, {"no-port", false}, {"127.0.0.1:", false},
                         {"127.0.0.1:70000", false}, {"127.0.0.1:12x", false}, {"localhost:0", false}}) {
        SCOPED_TRACE(c.listen);
        kiv::can::VirtualBusHub hub;
        std::string err;
        EXPECT_EQ(kiv::sim::startServedHub(hub, c.listen, false, err), c.ok) << err;
        EXPECT_EQ(err.empty(), c.ok) << err;
    }
}

TEST(SimServedHub, ModulesRunOnTheHubsThreadFollowTheirRate)
{
    kiv::can::VirtualBusHub hub;
    std::string err;
    ASSERT_TRUE(kiv::sim::startServedHub(hub, "127.0.0.1:0", true, err)) << err;
    kiv::sim::SimHost host(kiv::sim::hubLocalLinks(hub, "main"));
    host.withSim([](kiv::sim::Simulator& sim) { sim.addModule(kivtest::modsimModule(0x1234)); });
    QString error;
    ASSERT_TRUE(host.startDriven(error)) << error.toStdString();
    kiv::sim::HubService service(hub, host);
    // The module listens at its application rate: one local participant.
    for (int i = 0; i < 200 && hub.participantCount() != 1; ++i)
        QThread::msleep(5);
    EXPECT_EQ(hub.participantCount(), 1);
    // Powered off it leaves the bus; powered on it joins again.
    host.withSim([](kiv::sim::Simulator& sim) { sim.module(0).powerOff(); });
    for (int i = 0; i < 200 && hub.participantCount() != 0; ++i)
        QThread::msleep(5);
    EXPECT_EQ(hub.participantCount(), 0);
    host.withSim([&](kiv::sim::Simulator& sim) { sim.module(0).powerOn(host.nowMs()); });
    for (int i = 0; i < 200 && hub.participantCount() != 1; ++i)
        QThread::msleep(5);
    EXPECT_EQ(hub.participantCount(), 1);
}
