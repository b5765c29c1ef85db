/*
 * Supplies one table that ties each database column to its record member, its kind of value and
 * its window control. Code that walks the table can treat all fields alike: it visits the member
 * pointer to reach the field in a record and looks at the kind where the C++ type alone does not
 * settle the handling. A new column of the record is added here as one row.
 */
#include "factorydb/werksdaten_fields.h"

namespace kiv::factorydb {

// The reference stays valid until the program ends, so callers may keep it or pointers to its
// rows.
const std::vector<WerksdatenField>& werksdatenFields()
{
    using WD = WERKSDATEN_STR;
    // Built once, on the first call; later calls return the same vector. The column and control
    // names are plain text that the compiler cannot check, so a misspelt one shows only at run
    // time. The member is checked: a type other than QString, int16_t or int32_t does not fit the
    // variant and fails to compile. A control name is no unique key: frBL_ID_DB stands for three
    // columns and lbInfo for two, so a search by control must expect several rows.
    static const std::vector<WerksdatenField> fields = {
        {"Teilenummer", &WD::Teilenummer, FieldKind::Text, "tbTNR_1"},
        {"Zeichnungsnummer", &WD::Zeichnungsnummer, FieldKind::Text, "tbDNR_1"},
        {"Bezeichnung", &WD::Bezeichnung, FieldKind::Text, "tbBezeichnung_1"},
        {"HW_Version", &WD::HW_Version, FieldKind::Text, "tbHW_1"},
        {"Geraetetypnummer", &WD::Geraetetypnummer, FieldKind::Number, "tbGTN_1"},
        {"Pruefdatum", &WD::Pruefdatum, FieldKind::TestDate, "tbDatum_1"},
        {"Modulname", &WD::Modulname, FieldKind::Text, "tbModulename_1"},
        {"Baudrate", &WD::Baudrate, FieldKind::Baud, "cbBaudrate_1"},
        {"Port_nr", &WD::Port_nr, FieldKind::Number, "tbPortNr_1"},
        {"Bit_nr", &WD::Bit_nr, FieldKind::Number, "tbBitNr_1"},
        {"HW_BL_active", &WD::HW_BL_active, FieldKind::Flag, "chHW_BL_Active"},
        {"Bootloader_ID", &WD::Bootloader_ID, FieldKind::HexId, "frBL_ID_DB"},
        {"Bootloader_ID_ext", &WD::Bootloader_ID_ext, FieldKind::Number, "frBL_ID_DB"},
        {"Bootloader_ID_NIBBLE", &WD::Bootloader_ID_NIBBLE, FieldKind::Number, "frBL_ID_DB"},
        {"CAN_HW_Type", &WD::CAN_HW_Type, FieldKind::Number, "cbCANHWType"},
        {"Bootloader_CAN_Bus", &WD::Bootloader_CAN_Bus, FieldKind::Number, "cbBLCANBus_1"},
        {"IO_DEF_Bezeichnung", &WD::IO_DEF_Bezeichnung, FieldKind::Text, "tbIO_DEF"},
        {"PEMicro_Image", &WD::PEMicro_Image, FieldKind::Text, "tbPEMicroImage"},
        {"Multiplex_Type", &WD::Multiplex_Type, FieldKind::Text, "tbMultiplexType"},
        {"Sleep_Type", &WD::Sleep_Type, FieldKind::Text, "tbSleepType"},
        {"Testprogramm_Stoppen", &WD::Testprogramm_Stoppen, FieldKind::Number, "chStopTestprogram"},
        {"Flash_Prog_Active", &WD::Flash_Prog_Active, FieldKind::Flag, "chFlashActive"},
        {"Flash_Prog_Artikelnr", &WD::Flash_Prog_Artikelnr, FieldKind::Text, "tbFlashTNR"},
        {"Change_Date", &WD::Change_Date, FieldKind::Text, "lbInfo"},
        {"Change_Info", &WD::Change_Info, FieldKind::Text, "lbInfo"},
        {"RelMatrix_Adapter", &WD::RelMatrix_Adapter, FieldKind::Text, "cbRM_Adapter"},
        {"RelMatrix_CAN_Type", &WD::RelMatrix_CAN_Type, FieldKind::Text, "cbRM_CAN_Type"},
        {"RelMatrix_P_GND", &WD::RelMatrix_P_GND, FieldKind::Text, "tbRM_P_GND"},
        {"RelMatrix_P_12V", &WD::RelMatrix_P_12V, FieldKind::Text, "tbRM_P_12V"},
        {"RelMatrix_P_24V", &WD::RelMatrix_P_24V, FieldKind::Text, "tbRM_P_24V"},
        {"RelMatrix_P_CAN_H", &WD::RelMatrix_P_CAN_H, FieldKind::Text, "tbRM_P_CAN_H"},
        {"RelMatrix_P_CAN_L", &WD::RelMatrix_P_CAN_L, FieldKind::Text, "tbRM_P_CAN_L"},
        {"RelMatrix_P_CAN_GND", &WD::RelMatrix_P_CAN_GND, FieldKind::Text, "tbRM_P_CAN_GND"},
        {"RelMatrix_P_HW_BL", &WD::RelMatrix_P_HW_BL, FieldKind::Text, "tbRM_P_HW_BL"},
        {"RelMatrix_P_HW_BL_GND", &WD::RelMatrix_P_HW_BL_GND, FieldKind::Flag, "chHWBLGND"},
        {"Trace_Codes", &WD::Trace_Codes, FieldKind::Number, "cbTraceCodes"},
        {"Label_Typ", &WD::Label_Typ, FieldKind::Text, "tbLabelTyp"},
        {"Label_Anzahl", &WD::Label_Anzahl, FieldKind::Text, "tbLabelAnzahl"},
        {"Execute_Special_Routine", &WD::Execute_Special_Routine, FieldKind::Flag, "chSpecialRoutine"},
        {"Special_Routine_Link", &WD::Special_Routine_Link, FieldKind::Text, "tbSpecialRoutine"},
    };
    return fields;
}

} // namespace kiv::factorydb
