/*
 * Ties each stored factory-data column to its record member, its kind of value and the controls
 * showing it, so that other code can loop over rows instead of naming fields. A row holds a
 * pointer to a member, which is applied to whichever record is at hand. factoryDataFieldRow goes
 * the other way, from a member to its row index.
 */
#include "factorydb/factory_data_fields.h"

#include <QtGlobal>

namespace kiv::factorydb {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to its rows.
const std::vector<FactoryDataField>& factoryDataFields()
{
    using WD = WERKSDATEN_STR;
    using K = FieldKind;
    using B = ControlBinding;
    // Values are positional, and the two control names have the same type: swapping them still
    // compiles but exchanges the database column (first) and the module column (second). Control
    // names are no unique key, as the three Bootloader_ID rows share their frames and both Change_
    // rows share lbInfo. Kind and binding are chosen separately: Testprogramm_Stoppen is a Number
    // shown in a check box, so it follows the rule for 1 rather than the one for a Flag.
    static const std::vector<FactoryDataField> fields = {
        {"Teilenummer", &WD::Teilenummer, K::Text, "tbTNR_1", "tbTNR_0", B::Text},
        {"Zeichnungsnummer", &WD::Zeichnungsnummer, K::Text, "tbDNR_1", "tbDNR_0", B::Text},
        {"Bezeichnung", &WD::Bezeichnung, K::Text, "tbBezeichnung_1", "tbBezeichnung_0", B::Text},
        {"HW_Version", &WD::HW_Version, K::Text, "tbHW_1", "tbHW_0", B::Text},
        {"Geraetetypnummer", &WD::Geraetetypnummer, K::Number, "tbGTN_1", "tbGTN_0", B::Number},
        {"Pruefdatum", &WD::Pruefdatum, K::TestDate, "tbDatum_1", "tbDatum_0", B::Text},
        {"Modulname", &WD::Modulname, K::Text, "tbModulename_1", "tbModulename_0", B::Text},
        {"Baudrate", &WD::Baudrate, K::Baud, "cbBaudrate_1", "cbBaudrate_0", B::Own},
        {"Port_nr", &WD::Port_nr, K::Number, "tbPortNr_1", "tbPortNr_0", B::Number},
        {"Bit_nr", &WD::Bit_nr, K::Number, "tbBitNr_1", "tbBitNr_0", B::Number},
        {"HW_BL_active", &WD::HW_BL_active, K::Flag, "chHW_BL_Active", nullptr, B::Check},
        {"Bootloader_ID", &WD::Bootloader_ID, K::HexId, "frBL_ID_DB", "frBL_ID_Module", B::Own},
        {"Bootloader_ID_ext", &WD::Bootloader_ID_ext, K::Number, "frBL_ID_DB", "frBL_ID_Module", B::Own},
        {"Bootloader_ID_NIBBLE", &WD::Bootloader_ID_NIBBLE, K::Number, "frBL_ID_DB", "frBL_ID_Module", B::Own},
        {"CAN_HW_Type", &WD::CAN_HW_Type, K::Number, "cbCANHWType", nullptr, B::Own},
        {"Bootloader_CAN_Bus", &WD::Bootloader_CAN_Bus, K::Number, "cbBLCANBus_1", "cbBLCANBus_0", B::Own},
        {"IO_DEF_Bezeichnung", &WD::IO_DEF_Bezeichnung, K::Text, "tbIO_DEF", nullptr, B::Text},
        {"PEMicro_Image", &WD::PEMicro_Image, K::Text, "tbPEMicroImage", nullptr, B::Text},
        {"Multiplex_Type", &WD::Multiplex_Type, K::Text, "tbMultiplexType", nullptr, B::Text},
        {"Sleep_Type", &WD::Sleep_Type, K::Text, "tbSleepType", nullptr, B::Text},
        {"Testprogramm_Stoppen", &WD::Testprogramm_Stoppen, K::Number, "chStopTestprogram", nullptr, B::Check},
        {"Flash_Prog_Active", &WD::Flash_Prog_Active, K::Flag, "chFlashActive", nullptr, B::Check},
        {"Flash_Prog_Artikelnr", &WD::Flash_Prog_Artikelnr, K::Text, "tbFlashTNR", nullptr, B::Text},
        {"Change_Date", &WD::Change_Date, K::Text, "lbInfo", nullptr, B::Own},
        {"Change_Info", &WD::Change_Info, K::Text, "lbInfo", nullptr, B::Own},
        {"RelMatrix_Adapter", &WD::RelMatrix_Adapter, K::Text, "cbRM_Adapter", nullptr, B::Own},
        {"RelMatrix_CAN_Type", &WD::RelMatrix_CAN_Type, K::Text, "cbRM_CAN_Type", nullptr, B::Own},
        {"RelMatrix_P_GND", &WD::RelMatrix_P_GND, K::Text, "tbRM_P_GND", nullptr, B::RelayPin},
        {"RelMatrix_P_12V", &WD::RelMatrix_P_12V, K::Text, "tbRM_P_12V", nullptr, B::RelayPin},
        {"RelMatrix_P_24V", &WD::RelMatrix_P_24V, K::Text, "tbRM_P_24V", nullptr, B::RelayPin},
        {"RelMatrix_P_CAN_H", &WD::RelMatrix_P_CAN_H, K::Text, "tbRM_P_CAN_H", nullptr, B::RelayPin},
        {"RelMatrix_P_CAN_L", &WD::RelMatrix_P_CAN_L, K::Text, "tbRM_P_CAN_L", nullptr, B::RelayPin},
        {"RelMatrix_P_CAN_GND", &WD::RelMatrix_P_CAN_GND, K::Text, "tbRM_P_CAN_GND", nullptr, B::RelayPin},
        {"RelMatrix_P_HW_BL", &WD::RelMatrix_P_HW_BL, K::Text, "tbRM_P_HW_BL", nullptr, B::RelayPin},
        {"RelMatrix_P_HW_BL_GND", &WD::RelMatrix_P_HW_BL_GND, K::Flag, "chHWBLGND", nullptr, B::Check},
        {"Trace_Codes", &WD::Trace_Codes, K::Number, "cbTraceCodes", nullptr, B::Own},
        {"Label_Typ", &WD::Label_Typ, K::Text, "tbLabelTyp", nullptr, B::CheckedText},
        {"Label_Anzahl", &WD::Label_Anzahl, K::Text, "tbLabelAnzahl", nullptr, B::CheckedText},
        {"Execute_Special_Routine", &WD::Execute_Special_Routine, K::Flag, "chSpecialRoutine", nullptr, B::Check},
        {"Special_Routine_Link", &WD::Special_Routine_Link, K::Text, "tbSpecialRoutine", nullptr, B::CheckedText},
    };
    return fields;
}

// Searches from the top, so Teilenummer gives 0 and Zeichnungsnummer gives 1. Asking by member
// keeps callers correct when rows move, which a fixed index would not.
std::size_t factoryDataFieldRow(const FactoryDataMember& member)
{
    const auto& fields = factoryDataFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].member == member)
            return i;
    // qFatal ends the program, so callers get no "not found" value to test for.
    qFatal("factoryDataFieldRow: a member the field table does not have");
}

} // namespace kiv::factorydb
