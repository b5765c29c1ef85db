/*
 * Copies the project's global CAN blocks and data points, in their order, into a separate set of
 * tables for the receiver.
 */
#include "moduletest/modtest_project_tables.h"

#include "projectdb/FKT_DB/fkt_db.h"

namespace kiv::moduletest {

ModtestTables modtestTablesFromProject()
{
    ModtestTables t;
    // The smaller of count and vector size bounds the loop; a negative count copies nothing and is
    // raised to 0 for reserve.
    const int nb = std::min<int>(gCAN_Block_Count, int(gCAN_Block.size()));
    t.blocks.reserve(size_t(std::max(nb, 0)));
    for (int i = 0; i < nb; ++i) {
        const CAN_BLOCK_STR& b = gCAN_Block[size_t(i)];
        // Filled by member order. The extended member is left out and stays -1, so the block
        // matches either frame type.
        t.blocks.push_back({b.name, b.can_id_num, b.send_num, b.mux_start, b.mux_length, b.mux_val_num});
    }
    const int nd = std::min<int>(gCAN_DP_Count, int(gCAN_DP.size()));
    t.dps.reserve(size_t(std::max(nd, 0)));
    for (int j = 0; j < nd; ++j) {
        const CAN_DP_STR& d = gCAN_DP[size_t(j)];
        t.dps.push_back({d.variable_Name, d.CAN_Block_Name, d.bit_start, d.bit_length, d.is_signed, d.dataformat,
                         d.unit, d.factor, d.offset, d.decimal_point, d.output_format});
    }
    return t;
}

} // namespace kiv::moduletest
