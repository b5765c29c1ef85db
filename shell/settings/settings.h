// The settings of the program: one variable per key of the settings file, the reader
// Read_Config and the writer Save_Config_INI.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Section LngPtnr
extern int16_t gLngIdSetting;              // LngId: 1 German, 2 English

// Section General
extern QString gCheckUpdateSkip;           // CheckUpdateSkip
extern QDate gCheckUpdateRecent;           // CheckUpdateRecent; kZeroDate when never
extern QString gProductShareRoot;          // ProductShareRoot: root of the product file share (empty)

// Section Flasher
extern int32_t gPeakBaudRate;              // PeakBaudRate: bit-timing code (16 bits, sign-extended)
extern int32_t gPeakBaudRateUser;          // PeakBaudRateUser
extern int32_t gBootloaderID;              // BootloaderID: identifier with the counting digit 0
extern int16_t gBootloaderNibble;          // BootloaderID: digits after the counting digit
extern int16_t gBlMsgType;                 // BootloaderID / BootloaderIDExt: 0 standard, else extended
extern QString gScriptPath;                // ScriptPath
extern QString gS19Path;                   // S19Path
extern int16_t gTraceActive;               // TraceActive
extern int16_t gCanInterface;              // CanInterface: adapter number 0, 1, 2, 3, 5, 8
extern int16_t gFlasherDefault;            // FlasherDefault
extern int16_t gSontheimNetnumber;         // SontheimNetnumber
extern int16_t gVectorChannelIndex;        // VectorChannelIndex
extern QString gBurnInS19File;             // BurnInS19File
extern QString gLogDbReference;            // LogDbReference
extern int16_t gBaudChangeWarningIgnore;   // BaudChangeWarningIgnore
extern QString gTraPath;                   // TraPath
extern int16_t gFlasherActive;             // FlasherActive
extern int16_t gFlasherBaudrateFixed;      // FlasherBaudrateFixed
// FlashCmdWatchdog: seconds a command-line flashing run may take before it ends with
// exit code 1 (1..86400, default 900; read, never written).
extern int32_t gFlashCmdWatchdog;
constexpr int32_t kFlashCmdWatchdogDefault = 900;

// Section Eagle (Product, EaglePath, EagleVersionSet, EagleVersionLocked and ProjectPath
// are variables of the project database and graphical programming modules)
extern QString gZNR;                       // Znr
extern int16_t gInitialStart;              // InitialStart: first-start marker
extern QString gObjSrcPath;                // ObjSrcPath
extern QString gLibmakerHcs08Path;         // LibmakerHcs08Path
extern QString gLibmakerHcs12xeqPath;      // LibmakerHcs12xeqPath
extern int16_t gMaxLastProjects;           // MaxLastProjects
extern QStringList gLastProjects;          // LastProjects0..: recent project files
extern QString gExportUserlibFolder;       // ExportUserlibFolder

