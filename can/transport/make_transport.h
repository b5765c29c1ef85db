// Transport names to transports.
#pragma once

#include "can/transport/can_transport.h"
#include <memory>
#include <string>

namespace kiv::can {

// The transport for a name; nullptr with errorText for a name that is not understood.
//   "vbus:<bus>"              the virtual bus <bus> on the default hub
//   "vbus:<bus>@<host:port>"  the virtual bus <bus> on that hub
//   "socketcan:<interface>"   a Linux SocketCAN interface (can0 ...)
std::unique_ptr<CanTransport> makeTransport(const std::string& name, std::string* errorText);

} // namespace kiv::can
