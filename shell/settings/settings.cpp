// Settings variables, the key writer and the key access.
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/settings/settings_location.h"

#include "records/can_api_client.h"
#include "records/graph_records.h"
#include "shell/settings/program_name.h"
#include "shell/settings/settings_port.h"
#include "shell/settings/settings_sections.h"
#include "shell/settings/settings_values.h"
#include "shell/settings/slot_flags.h"
#include "shell/helpers/general_helpers.h"
#include "shell/shell_globals.h"
#include "platform/ini/ini_file.h"
#include "platform/protect/protect.h"
#include "shell/prompt/prompt.h"
#include "shell/helpers/file_helpers.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <vector>

using kiv::settings::kEagle;
using kiv::settings::kFlasher;
using kiv::settings::kGeneral;
using kiv::settings::kLngPtnr;
using kiv::settings::kProduction;
using kiv::settings::kSentinel;
using kiv::settings::kSetItAll;

// Each of these lists is used three times: here for the definitions, in resetSettings and in
// settingsAtDefaults. A new list has to be added in all three places, or tests would carry its
// values from one to the next.
KIV_DEFINE_GLOBALS(KIV_SETTINGS_LNGPTNR_GLOBALS)
KIV_DEFINE_GLOBALS(KIV_SETTINGS_GENERAL_GLOBALS)
KIV_DEFINE_GLOBALS(KIV_SETTINGS_FLASHER_GLOBALS)
KIV_DEFINE_GLOBALS(KIV_SETTINGS_EAGLE_GLOBALS)
KIV_DEFINE_GLOBALS(KIV_SETTINGS_PRODUCTION_GLOBALS)
KIV_DEFINE_GLOBALS(KIV_SETTINGS_STORES_GLOBALS)

