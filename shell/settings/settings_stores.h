// The installation settings of the factory and log stores (section Production of the
// settings file, written only in maker mode). A store setting is "sqlite:<file>",
// "odbc:<connection string>" or a bare file path.
#pragma once

#include "platform/state/global_list.h"

#include <QString>

inline const char* kTestFieldShareDefault = "P:/Duzozeza/Serienverwaltung";
inline const char* kErpPasswordDefault = "tulem";

#define KIV_SETTINGS_STORES_GLOBALS(X)                                                           \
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
    X(QString, gOldLogRetestPartNumber) /* OldLogRetestPartNumber */

KIV_DECLARE_GLOBALS(KIV_SETTINGS_STORES_GLOBALS)
