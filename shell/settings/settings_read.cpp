// The start-up read: every key of the settings file into its variable.
#include "shell/settings/settings_read.h"
#include "records/adapter_numbers.h"

#include "platform/ini/ini_file.h"
#include "platform/protect/protect.h"
#include "platform/state/reset_registry.h"
#include "records/can_api_client.h"
#include "records/graph_records.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/db_locations.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/legacy_def.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/settings/settings_port.h"
#include "shell/settings/settings_sections.h"
#include "shell/settings/settings_values.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <optional>

using kiv::settings::valInt;
using kiv::settings::kEagle;
using kiv::settings::kFlasher;
using kiv::settings::kGeneral;
using kiv::settings::kLngPtnr;
using kiv::settings::kProduction;
using kiv::settings::kSentinel;
using kiv::settings::kSetItAll;

namespace {

// The same identifier as the text default "1FFFFFFX", with the counting digit set to 0.
constexpr int32_t kDefaultBlId = 0x1FFFFFF0;

// The file that reads during Read_Config_INI use.
QString& readPath()
{
    // Empty while no Read_Config_INI is running; readValue then falls back to INI_File_Path().
    static QString p;
    return p;
}

QString readValue(const QString& section, const QString& key, const QString& def)
{
    return kiv::ini::readKey(readPath().isEmpty() ? INI_File_Path() : readPath(), section, key, def);
}

// Each caller chooses what an unusable number becomes: SontheimNetnumber falls back to 21, while
// LngId falls back to 0, which the check after it then turns into 1.
int16_t val16(const QString& text, int16_t onOverflow)
{
    const auto v = valInt(text, -32768, 32767);
    return v ? int16_t(*v) : onOverflow;
}

// ok is false when the port reports an error text. With the unconnected default port the code is
// then 0.
int32_t baudNameToCode(const QString& name, bool& ok)
{
    QVariant value = name;
    QString err;
    int16_t user = 0;
    const QVariant code = settingsPort().baudTextToCode(value, err, user);
    ok = err.isEmpty();
    return code.toInt();
}

int32_t baud125k()
{
    bool ok = false;
    return baudNameToCode(QStringLiteral("125k"), ok);
}

// A strict-integer key whose text is not a number ends the read.
struct ReadFailure {
    // The key and its raw text, as Read_Config_INI quotes them in the error report.
    QString key;
    QString value;
};

// Unlike val16 this has no fallback: the exception leaves readAll at once, so variables read
// earlier keep their new values and those further down keep their old ones.
int16_t strictKey(const QString& section, const QString& key, const QString& def)
{
    const QString v = readValue(section, key, def);
    const auto n = kiv::settings::strictInt16(v);
    if (!n)
        throw ReadFailure{key, v};
    return *n;
}

// Collects the recent projects whose files still exist and closes the gaps. gMaxLastProjects must
// already be read and range-checked, because it decides how many LastProjects keys are looked at.
void readRecentProjects()
{
    QStringList kept;
    bool rewrite = false;
    for (int n = 0; n < gMaxLastProjects; ++n) {
        const QString v = readValue(kEagle, QStringLiteral("LastProjects") + QString::number(n), QString());
        if (v.isEmpty())
            continue;
        if (File_Exists(v)) {
            // The first file kept did not come from LastProjects0, so the numbering in the file
            // has to move up. With key 0 empty and key 1 valid, the project becomes entry 0 and
            // the list is saved.
            if (kept.isEmpty() && n > 0)
                rewrite = true;
            kept << v;
        } else {
            // An entry whose file is gone is dropped from the list, and the save below removes it
            // from the settings file as well.
            rewrite = true;
        }
    }
    // The list is never left empty: without a surviving project it holds one empty string. It must
    // be assigned before the save, which is given only the key name.
    gLastProjects = kept.isEmpty() ? QStringList{QString()} : kept;
    if (rewrite)
        Save_Config_INI(QStringLiteral("LastProjects"), 0);
}

// Selects the product by name in the product list. It depends on gInitialStart, so InitialStart
// has to be read and converted first; the first-start marker replaces the stored product with the
// default one.
void readProduct()
{
    const QString value = readValue(kEagle, QStringLiteral("Product"), QStringLiteral("Noxil_V2"));
    const bool selectDefault = gInitialStart == kInitialStartSelectProduct;
    if (settingsPort().readProductList() == 0) {
        const QString wanted = selectDefault ? QStringLiteral("Noxil_V2") : value;
        const QStringList names = settingsPort().productNames();
        // The loop does not stop at a match, so of several equal names the last one is selected.
        // Without a match the index stays as it was.
        for (int i = 0; i < names.size(); ++i)
            if (names[i] == wanted)
                settingsPort().setProductIndex(int16_t(i));
    }
    if (selectDefault) {
        // The marker is cleared before the save so that 0 reaches the file; otherwise the next
        // start would force the default product again. This happens even when the product list
        // could not be read.
        gInitialStart = 0;
        Save_Config_INI(QStringLiteral("InitialStart"), 0);
    }
}

// Accepts both a protected value and plain text. A protected value that cannot be decoded gives an
// empty password, not the encoded text.
void readPassword()
{
    const QString v = readValue(kProduction, QStringLiteral("ProductionLoginUserPassword"), QString());
    if (kiv::protect::isProtected(v))
        gProductionLoginUserPassword = kiv::protect::unprotectText(v).value_or(QString());
    else
        gProductionLoginUserPassword = v; // protected at the next write
}

// Reads the sections in a fixed order, because several keys build on earlier ones:
// PeakBaudRateUser before PeakBaudRate, the bootloader and baud keys before FlasherDefault,
// CanInterface before PcanBasicHandle, InitialStart before Product, and MaxLastProjects before the
// recent projects. A strict key with bad text ends the whole read at that point.
void readAll()
{
    const QString& F = kFlasher;
    const QString& E = kEagle;
    const QString& P = kProduction;

    gLngIdSetting = val16(readValue(kLngPtnr, QStringLiteral("LngId"), QStringLiteral("1")), 0);
    // Anything but 1 or 2 becomes 1 and is written back at once, so the file is corrected too.
    if (gLngIdSetting != 1 && gLngIdSetting != 2) {
        gLngIdSetting = 1;
        Save_Config_INI(QStringLiteral("LngId"), 0);
    }
    gCheckUpdateSkip = readValue(kGeneral, QStringLiteral("CheckUpdateSkip"), QStringLiteral("0"));
    gProductShareRoot = readValue(kGeneral, QStringLiteral("ProductShareRoot"), QString());
    gCheckUpdateRecent = kiv::settings::parseDate(readValue(kGeneral, QStringLiteral("CheckUpdateRecent"), QStringLiteral("0")))
                             .value_or(kZeroDate());

    // Read ahead of PeakBaudRate, whose value "USER" refers to this number.
    const QString userText = readValue(F, QStringLiteral("PeakBaudRateUser"), QStringLiteral("0"));
    gPeakBaudRateUser = int32_t(valInt(userText, INT32_MIN, INT32_MAX).value_or(0));
    const QString baud = readValue(F, QStringLiteral("PeakBaudRate"), QStringLiteral("125k"));
    // The word is matched without regard to case or surrounding spaces. With a user rate of 0 it
    // is not accepted here, and the text goes through the baud name lookup like any other.
    if (baud.trimmed().toUpper() == QLatin1String("USER") && gPeakBaudRateUser != 0) {
        // The bit-timing code is a sign-extended 16-bit value. A user rate of 40000 therefore ends
        // the read, but only when PeakBaudRate actually selects it.
        if (gPeakBaudRateUser < -32768 || gPeakBaudRateUser > 32767)
            throw ReadFailure{QStringLiteral("PeakBaudRateUser"), userText};
        gPeakBaudRate = gPeakBaudRateUser;
    } else {
        bool ok = false;
        gPeakBaudRate = baudNameToCode(baud, ok);
    }

    QString blText = readValue(F, QStringLiteral("BootloaderID"), QStringLiteral("1FFFFFFX"));
    QString blValue;
    int32_t blExt = 0, blNibble = 0;
    // Only 0 means the text was understood; any other result puts the default identifier, message
    // type and counting digit in place together, so the three always match.
    if (Parse_BL_ID_Text(blText, blValue, blExt, blNibble) == 0) {
        gBootloaderID = int32_t(blValue.toUInt(nullptr, 16));
        gBootloaderNibble = int16_t(blNibble);
        gBlMsgType = blExt ? 1 : 0;
    } else {
        gBootloaderID = kDefaultBlId;
        gBlMsgType = 2;
        gBootloaderNibble = 0;
    }
    {
        // A positive number sets the message type to 2 whatever the identifier said. Zero, a
        // negative number or text that is no number keeps the type derived above. A missing key
        // counts as 1.
        const QString ext = readValue(F, QStringLiteral("BootloaderIDExt"), QStringLiteral("1"));
        const auto n = kiv::helpers::numericValue(ext);
        if (n && *n > 0)
            gBlMsgType = 2;
    }
    gScriptPath = readValue(F, QStringLiteral("ScriptPath"), QString());
    gS19Path = readValue(F, QStringLiteral("S19Path"), gProjectPath);
    // A folder that no longer exists is replaced by gProjectPath as it stands at this point; the
    // ProjectPath key is read only further down.
    if (!Folder_Exists(gS19Path))
        gS19Path = gProjectPath;
    gTraceActive = val16(readValue(F, QStringLiteral("TraceActive"), QStringLiteral("1")), 1);
    if (gTraceActive != 0 && gTraceActive != 1)
        gTraceActive = 1;
    // All four texts go to client slot 0. A missing key arrives as empty text, which
    // INI_Text_To_Api_Array ignores, so the slot keeps its present field.
    for (const char* k : {"ApiNetName", "ApiDeviceName", "ApiActive", "ApiReconnect"})
        INI_Text_To_Api_Array(QString::fromLatin1(k), readValue(F, QString::fromLatin1(k), QString()));

    if (Manage_Api_Exe_Read() == 0)
        Manage_Api_Eagle_Write();

    gCanInterface = val16(readValue(F, QStringLiteral("CanInterface"), QString::number(kiv::can::kPcanBasic)),
                          kiv::can::kPcanBasic);
    // The port call needs an output for the rounded number, but only its yes or no is used here.
    // While the port is unconnected no adapter is accepted, and PCAN Basic is chosen.
    if (int16_t family = 0; !settingsPort().adapterNumberAccepted(gCanInterface, family))
        gCanInterface = kiv::can::kPcanBasic;
    gFlasherDefault = val16(readValue(F, QStringLiteral("FlasherDefault"), QStringLiteral("0")), 0);
    // Overrides the bootloader and baud values read above with the defaults, so this block must
    // stay behind them. The file itself is not changed.
    if (gFlasherDefault == 1) {
        gBootloaderID = kDefaultBlId;
        gBlMsgType = 2;
        gBootloaderNibble = 0;
        gPeakBaudRate = baud125k();
    }
    gSontheimNetnumber = val16(readValue(F, QStringLiteral("SontheimNetnumber"), QStringLiteral("21")), 21);
    {
        const QString text = readValue(F, QStringLiteral("PcanBasicHandle"), QStringLiteral("0"));
        const auto h = valInt(text, INT32_MIN, INT32_MAX);
        const int64_t handle = h.value_or(0);
        // The handle matters only for the PCAN Basic adapter. There "300" or text without a number
        // ends the read, while with another adapter the same text is ignored. Values below 1 leave
        // the channel as it is, and the upper limit of 255 keeps the cast to uint8_t from losing
        // bits.
        if (gCanInterface == kiv::can::kPcanBasic) {
            if (!h || handle > 255)
                throw ReadFailure{QStringLiteral("PcanBasicHandle"), text};
            if (handle >= 1)
                gCanApiClients[0].BasicChannel = uint8_t(handle);
        }
    }
    gVectorChannelIndex = val16(readValue(F, QStringLiteral("VectorChannelIndex"), QStringLiteral("0")), 0);
    if (gVectorChannelIndex > 63)
        gVectorChannelIndex = 0;
    gBurnInS19File = readValue(F, QStringLiteral("BurnInS19File"), QString());
    gLogDbReference = readValue(F, QStringLiteral("LogDbReference"), QString());
    gBaudChangeWarningIgnore = strictKey(F, QStringLiteral("BaudChangeWarningIgnore"), QStringLiteral("0"));
    gTraPath = readValue(F, QStringLiteral("TraPath"), QString());
    gFlasherActive = strictKey(F, QStringLiteral("FlasherActive"), QStringLiteral("0"));
    gFlasherBaudrateFixed = strictKey(F, QStringLiteral("FlasherBaudrateFixed"), QStringLiteral("0"));

    gInitialStart = val16(readValue(E, QStringLiteral("InitialStart"), QStringLiteral("0")), 0);
    // The file may hold the short forms 1 and 2, which become 1441 and 1331 here; other numbers
    // pass unchanged. readProduct compares with the long form, so this must come before it.
    if (gInitialStart == 1)
        gInitialStart = kInitialStartSelectProduct;
    else if (gInitialStart == 2)
        gInitialStart = kInitialStartUpdateProjects;
    gZNR = readValue(E, QStringLiteral("Znr"), QString());
    readProduct();
    gEaglePath = readValue(E, QStringLiteral("EaglePath"), QString());
    gEagleVersionSet = strictKey(E, QStringLiteral("EagleVersionSet"), QStringLiteral("4"));
    gEagleVersionLocked = val16(readValue(E, QStringLiteral("EagleVersionLocked"), QStringLiteral("0")), 0);
    {
        QString p = readValue(E, QStringLiteral("ProjectPath"), QString());
        // One trailing separator is cut: "/home/p/" becomes "/home/p". The length test keeps a
        // lone "/", the root folder, from turning into an empty path.
        if (p.endsWith(QLatin1Char('\\')) || (p.size() > 1 && p.endsWith(QLatin1Char('/'))))
            p.chop(1);
        // Both variables change together, and only for a folder that exists; otherwise the project
        // path from before the read stays in use.
        if (Folder_Exists(p)) {
            gProjectPath = p;
            gProjectFolder = p;
        }
    }
    gObjSrcPath = readValue(E, QStringLiteral("ObjSrcPath"), QString());
    // Empty when the environment variable is not set; the two defaults below then start at
    // "\\Freescale".
    const QString programFiles = qEnvironmentVariable("ProgramFiles");
    gLibmakerHcs08Path = readValue(E, QStringLiteral("LibmakerHcs08Path"),
                                   programFiles + QStringLiteral("\\Freescale\\CodeWarrior for Microcontrollers V6.3\\prog\\"));
    gLibmakerHcs12xeqPath = readValue(E, QStringLiteral("LibmakerHcs12xeqPath"),
                                      programFiles + QStringLiteral("\\Freescale\\CodeWarrior for S12(X) V5.0\\Prog\\"));
    gMaxLastProjects = strictKey(E, QStringLiteral("MaxLastProjects"), QStringLiteral("10"));
    // Text that is no number has already ended the read in strictKey. A number outside 0 to 50,
    // such as 80, is replaced by 10, which bounds the loop in readRecentProjects.
    if (gMaxLastProjects < 0 || gMaxLastProjects > 50)
        gMaxLastProjects = 10;
    readRecentProjects();
    gExportUserlibFolder = readValue(E, QStringLiteral("ExportUserlibFolder"), QString());

    gWerksdatenbank_Path = readValue(P, QStringLiteral("Werksdatenbank"), QString());
    gLogdatenbank_Path = readValue(P, QStringLiteral("Logdatenbank"), QString());
    gLogdatenbankOldPath = readValue(P, QStringLiteral("LogdatenbankOldPath"), QString());
    gWerksdatenTNR = readValue(P, QStringLiteral("WerksdatenTNR"), QStringLiteral("0"));
    gProductionVA = readValue(P, QStringLiteral("ProductionVA"), QString());
    gProductionFA = readValue(P, QStringLiteral("ProductionFA"), QString());
    gProductionEditor = readValue(P, QStringLiteral("ProductionEditor"), QString());
    gProductionVAIndex = val16(readValue(P, QStringLiteral("ProductionVAIndex"), QStringLiteral("0")), 0);
    gProductionFAIndex = val16(readValue(P, QStringLiteral("ProductionFAIndex"), QStringLiteral("0")), 0);
    gProductionType = val16(readValue(P, QStringLiteral("ProductionType"), QStringLiteral("0")), 0);
    if (gProductionType != 0 && gProductionType != 1)
        gProductionType = 0;
    gProductionManualInputVA = readValue(P, QStringLiteral("ProductionManualInputVA"), QString());
    gProductionManualInputFA = readValue(P, QStringLiteral("ProductionManualInputFA"), QString());
    gProductionActive = val16(readValue(P, QStringLiteral("ProductionActive"), QStringLiteral("0")), 0);
    // Any non-zero value switches gKivMode on, which later makes Read_Config locate the databases.
    // Only the exact value 1 also sets the start mode. Neither variable is set back when the key
    // is 0.
    if (gProductionActive != 0)
        gKivMode = 1;
    if (gProductionActive == 1)
        gStartMode = 2;
    gProductionIgnoreActive = val16(readValue(P, QStringLiteral("ProductionIgnoreActive"), QStringLiteral("0")), 0);
    gProductionProgBoxActive = val16(readValue(P, QStringLiteral("ProductionProgBoxActive"), QStringLiteral("0")), 0);
    gProductionComScanner = val16(readValue(P, QStringLiteral("ProductionComScanner"), QStringLiteral("8")), 8);
    // Port numbers outside 1 to 16 fall back to the key's own default, so "20" gives port 8 here
    // and port 4 for the printer below.
    if (gProductionComScanner < 1 || gProductionComScanner > 16)
        gProductionComScanner = 8;
    gProductionComDrucker = val16(readValue(P, QStringLiteral("ProductionComDrucker"), QStringLiteral("4")), 4);
    if (gProductionComDrucker < 1 || gProductionComDrucker > 16)
        gProductionComDrucker = 4;
    gProductionTcpDruckerName = readValue(P, QStringLiteral("ProductionTcpDruckerName"), QString());
    gProductionDruckerActive = val16(readValue(P, QStringLiteral("ProductionDruckerActive"), QStringLiteral("0")), 0);
    gProductionDruckerType = val16(readValue(P, QStringLiteral("ProductionDruckerType"), QStringLiteral("0")), 0);
    gProductionLoginUserName = readValue(P, QStringLiteral("ProductionLoginUserName"), QString());
    readPassword();
    gProductionLogoutLong = strictKey(P, QStringLiteral("ProductionLogoutLong"), QStringLiteral("0"));
    gProductionAutoLoginUserId = readValue(P, QStringLiteral("ProductionAutoLoginUserId"), QString());
    gProductionAutoLoginAuftrag = readValue(P, QStringLiteral("ProductionAutoLoginAuftrag"), QString());
    gProductionLogOff = val16(readValue(P, QStringLiteral("ProductionLogOff"), QStringLiteral("0")), 0);
    gTestFieldShare_Path = readValue(P, QStringLiteral("TestFieldSharePath"), QString::fromLatin1(kTestFieldShareDefault));
    gProductionShare_Path = readValue(P, QStringLiteral("ProductionSharePath"), QString());
    gWerksdatenIoDef_Path = readValue(P, QStringLiteral("WerksdatenIoDefPath"), QString());
    gProbatixdatenbank_Path = readValue(P, QStringLiteral("ProbatixDatenbank"), QString());
    gSqlServerKiv = readValue(P, QStringLiteral("SqlServerKiv"), QString());
    gSqlServerLog = readValue(P, QStringLiteral("SqlServerLog"), QString());
    gErpStore = readValue(P, QStringLiteral("ErpStore"), QString());
    {
        // The sentinel as default tells a missing key from one stored empty: only the missing key
        // gets the built-in password, while an empty entry stays empty. A protected value that
        // cannot be decoded also gives an empty password.
        const QString v = readValue(P, QStringLiteral("ErpPassword"), kSentinel);
        if (v == kSentinel)
            gErpPassword = QString::fromLatin1(kErpPasswordDefault);
        else if (kiv::protect::isProtected(v))
            gErpPassword = kiv::protect::unprotectText(v).value_or(QString());
        else
            gErpPassword = v; // protected at the next write
    }
    gErpWorkPlanMaterial1 = readValue(P, QStringLiteral("ErpWorkPlanMaterial1"), QString());
    gErpWorkPlanMaterial2 = readValue(P, QStringLiteral("ErpWorkPlanMaterial2"), QString());
    gErpPlateMaterial = readValue(P, QStringLiteral("ErpPlateMaterial"), QString());
    gZnrCleanWords = readValue(P, QStringLiteral("ZnrCleanWords"), QString());
    gOldLogRetestPartNumber = readValue(P, QStringLiteral("OldLogRetestPartNumber"), QString());
}

// The common error report, while the error-report switch is on.
void reportError(const QString& title, const QString& description)
{
    // With the switch off nothing is shown; the caller still learns of the failure through the
    // return value 4.
    if (!gErrorHandlersOn)
        return;
    kiv::prompt::msgBox(QStringLiteral("ERROR: ") + description, kiv::prompt::Critical, title);
}

// The pair for the reset registration below: one clears the path, the other tells whether it is
// clear.
void resetReadPath() { readPath().clear(); }
bool readPathAtDefaults() { return readPath().isEmpty(); }

} // namespace

