// Trace texts of CAN messages and the hand-over of sent and received messages to the trace.
#pragma once

#include "can/can_message.h"
#include "can/can_message_build.h"   // CAN_Msg_To_Text
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Adds the message to the trace list when the trace pane is shown (gCanTraceActive 1)
// and the list is switched on; direction 0 sent, non-zero received.
void CAN_Trace_Msg(const CAN_Message& msg, uint8_t direction);

namespace kiv::trace {

// The trace list of the system window as plain data; the window shows it.
struct TraceList {
    bool listActive = false;        // chList1Active
    QStringList lines;              // List1
    QString txCaption;              // lbMessageTX
    QString rxCaption;              // lbMessageRX
    int currentLine = -1;           // List1's current line
    int refreshCount = 0;           // counter refreshes done
    uint32_t lastRefreshTick = 0;
};

TraceList& traceList();

// The window that shows the list; the defaults do nothing (no window shows it).
struct TraceListPort {
    std::function<void()> checkOverrun;   // Check_List1_Overrun of the window
    std::function<void()> refreshed;      // the window re-reads captions and line
};
TraceListPort& traceListPort();
void setTraceListPort(TraceListPort port);
void resetTraceListPort();
// Empties the list and the counters (the window's clear button, tests).
void resetTrace();

} // namespace kiv::trace
