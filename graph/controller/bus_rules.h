// Rules of the project's CAN buses that need no window: which module definition a bus row
// takes on opening, the bus list, the rate tooltip and the typed timing values.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kiv::graphwin {

// The definition a bus row is to be overwritten with on opening, or -1 for none. listIndex
// gets the row's position in the definitions list (-1 none). A row whose rate matches no
// definition takes definition 1 (0 when it is the only one), and that one is marked.
int busDefinitionToCopy(const CAN_BAUDRATE_STR& bus, const CanBaudrateList& defs, int defCount, int16_t& listIndex);

// The bus list of the module: items "CAN_BUS_i (name)", their buses, the chosen bus and
// whether the list is to be usable.
struct BusList {
    QStringList items;
    std::vector<int> buses;
    int chosen = 0;
    bool enable = false;
};
BusList projectBusList(const MCU_HW_DEF_STR& hw, const CanBaudrateList& rows, int defCount, int16_t family);
// " (name)" for bus i from "i=name,..." ("" when the names do not hold it).
QString busNameLabel(const QString& names, int bus);

// The rate as "0.##" (a point, at most two decimals).
QString rateText(double kbit);
// A typed timing value: a number that rounds into 16 bits.
bool timingNumber(const QString& text, int16_t& value);

} // namespace kiv::graphwin
