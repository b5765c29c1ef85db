// The settings of section Production of the settings file (written only in maker mode),
// without the store settings of the same section (settings_stores.h).
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

#define KIV_SETTINGS_PRODUCTION_GLOBALS(X)                                                       \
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
    X(int16_t, gProductionLogOff, 0) /* ProductionLogOff */

KIV_DECLARE_GLOBALS(KIV_SETTINGS_PRODUCTION_GLOBALS)
