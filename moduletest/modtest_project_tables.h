// The receiver's tables taken from the project's CAN tables (gCAN_Block, gCAN_DP).
#pragma once

#include "moduletest/modtest_receiver.h"

namespace kiv::moduletest {
ModtestTables modtestTablesFromProject();
}
