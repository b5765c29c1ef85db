// A SocketCAN interface's link as the kernel reports it: present, up, bit rate; and the
// bit-rate setting through the kernel's CAN netlink interface.
#pragma once

#include "can/transport/socketcan_bittiming.h"

#include <cstdint>
#include <string>

namespace kiv::can {

struct SocketCanLink {
    bool present = false;
    bool up = false;
    bool hasBitTiming = false;   // false for an interface without a bit rate (vcan)
    uint32_t bitrate = 0;        // bit/s; 0 when not set yet
    uint32_t clock = 0;          // CAN clock in Hz; 0 unknown
    // the segments in time quanta and the quantum in ns, as the kernel has them
    uint32_t tq = 0, propSeg = 0, phaseSeg1 = 0, phaseSeg2 = 0, sjw = 0;
    uint32_t txQueueLength = 0;  // the kernel's txqueuelen
    // The controller's state as the kernel reports it (CAN_STATE_*), -1 when it reports none
    // (vcan); its transmit and receive error counters, -1 when not reported.
    int state = -1;
    int txErrors = -1, rxErrors = -1;
    bool busOff() const;
    // the transmit side error passive (what a sender alone on the bus comes to)
    bool transmitPassive() const;
};

SocketCanLink socketCanLink(const std::string& name);

// Brings the interface to the bit timing of the word and up: down, timing set, up, when
// it runs at another rate or is down. false with the text saying what is wrong and the
// command that puts it right, when the program may not (no right to configure the network).
// failure holds the kind, the rates and the kernel's own error number of the first call
// that failed. exact: the word's own segments too (the user's own word), on a controller at
// the SJA1000 clock, when the interface runs at the rate with other ones.
bool prepareSocketCanLink(const std::string& name, uint16_t code, SocketCanFailure& failure, bool exact = false);
bool prepareSocketCanLink(const std::string& name, uint16_t code, std::string& error);
// Whether the interface serves the word as it runs, without any change: up, and at the
// word's rate where it has one. failure holds the rates (and NotFound) when not.
bool socketCanLinkServes(const std::string& name, uint16_t code, SocketCanFailure& failure, bool exact = false);

} // namespace kiv::can
