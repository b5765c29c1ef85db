// A second process on the virtual bus for CAN tests and benchmarks: the running test or
// benchmark program started again in peer mode, opening the CAN layer on an adapter of
// its own and echoing every frame back with the identifier plus one.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivtest {

constexpr int32_t kPeerReadyId = 0x700;   // sent by the peer once open
constexpr int32_t kPeerStopId = 0x7FF;    // ends the peer
constexpr int32_t kPeerCountId = 0x701;   // count mode: "how many did you get" (answer: same id, count and µs)

// Runs the peer loop in this process when the environment asks for it (KIV_CAN_PEER set):
// returns the process exit code then, -1 when this process is no peer.
int runCanPeerIfAsked();

// Starts this program as a peer on adapter, bit-timing code, with the arguments that
// select peer mode (a gtest filter for tests). The hub is the one in KIV_CANHUB.
bool startCanPeer(QProcess& process, int16_t adapter, int32_t code, const QStringList& arguments);

} // namespace kivtest
