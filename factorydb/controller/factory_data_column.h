// One column of the factory data window as plain data, and the two conversions between a
// column and its record with the checks and messages of the save and write paths.
#pragma once

#include "factorydb/factory_data_fields.h"
#include "records/werksdaten.h"
#include "flasher/selection/module_selection.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kiv::factorydb::window {

// Colour cues a display sets on a column.
struct ColumnCues {
    bool baudUnknown = false;      // light red baud combo with tool tip
    bool traceCodesRed = false;    // cbTraceCodes on entry "0"
    bool labelCountRed = false;    // tbLabelAnzahl refused or below 1
    bool rmAdapterRed = false;     // cbRM_Adapter shows an unknown name as text
    bool rmCanTypeRed = false;     // cbRM_CAN_Type likewise
};

// What a text box or check box of the field table shows.
struct ControlValue {
    QString text;
    bool checked = false;
};

// The controls of one column (element 0 module, 1 database); only the fields of the
// column's side are used.
struct FactoryDataColumn {
    // The text boxes and check boxes the field table binds, one per row of the table.
    std::vector<ControlValue> fields = std::vector<ControlValue>(factoryDataFields().size());
    ControlValue& field(const FactoryDataMember& m) { return fields[factoryDataFieldRow(m)]; }
    const ControlValue& field(const FactoryDataMember& m) const { return fields[factoryDataFieldRow(m)]; }

    // Both columns.
    QString tbSN, tbFA;
    int16_t baudNumber = 0;        // item data of the chosen cbBaudrate entry
    int cbBLCANBus = 0;            // list index
    BlIdControls canId;            // tbCanID + obCanExt
    // Module column.
    QString tbResetCounter;
    std::array<QString, 5> tbResetReason;
    int cbCOPTimeout = 0;
    QString tbProg_State, tbSW_Version, tbBL_Version, tbLibrary_Version, tbuC_Type, tbHW_CAN_Active;
    // Database column.
    int cbCANHWType = 0;
    QString cbRM_Adapter, cbRM_CAN_Type;   // combo texts
    int rmAdapterItem = 0;                 // shown item (-1: text only)
    int rmCanTypeItem = 0;
    int cbTraceCodes = 1;
    QString lbInfo;
    ColumnCues cues;
};

// The column of side into rec with its checks (messages through the prompt service);
// 0 taken, else the status of the failing check.
int16_t Load_Data_To_Struct(WERKSDATEN_STR& rec, int16_t side, FactoryDataColumn col);
// rec into the column of side; normalises the identifier extension and nibble and an
// out-of-range trace-code count in rec.
void Load_Struct_To_Data(WERKSDATEN_STR& rec, int16_t side, FactoryDataColumn& col);

// 0 when text is a number from 0 to maximum, else 6 after a refusal.
int16_t Check_Textbox_Number(const QString& text, const QString& name, int64_t maximum);
// 0 when the list is empty or every element is a pin of the adapter (index < 0: only
// numbers); destination then gets the list. Else non-zero after a refusal.
int16_t Check_RM_Pin(const QString& pins, QString& destination, int16_t adapterIndex);

// The folder of the I/O definition databases a part number names: "IO_DEF" beside a file
// store; for a server store (odbc:) the setting WerksdatenIoDefPath.
QString ioDefFolder();

// The empty module record of "Alle Modulwerte zurücksetzen".
WERKSDATEN_STR resetModuleRecord();

} // namespace kiv::factorydb::window
