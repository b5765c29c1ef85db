/*
 * Looks up the EAGLE programs on this machine, chooses the one to start, and fills the globals for
 * folders and project that the rest of graphical programming reads. Find_Eagle takes the roots
 * from the settings and hands them one by one to Read_Eagle_Registry, which appends valid entries
 * to the shared gEagleInstallations list. The choice ends up in gEagleInstallIndex, gEaglePath and
 * gEagleVersionSet. Check_Eagle_Path falls back on that list, so it can only replace a missing
 * program after Find_Eagle has run.
 */
#include "graph/eagle_module.h"

#include "platform/eagle_host/eagle_installations.h"
#include "shell/helpers/text_trim.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>

namespace kiv::graph {

QStringList eagleInstallRoots()
{
    const QString value = INI_Read_Key(QStringLiteral("Eagle"), QStringLiteral("EagleInstallRoots"), QStringLiteral("/opt"));
    QStringList roots;
    for (const QString& r : value.split(u';'))
        if (!r.trimmed().isEmpty())
            roots << r.trimmed();
    return roots;
}

namespace {
// The leading decimal digits of the text as a number; 0 when it begins otherwise.
int leadingNumber(const QString& text)
{
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c.unicode() - u'0');
        // Stopping beyond 30000 bounds v at 300009 (30000 * 10 + 9), so a long run of digits
        // cannot overflow the int.
        if (v > 30000)
            break;
    }
    return v;
}
} // namespace

} // namespace kiv::graph

void Init_Eagle_Module()
{
    // Has to come first, because gGraphBasePath and the paths derived from it are built on
    // gAppPath.
    kiv::shell::setProgramFolders(QFileInfo(kiv::shell::programFilePath()).absolutePath());
    gGraphFolderName = QStringLiteral("Quadrel");
    gEagleProgramsFolderName = QStringLiteral("programs");
    gEagleLbrFolderName = QStringLiteral("lbr");
    gGraphBasePath = gAppPath + QLatin1Char('/') + gGraphFolderName;
    gProjectPath = gGraphBasePath + QStringLiteral("/projects");
    gProjectFolder = gProjectPath;
    gS19Path = gProjectPath;
    gGraphDeviceClasses = {"DIGIN",          "FREQUENCY_CNT",    "DIGOUT",          "ALGIN",
                           "OUT_CURRENT",    "IN32_DB",          "IN32_DB_CHECK",   "OUT32_DB",
                           "OUT32_DB_TRIGGER", "VARIABLE_IN",    "VARIABLE_OUT",    "EEPROM_READ_VAR",
                           "EEPROM_WRITE_VAR", "EEPROM_WRITE_VAR_TRIG", "PWM_CONTROL_UNI", "PWM_OUTPUT_UNI",
                           "PWM_OUTPUT_KEST_CAN_60A"};
    gGraphUpdateDevices = {"MERGE_TO_WORD", "WORD_SPLITTER",   "T_FLIPFLOP",     "PWM",
                           "PWM_CONTROL",   "KEST_CAN_60A",    "PWM_Noxil",      "FULLBRIDGE_CONTROL",
                           "RAMP",          "OUT32_DB_TRIGGER", "PWM_OUTPUT_UNI", "PWM_CONTROL_UNI",
                           "MUX_4",         "CURRENT_OUT",     "PWM_OUTPUT_KEST_CAN_60A", "MUX_OUT_4"};
}

void Set_Project_Paths(const QString& schematicPath)
{
    // For /w/projects/Motor/Motor.sch the folder is /w/projects/Motor, the projects root
    // /w/projects and the name Motor. Without a parent folder the previous root is kept.
    gProjectFolder = Get_Path_Folder(schematicPath);
    const QString folder = Get_Path_Folder(gProjectFolder);
    if (!folder.isEmpty())
        gProjectPath = folder;
    gProjectName = Get_Path_Name(gProjectFolder);
}

