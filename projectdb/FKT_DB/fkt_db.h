// The shared in-memory tables of the project databases, their counts and a kept copy of the
// pin tables. The databases are open only for one load or save; these tables outlive the closing.
#pragma once

#include "platform/state/global_list.h"
#include "projectdb/io_def_records.h"

#include <QString>
#include <cstdint>
#include <vector>

// One module type: an I/O definition database IO_DEF_<Product_Name>.MDB in the data folder.
struct PRODUCT_STR {
    QString File_Name;
    QString Product_Name;
    std::vector<ZNR_TNR_DEF_STR> ZNR_List; // read with drawing numbers only; else one empty element
};

// One bit timing: a module definition or a project bus setting.
struct CAN_BAUDRATE_STR {
    QString can_bus_id;     // project rows: "CAN_BUS_0".."CAN_BUS_4"; empty in module definitions
    int16_t gw_input = 0;   // -1 when the bus is the input of a gateway route
    QString Baudrate;       // name of the timing; "DEF-USER" for the user's own
    QString activ;          // carried unchanged
    int16_t Jump_Width = 0;
    int16_t Prescaler = 0;
    int16_t Time_Segment1 = 0;
    int16_t Time_Segment2 = 0;
    int16_t Clock_Source = 0; // 1 the bus clock, 0 the oscillator
    QString Comment;
};

// The module description row.
struct MCU_HW_DEF_STR {
    QString MCU_TYP;
    QString HW_Typ;
    QString HW_Geraetetyp_Nr;
    QString HW_Version;
    QString HW_CAN_Mask;    // decimal text (the file holds hexadecimal)
    QString HW_CAN_Default;
    QString HW_CAN_Names;
    QString HW_OSC_CLK;     // "OSC_CLK_4MHZ", "OSC_CLK_8MHZ"
    int16_t HW_BUS_CLK = 0; // bus clock in whole MHz
    QString DB_Version;
    QString SW_Version;
    QString Modulhardwarecode_Info;
    QString Modulhardwarecode;
    QString Modulhardwarecode_ADC_Multiplex;
    QString Modulhardwarecode_Timer;
    QString Modulhardwarecode_Sleep;
    QString Modulhardwarecode_Init;
    QString Infor_Teilenummer;
    QString Infor_Zeichnungsnummer;
    QString MD5_Checksums;
    QString Project_User_Text;
    QString Project_Script_Text;
    int16_t Project_Script_Text_Active = 0;
    QString Project_ZNR;
    QString Project_Rev;
};

// One CAN message of the project.
struct CAN_BLOCK_STR {
    QString can_bus;
    QString name;
    QString can_id;
    QString can_id_extended;
    QString send_Period_ms_max;
    QString send_Period_ms_min;
    QString data_length;
    QString send;
    QString can_bus_gw;
    QString can_id_mask;
    int16_t hide = 0;
    QString mux_start;
    QString mux_length;
    QString mux_val;
    int32_t mux_val_num = 0; // derived on reading
    int32_t can_id_num = 0;  // derived
    int32_t send_num = 0;    // derived
};

// One data point of a CAN message.
struct CAN_DP_STR {
    QString variable_Name;
    QString CAN_Block_Name;
    int16_t block_index = -1; // derived: index in gCAN_Block, -1 none
    QString bit_start;
    QString bit_length;
    QString datatype;
    int16_t is_signed = 0; // derived
    int32_t dataformat = 0;
    QString eeprom_init_id;
    QString unit;
    double factor = 1;
    double offset = 0;
    int16_t decimal_point = 0;
    double default_value = 0;
    QString output_format;
    QString enum_; // column "enum"
    int16_t hide = 0;
    int32_t default_num = 0; // derived
    QString default_text;    // derived
};

// One gateway route between two buses.
struct CAN_GATEWAY_STR {
    QString input_bus_id;
    QString output_bus_id;
};

// One enumeration of the imported symbol data.
struct ENUM_STR {
    QString enum_name;
    std::vector<QString> member_names;
    std::vector<int32_t> member_values;
};

using ProductList = std::vector<PRODUCT_STR>;
using ZnrTnrList = std::vector<ZNR_TNR_DEF_STR>;
using CanBlockList = std::vector<CAN_BLOCK_STR>;
using CanDpList = std::vector<CAN_DP_STR>;
using CanGatewayList = std::vector<CAN_GATEWAY_STR>;
using EnumList = std::vector<ENUM_STR>;
using CanBaudrateList = std::vector<CAN_BAUDRATE_STR>;

