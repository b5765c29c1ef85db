#include "projectdb/io_def_variant.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/index_tables.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/project_db.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"

#include <optional>

namespace {

// A chain that could not begin or commit reports the database's error (the saves report their own).
void reportChain(const kiv::db::SaveChain& chain, const char* procedure)
{
    if (chain.error())
        kiv::db::reportProcedureError(QString::fromLatin1(procedure), chain.error().text);
}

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

std::optional<Backup>& backup()
{
    static std::optional<Backup> b;
    return b;
}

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

int16_t DB_ADO_Create_IO_DEF_Variant(const QString& databasePath, const QString& checksumText, const QString& drawingNumber,
                                     const QString& revision)
{
    int16_t status = DB_ADO_Open_IODEF(databasePath);
    if (status == 0)
        status = DB_ADO_Read_All_IODEF();
    if (status == 0)
        status = DB_ADO_Apply_ZNR_Variant(drawingNumber, revision, QString());
    if (status == 0) {
        gMCU_HW_DEF.MD5_Checksums = checksumText;
        gMCU_HW_DEF.Project_ZNR = drawingNumber;
        gMCU_HW_DEF.Project_Rev = revision;
        kiv::db::SaveChain chain({&gConn_IODEF});
        if (!chain.begin()) {
            status = 3;
        } else {
            using Saver = int16_t (*)();
            for (Saver s : {DB_ADO_Save_ANALOG_PIN_DEF_STR, DB_ADO_Save_COMMON_PIN_DEF_STR, DB_ADO_Save_MCU_HW_def,
                            DB_ADO_Save_PORT_PIN_DEF_STR, DB_ADO_Save_PWM_PIN_DEF_STR})
                if (chain.note(s()) != 0)
                    break;
            status = chain.finish();
        }
        reportChain(chain, "DB_ADO_Create_IO_DEF_Variant");
    }
    DB_ADO_Close_CANDP_IODEF();
    return status;
}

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
    return 0;
}

namespace kiv::projectdb {

void clearIoArraysBackup() { backup().reset(); }

int16_t takeOverUserPinData(const QString& databasePath)
{
    int16_t status = DB_ADO_Open_IODEF(databasePath);
    if (status == 0) {
        kiv::db::SaveChain chain({&gConn_IODEF});
        if (!chain.begin()) {
            status = 3;
        } else {
            if (chain.note(DB_ADO_Save_IO_DEF_USER_NAMES()) == 0 && chain.note(DB_ADO_Save_EEPROM_INDEX_DEF_STR()) == 0)
                chain.note(DB_ADO_Save_USERVAR_INDEX_DEF_STR());
            status = chain.finish();
        }
        reportChain(chain, "DB_ADO_Save_IO_DEF_USER_NAMES");
    }
    DB_ADO_Close_CANDP_IODEF();
    return status;
}

int16_t createVariantKeepingUserData(const QString& databasePath, const QString& checksumText, const QString& drawingNumber,
                                     const QString& revision)
{
    Backup_Restore_IO_Arrays(0);
    const int16_t status = DB_ADO_Create_IO_DEF_Variant(databasePath, checksumText, drawingNumber, revision);
    Backup_Restore_IO_Arrays(1);
    if (status != 0)
        return status;
    return takeOverUserPinData(databasePath);
}

} // namespace kiv::projectdb
