// State 5 of the CAN automaton: the download of the S19 blocks into the selected module.
// The tick calls downloadReceive for every received message (after its own receive rules,
// in every state) and downloadStep once per tick while gCanState is 5.
#pragma once

#include "can/can_message.h"

#include <QByteArray>
#include <cstdint>

namespace kiv::automaton {

class CanAutomaton;

// The download's receive rules for one message (erase answers, restart with baud change,
// announcements); sets flags in automaton.memory().
void downloadReceive(CanAutomaton& automaton, const CAN_Message& msg);
// One step of the download.
void downloadStep(CanAutomaton& automaton);
// Reads until the ST7521 answer on 7F1h is there: 0 with its status (0xFF for an answer
// without status byte), 1 after more than 100,000 reads or when no frame has come for a
// second. An empty queue waits on the bus for the next frame instead of reading again.
int16_t st7521Answer(int16_t channel, int& status);

} // namespace kiv::automaton

// Sends one block in frames of 8 bytes (the last 1..8), each waiting for its answer; the
// whole block has 1000 ms. 0 all frames answered (or an error answer was recorded in
// flashErrKind/flashErrCode: 2 status code, 3 module error code), 1 a send failed or the
// time passed.
int16_t Flash_Send_Block(int32_t id, int16_t msgType, const QByteArray& block, int32_t& flashErrKind,
                         int32_t& flashErrCode);
