// The name/value lists of a run's software data and the test whether they differ from the
// last stored set.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

struct SWDATEN_WERT_STR {
    QString WertName;
    QString Wert;
    int16_t Gefunden = 0;  // 1 when a stored row of the last set matched

    bool operator==(const SWDATEN_WERT_STR&) const = default;
};

using SwDatenList = std::vector<SWDATEN_WERT_STR>;

namespace kiv::factorydb::logdb {

// Every entry of that name gets the value; none: the pair is appended. count follows the
// entries in use; room grows by 50 entries from the first 51.
void setSwValue(SwDatenList& list, int16_t& count, const QString& name, const QString& value);

// Whether the values differ from the stored rows (name, value) of the last set: an entry
// without an equal row, or another number of rows. Values are compared without outer
// blanks on both sides. Sets Gefunden of each entry.
bool swSetChanged(SwDatenList& list, int16_t count, const std::vector<std::pair<QString, QString>>& stored);

} // namespace kiv::factorydb::logdb
