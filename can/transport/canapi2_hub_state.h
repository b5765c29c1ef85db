// The CAN-API 2 driver state that every process on the machine shares: per device (driver
// name) its nets and its registered clients. The hub keeps it and answers the driver
// libraries' commands one at a time, so no two processes ever see it half changed.
//
// A command is tab-separated fields: the verb, the device, then the verb's arguments; the
// answer starts with the driver's result code, followed by tab-separated values.
//   loadnets  dev  h,name,hw,code ...   nets of the registry; a net handle once known stays
//   register  dev  name                 -> code  client handle
//   remove    dev  client
//   connect   dev  client  netname      -> code  net  bitcode
//   disconnect dev client  net
//   clientparam dev client param        3 -> name; 22 -> connected net (0 none)
//   netparam  dev  net  param           3 -> name; 7 -> code; 19 -> hw; 20 -> clients (a,b,...)
//   removenet dev  net
//   registernet dev net name hw code
//   sethw     dev  hw  param  value     7 -> every net on the hardware runs at value
//   netcode   dev  net                  -> code  bitcode (the net's current rate)
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kiv::can {

class CanApi2HubState {
public:
    std::string handle(const std::string& command);

private:
    struct Net {
        std::string name;
        uint32_t hw = 0;
        uint32_t code = 0;
    };
    struct Client {
        std::string name;
        uint32_t net = 0;
    };
    struct Device {
        std::map<uint32_t, Net> nets;        // handle 1..32
        std::map<uint32_t, bool> knownNets;  // handles ever defined (removed ones stay known)
        std::map<uint32_t, Client> clients;  // handle 1..32
    };
    std::map<std::string, Device> m_devices;
};

} // namespace kiv::can
