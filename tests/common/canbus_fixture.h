// A test's own virtual CAN bus: an in-process hub on a free port that KIV_CANHUB points
// to, the driver libraries of the build, and the CAN layer's state reset.
#pragma once

#include "can/transport/virtual_bus_hub.h"
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace kivtest {

// build/bin: KIV_BIN_DIR, else the bin folder beside the test program's folder.
QString canBinDir();

class CanBusFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Stops the hub (participants see it vanish) and starts it again on the same port.
    void restartHub();
    void stopHub();
    std::string hubAddress() const { return m_address; }
    // Starts the chosen CAN interface on channel ch; the error text lands in err.
    int16_t start(int32_t code = 0x001C, int16_t ch = 0);

    kiv::can::VirtualBusHub hub;
    QString err;

private:
    std::string m_address;
    uint16_t m_port = 0;
};

} // namespace kivtest
