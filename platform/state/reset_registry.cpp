/*
 * Collects resets as they register and runs them by scanning the whole list once per phase.
 */
#include "platform/state/reset_registry.h"

namespace kiv::state {
namespace {
std::vector<RegisteredReset>& registry()
{
    // Built on first call, because registrations during other files' static initialisation may
    // come before this file's own.
    static std::vector<RegisteredReset> r;
    return r;
}
} // namespace

bool registerReset(const char* name, ResetPhase phase, void (*reset)(), bool (*atDefaults)())
{
    registry().push_back({name, phase, reset, atDefaults});
    return true;
}

const std::vector<RegisteredReset>& registeredResets() { return registry(); }

void runRegisteredResets()
{
    for (ResetPhase phase : {ResetPhase::Windows, ResetPhase::Stores, ResetPhase::Ports})
        for (const RegisteredReset& r : registry())
            if (r.phase == phase)
                r.reset();
}

} // namespace kiv::state
