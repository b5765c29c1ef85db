/*
 * Keeps one process-wide GraphWindowPort, which callers replace whole, change through the returned
 * reference, or set back to a default-constructed one.
 */
#include "graph/window/graph_window_port.h"

namespace kiv::graphwin {

namespace {
GraphWindowPort& stored()
{
    static GraphWindowPort p;
    return p;
}
} // namespace

void setGraphWindowPort(GraphWindowPort port) { stored() = std::move(port); }
GraphWindowPort& graphWindowPort() { return stored(); }
void resetGraphWindowPort() { stored() = GraphWindowPort{}; }

} // namespace kiv::graphwin