KIV_REGISTER_RESET(Stores, resetReadPath, &readPathAtDefaults)

int16_t INI_Text_To_Api_Array(const QString& key, const QString& text)
{
    // Empty text leaves the slot untouched and returns 6, so a missing key does not wipe a field
    // already set.
    if (text.isEmpty())
        return 6;
    // Only the part before the first comma is used, since only slot 0 is filled here: "can0,can1"
    // gives "can0".
    const QString first = text.section(QLatin1Char(','), 0, 0);
    if (key == QLatin1String("ApiNetName"))
        gCanApiClients[0].NetName = first;
    else if (key == QLatin1String("ApiDeviceName"))
        gCanApiClients[0].DeviceName = first;
    else if (key == QLatin1String("ApiActive"))
        gCanApiClients[0].Active = val16(first, 0);
    else if (key == QLatin1String("ApiReconnect"))
        gCanApiClients[0].Reconnect = val16(first, 0);
    // Also returned for a key that matches none of the four names; nothing is changed then.
    return 0;
}

namespace {
// A pipe, device or folder in the settings file's place can be neither read nor written:
// it is refused with the write failure text and never opened.
bool refusedAsNoFile(const QString& path, const QString& key)
{
    const QFileInfo info(path);
    // A path where nothing exists passes, because Read_Config_INI creates the file in that case.
    if (!info.exists() || info.isFile())
        return false;
    kiv::prompt::msgBox(LNG_Get_Text(2581) + key, kiv::prompt::Critical, QStringLiteral("Read_Config_INI"));
    return true;
}
} // namespace

