/*
 * Builds the surroundings a service window test runs in and takes them down again. The constructor
 * resets the shared program state, starts a private simulated bus, binds the service windows and
 * opens the system window, then scans if asked. Tests check ok() before they go on, since a failed
 * step leaves the rest undone. The destructor works in the opposite direction, with windows going
 * before the bus. EEPROM access goes through the bus, past the windows.
 */
#include "tests/service/service_window_rig.h"
#include "windows/main/wiring.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "windows/service/moduledata/frm_moduldaten.h"
#include "service/moduledata/module_access.h"
#include "windows/service/orn/frm_addon_orn.h"
#include "records/service_window_flags.h"
#include "service/service_window_port.h"
#include "service/service_windows.h"
#include "windows/service/velk/frm_addon_velk.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_host.h"
#include "sim/sim_module.h"
#include "tests/common/flasher_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace servicetest {

// Drops the scripted prompt handler and the module access too, so a test installs its own after
// this call.
void resetServiceState()
{
    kivtest::resetFlasherState();
    kiv::flasher::resetSystemWindowServices();
    kiv::service::resetServiceWindows();
    // Wires the windows again after the two resets above, which therefore have to come first.
    kiv::wiring::wireWindows();
    kiv::service::resetServiceWindowFlags();
    kiv::service::setModuleAccess(nullptr);
    kiv::service::setServiceWindowPort({});
    kiv::prompt::clearScriptedHandler();
    kivtest::clearPromptHistory();
    kivtest::profiles::language(2);
    gFlashCmdMode = 0;
    gKivMode = 0;
    gFlasherOld = 0;
    gPeakBaudRate = kiv::sim::codeOfBaudNumber(5);
    gBootloaderID = 0x1FFFFFF0;
    gBlMsgType = 2;
    gBootloaderNibble = 0;
}

SystemRig::SystemRig(const std::vector<kiv::sim::ModuleConfig>& modules, bool scanNow)
{
    resetServiceState();
    m_bus = std::make_unique<kivtest::ModsimBus>(modules);
    if (!m_bus->ok()) {
        m_error = m_bus->error();
        return;
    }
    // Bound before the system window opens, so that its buttons lead to the real windows.
    kiv::windows::setWindowOpener(kiv::windows::Window::frmModuldaten, {kiv::moduledata::showModuleDataWindow, {}});
    kiv::windows::setWindowOpener(kiv::windows::Window::frmAddOnVelk, {kiv::velk::showVelkWindow, {}});
    kiv::windows::setWindowOpener(kiv::windows::Window::frmAddOnORN, {kiv::orn::showOrnWindow, {}});
    kiv::flasher::installSystemWindow();
    frmSystem_Show();
    m_system = kiv::flasher::systemWindow();
    if (!m_system) {
        m_error = QStringLiteral("no system window");
        return;
    }
    if (scanNow && !scan()) {
        m_error = QStringLiteral("scan found %1 modules").arg(gModCount);
        return;
    }
    m_ok = true;
}

// Also runs after a constructor that returned early, so it must cope with windows that were never
// opened; deleting a null pointer does nothing.
SystemRig::~SystemRig()
{
    for (QWidget* w : {static_cast<QWidget*>(kiv::moduledata::moduleDataWindow()),
                       static_cast<QWidget*>(kiv::velk::velkWindow()), static_cast<QWidget*>(kiv::orn::ornWindow())})
        delete w;
    kiv::prompt::clearScriptedHandler();
    frmSystem_Unload();
    QCoreApplication::processEvents();
    kiv::flasher::resetSystemWindowServices();
    m_bus.reset();
    kiv::service::resetServiceWindows();
    kiv::wiring::wireWindows();
    gFlasherVisible = 0;
}

// True only if a sweep found at least one module. A sweep that ends with none is repeated, while
// one still running after 8 seconds gives up at once.
bool SystemRig::scan()
{
    // a loaded machine may let the first sweep's answers come late: up to three sweeps
    for (int sweep = 0; sweep < 3; ++sweep) {
        QTest::mouseClick(m_system->cbScan, Qt::LeftButton);
        if (!QTest::qWaitFor([] { return gCanState == 0; }, 8000))
            return false;
        if (gModCount >= 1)
            return true;
    }
    return false;
}

// Returns a copy of the moment. Later writes do not show in it, so tests fetch it again, or keep
// an old one to compare with.
QByteArray SystemRig::eeprom(int module)
{
    QByteArray e;
    m_bus->withModule(module, [&](kiv::sim::SimModule& m) { e = m.eeprom(); });
    return e;
}

// Overwrites bytes in place; at plus the length must stay within the EEPROM.
void SystemRig::poke(int at, const QByteArray& bytes, int module)
{
    m_bus->withModule(module, [&](kiv::sim::SimModule& m) {
        for (int i = 0; i < bytes.size(); ++i)
            m.eeprom()[at + i] = bytes[i];
    });
}

// Renders the widget itself, so no visible screen is needed. A picture of the same name is
// replaced.
QString screenshot(QWidget* w, const QString& name)
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    return w->grab().save(path) ? path : QString();
}

} // namespace servicetest
