/*
 * Takes the program's state back between tests and binds its ports again through the functions the
 * test main stored. An empty function means that the level binds nothing there.
 */
#include "tests/common/state_reset.h"

#include "can/can_access_port.h"
#include "flasher/download/download_port.h"
#include "platform/state/reset_registry.h"

#include <utility>

namespace kivtest {
namespace {
LevelWiring& levelWiring()
{
    static LevelWiring w;
    return w;
}
} // namespace

void setLevelWiring(LevelWiring wiring) { levelWiring() = std::move(wiring); }

void resetAllState()
{
    // The resets run first, so that they cannot undo what ports() binds.
    kiv::state::runRegisteredResets();
    if (levelWiring().ports)
        levelWiring().ports();
}

void rewireCanAccess()
{
    if (levelWiring().canAccess)
        levelWiring().canAccess();
    else
        kiv::can::resetCanAccessPort();
}

void rewireDownload()
{
    if (levelWiring().download)
        levelWiring().download();
    else
        kiv::download::resetDownloadPort();
}

} // namespace kivtest
