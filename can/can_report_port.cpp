/*
 * Keeps the one CanReportPort that callers share by reference. Until setCanReportPort replaces it,
 * its queries answer false and its actions do nothing, so each member can be called from the
 * start; the default preExitProcess returns to its caller.
 */
#include "can/can_report_port.h"

namespace kiv::can {

namespace {
CanReportPort defaults()
{
    CanReportPort p;
    p.flashCmdMode = [] { return false; };
    p.silentMode = [] { return false; };
    p.moduleSearchActive = [] { return false; };
    p.flasherVisible = [] { return false; };
    p.preExitProcess = [](int16_t) {};
    p.productionExtLog = [](const QString&) {};
    p.productionRichText = [](const QString&) {};
    p.systemLog = [](const QString&) {};
    return p;
}
} // namespace

CanReportPort& canReportPort()
{
    static CanReportPort p = defaults();
    return p;
}

void setCanReportPort(CanReportPort port) { canReportPort() = std::move(port); }

void resetCanReportPort() { canReportPort() = defaults(); }

} // namespace kiv::can
