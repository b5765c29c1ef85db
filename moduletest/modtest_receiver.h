// The module-test receiver: CAN messages of a running module decoded into the values of the
// project's CAN data points, shown through a view and logged, while recording, into a
// buffer that is written in batches. The receiver works on its own copy of the tables
// (Modultest_Set_Tables); the module test window and the CAN monitor bind the view.
#pragma once

#include "can/can_message.h"
#include "platform/state/global_list.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Last logged value text of a grid row and when it was logged.
struct Modultest_Row_State {
    QString text;
    QDateTime time;
};

// One logged value: one row of the log table tbl_Log_Import.
struct Modultest_Log_Row {
    int32_t Message_number = 0;
    QString Time_Stamp;
    QString Symbol;
    QString Variable;
    QString SValue;
    QString Einheit;
};

namespace kiv::moduletest {

// What the receiver needs of one CAN block.
struct ModtestBlock {
    QString name;
    int32_t can_id = 0;      // the identifier as a number
    int32_t send = 0;        // 1: the module sends the block
    QString mux_start;       // texts holding numbers
    QString mux_length;
    int32_t mux_val = 0;     // the multiplexer value as a number
    int16_t extended = -1;   // 1 extended, 0 standard frames; -1 either
};

// What the receiver needs of one data point.
struct ModtestDp {
    QString variable_Name;
    QString CAN_Block_Name;
    QString bit_start;       // texts holding numbers
    QString bit_length;
    int16_t is_signed = 0;   // 1 signed
    int32_t dataformat = 0;  // 1 Motorola
    QString unit;
    double factor = 1;
    double offset = 0;
    int16_t decimal_point = 0;
    QString output_format;   // "HEX" (any case): hexadecimal display
};

struct ModtestTables {
    std::vector<ModtestBlock> blocks;
    std::vector<ModtestDp> dps;
};

// What the receiver shows and where its log rows go. Empty members do nothing; an empty
// writeLog counts as a failed write.
struct ModuleTestView {
    std::function<void(int row, const QString& text)> setCell;        // grid column 1
    std::function<int()> refreshSpeed;                                 // slider 0..100
    std::function<void(const QString& text)> setRecordCounter;         // "written / written + waiting"
    std::function<void()> receiveIndicator;                            // green, 50 ms timer started
    std::function<void()> clearRecord;                                 // record box cleared: recording ends
    // Writes rows 0..count-1 into the log table: 0 written (Modultest_DB_Add_Log).
    std::function<int16_t(const std::vector<Modultest_Log_Row>& rows, int32_t count)> writeLog;
    std::function<void()> unloadWindow;                                // after a decoding failure
};
void setModuleTestView(ModuleTestView view);
ModuleTestView& moduleTestView();

// The receiver's clock: a 32-bit millisecond tick and the wall time; tests replace them.
struct ModuleTestClock {
    std::function<int32_t()> tick;
    std::function<QDateTime()> now;
};
void setModuleTestClock(ModuleTestClock clock);
ModuleTestClock& moduleTestClock();
void resetModuleTestClock();

// The grid text of a value whose hexadecimal display is out of range.
inline constexpr const char* kModtestHexErrorText = "####";

// The time text of logged rows when the caller gives none.
QString modtestTimeText(const QDateTime& t);

} // namespace kiv::moduletest

using ModtestRowStates = std::vector<Modultest_Row_State>;
using ModtestLogRows = std::vector<Modultest_Log_Row>;

#define KIV_MODTEST_GLOBALS(X)                                                             \
    X(std::vector<int16_t>, gModtestDpRow)   /* grid row of each data point, from 1 */       \
    X(std::vector<int32_t>, gModtestRowTick) /* tick of each grid row's last refresh */      \
    X(ModtestRowStates, gModtestRowLast)     /* last logged text and time per grid row */    \
    X(int16_t, gModtestRecording, 0)                                                       \
    X(int32_t, gModtestLogCycle, 0)          /* seconds between loggings of a data point */  \
    X(ModtestLogRows, gModtestLogBuf)        /* rows waiting to be written */                \
    X(int32_t, gModtestLogCount, 0)                                                        \
    X(int32_t, gModtestLogTotal, 0)                                                        \
    X(int32_t, gModtestLastFlush, 0)

KIV_DECLARE_GLOBALS(KIV_MODTEST_GLOBALS)

// Takes a copy of the tables and sizes the state as the module test window does when it
// fills its grid: dpRows gives each data point's grid row (empty: row j + 1 for data
// point j), every row starts with the text "1955677111" and a time a month ago.
void Modultest_Set_Tables(const kiv::moduletest::ModtestTables& tables, const std::vector<int16_t>& dpRows = {});
// Starts a recording: rows reset as above, counters 0, the log cycle in seconds.
void Modultest_Start_Recording(int32_t logCycleSeconds);
// Ends the recording; the rows waiting are written first.
void Modultest_Stop_Recording();
// While recording: writes the rows waiting now (a failed write ends the recording as a
// failed batch does). False when that write failed.
bool Modultest_Write_Waiting();

// The automaton's hand-over: decodes the message when it carries data and gModtestActive is 1.
void Modultest_Forward_Msg(const CAN_Message& msg);
// Decodes one message into the data points of the first block it belongs to. A non-empty
// timeText becomes the Time_Stamp of logged rows; force non-zero refreshes every data point.
void CAN_Extern_Modultest_CAN_Receive(const CAN_Message& msg, const QString& timeText, int16_t force);

namespace kiv::moduletest {
// The tables of the last Modultest_Set_Tables.
const ModtestTables& modtestTables();
// Tables, state, view and clock back to the start (tests).
void resetModuleTest();
} // namespace kiv::moduletest