// Section Production (written only in maker mode)
extern QString gWerksdatenbank_Path;       // Werksdatenbank
extern QString gLogdatenbank_Path;         // Logdatenbank
extern QString gLogdatenbankOldPath;       // LogdatenbankOldPath
extern QString gWerksdatenTNR;             // WerksdatenTNR
extern QString gProductionVA;              // ProductionVA
extern QString gProductionFA;              // ProductionFA
extern QString gProductionEditor;          // ProductionEditor
extern int16_t gProductionVAIndex;         // ProductionVAIndex
extern int16_t gProductionFAIndex;         // ProductionFAIndex
extern int16_t gProductionType;            // ProductionType
extern QString gProductionManualInputVA;   // ProductionManualInputVA
extern QString gProductionManualInputFA;   // ProductionManualInputFA
extern int16_t gProductionActive;          // ProductionActive
extern int16_t gProductionIgnoreActive;    // ProductionIgnoreActive
extern int16_t gProductionProgBoxActive;   // ProductionProgBoxActive
extern int16_t gProductionComScanner;      // ProductionComScanner: COM port 1..16
extern int16_t gProductionComDrucker;      // ProductionComDrucker: COM port 1..16
extern QString gProductionTcpDruckerName;  // ProductionTcpDruckerName
extern int16_t gProductionDruckerActive;   // ProductionDruckerActive
extern int16_t gProductionDruckerType;     // ProductionDruckerType
extern QString gProductionLoginUserName;   // ProductionLoginUserName
extern QString gProductionLoginUserPassword; // ProductionLoginUserPassword (clear text in memory only)
extern int16_t gProductionLogoutLong;      // ProductionLogoutLong
extern QString gProductionAutoLoginUserId; // ProductionAutoLoginUserId
extern QString gProductionAutoLoginAuftrag; // ProductionAutoLoginAuftrag
extern int16_t gProductionLogOff;          // ProductionLogOff
// Installation settings of the factory and log stores (section Production). A store
// setting is "sqlite:<file>", "odbc:<connection string>" or a bare file path.
extern QString gTestFieldShare_Path;       // TestFieldSharePath: root of the default database search
extern QString gProductionShare_Path;      // ProductionSharePath: change log, production events
extern QString gProbatixdatenbank_Path;    // ProbatixDatenbank: test-system store
extern QString gSqlServerKiv;              // SqlServerKiv: order cache and mirror store ("" = none)
extern QString gSqlServerLog;              // SqlServerLog: SQL log catalog store
extern QString gErpStore;                  // ErpStore: ERP connection (read only)
extern QString gErpPassword;               // ErpPassword (protected in the file, clear text in memory only)
extern QString gErpWorkPlanMaterial1;      // ErpWorkPlanMaterial1
extern QString gErpWorkPlanMaterial2;      // ErpWorkPlanMaterial2
extern QString gErpPlateMaterial;          // ErpPlateMaterial
extern QString gZnrCleanWords;             // ZnrCleanWords: the installation's clean-up words of short texts, "|"-separated
extern QString gOldLogRetestPartNumber;    // OldLogRetestPartNumber
inline const char* kTestFieldShareDefault = "P:/Duzozeza/Serienverwaltung";
inline const char* kErpPasswordDefault = "tulem";

// First-start markers of gInitialStart.
constexpr int16_t kInitialStartSelectProduct = 1441;
constexpr int16_t kInitialStartUpdateProjects = 1331;

// The date that stands for "never" (30 December 1899).
inline QDate kZeroDate() { return QDate(1899, 12, 30); }

// Reads every setting at start-up (takes the program instance slot as well); a missing
// settings file is created with every key.
void Read_Config();

// The value of FlashCmdWatchdog in the settings file; the default when absent or invalid.
int32_t Read_Flash_Cmd_Watchdog();

// Reads every key from the file at path: 0 all read; 4 the file was missing (then created)
// or a read failed.
int16_t Read_Config_INI(const QString& path);

// Writes one key by name, or every key for "SetItAll": 0 written, 4 failed or nothing written.
// Unless silent is non-zero a failure is shown as text 2581 followed by the key name.
int16_t Save_Config_INI(const QString& key, int16_t silent = 0);

// One value of the settings file: 0 written, 4 failed. std::nullopt deletes the key (any
// QString, also a null one, is written as text).
int16_t INI_Write_Key(const QString& section, const QString& key, const std::optional<QString>& value);
// The value of the key, or defaultValue when the key or the file is absent.
QString INI_Read_Key(const QString& section, const QString& key, const QString& defaultValue);

// The settings file of this run (program folder + the settings file name).
QString INI_File_Path();

// The list text of a client-slot field: "ApiNetName", "ApiDeviceName", "ApiActive", "ApiReconnect".
QString Api_Array_To_INI_Text(const QString& key);
// Stores the first list entry into that field of client slot 0; 6 when text is empty, else 0.
int16_t INI_Text_To_Api_Array(const QString& key, const QString& text);

namespace kiv::settings {
// The program file name without extension (gExeName once it is set).
QString programName();
// The box of a failed write: text 2581 followed by the key name.
void showWriteFailure(const QString& key);
// The settings file name the program uses: the update copy (program name ending in ".upd")
// shares the main program's file.
QString mainIniFileName(const QString& iniFileName, const QString& exeBaseName);
// Every settings variable back to its program default (tests).
void resetSettings();
}
