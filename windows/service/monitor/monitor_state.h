// The CAN monitor's names for the receiver's shared state (moduletest/modtest_receiver.h).
#pragma once

#include "moduletest/modtest_receiver.h"

using MODTEST_LAST_STR = Modultest_Row_State;   // LastValue = text, LastTime = time
using MODTEST_LOG_STR = Modultest_Log_Row;

inline std::vector<int16_t>& gModtest_DP_Row = gModtestDpRow;
inline std::vector<int32_t>& gModtest_Row_Tick = gModtestRowTick;
inline ModtestRowStates& gModtest_Row_Last = gModtestRowLast;
inline ModtestLogRows& gModtestLogBuffer = gModtestLogBuf;
inline int32_t& gModtestLogWritten = gModtestLogTotal;
inline int32_t& gModtestLogFlushTick = gModtestLastFlush;
