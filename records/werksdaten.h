// The factory-data record of one module and its part-number list row.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One row of the part-number list.
struct WERKSDATEN_LIST_STR {
    QString Teilenummer;
    QString Bezeichnung;
    QString RelMatrix_Adapter;

    bool operator==(const WERKSDATEN_LIST_STR&) const = default;
};

// Factory data of one module type and the module in work. The module keeps a part of it in
// its EEPROM identification block (flasher/module_data).
struct WERKSDATEN_STR {
    QString Teilenummer;
    QString Zeichnungsnummer;
    QString Bezeichnung;
    QString HW_Version;
    QString Fertigungsauftrag;
    int32_t Seriennummer = 0;              // 24 bits in the module
    int32_t Seriennummer_Alt = 0;          // 0 = none
    int32_t Seriennummer_Geschrieben = 0;  // 0 = no factory data written yet
    int16_t Geraetetypnummer = 0;          // 0..255
    QString Pruefdatum;                    // "dd.mm.yy"
    QString Modulname;
    int16_t Baudrate = 0;                  // module baud number
    int16_t Port_nr = 0;                   // hardware-bootloader pin
    int16_t Bit_nr = 0;
    int16_t HW_BL_active = 0;
    int32_t Bootloader_ID = 0;
    int32_t Bootloader_ID_ext = 0;         // 2 = 29-bit, 0 = 11-bit
    int32_t Bootloader_ID_NIBBLE = 0;
    int32_t CAN_HW_Type = 0;               // 0 CAN-HS, 1 CAN-LS, 2 CAN-SW
    int16_t Bootloader_CAN_Bus = 0;        // 0..4
    QString IO_DEF_Bezeichnung;
    QString PEMicro_Image;
    QString Multiplex_Type;
    QString Sleep_Type;
    int16_t Testprogramm_Stoppen = 0;
    int16_t Flash_Prog_Active = 0;
    QString Flash_Prog_Artikelnr;
    QString Change_Date;
    QString Change_Info;
    int16_t Trace_Codes = 0;               // 0..5
    std::vector<int32_t> Trace_Code_List;
    int16_t Trace_Code_Index = 0;
    QString Label_Typ;                     // ";"-separated
    QString Label_Anzahl;                  // ";"-separated
    QString RelMatrix_Adapter;
    QString RelMatrix_CAN_Type;
    QString RelMatrix_P_GND;
    QString RelMatrix_P_12V;
    QString RelMatrix_P_24V;
    QString RelMatrix_P_CAN_H;
    QString RelMatrix_P_CAN_L;
    QString RelMatrix_P_CAN_GND;
    QString RelMatrix_P_HW_BL;
    int16_t RelMatrix_P_HW_BL_GND = 0;
    int16_t Execute_Special_Routine = 0;
    QString Special_Routine_Link;
    int16_t ResetCounter = 0;
    std::array<int16_t, 5> ResetReason{};
    int16_t Retest = 0;
    int16_t Logdaten_Alt_Existiert = 0;
    int16_t Logdaten_Alt_Benutzt = 0;
    int32_t Stueck = 0;
    int32_t Stueck_Geloggt = 0;
    QString Log_Liste;
    int16_t BL_Version = 0;
    QString SW_Version;
    int32_t Library_Version = 0;
    int32_t Prog_State = 0;                // low 8 bits: stop state
    int16_t uC_Type = 0;                   // 1 HCS08, 2 HCS12XE/XD, 3 HCS08DZ128
    int16_t HW_CAN_Active = 0;             // bit i: CAN bus i present
    int32_t COP_Timeout = 0;               // 0..7
    int32_t TestTime = 0;                  // seconds
    QString Operator;
    int16_t SN_Uebernehmen = 0;
    int16_t AE_Repair = 0;                 // 1 while a repair order rewrites the factory data
    std::vector<WERKSDATEN_LIST_STR> Liste;

    bool operator==(const WERKSDATEN_STR&) const = default;
};
