/*
 * Answers the text commands by which several processes share one driver state. A command is split
 * at its tabs, its device is looked up without regard to case, and the verb then reads or changes
 * that device's nets and clients. A connection is kept in one place, the net handle inside the
 * client, so the users of a net are found by going through the clients. Handle 0 means no net,
 * which is why handles start at 1. Nothing here locks, so the caller must pass in one command at a
 * time.
 */
#include "can/transport/canapi2_hub_state.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace kiv::can {

namespace {

// The driver's codes this state answers with.
constexpr int32_t kOk = 0, kNetInUse = 0x800, kIllHw = 0x1400, kIllNet = 0x1800, kIllClient = 0x1C00,
                  kResource = 0x2000, kIllParamType = 0x4000, kIllParamVal = 0x8000;
constexpr uint32_t kHandles = 32;

// Keeps empty fields, since arguments are found by position. getline gives no item after a final
// separator, so that one is added by hand: "a\t" gives "a" and "". An empty string gives no
// fields.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        out.push_back(item);
    if (!s.empty() && s.back() == sep)
        out.emplace_back();
    return out;
}

// Base 0 takes decimal and 0x numbers alike. Text without digits, or a missing argument, gives 0,
// which is no valid handle and so fails the lookups.
uint32_t number(const std::string& s) { return uint32_t(std::strtoul(s.c_str(), nullptr, 0)); }

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Codes travel in decimal: kNetInUse goes out as "2048".
std::string answer(int32_t code) { return std::to_string(code); }

} // namespace

std::string CanApi2HubState::handle(const std::string& command)
{
    const std::vector<std::string> f = split(command, '\t');
    if (f.size() < 2)
        return answer(kIllParamType);
    const std::string& verb = f[0];
    // The device is created at its first mention, even if the command then fails. Until loadnets
    // or registernet has run it has no nets.
    Device& d = m_devices[lower(f[1])];
    // A missing argument reads as an empty string, so a short command does not read past the
    // fields.
    auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };

    if (verb == "loadnets") {
        for (size_t i = 2; i < f.size(); ++i) {
            const std::vector<std::string> n = split(f[i], ',');
            if (n.size() < 4)
                continue;
            const uint32_t h = number(n[0]);
            // The first definition of a handle wins. Processes that load the same nets later do
            // not undo a rate set by sethw or bring back a net that removenet took away.
            if (h < 1 || h > kHandles || d.knownNets.count(h))
                continue;
            d.knownNets[h] = true;
            d.nets[h] = Net{n[1], number(n[2]), number(n[3])};
        }
        return answer(kOk);
    }
    if (verb == "register") {
        // The lowest free handle is given out, so the handle of a removed client is used again.
        // With all 32 taken the answer is kResource.
        for (uint32_t h = 1; h <= kHandles; ++h)
            if (!d.clients.count(h)) {
                d.clients[h] = Client{arg(2), 0};
                return answer(kOk) + "\t" + std::to_string(h);
            }
        return answer(kResource);
    }
    if (verb == "remove") {
        // The client's connection goes with it, so it no longer keeps removenet from taking the
        // net.
        return answer(d.clients.erase(number(arg(2))) ? kOk : kIllClient);
    }
    if (verb == "connect") {
        auto c = d.clients.find(number(arg(2)));
        if (c == d.clients.end())
            return answer(kIllClient);
        // Names are compared exactly, case included, and of two nets with the same name the lower
        // handle is taken. A client that is already connected moves to the new net without a
        // disconnect.
        for (auto& [h, n] : d.nets)
            if (n.name == arg(3)) {
                c->second.net = h;
                return answer(kOk) + "\t" + std::to_string(h) + "\t" + std::to_string(n.code);
            }
        return answer(kIllNet);
    }
    if (verb == "disconnect") {
        auto c = d.clients.find(number(arg(2)));
        if (c == d.clients.end())
            return answer(kIllClient);
        // The test for 0 is needed: an unconnected client that names net 0 would otherwise match
        // and get kOk.
        if (c->second.net == 0 || c->second.net != number(arg(3)))
            return answer(kIllNet);
        c->second.net = 0;
        return answer(kOk);
    }
    if (verb == "clientparam") {
        auto c = d.clients.find(number(arg(2)));
        if (c == d.clients.end())
            return answer(kIllClient);
        const uint32_t p = number(arg(3));
        if (p == 3)
            return answer(kOk) + "\t" + c->second.name;
        if (p == 22)
            return answer(kOk) + "\t" + std::to_string(c->second.net);
        return answer(kIllParamType);
    }
    if (verb == "netparam" || verb == "netcode") {
        auto n = d.nets.find(number(arg(2)));
        if (n == d.nets.end())
            return answer(kIllNet);
        // netcode is netparam with the parameter fixed to 7, so it needs no third argument.
        const uint32_t p = verb == "netcode" ? 7 : number(arg(3));
        if (p == 3)
            return answer(kOk) + "\t" + n->second.name;
        if (p == 7)
            return answer(kOk) + "\t" + std::to_string(n->second.code);
        if (p == 19)
            return answer(kOk) + "\t" + std::to_string(n->second.hw);
        if (p == 20) {
            std::string list;
            // Clients 1 and 3 on the net give "1,3"; with none the value after the tab is empty.
            for (const auto& [h, c] : d.clients)
                if (c.net == n->first)
                    list += (list.empty() ? "" : ",") + std::to_string(h);
            return answer(kOk) + "\t" + list;
        }
        return answer(kIllParamType);
    }
    if (verb == "removenet") {
        const uint32_t h = number(arg(2));
        if (!d.nets.count(h))
            return answer(kIllNet);
        for (const auto& [ch, c] : d.clients)
            if (c.net == h)
                return answer(kNetInUse);
        // The handle stays in knownNets, so a later loadnets skips it; only registernet can define
        // it again.
        d.nets.erase(h);
        return answer(kOk);
    }
    if (verb == "registernet") {
        const uint32_t h = number(arg(2));
        if (h < 1 || h > kHandles || arg(3).empty())
            return answer(kIllParamVal);
        if (d.nets.count(h))
            return answer(kIllNet);
        d.knownNets[h] = true;
        d.nets[h] = Net{arg(3), number(arg(4)), number(arg(5))};
        return answer(kOk);
    }
    if (verb == "sethw") {
        const uint32_t hw = number(arg(2));
        if (number(arg(3)) != 7)
            return answer(kIllParamType);
        bool any = false;
        // The rate belongs to the hardware, so the nets that share it change together. Later
        // connect and netcode answers carry the new code.
        for (auto& [h, n] : d.nets)
            if (n.hw == hw) {
                n.code = number(arg(4));
                any = true;
            }
        return answer(any ? kOk : kIllHw);
    }
    return answer(kIllParamType);
}

} // namespace kiv::can