// Reads the settings from path, or creates the file with defaults when it is missing. It returns 0
// only after a complete read; 4 stands for a refused path, a newly created file or a read ended by
// a bad number.
int16_t Read_Config_INI(const QString& path)
{
    if (refusedAsNoFile(path, kSetItAll))
        return 4;
    // Instances starting together: only one of them may create the file and its slot list.
    std::optional<kiv::apislots::StartGuard> guard;
    // Taken before the existence test. Otherwise two instances could both find the file missing,
    // and both would create it.
    guard.emplace();
    if (!QFileInfo::exists(path)) {
        // Sets the values that need a start value of their own; all other variables go into the
        // new file as they currently stand.
        gLngIdSetting = 1;
        gPeakBaudRate = baud125k();
        gBootloaderID = kDefaultBlId;
        gBlMsgType = 2;
        gBootloaderNibble = 0;
        gS19Path = gProjectPath;
        gProjectFolder = gProjectPath;
        settingsPort().clearProductList();
        gLastProjects = QStringList{QString()};
        gMaxLastProjects = 10;
        // The non-zero silent argument keeps the save from showing a box itself. The message is
        // handed to deferBox instead, because an open box at this point would hold the guard and
        // block other starting instances.
        const int16_t written = Save_Config_INI(kSetItAll, -1);
        if (written != 0)
            kiv::apislots::StartGuard::deferBox([] { kiv::settings::showWriteFailure(kSetItAll); });
        // The new file must carry this instance's slot, or a second instance would take it too.
        if (Manage_Api_Exe_Read() == 0)
            Manage_Api_Eagle_Write();
        // The result is 4 even when the file was written, since nothing was read from it.
        // Returning also releases the guard.
        return 4;
    }
    // The file exists, so there is nothing left to create. Releasing the guard here keeps the
    // read, which may open message boxes, from holding up other instances.
    guard.reset();
    // From here on readValue uses this path. It must be cleared again after the read, on success
    // and on a bad number alike, or later reads would stay tied to it.
    readPath() = path;
    int16_t result = 0;
    try {
        readAll();
    } catch (const ReadFailure& f) {
        reportError(QStringLiteral("Read_Config_INI"),
                    QStringLiteral("%1: \"%2\" is not a valid number").arg(f.key, f.value));
        result = 4;
    }
    readPath().clear();
    return result;
}

