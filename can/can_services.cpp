// Default bindings of the send-failure report.
#include "can/can_services.h"

#include <cstdio>
#include <cstdlib>

namespace kiv::can {

namespace {
CanServices defaults()
{
    CanServices s;
    s.flashCmdMode = [] { return false; };
    s.silentMode = [] { return false; };
    s.moduleSearchActive = [] { return false; };
    s.flasherVisible = [] { return false; };
    s.preExitProcess = [](int16_t code) { std::exit(code); };
    s.productionExtLog = [](const QString&) {};
    s.productionRichText = [](const QString&) {};
    s.systemLog = [](const QString&) {};
    return s;
}
} // namespace

CanServices& canServices()
{
    static CanServices s = defaults();
    return s;
}

void resetCanServices() { canServices() = defaults(); }

} // namespace kiv::can
