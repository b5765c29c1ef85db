/*
 * Resolves the exports of the CAN-API 2 library into one shared table of function pointers and
 * hands that table out. The table is filled again when the driver generation has moved or while no
 * library is loaded, and a name that is not found gets a stub, so callers need no null checks. The
 * registry folder and the transport of a net bypass the table and go as text commands to the
 * library's control entry.
 */
#include "can/adapters/can_api2/can_api2_driver_calls.h"

#include "can/adapters/driver_generation.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "platform/registry/registry_store.h"
#include "shell/helpers/batch_exit.h"

namespace kiv::can::canapi2 {

namespace {

// Takes the signature of the slot it fills, so a call without a driver returns kNoDriver and
// leaves its out arguments untouched.
template <typename R, typename... A>
struct Stub {
    static R call(A...) { return kNoDriver; }
};

template <typename R, typename... A>
void bind(DriverLibrary* lib, R (*&slot)(A...), const char* name)
{
    auto f = lib ? lib->fn<R (*)(A...)>(name) : nullptr;
    slot = f ? f : &Stub<R, A...>::call;
}

struct Resolved {
    DriverCalls calls{};
    DriverLibrary* lib = nullptr;
    uint32_t generation = 0;
    QString registryFolder;
};
Resolved gResolved;

DriverLibrary* lib() { return DriverLibrary::get(driverLibraryName(kCanApi2)); }

// The driver reads its nets from the same registry as the program.
void syncRegistryFolder()
{
    Resolved& r = gResolved;
    if (!r.lib)
        return;
    const QString folder = kiv::registry::folder();
    // The folder is remembered only once the library has answered 0, so a refused command is sent
    // again at the next sync.
    if (folder != r.registryFolder && r.lib->control(QStringLiteral("registry ") + folder) == 0)
        r.registryFolder = folder;
}

} // namespace

const DriverCalls& calls()
{
    Resolved& r = gResolved;
    // Without a library this stays true, so each call tries to load it again and rebinds the stubs
    // until that succeeds.
    if (r.generation != driverGeneration() || !r.lib) {
        r.lib = lib();
        DriverCalls& c = r.calls;
        bind(r.lib, c.setDeviceName, "CAN_SetDeviceName");
        bind(r.lib, c.registerClient, "CAN_RegisterClient");
        bind(r.lib, c.connectToNet, "CAN_ConnectToNet");
        bind(r.lib, c.disconnectFromNet, "CAN_DisconnectFromNet");
        bind(r.lib, c.removeClient, "CAN_RemoveClient");
        bind(r.lib, c.resetClient, "CAN_ResetClient");
        bind(r.lib, c.removeNet, "CAN_RemoveNet");
        bind(r.lib, c.status, "CAN_Status");
        bind(r.lib, c.getClientParam, "CAN_GetClientParam");
        bind(r.lib, c.getNetParam, "CAN_GetNetParam");
        bind(r.lib, c.setNetParam, "CAN_SetNetParam");
        bind(r.lib, c.setHwParam, "CAN_SetHwParam");
        bind(r.lib, c.setClientFilter, "CAN_SetClientFilter");
        bind(r.lib, c.registerNet, "CAN_RegisterNet");
        bind(r.lib, c.read, "CAN_Read");
        bind(r.lib, c.write, "CAN_Write");
        r.generation = driverGeneration();
        r.registryFolder.clear();
        syncRegistryFolder();
    }
    return r.calls;
}

bool libraryPresent()
{
    const bool present = Check_Dll(DriverLibrary::pathOf(driverLibraryName(kCanApi2))) != 0 && lib() != nullptr;
    if (present) {
        calls();
        syncRegistryFolder();
    }
    return present;
}

void setNetTransport(uint8_t net, int16_t slot)
{
    // Net 2 gives "transport 2 " followed by the transport's name; the blank separates the two
    // arguments.
    if (DriverLibrary* l = lib())
        l->control(QStringLiteral("transport %1 ").arg(net) + transportName(kCanApi2, slot));
}

bool waitClient(uint8_t client, int timeoutMs)
{
    DriverLibrary* l = lib();
    return l && l->wait(client, timeoutMs);
}

} // namespace kiv::can::canapi2