int32_t Read_Flash_Cmd_Watchdog()
{
    // The path is checked before any key access, so a device or folder there is never opened; the
    // default limit applies instead.
    if (refusedAsNoFile(INI_File_Path(), QStringLiteral("FlashCmdWatchdog")))
        return kFlashCmdWatchdogDefault;
    bool ok = false;
    // A missing key gives empty text, which fails the conversion and so leads to the default. "
    // 600 " gives 600, while "0", "86401" and "abc" give 900.
    const int value = INI_Read_Key(kFlasher, QStringLiteral("FlashCmdWatchdog"), QString()).trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 86400 ? value : kFlashCmdWatchdogDefault;
}

void Read_Config()
{
    // A command-line flashing run takes its baud rate and bootloader values from the command line
    // and only single keys from the file. It returns before the migration and the full read, so it
    // neither creates a settings file nor applies any other stored setting.
    if (gFlashCmdMode == 1) {
        gPeakBaudRate = gCmdBaudCode;
        // the own word of the user-defined rate (/BAUDRATE user-def, a module at user-def)
        if (QFileInfo(INI_File_Path()).isFile())
            gPeakBaudRateUser = int32_t(
                valInt(INI_Read_Key(kFlasher, QStringLiteral("PeakBaudRateUser"), QStringLiteral("0")), INT32_MIN, INT32_MAX)
                    .value_or(0));
        gBootloaderID = gCmdBlId;
        // The switch is reduced to the two types used here: below 1 is standard (0), everything
        // else extended (2).
        gBlMsgType = gCmdBlIdExt < 1 ? 0 : 2;
        gBootloaderNibble = int16_t(gCmdBlIdNibble);
        gFlashCmdWatchdog = Read_Flash_Cmd_Watchdog();
        // the production event store the run's events go to (or whose failure it names)
        if (QFileInfo(INI_File_Path()).isFile())
            gProductionShare_Path = INI_Read_Key(kProduction, QStringLiteral("ProductionSharePath"), QString());
        return;
    }
    QString& ini = gIniFileName;
    INI_File_Path(); // fills in the program folder and file name when they are empty
    // Must run after the file name is filled in and before the next INI_File_Path call, so that
    // the update copy reads the main program's file.
    ini = kiv::settings::mainIniFileName(ini, QFileInfo(kiv::shell::programFilePath()).completeBaseName());
    // An older version's binary file is migrated once; the INI file is not read then.
    if (!kiv::settings::migrateLegacyDef(kiv::settings::legacyDefPath()))
        Read_Config_INI(INI_File_Path());
    // Checked only after the read, because readAll switches gKivMode on when ProductionActive is
    // set.
    if (gKivMode == 1) {
        QString report; // not shown here
        Locate_Databases(report);
    }
}