QString Convert_Path_Slashes(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

int16_t Read_Eagle_Registry(const QString& root, EagleInstallations& list, int16_t& count, QString& errText,
                            int32_t view)
{
    if (view == 256)
        return 0;
    const auto found = kiv::eaglehost::installationsBelow(root);
    // Makes room for every candidate at once, so list[next] is valid throughout the loop; slots
    // left over are cut off at the end.
    if (list.size() < size_t(count) + found.size())
        list.resize(size_t(count) + found.size());
    int next = count;
    int16_t result = 0;
    for (const auto& inst : found) {
        const QString exe = kiv::eaglehost::eagleProgramOf(Trim_Ctrl(inst.target));
        if (exe.isEmpty())
            continue;
        bool known = false;
        // The search covers entries from earlier roots too, since next starts at count. A program
        // reachable through two roots is therefore listed once.
        for (int i = 0; i < next; ++i)
            known = known || list[size_t(i)].Path == exe;
        if (known)
            continue;
        // The slot is filled before the version is checked. It counts only once next moves on, so
        // a skipped entry is overwritten by the following one or trimmed.
        EAGLE_VERSION_STR& e = list[size_t(next)];
        e = EAGLE_VERSION_STR{};
        e.Path = exe;
        e.Version_Text = inst.version;
        const QString& s = inst.version;
        if (!s.contains(u'.')) {
            errText = LNG_Get_Text(469) + s + LNG_Get_Text(470);
            result = 6;
            break;
        }
        // Only the first two parts matter: "9.6.2" gives version 9 and subversion 6.
        const QStringList parts = s.split(u'.');
        e.Version = int16_t(kiv::graph::leadingNumber(parts.value(0)));
        e.SubVersion = int16_t(kiv::graph::leadingNumber(parts.value(1)));
        if (e.Version < 4 || e.Version >= 20 || e.SubVersion < 0 || e.SubVersion >= 50) {
            errText = LNG_Get_Text(467) + s + QStringLiteral("\r\n") + LNG_Get_Text(468);
            result = 6;
            break;
        }
        // Versions 4.0 to 4.15 are passed over without a message, whereas a version outside the
        // accepted range ends the read with 6.
        if (e.Version == 4 && e.SubVersion < 16)
            continue;
        ++next;
    }
    if (next > count)
        count = int16_t(next);
    list.resize(size_t(count));
    return result;
}

int16_t Find_Eagle()
{
    gEagleInstallations.clear();
    gEagleInstallCount = 0;
    int16_t result = 4;
    for (int32_t view : {0, 256}) {
        for (const QString& root : kiv::graph::eagleInstallRoots()) {
            QString err;
            // One rejected name ends the whole search: the remaining roots are not read, and
            // gEaglePath and gEagleVersionSet keep their values.
            if (Read_Eagle_Registry(root, gEagleInstallations, gEagleInstallCount, err, view) != 0) {
                kiv::prompt::msgBox(LNG_Get_Text(475) + QStringLiteral("\r\n") + err, kiv::prompt::Critical,
                                    QStringLiteral("Find_Eagle"));
                return 4;
            }
        }
    }
    if (gEagleInstallCount > 0)
        result = 0;
    bool matched = false;
    if (!gEaglePath.isEmpty())
        for (int i = 0; i < gEagleInstallCount; ++i)
            if (gEagleInstallations[size_t(i)].Path == gEaglePath) {
                gEagleInstallIndex = int16_t(i);
                gEagleVersionSet = gEagleInstallations[size_t(i)].Version;
                matched = true;
            }
    // No path was set, or it is not among the installations found, so the first entry becomes the
    // choice and is saved.
    if (!matched && gEagleInstallCount > 0) {
        gEagleInstallIndex = 0;
        gEaglePath = gEagleInstallations[0].Path;
        gEagleVersionSet = gEagleInstallations[0].Version;
        Save_Config_INI(QStringLiteral("EaglePath"), 0);
        Save_Config_INI(QStringLiteral("EagleVersionSet"), 0);
    }
    return result;
}

int16_t Check_Eagle_Path()
{
    // An existing file is accepted without consulting the list, so a program outside the
    // configured roots stays usable.
    if (File_Exists(gEaglePath))
        return 0;
    if (gEagleInstallCount == 0)
        return 4;
    // The fallback is the last entry, unlike Find_Eagle, which takes the first. The settings are
    // saved only after that program is known to exist.
    gEagleInstallIndex = int16_t(gEagleInstallCount - 1);
    const EAGLE_VERSION_STR& e = gEagleInstallations[size_t(gEagleInstallIndex)];
    gEaglePath = e.Path;
    gEagleVersionSet = e.Version;
    if (!File_Exists(gEaglePath))
        return 4;
    Save_Config_INI(QStringLiteral("EaglePath"), 0);
    Save_Config_INI(QStringLiteral("EagleVersionSet"), 0);
    return 0;
}
