// The in-process hub of a CAN test.
#include "tests/common/canbus_fixture.h"
#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_access_port.h"
#include "can/transport/virtual_bus_client.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "tests/common/state_reset.h"
#include "shell/shell_globals.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>

namespace kivtest {

int16_t CanBusFixture::start(int32_t code, int16_t ch)
{
    int32_t actual = 0;
    // err is a fixture member, so it is cleared to keep an earlier start's message from being
    // taken for this one's. The actual value returned by the call is dropped.
    err.clear();
    return CAN_Interface_Start(code, ch, err, actual);
}

QString canBinDir()
{
    const QString dir = binDir();
    if (!dir.isEmpty())
        return dir;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
}

namespace {
const char* kDrivers[] = {"libpcan_usb.so", "libpcan_pci.so", "libpcanbasic.so", "libsieca132.so"};
}

void CanBusFixture::SetUp()
{
    std::string err;
    ASSERT_TRUE(hub.start(kiv::can::HubOptions{}, &err)) << err;
    // The port is kept so that restartHub can come back where KIV_CANHUB already points.
    m_port = hub.port();
    m_address = hub.address();
    setenv("KIV_CANHUB", m_address.c_str(), 1);
    kivtest::resetAllState();
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::can::setDriverFolder(canBinDir());
    // Cleared here and again in TearDown, so driver settings made by one test do not reach the
    // next.
    for (const char* d : kDrivers)
        kiv::can::driverControl(QString::fromLatin1(d), QStringLiteral("clear"));
    kiv::can::VirtualBusClient::setHubProgram((canBinDir() + QStringLiteral("/kiv-canhub")).toStdString());
    kivtest::clearPromptHistory();
    // Prompts are answered with their default, so a test does not wait for a user.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
}

void CanBusFixture::TearDown()
{
    // Channels 0 and 1 are closed while the hub is still running; it stops further down.
    for (int16_t ch = 0; ch < 2; ++ch) {
        if (gCanChannelOpen[size_t(ch)]) {
            // The call gets a copy, so the loop counter cannot be changed through the argument.
            int16_t c = ch;
            CAN_Interface_Close(c);
        }
    }
    for (const char* d : kDrivers)
        kiv::can::driverControl(QString::fromLatin1(d), QStringLiteral("clear"));
    kiv::prompt::clearScriptedHandler();
    kivtest::rewireCanAccess();
    hub.stop();
    unsetenv("KIV_CANHUB");
}

void CanBusFixture::stopHub() { hub.stop(); }

void CanBusFixture::restartHub()
{
    hub.stop();
    kiv::can::HubOptions o;
    // Without the saved port, the new hub could listen somewhere other than the address in the
    // environment.
    o.port = m_port;
    std::string err;
    // A failed assertion leaves only this function; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(hub.start(o, &err)) << err;
}

} // namespace kivtest
