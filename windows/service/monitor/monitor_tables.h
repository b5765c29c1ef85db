// The CAN monitor's own copy of the CAN tables: taken from the shared tables at open and
// after each import, swapped and sent from without touching an open project's tables. The
// grid rows and the send list are laid out from it.
#pragma once

#include "can/can_message.h"
#include "moduletest/modtest_receiver.h"
#include "projectdb/FKT_DB/fkt_db.h"

#include <QString>
#include <vector>

namespace kiv::monitor {

struct MonitorTables {
    CanBlockList blocks;    // working copy: swapped directions, send values
    CanDpList dps;
    CanBlockList srcBlocks; // the shared tables as they were taken
    CanDpList srcDps;
    bool taken = false;
};
MonitorTables& monitorTables();

// Takes a copy of gCAN_Block / gCAN_DP (their counts) when forced or when they differ from
// the tables last taken; true when a copy was taken (send values start from the loaded defaults).
bool takeSharedTables(bool force);
// Every block's send direction turned round: send text "1" becomes "0" and the other way.
void swapSendDirection(CanBlockList& blocks);
// Whether a text reads as the number 1 (the block send text).
bool readsAsOne(const QString& text);

struct GridRow {
    int dp = -1;
    QString name;
    QString unit;
};

struct MonitorLayout {
    std::vector<GridRow> rows;        // grid rows 1.. (index 0 is row 1)
    std::vector<int16_t> dpRow;       // per data point its row, 0 none
    std::vector<int> sendList;        // data point indexes of the send list, in table order
};
// Data points of sending blocks become rows, all others with a block go to the send list.
MonitorLayout layoutTables(const CanBlockList& blocks, const CanDpList& dps);

// The receiver's view of the tables (identifier, type, send flag, multiplexer, fields).
kiv::moduletest::ModtestTables receiverTables(const CanBlockList& blocks, const CanDpList& dps);

// The frame of data point dp's block built from the send values of all its block's data
// points (and the block's multiplexer value). False when the data point has no block.
bool buildSendFrame(const CanBlockList& blocks, const CanDpList& dps, int dp, CAN_Message& frame);

// The raw value folded into the field for a signed data point shorter than 32 bits.
int32_t foldSigned(const CAN_DP_STR& dp, int32_t raw);

// The numeric value of a text holding a whole number (blanks allowed), 0 otherwise.
int32_t wholeNumber(const QString& text, bool* ok = nullptr);

} // namespace kiv::monitor
