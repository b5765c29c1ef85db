/*
 * Builds a bus in a fixed order: hub, environment variable, reset of the CAN access, simulator
 * host with its modules, and last the program's channel. A step that reports failure ends the
 * construction with its text in m_error and ok() false, and the destructor takes down what had
 * been set up by then. One flag for the process chooses whether the simulator joins over sockets
 * or through the hub directly.
 */
#include "tests/common/modsim_bus.h"

#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_access_port.h"
#include "tests/common/test_paths.h"
#include "can/transport/virtual_bus_hub.h"
#include "shell/settings/settings_flasher.h"
#include "sim/sim_hub_link.h"
#include "sim/sim_vbus_link.h"
#include "tests/common/state_reset.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>

namespace kivtest {

namespace {
bool gSimOverSockets = false;
} // namespace

void ModsimBus::setSimOverSockets(bool sockets) { gSimOverSockets = sockets; }
bool ModsimBus::simOverSockets() { return gSimOverSockets; }

QString modsimBinDir()
{
    const QString dir = binDir();
    if (!dir.isEmpty())
        return dir;
    return QDir(QCoreApplication::applicationDirPath() + "/../bin").absolutePath();
}

ModsimBus::ModsimBus(const std::vector<kiv::sim::ModuleConfig>& modules, int pcBaud, bool pace)
{
    m_hub = std::make_unique<kiv::can::VirtualBusHub>();
    kiv::can::HubOptions options;
    options.pace = pace;
    std::string err;
    if (!m_hub->start(options, &err)) {
        m_error = "hub: " + QString::fromStdString(err);
        return;
    }
    const std::string address = m_hub->address();
    // The address is asked for only after the start, and the variable must be set before the
    // channel is opened below. It belongs to the whole process and the destructor removes it, so
    // two buses must not live at the same time.
    setenv("KIV_CANHUB", address.c_str(), 1);
    kiv::can::resetCanGlobals();
    kivtest::rewireCanAccess();
    kiv::can::setDriverFolder(modsimBinDir());
    kiv::can::driverControl(QStringLiteral("libpcan_usb.so"), QStringLiteral("clear"));
    m_host = std::make_unique<kiv::sim::SimHost>(gSimOverSockets ? kiv::sim::virtualBusLinks("main", address)
                                                                  : kiv::sim::hubLocalLinks(*m_hub, "main"));
    // The modules are added before the host starts, so the simulation begins with the full set.
    m_host->withSim([&](kiv::sim::Simulator& sim) {
        for (const auto& c : modules)
            sim.addModule(c);
    });
    if (gSimOverSockets ? !m_host->start(m_error) : !m_host->startDriven(m_error))
        return;
    // Only the local variant has this service; it ties the hub to the host that startDriven has
    // prepared.
    if (!gSimOverSockets)
        m_service = std::make_unique<kiv::sim::HubService>(*m_hub, *m_host);
    if (!reopenPc(pcBaud))
        return;
    m_ok = true;
}

ModsimBus::~ModsimBus()
{
    // The channel is closed while the hub is still running.
    if (m_pcOpen) {
        int16_t channel = 0;
        CAN_Interface_Close(channel);
    }
    // The service was built on both the hub and the host, so it goes first. Left to the order of
    // the members, it would be destroyed after the host.
    m_service.reset();
    if (m_host)
        m_host->stop();
    if (m_hub)
        m_hub->stop();
    kivtest::rewireCanAccess();
    unsetenv("KIV_CANHUB");
}

QString ModsimBus::hubAddress() const
{
    return m_hub ? QString::fromStdString(m_hub->address()) : QString();
}

// The host exists only once the hub has started, so check ok() before calling this.
void ModsimBus::withModule(int i, const std::function<void(kiv::sim::SimModule&)>& fn)
{
    m_host->withSim([&](kiv::sim::Simulator& sim) { fn(sim.module(i)); });
}

bool ModsimBus::reopenPc(int pcBaud)
{
    int16_t channel = 0;
    // Closing an open channel first lets the same code serve the first opening and a later change
    // of baud number.
    if (m_pcOpen)
        CAN_Interface_Close(channel);
    gCanInterface = 0;
    QString errText;
    int32_t actual = 0;
    if (CAN_Interface_Start(kiv::sim::codeOfBaudNumber(pcBaud), channel, errText, actual) != 0) {
        // ok() keeps its value from the construction, so after a failed reopening only the return
        // value and error() tell. With m_pcOpen false the destructor does not close the channel
        // again.
        m_error = "CAN_Interface_Start: " + errText;
        m_pcOpen = false;
        return false;
    }
    m_pcOpen = true;
    return true;
}

kiv::sim::ModuleConfig modsimModule(uint32_t serial, uint32_t blId, bool ext, int nibble)
{
    kiv::sim::ModuleConfig c;
    c.deviceType = 3;
    c.serial = serial;
    c.blId = blId;
    c.blExt = ext;
    c.blNibble = nibble;
    return c;
}

} // namespace kivtest
