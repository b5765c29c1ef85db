// Adapter status.
#include "can/can_status.h"
#include "can/adapters/adapter_operations.h"
#include "can/can_access.h"
#include "can/can_error_text.h"
#include "can/can_globals.h"
#include "shell/settings/settings.h"
#include "shell/texts/lng.h"

int32_t CAN_Interface_Status(QString& text, int16_t slot)
{
    if (slot < 0 || slot >= kCanChannelCount || !gCanChannelOpen[size_t(slot)]) {
        text = LNG_Get_Text(85);
        return 0;
    }
    // Sontheim, Vector XL and the CAN-API 2 of this build make no call (0).
    const int32_t status = kiv::can::activeAdapterOperations().status(gCanInterface, slot);
    text = CAN_Error_Text(status, slot);
    return status;
}

int16_t CAN_Interface_Status_Reset(int16_t slot, QString& text)
{
    if (CAN_Interface_Status(text, slot) == 0)
        return 0;
    const int16_t r = CAN_Interface_Reset_Complete(slot, text);
    return r == 0 ? 7 : r;
}
