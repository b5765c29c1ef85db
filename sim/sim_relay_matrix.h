// The programming box's relay matrix as a node on its own bus: it takes request frames
// 998 and answers 1254, keeps the 54 relays and the LED outputs, logs every frame, and
// tells from its relays what the module plugged into the box sees (supply, CAN, the
// bootloader pin) and whether something was damaged.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace kiv::sim {

// Which matrix buses (1..9) carry the module's lines, as its adapter wires them.
struct BoxWiring {
    std::vector<int> supply;   // the module's supply pins
    std::vector<int> ground;
    int canH = 0;
    int canL = 0;
    int hwBl = 0;              // 0: no bootloader pin
};

struct RelayKnobs {
    bool silent = false;
    int replyDelayMs = 0;
    bool wrongEcho = false;
    bool dropRequestedBit = false;   // one requested relay bit missing in the reply
    bool shortReply = false;         // DLC 7
    bool extendedReply = false;
    int silentAfter = -1;            // answers this many requests, then none; -1 always
};

struct RelayLogEntry {
    uint64_t ms = 0;                 // time of the frame
    bool fromMatrix = false;         // true for a reply
    CAN_Message frame;
};

// What the module sees through the box.
struct BoxOutputs {
    bool powered = false;
    bool onCan = false;
    bool hwBlHigh = false;
};

class SimRelayMatrix {
public:
    static constexpr int32_t kRequestId = 998;
    static constexpr int32_t kReplyId = 998 + 256;

    // A frame seen on the box's bus.
    void receive(const CAN_Message& frame, uint64_t nowMs);
    // Replies due by nowMs.
    std::vector<CAN_Message> takeDue(uint64_t nowMs);
    bool hasPending() const { return !m_out.empty(); }

    RelayKnobs& knobs() { return m_knobs; }
    void setWiring(const BoxWiring& w) { m_wiring = w; }
    const BoxWiring& wiring() const { return m_wiring; }

    // Relay k = row * 9 + bus - 1 with the rows of COM 1..6: 1, 3, 5, 0, 2, 4.
    static int relayOf(int com, int bus);
    bool relay(int com, int bus) const;
    const std::array<uint8_t, 7>& mask() const { return m_mask; }
    uint8_t leds() const { return m_leds; }
    bool canLs() const { return m_mask[6] & 64; }
    bool canSw() const { return m_mask[6] & 128; }

    BoxOutputs outputs() const;
    // Set once a bus was on GND and on a supply at once, or 12 V and 24 V were on at once.
    bool damaged() const { return !m_damage.isEmpty(); }
    const QString& damage() const { return m_damage; }

    const std::vector<RelayLogEntry>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    int requestsSeen() const { return m_requests; }

private:
    void checkDamage();
    struct Pending {
        CAN_Message frame;
        uint64_t due;
    };
    RelayKnobs m_knobs;
    BoxWiring m_wiring;
    std::array<uint8_t, 7> m_mask{};
    uint8_t m_leds = 0;
    std::deque<Pending> m_out;
    std::vector<RelayLogEntry> m_log;
    QString m_damage;
    int m_requests = 0;
};

} // namespace kiv::sim
