// Adapter status.
#include "can/can_status.h"
#include "can/adapters/adapter_operations.h"
#include "can/can_access.h"
#include "can/can_error_text.h"
#include "can/adapters/adapter_families.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

namespace {
// The driver library of the adapter in use and the slot's device in it.
kiv::can::DriverLibrary* slotLibrary(int16_t slot, int32_t& device)
{
    const kiv::can::AdapterFamily* f = kiv::can::adapterFamily(gCanInterface);
    if (!f)
        return nullptr;
    const QString lib = f->wrapperLibrary.isEmpty() ? f->library : f->wrapperLibrary;
    device = gCanInterface == kiv::can::kPcanBasic ? gCanApiClients[size_t(slot)].BasicChannel : 0;
    return kiv::can::DriverLibrary::get(lib);
}

// The frames the slot's channel lost since its open, as its driver library counts them.
uint32_t lostFrames(int16_t slot)
{
    int32_t device = 0;
    kiv::can::DriverLibrary* l = slotLibrary(slot, device);
    return l ? l->lost(device) : 0;
}

// Whether the slot's bus had an error and is sound again.
bool soundAgain(int16_t slot)
{
    int32_t device = 0;
    kiv::can::DriverLibrary* l = slotLibrary(slot, device);
    return l && l->busCondition(device) == 1;
}
} // namespace

int32_t CAN_Interface_Status(QString& text, int16_t slot)
{
    if (slot < 0 || slot >= kCanChannelCount || !gCanChannelOpen[size_t(slot)]) {
        text = LNG_Get_Text(4015);
        return 0;
    }
    // Sontheim, Vector XL and the CAN-API 2 of this build make no call (0).
    const int32_t status = kiv::can::activeAdapterOperations().status(gCanInterface, slot);
    text = CAN_Error_Text(status, slot);
    // frames lost to overruns are told apart: the bus is not faulty for them
    if (const uint32_t lost = lostFrames(slot); lost > 0)
        text += QStringLiteral("; ") + LNG_Get_Text(4016).arg(lost);
    if (status == 0 && soundAgain(slot))
        text += QStringLiteral("; ") + LNG_Get_Text(4022);
    return status;
}

int16_t CAN_Interface_Status_Reset(int16_t slot, QString& text)
{
    if (CAN_Interface_Status(text, slot) == 0)
        return 0;
    const int16_t r = CAN_Interface_Reset_Complete(slot, text);
    return r == 0 ? 7 : r;
}
