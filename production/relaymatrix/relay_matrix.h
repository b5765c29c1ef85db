// The relay matrix of the programming box: request and reply frames on the box's CAN
// channel, relay numbering, and the built-in table of the box's adapters.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;

constexpr int32_t kRmRequestId = 998;   // replies come on request + 256
constexpr int16_t kRmChannel = 1;      // the programming-box channel of the CAN layer
constexpr int kRmReplyWaitMs = 500;

struct RELAISMATRIX_PIN_STR {
    int16_t Bus = 0;         // 1..9; 0 not wired to the matrix
    QStringList Signals;     // one name per variant
};

struct RELAISMATRIX_CFG_STR {
    std::vector<RELAISMATRIX_PIN_STR> Pin;   // index 1..Pins (0 unused)
    int16_t Pins = 0;
    QStringList Variants;
};

// One source row of the adapter table.
struct RELAISMATRIX_ADAPTER_STR {
    QString Pinning;   // nine rows "bus,pin,signal..." each but the last ending with ","
    QString Name;      // variants, comma list
    QString Stecker;   // the adapter's identifier
    int16_t Pins = 0;
};

struct RELAISMATRIX_COM_STR {
    std::vector<int16_t> Pins;
    int16_t Count = 0;
};

// State of the relay matrix module.
struct RelayMatrixState {
    std::array<int16_t, 6> ComRow{};             // row of COM 1..6
    std::array<int16_t, 9> RelayState{};         // mask bytes being built
    std::array<uint8_t, 7> KnownMask{};          // relay bytes of the last relay reply
    std::array<QString, 6> AdapterNames;
    std::array<RELAISMATRIX_CFG_STR, 6> AdapterCfg;
    int16_t AdapterCfgReady = 0;
    int16_t AdapterIndex = -1;
    int16_t CanType = 0;
    std::array<RELAISMATRIX_COM_STR, 6> ComPins;
    int16_t HwBlPin = 0;
    int16_t HwBlSupplyCom = 2;
    int16_t HwBlGnd = 0;
    int16_t ProductReady = 0;
    bool Busy = false;                           // a mode runs
    QString BusyMode;
};

RelayMatrixState& rmState();

// Where the matrix takes its time from: the millisecond tick, a fixed wait and the short
// wait of the reply poll (returns early when a frame may be there). No event loop runs.
struct RelayMatrixClock {
    std::function<uint32_t()> now;
    std::function<void(int ms)> sleep;
    std::function<void(int ms)> idle;
};
RelayMatrixClock& relayMatrixClock();
void setRelayMatrixClock(RelayMatrixClock clock);   // empty members take the default
void resetRelayMatrixClock();

// Adapter table.
int16_t RelaisMatrix_Init_Adapter_Cfg();
void RelaisMatrix_Fill_Adapter_Combo(QComboBox* box);
void RelaisMatrix_Fill_CAN_Type_Combo(QComboBox* box);
int16_t RelaisMatrix_Get_Adapter_Index(const QString& name, int16_t& index);
int16_t RelaisMatrix_Check_Pin(int16_t pin, int16_t adapterIndex);
int16_t RelaisMatrix_Pin_Overview(const QString& adapter, QString& text);
// RelaisMatrix_Get_CAN_Type is in production/relay_matrix_rules.h.

// Frames.
int16_t RelaisMatrix_Relay_Index(int16_t com, int16_t bus, int16_t& relay);
void RelaisMatrix_Clear_State();
int16_t RelaisMatrix_Set(int16_t mode, int16_t com, int16_t bus, QString& errText);
int16_t RelaisMatrix_Set_All(int16_t mode, QString& errText);
int16_t RelaisMatrix_LED_Set(int16_t swMode, uint8_t ledMask, QString& errText);
int16_t RelaisMatrix_Request(CAN_Message& request, int16_t resends, QString& errText);
int16_t RelaisMatrix_Check_Reply(const CAN_Message& request, const CAN_Message& reply);

namespace kiv::relaymatrix {

// The six source rows as built in.
std::vector<RELAISMATRIX_ADAPTER_STR> builtInAdapters();
// Builds the table from rows (tests hand broken rows); 0 or 5 after the message box.
int16_t initAdapterCfgFrom(const std::vector<RELAISMATRIX_ADAPTER_STR>& rows);
// The entries of the two combos.
QStringList adapterComboEntries();
QStringList canTypeComboEntries();
// A request frame: SW_Mode in byte 0, bytes 1..7 as given.
CAN_Message requestFrame(int16_t swMode, const std::array<uint8_t, 7>& bytes);
// Everything back to the start (table, product, state, clock).
void resetRelayMatrix();

} // namespace kiv::relaymatrix
