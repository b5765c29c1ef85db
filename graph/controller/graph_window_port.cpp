#include "graph/controller/graph_window_port.h"

#include "platform/state/port.h"

namespace kiv::graphwin {

namespace {
GraphWindowPort noPort() { return {}; }
using Slot = kiv::state::PortSlot<GraphWindowPort, noPort>;
} // namespace

void setGraphWindowPort(GraphWindowPort port) { Slot::set(std::move(port)); }
GraphWindowPort& graphWindowPort() { return Slot::get(); }
void resetGraphWindowPort() { Slot::reset(); }

} // namespace kiv::graphwin
