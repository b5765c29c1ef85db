/*
 * Filters CAN messages into a text list and passes display work to a replaceable port. Each
 * accepted message is counted and appended at once, while captions and the current line are
 * renewed at a slower pace. The list and the port live for the whole process, and the registered
 * reset empties the data.
 */
#include "flasher/can_trace.h"

#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/tick.h"
#include "platform/state/port.h"
#include "platform/state/reset_registry.h"

void CAN_Trace_Msg(const CAN_Message& msg, uint8_t direction)
{
    if (msg.MSGTYPE >= 3 || gCanTraceActive != 1)
        return;
    kiv::trace::TraceList& list = kiv::trace::traceList();
    if (list.listActive) {
        if (direction)
            ++gTraceRxCount;
        else
            ++gTraceTxCount;
    }
    if (!list.listActive)
        return;
    list.lines.append((direction ? "Rx ID: " : "Tx ID: ") + CAN_Msg_To_Text(msg));
    kiv::trace::traceListPort().checkOverrun();
    const uint32_t now = kiv::protocol::tickMs();
    // Unsigned subtraction keeps the interval right when the tick counter wraps. At 100 ms the
    // refresh still waits, at 101 ms it runs.
    if (uint32_t(now - list.lastRefreshTick) <= 100)
        return;
    list.lastRefreshTick = now;
    list.txCaption = QString::number(gTraceTxCount);
    list.rxCaption = QString::number(gTraceRxCount);
    ++list.refreshCount;
    // With 10 lines or fewer, or in states 1 and 5, the current line stays where it was.
    if (list.lines.size() >= 11 && gCanState != 1 && gCanState != 5)
        list.currentLine = int(list.lines.size()) - 1;
    kiv::trace::traceListPort().refreshed();
}

namespace kiv::trace {

namespace {
TraceListPort defaults()
{
    TraceListPort p;
    p.checkOverrun = [] {};
    p.refreshed = [] {};
    return p;
}
using Slot = kiv::state::PortSlot<TraceListPort, defaults>;
} // namespace

TraceListPort& traceListPort() { return Slot::get(); }
void setTraceListPort(TraceListPort port) { Slot::set(std::move(port)); }
void resetTraceListPort() { Slot::reset(); }

TraceList& traceList()
{
    static TraceList list;
    return list;
}

void resetTrace()
{
    // listActive is left alone, so clearing does not switch the list off.
    TraceList& l = traceList();
    l.lines.clear();
    l.txCaption.clear();
    l.rxCaption.clear();
    l.currentLine = -1;
    l.refreshCount = 0;
    l.lastRefreshTick = 0;
    gTraceTxCount = 0;
    gTraceRxCount = 0;
}

KIV_REGISTER_RESET(Stores, resetTrace)

} // namespace kiv::trace
