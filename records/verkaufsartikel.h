// The sales-article record: one row of the article table, the production order loaded for
// it and the state of the production run on it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The production order of an article.
struct AUFTRAG_STR {
    QString ANR;          // order number, set by the caller before a look-up
    QString KOMM;         // commission text, apostrophes removed
    int32_t MENG = 0;     // order quantity; the look-up fills it only within 16 bits
    QString Abfrage_Zeit; // time of the last look-up
    QString MNR;          // material number (the ERP's part number)
    QString KTXT;         // short text; "n/a" when the cache holds an empty one
    int16_t Auftrag_OK = 0;
    QString AP;           // work step
    QString Klischee;     // label-plate text from the ERP
    // The module in hand of a repair (AE) order, and the AE number.
    QString Teilenummer;
    int32_t Seriennummer = 0;
    QString Datum;
    QString AE_Auftrag;
    int16_t AE_Flag = 0;

    bool operator==(const AUFTRAG_STR&) const = default;
};

// One scanned serial-number sticker.
struct KIV_CODE_STR {
    QString Scan;
    QString Teilenummer;  // first six characters of the scan
    int32_t Seriennummer = 0;
    int16_t Status = 0;   // 0 when scanned

    bool operator==(const KIV_CODE_STR&) const = default;
};

// One entry of the article list.
struct VA_LIST_STR {
    QString VA_Artikelnummer;
    QString Artikelbezeichnung;
    QString Teilenummer;
    QString Programmcode_Name;
    int16_t CANopen_Active = 0;

    bool operator==(const VA_LIST_STR&) const = default;
};

struct VERKAUFSARTIKEL_STR {
    QString VA_Artikelnummer;
    QString Artikelbezeichnung;
    QString Endkundenartikelnummer;
    QString Teilenummer;
    QString HW_Version;
    QString Modul_HW_Version;
    QString BL_Version;
    int32_t Modul_BL_Version = 0;
    int16_t Programm_Disable = 0;
    QString Programmcode_Name;
    QString Programmcode_Pfad;
    QString Programmcode_DateTime;
    QString Programmcode_Backup;
    int16_t Programm_Baudrate = 0;
    QString Programm_User_Baudrate;
    int16_t Programm_Baudrate_BL = 0;
    QString Programm_SW_Version;
    QString Zeichnungsnummer;
    QString Modulname;
    int16_t Modulname_Readonly = 0;
    int16_t Port_nr = 0;
    int16_t Bit_nr = 0;
    QString Bootloader_ID;            // hexadecimal text
    int32_t Bootloader_ID_ext = 0;    // 2 = 29-bit, 0 = 11-bit
    int32_t Bootloader_ID_NIBBLE = 0;
    int16_t Bootloader_CAN_Bus = 0;
    QString Change_Date;
    QString Change_Info;
    QString Bildname;
    QString Editor;
    int32_t Prog_Count_Before = 0;
    int32_t Modul_Seriennummer = 0;
    int16_t Tester_Logged = 0;
    int32_t Modul_Geraetetyp = 0;
    int32_t Programmed_Count = 0;
    int16_t Old_Log_Exists = 0;
    int16_t Old_Log_DB = 0;
    QString User_EEPROM_Erase;
    QString Prog_History;
    QString Auftrag_Text;
    int16_t Continue_Confirmed = 0;
    int32_t Run_Seconds = 0;
    int16_t KIV_Codes = 0;
    int16_t CANopen_Active = 0;
    int16_t RM_HWBLChange = 0;
    QString RM_HWBLPin;
    QString RM_HWBLPin_Orig;
    int16_t RM_HWBLGND = 0;
    int16_t RM_HWBLGND_Orig = 0;
    int16_t Klischee_Active = 0;
    QString Klischee_Txt;
    int16_t Klischee_OK = 0;
    int16_t Klischee_Fails = 0;
    int16_t Program_Used_Before = 0;
    QString Other_VA;
    QString Last_VA_Baudrate;
    int16_t Last_VA_Value = 0;
    std::vector<KIV_CODE_STR> KIV_Code_List;
    int16_t KIV_Code_Count = 0;
    AUFTRAG_STR Auftrag;
    std::vector<VA_LIST_STR> Liste;

    bool operator==(const VERKAUFSARTIKEL_STR&) const = default;
};
