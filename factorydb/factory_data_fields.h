// The stored fields of the factory-data record: one row per column of table Werksdaten, in
// the schema's order, Teilenummer first. The read, the save, the change log and the factory
// data window go through it.
#pragma once

#include "records/werksdaten.h"

#include <cstddef>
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

// How the factory data window binds a field to its control.
enum class ControlBinding {
    Text,         // text box: the member as it is, taken back as it is
    Number,       // text box: the member's number, taken back as a whole number after its check
    Check,        // check box: checked for a Flag that is set (any other kind: for 1), taken back as 1 or 0
    RelayPin,     // text box: the member as it is, taken back by the relay-matrix pin check
    CheckedText,  // text box: the member as it is, taken back by code of its own (labels, routine link)
    Own,          // code of its own both ways (combo boxes, the identifier frame, the info line)
};

using FactoryDataMember =
    std::variant<QString WERKSDATEN_STR::*, int16_t WERKSDATEN_STR::*, int32_t WERKSDATEN_STR::*>;

struct FactoryDataField {
    const char* column;
    FactoryDataMember member;
    FieldKind kind;
    // The factory data window's controls that show it (object names): in the database column,
    // and in the module column (nullptr: the module column does not show it).
    const char* control;
    const char* moduleControl;
    ControlBinding binding;
};

const std::vector<FactoryDataField>& factoryDataFields();

// The row of a member of the table (a member the table does not have is a programming error).
std::size_t factoryDataFieldRow(const FactoryDataMember& member);

// The control that shows the field in a window column (0 module, else database); nullptr
// when that column does not show it.
inline const char* controlIn(const FactoryDataField& f, int side) { return side == 0 ? f.moduleControl : f.control; }

// Shown in a text box or a check box the window fills from the table alone (taking it back
// may have a check of its own); the second: in a text box.
inline bool plainlyBound(const FactoryDataField& f) { return f.binding != ControlBinding::Own; }
inline bool boundToTextBox(const FactoryDataField& f) { return plainlyBound(f) && f.binding != ControlBinding::Check; }

} // namespace kiv::factorydb
