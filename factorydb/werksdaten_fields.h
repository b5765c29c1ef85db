// The stored fields of the factory-data record: one row per column of table Werksdaten, in
// the schema's order, Teilenummer first. The read, the save, the change log and the window
// go through it.
#pragma once

#include "records/werksdaten.h"

#include <variant>
#include <vector>

namespace kiv::factorydb {

enum class FieldKind {
    Text,      // a text column
    TestDate,  // a text column; a read gives today's date ("dd.MM.yy") instead
    Number,    // an integer column
    Flag,      // a yes/no column: read as 1 for any non-zero value, stored as 0 or 1
    Baud,      // a module baud number; the change log shows its name
    HexId,     // an identifier; the change log shows it in hexadecimal
};

using WerksdatenMember =
    std::variant<QString WERKSDATEN_STR::*, int16_t WERKSDATEN_STR::*, int32_t WERKSDATEN_STR::*>;

struct WerksdatenField {
    const char* column;
    WerksdatenMember member;
    FieldKind kind;
    // The factory data window's control that shows it in the database column (object name).
    const char* control;
};

const std::vector<WerksdatenField>& werksdatenFields();

} // namespace kiv::factorydb
