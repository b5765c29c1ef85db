// Adapter error texts.
#include "can/can_error_text.h"
#include "can/adapters/adapter_operations.h"
#include "shell/settings/settings_flasher.h"

QString CAN_Error_Text(int32_t code, int16_t slot)
{
    QString text = kiv::can::activeAdapterOperations().errorText(code, slot);
    // A code of a lost link comes with the reason the transport gave.
    if (code != 0)
        if (const QString why = kiv::can::transportErrorText(gCanInterface); !why.isEmpty())
            text += QStringLiteral("\r\n") + why;
    return text;
}