namespace {

// Upper limit, not included, for removing old numbered keys: LastProjects0 to LastProjects9 are
// looked at.
constexpr int kLastProjectsCleanUpTo = 10;

// Turns a null text into an empty one, so an unset variable is written as an empty value. A
// missing value is expressed by nullopt alone, see INI_Write_Key.
QString nonNull(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// The settings file to write, its folder made when the user's settings folder is new.
QString writablePath()
{
    // mkpath succeeds without doing anything when the folder is there. Its result is not looked
    // at; the caller learns the outcome from the write that follows.
    const QString path = INI_File_Path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

int16_t writeValue(const QString& section, const QString& key, const QString& value)
{
    // Turns the writer's result into the codes used throughout the settings: 0 written, 4 failed.
    return kiv::ini::writeKey(writablePath(), section, key, nonNull(value)).ok ? 0 : 4;
}

// The table name of a code; "USER" for a code that is not in the table.
QString baudCodeToName(int32_t code)
{
    // The number itself is not lost for a code outside the table: the key PeakBaudRateUser has its
    // own row and keeps gPeakBaudRateUser as a number.
    if (!settingsPort().baudCodeKnown(code))
        return QStringLiteral("USER");
    // The port call wants variables for its error text and user flag. Both are ignored, since the
    // code is known to be in the table at this point.
    QVariant value = code;
    QString err;
    int16_t user = 1;
    return settingsPort().baudCodeToText(value, err, user).toString();
}

QStringList productNames() { return settingsPort().productNames(); }

// The cast to unsigned keeps a minus sign out of the text: -1 becomes FFFFFFFF, and 0x1FFFFFF0
// becomes 1FFFFFF0.
QString hex32(int32_t v) { return QString::number(quint32(v), 16).toUpper(); }

// ---- writing ---------------------------------------------------------------------------------

struct Row {
    // The name Save_Config_INI compares with. It can stand for more than one key in the file, as
    // LastProjects does.
    QString key;
    std::function<int16_t()> write;
};

Row textRow(const QString& section, const char* key, const QString* var)
{
    const QString k = QString::fromLatin1(key);
    // The lambda copies the section and key but only the pointer to the variable, so it writes the
    // value of the moment of saving, not that of the moment the table was built. The variable must
    // therefore live as long as the table, which the globals do.
    return {k, [=] { return writeValue(section, k, *var); }};
}

Row numberRow(const QString& section, const char* key, const int16_t* var)
{
    const QString k = QString::fromLatin1(key);
    // Written as a decimal number; flags stored as -1 thus appear as "-1".
    return {k, [=] { return writeValue(section, k, QString::number(*var)); }};
}

// A key whose text is made when it is written.
Row valueRow(const QString& section, const char* key, std::function<QString()> value)
{
    const QString k = QString::fromLatin1(key);
    // The function runs at each save, so texts built from several variables are as current as
    // those of textRow.
    return {k, [=] { return writeValue(section, k, value()); }};
}

// Writes the list without gaps: files that no longer exist are skipped and do not use up a number.
// With A, a missing B and C, the keys LastProjects0 and LastProjects1 hold A and C. Keys left from
// a longer list are removed afterwards.
int16_t writeLastProjects()
{
    int16_t res = 4;
    int n = 0;
    for (const QString& p : std::as_const(gLastProjects)) {
        if (!File_Exists(p))
            continue;
        res = writeValue(kEagle, QStringLiteral("LastProjects") + QString::number(n), p);
        ++n;
    }
    for (int k = n; k < kLastProjectsCleanUpTo; ++k) {
        const QString key = QStringLiteral("LastProjects") + QString::number(k);
        // Reading with kSentinel as the default tells a missing key from one with an empty value,
        // so only keys that are really in the file are removed.
        if (INI_Read_Key(kEagle, key, kSentinel) != kSentinel)
            res = INI_Write_Key(kEagle, key, std::nullopt);
    }
    return res;
}

int16_t writeProduct()
{
    const QStringList names = productNames();
    int16_t idx = settingsPort().productIndex();
    // An index past the end is cut to the last product and stored back, so the program and the
    // file agree. With 12 names, index 15 becomes 11. An empty list leaves the index alone and
    // writes an empty name.
    if (!names.isEmpty() && idx > names.size() - 1) {
        idx = int16_t(names.size() - 1);
        settingsPort().setProductIndex(idx);
    }
    // Covers a negative index and an empty list; the null text made here is written as an empty
    // value.
    const QString name = (idx >= 0 && idx < names.size()) ? names[idx] : QString();
    return writeValue(kEagle, QStringLiteral("Product"), name);
}

int16_t writePassword()
{
    // When the text cannot be protected, the function returns before writing, so the key keeps
    // what the file had.
    const auto prot = kiv::protect::protectText(gProductionLoginUserPassword);
    if (!prot)
        return 4; // never written in clear
    return writeValue(kProduction, QStringLiteral("ProductionLoginUserPassword"), *prot);
}

int16_t writeErpPassword()
{
    // Same rule as in writePassword: without a protected text the key is not touched.
    const auto prot = kiv::protect::protectText(gErpPassword);
    if (!prot)
        return 4; // never written in clear
    return writeValue(kProduction, QStringLiteral("ErpPassword"), *prot);
}

// The table for every program mode. It is built on the first call and then reused; a full save
// writes the rows in this order. A setting without a row here or in productionRows is not saved by
// Save_Config_INI.
const std::vector<Row>& rows()
{
    static const std::vector<Row> r = [] {
        const QString& F = kFlasher;
        const QString& E = kEagle;
        std::vector<Row> v;
        v.push_back(numberRow(kLngPtnr, "LngId", &gLngIdSetting));
        v.push_back(textRow(kGeneral, "CheckUpdateSkip", &gCheckUpdateSkip));
        v.push_back(valueRow(kGeneral, "CheckUpdateRecent", [] { return kiv::settings::dateText(gCheckUpdateRecent); }));
        v.push_back(textRow(kGeneral, "ProductShareRoot", &gProductShareRoot));
        v.push_back(valueRow(F, "PeakBaudRate", [] { return baudCodeToName(gPeakBaudRate); }));
        // Hexadecimal with the prefix &H: a value of 0x1C0 is written as &H1C0.
        v.push_back(valueRow(F, "PeakBaudRateUser", [] { return QStringLiteral("&H") + hex32(gPeakBaudRateUser); }));
        // One text made from three variables: the ID, gBlMsgType and gBootloaderNibble. After a
        // change of gBlMsgType, both this key and BootloaderIDExt have to be saved.
        v.push_back(valueRow(F, "BootloaderID", [] {
            return Format_BL_ID_Text(hex32(gBootloaderID), gBlMsgType, gBootloaderNibble);
        }));
        // The file keeps only whether gBlMsgType is at least 1: the values 1 and 2 are both
        // written as "1".
        v.push_back(valueRow(F, "BootloaderIDExt", [] { return gBlMsgType >= 1 ? QStringLiteral("1") : QStringLiteral("0"); }));
        v.push_back(textRow(F, "ScriptPath", &gScriptPath));
        v.push_back(textRow(F, "S19Path", &gS19Path));
        v.push_back(numberRow(F, "TraceActive", &gTraceActive));
        // The names must match those in Api_Array_To_INI_Text; a name it does not know would be
        // written with an empty value. The key is captured as a copy, because the loop variable is
        // gone when the row is written.
        for (const char* k : {"ApiNetName", "ApiDeviceName", "ApiActive", "ApiReconnect"}) {
            const QString key = QString::fromLatin1(k);
            v.push_back(valueRow(F, k, [key] { return Api_Array_To_INI_Text(key); }));
        }
        // Makes the text from the slot table at the moment of saving. That is why
        // instance_slots.cpp updates gApiExeActive first and then saves this key by its name.
        v.push_back(valueRow(F, "ApiExeActive", Api_Exe_Active_Text));
        v.push_back(numberRow(F, "CanInterface", &gCanInterface));
        v.push_back(numberRow(F, "FlasherDefault", &gFlasherDefault));
        v.push_back(valueRow(F, "ApiEagleActive", Api_Eagle_Active_Text));
        v.push_back(numberRow(F, "SontheimNetnumber", &gSontheimNetnumber));
        // Taken from the first client entry, like the four Api keys above.
        v.push_back(valueRow(F, "PcanBasicHandle", [] { return QString::number(gCanApiClients[0].BasicChannel); }));
        v.push_back(numberRow(F, "VectorChannelIndex", &gVectorChannelIndex));
        v.push_back(textRow(F, "BurnInS19File", &gBurnInS19File));
        v.push_back(textRow(F, "LogDbReference", &gLogDbReference));
        v.push_back(numberRow(F, "BaudChangeWarningIgnore", &gBaudChangeWarningIgnore));
        v.push_back(textRow(F, "TraPath", &gTraPath));
        v.push_back(numberRow(F, "FlasherActive", &gFlasherActive));
        v.push_back(numberRow(F, "FlasherBaudrateFixed", &gFlasherBaudrateFixed));
        // Stands among the Flasher rows, but writeProduct puts the key into the section kEagle.
        v.push_back({QStringLiteral("Product"), writeProduct});
        v.push_back(textRow(E, "Znr", &gZNR));
        v.push_back(textRow(E, "EaglePath", &gEaglePath));
        v.push_back(numberRow(E, "EagleVersionSet", &gEagleVersionSet));
        v.push_back(numberRow(E, "EagleVersionLocked", &gEagleVersionLocked));
        v.push_back(textRow(E, "ProjectPath", &gProjectPath));
        // Written as "0" whatever gInitialStart holds, so a start marker taken over from the
        // legacy file is not carried into the INI file.
        v.push_back(valueRow(E, "InitialStart", [] { return QStringLiteral("0"); }));
        v.push_back(textRow(E, "ObjSrcPath", &gObjSrcPath));
        v.push_back(textRow(E, "LibmakerHcs08Path", &gLibmakerHcs08Path));
        v.push_back(textRow(E, "LibmakerHcs12xeqPath", &gLibmakerHcs12xeqPath));
        v.push_back(numberRow(E, "MaxLastProjects", &gMaxLastProjects));
        // One row for all numbered keys: saving "LastProjects" rewrites the whole list, and a
        // single number cannot be saved through Save_Config_INI.
        v.push_back({QStringLiteral("LastProjects"), writeLastProjects});
        v.push_back(textRow(E, "ExportUserlibFolder", &gExportUserlibFolder));
        return v;
    }();
    return r;
}

// Kept apart from rows() because Save_Config_INI goes through this table only while gKivMode is 1.
const std::vector<Row>& productionRows()
{
    static const std::vector<Row> r = [] {
        // The two passwords have their own write functions in this table. A textRow in their place
        // would put them into the file in clear.
        const QString& P = kProduction;
        return std::vector<Row>{
            textRow(P, "Werksdatenbank", &gWerksdatenbank_Path),
            textRow(P, "Logdatenbank", &gLogdatenbank_Path),
            textRow(P, "LogdatenbankOldPath", &gLogdatenbankOldPath),
            textRow(P, "WerksdatenTNR", &gWerksdatenTNR),
            textRow(P, "ProductionVA", &gProductionVA),
            textRow(P, "ProductionFA", &gProductionFA),
            textRow(P, "ProductionEditor", &gProductionEditor),
            numberRow(P, "ProductionVAIndex", &gProductionVAIndex),
            numberRow(P, "ProductionFAIndex", &gProductionFAIndex),
            numberRow(P, "ProductionType", &gProductionType),
            textRow(P, "ProductionManualInputVA", &gProductionManualInputVA),
            textRow(P, "ProductionManualInputFA", &gProductionManualInputFA),
            numberRow(P, "ProductionActive", &gProductionActive),
            numberRow(P, "ProductionIgnoreActive", &gProductionIgnoreActive),
            numberRow(P, "ProductionProgBoxActive", &gProductionProgBoxActive),
            numberRow(P, "ProductionComScanner", &gProductionComScanner),
            numberRow(P, "ProductionComDrucker", &gProductionComDrucker),
            textRow(P, "ProductionTcpDruckerName", &gProductionTcpDruckerName),
            numberRow(P, "ProductionDruckerActive", &gProductionDruckerActive),
            numberRow(P, "ProductionDruckerType", &gProductionDruckerType),
            textRow(P, "ProductionLoginUserName", &gProductionLoginUserName),
            {QStringLiteral("ProductionLoginUserPassword"), writePassword},
            numberRow(P, "ProductionLogoutLong", &gProductionLogoutLong),
            textRow(P, "ProductionAutoLoginUserId", &gProductionAutoLoginUserId),
            textRow(P, "ProductionAutoLoginAuftrag", &gProductionAutoLoginAuftrag),
            numberRow(P, "ProductionLogOff", &gProductionLogOff),
            textRow(P, "TestFieldSharePath", &gTestFieldShare_Path),
            textRow(P, "ProductionSharePath", &gProductionShare_Path),
            textRow(P, "WerksdatenIoDefPath", &gWerksdatenIoDef_Path),
            textRow(P, "ProbatixDatenbank", &gProbatixdatenbank_Path),
            textRow(P, "SqlServerKiv", &gSqlServerKiv),
            textRow(P, "SqlServerLog", &gSqlServerLog),
            textRow(P, "ErpStore", &gErpStore),
            {QStringLiteral("ErpPassword"), writeErpPassword},
            textRow(P, "ErpWorkPlanMaterial1", &gErpWorkPlanMaterial1),
            textRow(P, "ErpWorkPlanMaterial2", &gErpWorkPlanMaterial2),
            textRow(P, "ErpPlateMaterial", &gErpPlateMaterial),
            textRow(P, "ZnrCleanWords", &gZnrCleanWords),
            textRow(P, "OldLogRetestPartNumber", &gOldLogRetestPartNumber),
        };
    }();
    return r;
}

} // namespace

QString INI_File_Path()
{
    // References, so the fallbacks are stored in gAppPath and gIniFileName on the first call and
    // hold for later ones. Code that wants another folder or file name has to set these variables
    // before the first read or write.
    QString& app = gAppPath;
    if (app.isEmpty())
        app = QFileInfo(kiv::shell::programFilePath()).absolutePath();
    QString& name = gIniFileName;
    if (name.isEmpty())
        name = kiv::settings::programName() + QStringLiteral(".ini");
    return kiv::settings::settingsFileIn(app, name);
}

int16_t INI_Write_Key(const QString& section, const QString& key, const std::optional<QString>& value)
{
    // Nullopt is passed on as it is, while a null text inside the optional becomes an empty value.
    // The two cases must stay apart, since writeLastProjects uses nullopt to drop a key.
    return kiv::ini::writeKey(writablePath(), section, key, value ? std::optional<QString>(nonNull(*value)) : std::nullopt).ok ? 0 : 4;
}

QString INI_Read_Key(const QString& section, const QString& key, const QString& defaultValue)
{
    // Uses INI_File_Path directly, so reading a setting does not create the settings folder.
    return kiv::ini::readKey(INI_File_Path(), section, key, defaultValue);
}

QString Api_Array_To_INI_Text(const QString& key)
{
    // Covers the first client entry only; entries after it have no text in the file.
    if (key == QLatin1String("ApiNetName"))
        return gCanApiClients[0].NetName;
    if (key == QLatin1String("ApiDeviceName"))
        return gCanApiClients[0].DeviceName;
    if (key == QLatin1String("ApiActive"))
        return QString::number(gCanApiClients[0].Active);
    if (key == QLatin1String("ApiReconnect"))
        return QString::number(gCanApiClients[0].Reconnect);
    return QString();
}

int16_t Save_Config_INI(const QString& key, int16_t silent)
{
    // Starts as a failure: a key that matches no row returns 4, and so does a production key while
    // gKivMode is not 1.
    int16_t result = 4;
    const bool all = key == kSetItAll;
    // Only a full save replaces 0 by 21, and it changes the variable as well as the file. Saving
    // the key SontheimNetnumber alone writes 0 as it is.
    if (all && gSontheimNetnumber == 0)
        gSontheimNetnumber = 21;
    // Names are compared exactly, including upper and lower case. With kSetItAll the comparison is
    // skipped and each row is written.
    for (const Row& r : rows())
        if (all || key == r.key)
            result = r.write();
    if (gKivMode == 1)
        for (const Row& r : productionRows())
            if (all || key == r.key)
                result = r.write();
    // Any silent value other than 0 leaves the message to the caller. The slot code passes -1
    // because it holds the start lock, and queues showWriteFailure itself.
    if (silent == 0 && result != 0)
        kiv::settings::showWriteFailure(key);
    return result;
}

namespace kiv::settings {
void showWriteFailure(const QString& key)
{
    kiv::prompt::msgBox(LNG_Get_Text(2581) + key, kiv::prompt::Critical, QStringLiteral("Save_Config_INI"));
}

// Lets a program file with the ending .upd before its extension use the settings of the main
// program. For Tool.upd.exe the base name is Tool.upd, and Tool.upd.ini becomes Tool.ini; for
// Tool.exe the name is returned unchanged.
QString mainIniFileName(const QString& iniFileName, const QString& exeBaseName)
{
    if (!exeBaseName.endsWith(QLatin1String(".upd"), Qt::CaseInsensitive))
        return iniFileName;
    QString name = iniFileName;
    return name.remove(QStringLiteral(".upd"));
}

void resetSettings()
{
    // Works on the variables only; the settings file is not touched.
    KIV_RESET_GLOBALS(KIV_SETTINGS_LNGPTNR_GLOBALS)
    KIV_RESET_GLOBALS(KIV_SETTINGS_GENERAL_GLOBALS)
    KIV_RESET_GLOBALS(KIV_SETTINGS_FLASHER_GLOBALS)
    KIV_RESET_GLOBALS(KIV_SETTINGS_EAGLE_GLOBALS)
    KIV_RESET_GLOBALS(KIV_SETTINGS_PRODUCTION_GLOBALS)
    KIV_RESET_GLOBALS(KIV_SETTINGS_STORES_GLOBALS)
}

namespace {
bool settingsAtDefaults()
{
    // Has to name the same lists as resetSettings, since both are registered together below: a
    // list missing here would let changed values pass as defaults.
    return KIV_GLOBALS_AT_DEFAULTS(KIV_SETTINGS_LNGPTNR_GLOBALS)
        && KIV_GLOBALS_AT_DEFAULTS(KIV_SETTINGS_GENERAL_GLOBALS)
        && KIV_GLOBALS_AT_DEFAULTS(KIV_SETTINGS_FLASHER_GLOBALS)
        && KIV_GLOBALS_AT_DEFAULTS(KIV_SETTINGS_EAGLE_GLOBALS)
        && KIV_GLOBALS_AT_DEFAULTS(KIV_SETTINGS_PRODUCTION_GLOBALS)
        && KIV_GLOBALS_AT_DEFAULTS(KIV_SETTINGS_STORES_GLOBALS);
}
} // namespace
KIV_REGISTER_RESET(Stores, resetSettings, &settingsAtDefaults)
} // namespace kiv::settings
