/*
 * Maintains a name/value list whose first count entries are in use, and compares those entries
 * with the rows of a stored set.
 */
#include "factorydb/logdb/swdaten.h"

namespace kiv::factorydb::logdb {

void setSwValue(SwDatenList& list, int16_t& count, const QString& name, const QString& value)
{
    bool found = false;
    for (int i = 0; i < count && i < int(list.size()); ++i)
        if (list[i].WertName == name) {
            list[i].Wert = value;
            found = true;
        }
    if (found)
        return;
    if (list.size() < 51)
        list.resize(51);
    // One slot stays free behind the new entry: at count 50 a list of 51 grows to 101.
    if (count >= int(list.size()) - 1)
        list.resize(list.size() + 50);
    list[count] = SWDATEN_WERT_STR{name, value, 0};
    ++count;
}

bool swSetChanged(SwDatenList& list, int16_t count, const std::vector<std::pair<QString, QString>>& stored)
{
    if (stored.empty())
        return true;
    for (int i = 0; i < count; ++i)
        list[i].Gefunden = 0;
    for (const auto& [name, value] : stored)
        for (int i = 0; i < count; ++i)
            if (list[i].WertName == name && list[i].Wert.trimmed() == value.trimmed())
                list[i].Gefunden = 1;
    // Equal numbers are required because stored rows without a listed name leave no mark in
    // Gefunden.
    if (int(stored.size()) != count)
        return true;
    for (int i = 0; i < count; ++i)
        if (list[i].Gefunden == 0)
            return true;
    return false;
}

} // namespace kiv::factorydb::logdb
