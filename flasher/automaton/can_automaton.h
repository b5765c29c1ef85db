// The CAN automaton CAN_Empfangsautomat: one tick drains the adapter's receive queue into
// flags and performs at most one step of the scan (state 1) or the download (state 5).
// Windows own the timers that tick it; tests call tick() directly.
#pragma once

#include "can/can_message.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// Values the automaton keeps from tick to tick.
struct CanAutomat_Memory {
    uint32_t tStep = 0;          // ms since the current step began
    uint32_t tState = 0;         // ms since the state last made progress
    int16_t ackAddress = 0;      // 1 the addressed module confirmed its address
    int16_t ackGeneral = 0;      // 1 release or restart acknowledged; 2 restart with baud change
    int16_t dataRead = 0;        // 1 the current module's data are complete
    int16_t startupMatch = 0;    // 1 a start-up message carried the expected address
    int16_t scanIndex = 0;       // module whose data the scan reads
    int16_t scanFound = 0;       // scan answers collected in this scan
    // Download values.
    int16_t eraseDone = 0;       // -1 running, 1 finished, 2 failed
    int16_t eraseStatus = 0;
    int16_t checksDone = 0;
    int16_t blockIndex = 0;
    int32_t flashErrKind = 0;    // 0 none, 2 status code, 3 flash error code, 1000 erase error
    int32_t flashErrCode = 0;
    int16_t moduleBaud = 0;      // module baud number, 0 none
    uint32_t tErase = 0;         // ms
    uint32_t tWrite = 0;         // ms
};

namespace kiv::automaton {

class CanAutomaton {
public:
    CanAutomaton();

    // One tick. Returns at once while a tick of this automaton is still running (a wait
    // inside it let the timer event through) or while another owner holds the queue.
    void tick();

    CanAutomat_Memory& memory() { return m_mem; }
    const CanAutomat_Memory& memory() const { return m_mem; }

    // Adds a line (a line break is appended) to the tick's log text.
    void log(const QString& line);
    // Hands the log text collected so far to the window now.
    void flushLog();

    // Why the last scan ended without reading the module's data ("" when it did not).
    const QString& scanFailure() const { return m_scanFailure; }

    // Leaves the current state: gCanState and gCanStep 0.
    static void leaveState();

    // The receive queue: a caller that reads the module answers itself takes it with a
    // token; ticks then leave the queue alone until the token is given back.
    int takeQueue();
    void releaseQueue(int token);
    bool queueTaken() const { return m_queueOwner != 0; }

    bool inTick() const { return m_inTick; }

    // Adapter channel the automaton reads and sends on.
    int16_t channel = 0;
    // Millisecond tick count; tests may replace it.
    std::function<uint32_t()> clock;

    // Everything back to the program-start state (tests).
    void reset();

private:
    void advanceClocks();
    void receive(const CAN_Message& msg);
    void receiveNew(const CAN_Message& msg);
    void receiveOld(const CAN_Message& msg);
    void enterScanNew(const uint8_t* b);
    void enterScanOld(const uint8_t* b);
    void oldNameFrame(const uint8_t* b);
    void scanStep();
    void scanTimeoutCheck();
    void scanReadModule();
    void scanModuleDone();
    void scanFinish();
    void showScanStatus();
    void checkAdapter();

    CanAutomat_Memory m_mem;
    bool m_firstTick = true;
    uint32_t m_lastStateTick = 0;
    uint32_t m_lastStepTick = 0;
    bool m_inTick = false;
    bool m_entered = false;        // a scan answer was entered during this tick
    bool m_nameCollecting = false; // OLD name answers being collected
    int m_queueOwner = 0;
    int m_nextToken = 1;
    QString m_log;
    QString m_scanFailure;
};

// The automaton both poll timers tick.
CanAutomaton& canAutomaton();

// Holds the receive queue for the lifetime of the object.
class QueueHold {
public:
    explicit QueueHold(CanAutomaton& a = canAutomaton()) : m_a(a), m_token(a.takeQueue()) {}
    ~QueueHold() { m_a.releaseQueue(m_token); }
    QueueHold(const QueueHold&) = delete;
    QueueHold& operator=(const QueueHold&) = delete;

private:
    CanAutomaton& m_a;
    int m_token;
};

} // namespace kiv::automaton

// One tick of the automaton (the poll timers' handler).
void CAN_Empfangsautomat();

// State 5 of the CAN automaton (can_automaton_download.cpp): the download of the S19 blocks
// into the selected module. The tick calls downloadReceive for every received message (after
// its own receive rules, in every state) and downloadStep once per tick while gCanState is 5.
namespace kiv::automaton {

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
