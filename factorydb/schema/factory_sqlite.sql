-- Factory store on SQLite: part numbers (Werksdaten) and sales articles (Verkaufsartikel).
-- Run once on a new file:  sqlite3 KIV_Moduldaten.db < factory_sqlite.sql

CREATE TABLE "Werksdaten" (
    "Teilenummer" TEXT NOT NULL UNIQUE,
    "Zeichnungsnummer" TEXT,
    "Bezeichnung" TEXT,
    "HW_Version" TEXT,
    "Geraetetypnummer" INTEGER,
    "Pruefdatum" TEXT,
    "Modulname" TEXT,
    "Baudrate" INTEGER,
    "Port_nr" INTEGER,
    "Bit_nr" INTEGER,
    "HW_BL_active" INTEGER,
    "Bootloader_ID" INTEGER,
    "Bootloader_ID_ext" INTEGER,
    "Bootloader_ID_NIBBLE" INTEGER,
    "CAN_HW_Type" INTEGER,
    "Bootloader_CAN_Bus" INTEGER,
    "IO_DEF_Bezeichnung" TEXT,
    "PEMicro_Image" TEXT,
    "Multiplex_Type" TEXT,
    "Sleep_Type" TEXT,
    "Testprogramm_Stoppen" INTEGER,
    "Flash_Prog_Active" INTEGER,
    "Flash_Prog_Artikelnr" TEXT,
    "Change_Date" TEXT,
    "Change_Info" TEXT,
    "RelMatrix_Adapter" TEXT,
    "RelMatrix_CAN_Type" TEXT,
    "RelMatrix_P_GND" TEXT,
    "RelMatrix_P_12V" TEXT,
    "RelMatrix_P_24V" TEXT,
    "RelMatrix_P_CAN_H" TEXT,
    "RelMatrix_P_CAN_L" TEXT,
    "RelMatrix_P_CAN_GND" TEXT,
    "RelMatrix_P_HW_BL" TEXT,
    "RelMatrix_P_HW_BL_GND" INTEGER,
    "Trace_Codes" INTEGER,
    "Label_Typ" TEXT,
    "Label_Anzahl" TEXT,
    "Execute_Special_Routine" INTEGER,
    "Special_Routine_Link" TEXT
);

CREATE TABLE "Verkaufsartikel" (
    "VA_Artikelnummer" TEXT NOT NULL UNIQUE,
    "Artikelbezeichnung" TEXT,
    "Zeichnungsnummer" TEXT,
    "Endkundenartikelnummer" TEXT,
    "Teilenummer" TEXT,
    "HW_Version" TEXT,
    "BL_Version" TEXT,
    "Programm_Disable" INTEGER,
    "Programmcode_Name" TEXT,
    "Programmcode_Pfad" TEXT,
    "Programmcode_DateTime" TEXT,
    "Programmcode_Backup" TEXT,
    "Programm_Baudrate" INTEGER,
    "Programm_User_Baudrate" TEXT,
    "Programm_Baudrate_BL" INTEGER,
    "Programm_SW_Version" TEXT,
    "Modulname" TEXT,
    "Modulname_Readonly" INTEGER,
    "Port_nr" INTEGER,
    "Bit_nr" INTEGER,
    "Bootloader_ID" TEXT,
    "Bootloader_ID_ext" INTEGER,
    "Bootloader_ID_NIBBLE" INTEGER,
    "Change_Date" TEXT,
    "Change_Info" TEXT,
    "Bildname" TEXT,
    "Bootloader_CAN_Bus" INTEGER,
    "User_EEPROM_Erase" TEXT,
    "KIV_Codes" INTEGER,
    "CANopen_Active" INTEGER,
    "RM_HWBLChange" INTEGER,
    "RM_HWBLPin" INTEGER,
    "RM_HWBLGND" INTEGER,
    "Klischee_Active" INTEGER,
    "Klischee_Txt" TEXT
);

-- One row per production run that ended in an error.
CREATE TABLE "Produktion_Fehler" (
    "PC_Name" TEXT,
    "PC_Zusatz" TEXT,
    "Prog_Version" TEXT,
    "Datum" TEXT,
    "Auftragsnummer" TEXT,
    "Artikelnummer" TEXT,
    "Artikelbeschreibung" TEXT,
    "Bearbeiter" TEXT,
    "Fortschritt" TEXT,
    "Fehlerbeschreibung" TEXT,
    "Log" TEXT
);

-- One row per production station.
CREATE TABLE "Produktion_Auto_Updater" (
    "PC_Name" TEXT NOT NULL UNIQUE,
    "PC_Zusatz" TEXT,
    "Version" TEXT,
    "Datum_Update" TEXT,
    "Bemerkung" TEXT,
    "Datum_Status" TEXT,
    "Status" TEXT
);

-- Which I/O definition databases go into the two sets of setup data (-1 yes, 0 no).
CREATE TABLE "IO_DEF_Setup" (
    "DB_Name" TEXT NOT NULL UNIQUE,
    "Select_KIV" INTEGER,
    "Select_JQ" INTEGER,
    "Change_Date" TEXT,
    "Change_Info" TEXT
);
