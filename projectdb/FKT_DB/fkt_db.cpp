/*
 * Defines the shared tables of the project databases and keeps one copy of the pin tables, the
 * index names and the module description. Mode 0 of Backup_Restore_IO_Arrays replaces that copy,
 * mode 1 writes it back and still keeps it, so it can be restored repeatedly. A reset closes the
 * databases, drops the copy and returns the tables to their start values.
 */
#include "projectdb/FKT_DB/fkt_db.h"

#include "projectdb/project_recordsets.h"

#include <optional>

// The same list declares the variables in the header and drives the reset and the check for start
// values below, so a new variable belongs in the list.
KIV_DEFINE_GLOBALS(KIV_PROJECTDB_GLOBALS)

namespace {

struct Backup {
    AnalogPinList analog;
    int16_t analogCount = 0;
    MCU_HW_DEF_STR mcu;
    PortPinList port;
    int16_t portCount = 0;
    PwmPinList pwm;
    int16_t pwmCount = 0;
    NameList eeprom;
    int16_t eepromCount = 0;
    NameList uservar;
    int16_t uservarCount = 0;
};

// The empty optional means that nothing was kept, which differs from a kept copy of empty tables.
std::optional<Backup>& backup()
{
    static std::optional<Backup> b;
    return b;
}

// Copies the table at full length but blanks the rows from count on: five rows with count 3 stay
// five, the last two with start values. A negative count blanks all rows, one beyond the size
// blanks none.
template <class T>
std::vector<T> firstRows(const std::vector<T>& rows, int16_t count)
{
    std::vector<T> out = rows;
    const size_t n = std::min(rows.size(), size_t(std::max<int>(count, 0)));
    for (size_t i = n; i < out.size(); ++i)
        out[i] = T{};
    return out;
}

} // namespace

int16_t Backup_Restore_IO_Arrays(int16_t mode)
{
    if (mode == 0) {
        Backup b;
        b.analog = firstRows(gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count);
        b.analogCount = gANALOG_PIN_DEF_Count;
        b.mcu = gMCU_HW_DEF;
        b.port = firstRows(gPORT_PIN_DEF, gPORT_PIN_DEF_Count);
        b.portCount = gPORT_PIN_DEF_Count;
        b.pwm = firstRows(gPWM_PIN_DEF, gPWM_PIN_DEF_Count);
        b.pwmCount = gPWM_PIN_DEF_Count;
        b.eeprom = firstRows(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count);
        b.eepromCount = gEEPROM_INDEX_Count;
        b.uservar = firstRows(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count);
        b.uservarCount = gUSERVAR_INDEX_Count;
        backup() = std::move(b);
    } else if (mode == 1 && backup()) {
        const Backup& b = *backup();
        gANALOG_PIN_DEF = b.analog;
        gANALOG_PIN_DEF_Count = b.analogCount;
        gPORT_PIN_DEF = b.port;
        gPORT_PIN_DEF_Count = b.portCount;
        gPWM_PIN_DEF = b.pwm;
        gPWM_PIN_DEF_Count = b.pwmCount;
        gEEPROM_INDEX_Names = b.eeprom;
        gEEPROM_INDEX_Count = b.eepromCount;
        gUSERVAR_INDEX_Names = b.uservar;
        gUSERVAR_INDEX_Count = b.uservarCount;
        gMCU_HW_DEF.MD5_Checksums = b.mcu.MD5_Checksums;
        gMCU_HW_DEF.Project_User_Text = b.mcu.Project_User_Text;
        gMCU_HW_DEF.Project_Script_Text = b.mcu.Project_Script_Text;
        gMCU_HW_DEF.Project_Script_Text_Active = b.mcu.Project_Script_Text_Active;
    }
    // Mode 1 without a kept copy, or an unknown mode, changes nothing and returns 0 too, so the
    // result does not tell whether anything was restored.
    return 0;
}

namespace kiv::projectdb {

void resetProjectDbGlobals()
{
    closeAllProjectDatabases();
    clearIoArraysBackup();
    KIV_RESET_GLOBALS(KIV_PROJECTDB_GLOBALS)
}

namespace {
bool projectDbGlobalsAtDefaults()
{
    // The reset's own list lacks the second group, so closeAllProjectDatabases() has to bring
    // those variables back for this check to hold.
    return KIV_GLOBALS_AT_DEFAULTS(KIV_PROJECTDB_GLOBALS) && KIV_GLOBALS_AT_DEFAULTS(KIV_PROJECTDB_OPEN_GLOBALS);
}
} // namespace
KIV_REGISTER_RESET(Stores, resetProjectDbGlobals, &projectDbGlobalsAtDefaults)

void resetProjectTables() { resetProjectDbGlobals(); }

void clearIoArraysBackup() { backup().reset(); }

QString currentProductName()
{
    // The sign is tested before the cast, as a negative index would turn into a huge one. At the
    // start the index is 0 and the list empty, which gives the empty text.
    if (gProduct_Index < 0 || size_t(gProduct_Index) >= gProduct_List.size())
        return {};
    return gProduct_List[size_t(gProduct_Index)].Product_Name;
}

} // namespace kiv::projectdb
