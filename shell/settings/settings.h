// The settings of the program: one variable per key of the settings file and the writer
// Save_Config_INI (the reader Read_Config: settings_read.h).
#pragma once

#include "platform/state/global_list.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

constexpr int32_t kFlashCmdWatchdogDefault = 900;

#define KIV_SETTINGS_GLOBALS(X)                                                                  \
    /* Section LngPtnr */                                                                        \
    X(int16_t, gLngIdSetting, 0) /* LngId: 1 German, 2 English */                                \
    /* Section General */                                                                        \
    X(QString, gCheckUpdateSkip) /* CheckUpdateSkip */                                           \
    X(QDate, gCheckUpdateRecent, kZeroDate()) /* CheckUpdateRecent; kZeroDate when never */      \
    X(QString, gProductShareRoot) /* ProductShareRoot: root of the product file share (empty) */ \
    /* Section Flasher */                                                                        \
    X(int32_t, gPeakBaudRate, 0) /* PeakBaudRate: bit-timing code (16 bits, sign-extended) */    \
    X(int32_t, gPeakBaudRateUser, 0) /* PeakBaudRateUser */                                      \
    X(int32_t, gBootloaderID, 0) /* BootloaderID: identifier with the counting digit 0 */        \
    X(int16_t, gBootloaderNibble, 0) /* BootloaderID: digits after the counting digit */         \
    X(int16_t, gBlMsgType, 0) /* BootloaderID / BootloaderIDExt: 0 standard, else extended */    \
    X(QString, gScriptPath) /* ScriptPath */                                                     \
    X(QString, gS19Path) /* S19Path */                                                           \
    X(int16_t, gTraceActive, 0) /* TraceActive */                                                \
    X(int16_t, gCanInterface, 0) /* CanInterface: adapter number 0, 1, 2, 3, 5, 8 */             \
    X(int16_t, gFlasherDefault, 0) /* FlasherDefault */                                          \
    X(int16_t, gSontheimNetnumber, 0) /* SontheimNetnumber */                                    \
    X(int16_t, gVectorChannelIndex, 0) /* VectorChannelIndex */                                  \
    X(QString, gBurnInS19File) /* BurnInS19File */                                               \
    X(QString, gLogDbReference) /* LogDbReference */                                             \
    X(int16_t, gBaudChangeWarningIgnore, 0) /* BaudChangeWarningIgnore */                        \
    X(QString, gTraPath) /* TraPath */                                                           \
    X(int16_t, gFlasherActive, 0) /* FlasherActive */                                            \
    X(int16_t, gFlasherBaudrateFixed, 0) /* FlasherBaudrateFixed */                              \
    /* FlashCmdWatchdog: seconds a command-line flashing run may take before it ends with */     \
    /* exit code 1 (1..86400, default 900; read, never written). */                              \
    X(int32_t, gFlashCmdWatchdog, kFlashCmdWatchdogDefault)                                      \
    /* Section Eagle (Product, EaglePath, EagleVersionSet, EagleVersionLocked and ProjectPath */ \
    /* are variables of the project database and graphical programming modules) */               \
    X(QString, gZNR) /* Znr */                                                                   \
    X(int16_t, gInitialStart, 0) /* InitialStart: first-start marker */                          \
    X(QString, gObjSrcPath) /* ObjSrcPath */                                                     \
    X(QString, gLibmakerHcs08Path) /* LibmakerHcs08Path */                                       \
    X(QString, gLibmakerHcs12xeqPath) /* LibmakerHcs12xeqPath */                                 \
    X(int16_t, gMaxLastProjects, 0) /* MaxLastProjects */                                        \
    X(QStringList, gLastProjects) /* LastProjects0..: recent project files */                    \
    X(QString, gExportUserlibFolder) /* ExportUserlibFolder */                                   \
    /* Section Production (written only in maker mode) */                                        \
    X(QString, gWerksdatenbank_Path) /* Werksdatenbank */                                        \
    X(QString, gLogdatenbank_Path) /* Logdatenbank */                                            \
    X(QString, gLogdatenbankOldPath) /* LogdatenbankOldPath */                                   \
    X(QString, gWerksdatenTNR) /* WerksdatenTNR */                                               \
    X(QString, gProductionVA) /* ProductionVA */                                                 \
    X(QString, gProductionFA) /* ProductionFA */                                                 \
    X(QString, gProductionEditor) /* ProductionEditor */                                         \
    X(int16_t, gProductionVAIndex, 0) /* ProductionVAIndex */                                    \
    X(int16_t, gProductionFAIndex, 0) /* ProductionFAIndex */                                    \
    X(int16_t, gProductionType, 0) /* ProductionType */                                          \
    X(QString, gProductionManualInputVA) /* ProductionManualInputVA */                           \
    X(QString, gProductionManualInputFA) /* ProductionManualInputFA */                           \
    X(int16_t, gProductionActive, 0) /* ProductionActive */                                      \
    X(int16_t, gProductionIgnoreActive, 0) /* ProductionIgnoreActive */                          \
    X(int16_t, gProductionProgBoxActive, 0) /* ProductionProgBoxActive */                        \
    X(int16_t, gProductionComScanner, 0) /* ProductionComScanner: COM port 1..16 */              \
    X(int16_t, gProductionComDrucker, 0) /* ProductionComDrucker: COM port 1..16 */              \
    X(QString, gProductionTcpDruckerName) /* ProductionTcpDruckerName */                         \
    X(int16_t, gProductionDruckerActive, 0) /* ProductionDruckerActive */                        \
    X(int16_t, gProductionDruckerType, 0) /* ProductionDruckerType */                            \
    X(QString, gProductionLoginUserName) /* ProductionLoginUserName */                           \
    X(QString, gProductionLoginUserPassword) /* ProductionLoginUserPassword (clear text in memory only) */ \
    X(int16_t, gProductionLogoutLong, 0) /* ProductionLogoutLong */                              \
    X(QString, gProductionAutoLoginUserId) /* ProductionAutoLoginUserId */                       \
    X(QString, gProductionAutoLoginAuftrag) /* ProductionAutoLoginAuftrag */                     \
    X(int16_t, gProductionLogOff, 0) /* ProductionLogOff */                                      \
    /* Installation settings of the factory and log stores (section Production). A store */      \
    /* setting is "sqlite:<file>", "odbc:<connection string>" or a bare file path. */            \
    X(QString, gTestFieldShare_Path, QString::fromLatin1(kTestFieldShareDefault)) /* TestFieldSharePath: root of the default database search */ \
    X(QString, gProductionShare_Path) /* ProductionSharePath: change log, production events */   \
    X(QString, gWerksdatenIoDef_Path) /* WerksdatenIoDefPath: I/O definition folder of a server factory store */ \
    X(QString, gProbatixdatenbank_Path) /* ProbatixDatenbank: test-system store */               \
    X(QString, gSqlServerKiv) /* SqlServerKiv: order cache and mirror store ("" = none) */       \
    X(QString, gSqlServerLog) /* SqlServerLog: SQL log catalog store */                          \
    X(QString, gErpStore) /* ErpStore: ERP connection (read only) */                             \
    X(QString, gErpPassword, QString::fromLatin1(kErpPasswordDefault)) /* ErpPassword (protected in the file, clear text in memory only) */ \
    X(QString, gErpWorkPlanMaterial1) /* ErpWorkPlanMaterial1 */                                 \
    X(QString, gErpWorkPlanMaterial2) /* ErpWorkPlanMaterial2 */                                 \
    X(QString, gErpPlateMaterial) /* ErpPlateMaterial */                                         \
    X(QString, gZnrCleanWords) /* ZnrCleanWords: the installation's clean-up words of short texts, "|"-separated */ \
    X(QString, gOldLogRetestPartNumber) /* OldLogRetestPartNumber */                             \

KIV_DECLARE_GLOBALS(KIV_SETTINGS_GLOBALS)
inline const char* kTestFieldShareDefault = "P:/Duzozeza/Serienverwaltung";
inline const char* kErpPasswordDefault = "tulem";

// First-start markers of gInitialStart.
constexpr int16_t kInitialStartSelectProduct = 1441;
constexpr int16_t kInitialStartUpdateProjects = 1331;

// The date that stands for "never" (30 December 1899).
inline QDate kZeroDate() { return QDate(1899, 12, 30); }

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

namespace kiv::settings {
// The box of a failed write: text 2581 followed by the key name.
void showWriteFailure(const QString& key);
// The settings file name the program uses: the update copy (program name ending in ".upd")
// shares the main program's file.
QString mainIniFileName(const QString& iniFileName, const QString& exeBaseName);
// Every settings variable back to its program default (tests).
void resetSettings();
}
