/*
 * Writes one frame to channel 0 and turns a closed channel or a failed write into a non-zero code
 * with its text in errText.
 */
#include "windows/service/monitor/monitor_send.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_error_text.h"
#include "can/can_status.h"

namespace kiv::monitor {

int32_t sendMonitorFrame(CAN_Message& frame, QString& errText)
{
    int16_t channel = 0;
    if (gCanChannelOpen[0] == 0) {
        CAN_Interface_Status(errText, 0);
        return 6;
    }
    int32_t sendTime = 0;
    int32_t r = CAN_Interface_Write(frame, channel, sendTime);
    if (r != 0) {
        errText = CAN_Error_Text(r, 0);
        return r;
    }
    // r is 0 here, so the call reports a success.
    CAN_Send_Error(frame, r);   // traces the sent frame
    return 0;
}

} // namespace kiv::monitor