#define KIV_PROJECTDB_GLOBALS(X)                                                                    \
    X(ProductList, gProduct_List)                                                                  \
    X(int16_t, gProduct_Count, 0)                                                                  \
    X(int16_t, gProduct_Index, 0)                                                                  \
    X(CanBaudrateList, gProject_CAN_Baudrate)   /* one row per bus of the project */               \
    X(int16_t, gProject_CAN_Baudrate_Count, 0)                                                     \
    X(CanBaudrateList, gCAN_BAUDRATEN_DEF)      /* the module's bit timings */                     \
    X(int16_t, gCAN_BAUDRATEN_DEF_Count, 0)                                                        \
    X(MCU_HW_DEF_STR, gMCU_HW_DEF)                                                                 \
    X(CanBlockList, gCAN_Block)                                                                    \
    X(int16_t, gCAN_Block_Count, 0)                                                                \
    X(CanDpList, gCAN_DP)                                                                          \
    X(int16_t, gCAN_DP_Count, 0)                                                                   \
    X(CanGatewayList, gCAN_Gateway)                                                                \
    X(int16_t, gCAN_Gateway_Count, 0)                                                              \
    X(EnumList, gEnum_List)                                                                        \
    X(int16_t, gEnum_List_Count, 0)                                                                \
    X(QString, gCANDP_DB_Version, QStringLiteral("0"))                                             \
    X(QString, gCANDP_DB_Info)                                                                     \
    X(QString, gCANDP_Sym_ChangeDate)                                                              \
    X(QString, gCANDP_Sym_CRC)                                                                     \
    X(QString, gCANDP_Enums)                                                                       \
    X(int16_t, gCANDP_Enum_Read_Active, 0)                                                         \
    X(uint8_t, gCANDP_Reload_Lenient, 0)        /* 1: the data point reader takes bad numbers as 0 */ \
    X(ZnrTnrList, gZNR_TNR)                                                                        \
    X(int16_t, gZNR_TNR_Count, 0)                                                                  \
    X(int16_t, gZNR_Index, -1)                  /* drawing number chosen for a new project */      \
    X(QString, gZNR_Rev)                        /* the revision chosen with it */                  \
    X(PortPinList, gPORT_PIN_DEF)                                                                  \
    X(int16_t, gPORT_PIN_DEF_Count, 0)                                                             \
    X(int16_t, gPORT_INPUT_PIN_Count, 0)        /* rows 0..n-1 are the digital inputs */           \
    X(AnalogPinList, gANALOG_PIN_DEF)                                                              \
    X(int16_t, gANALOG_PIN_DEF_Count, 0)                                                           \
    X(PwmPinList, gPWM_PIN_DEF)                                                                    \
    X(int16_t, gPWM_PIN_DEF_Count, 0)                                                              \
    X(CommonPinList, gCOMMON_PIN_DEF)                                                              \
    X(int16_t, gCOMMON_PIN_DEF_Count, 0)                                                           \
    X(PORT_PIN_DEF_STR, gPORT_PIN_DEF_Default)  /* new rows of the variant rules */                \
    X(ANALOG_PIN_DEF_STR, gANALOG_PIN_DEF_Default)                                                 \
    X(COMMON_PIN_DEF_STR, gCOMMON_PIN_DEF_Default)                                                 \
    X(NameList, gEEPROM_INDEX_Names)                                                               \
    X(int16_t, gEEPROM_INDEX_Count, 0)                                                             \
    X(NameList, gUSERVAR_INDEX_Names)                                                              \
    X(int16_t, gUSERVAR_INDEX_Count, 0)                                                            \
    X(VariantenList, gVARIANTEN_DEF)                                                               \
    X(int16_t, gVARIANTEN_DEF_Count, 0)                                                            \
    X(QString, gDB_Password1)                   /* the two database passwords (settings) */        \
    X(QString, gDB_Password2)

KIV_DECLARE_GLOBALS(KIV_PROJECTDB_GLOBALS)

// 0 keeps the pin tables, index names and gMCU_HW_DEF; 1 puts them back (of gMCU_HW_DEF only
// the project texts). Returns 0.
int16_t Backup_Restore_IO_Arrays(int16_t mode);

namespace kiv::projectdb {
// Every shared variable of the project databases back to its start value; open databases closed.
void resetProjectDbGlobals();
// The same (older name).
void resetProjectTables();
// The product name of entry gProduct_Index, "" when the index is outside the list.
QString currentProductName();
// Forgets the tables kept by Backup_Restore_IO_Arrays (0) (resets).
void clearIoArraysBackup();
} // namespace kiv::projectdb
