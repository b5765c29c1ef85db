#include "shell/helpers/db_locations.h"

#include "shell/helpers/file_helpers.h"
#include "shell/helpers/secret_mask.h"
#include "shell/shell_globals.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/texts/lng.h"

#include <QDir>

KIV_DEFINE_GLOBALS(KIV_DB_LOCATION_GLOBALS)

namespace kiv::helpers {
namespace {
QString& shareOverride()
{
    static QString f;
    return f;
}

bool holdsOldLogFiles(const QString& folder)
{
    return Folder_Exists(folder) &&
           !QDir(folder).entryList({QStringLiteral("*_Logdaten.mdb")}, QDir::Files).isEmpty();
}

} // namespace

bool isServerStore(const QString& setting)
{
    return setting.trimmed().startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive);
}

// A store on a server has no file to look for: a set connection counts as found.
bool storeSettingExists(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
        return s.size() > 5;
    if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return File_Exists(s.mid(7).trimmed());
    return File_Exists(s);
}

QString productionBaseFolder()
{
    // The share is a setting of the installation; a drive path such as the default
    // "P:/..." is not a path here, so only an absolute one is looked at.
    const QString share = QDir::fromNativeSeparators(shareOverride().isEmpty() ? gTestFieldShare_Path : shareOverride());
    if (QDir::isAbsolutePath(share) && Folder_Exists(share))
        return share;
    QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        home = QDir::homePath();
    return home + QStringLiteral("/Desktop/Serienverwaltung");
}

void setProductionShareFolder(const QString& folder) { shareOverride() = folder; }

QString shownPath(const QString& path)
{
    if (path.trimmed().isEmpty())
        return LNG_Get_Text(3772);
    return QLatin1Char('\'') + maskSecrets(path) + QLatin1Char('\'');
}

QString settingHint(const QString& section, const QString& key, const QString& searched)
{
    QString t = LNG_Get_Text(3773) + QLatin1Char('[') + section + QStringLiteral("] ") + key + LNG_Get_Text(3774) +
                INI_File_Path();
    if (!searched.isEmpty())
        t += LNG_Get_Text(3775) + QLatin1Char('\'') + searched + QLatin1Char('\'');
    return t + QLatin1Char('.');
}

QString settingsDocHint() { return LNG_Get_Text(3776); }

bool extrasPathItemsShown() { return gKivMode == 1; }

void resetDbLocations()
{
    KIV_RESET_GLOBALS(KIV_DB_LOCATION_GLOBALS)
    setProductionShareFolder({});
}

namespace {
bool dbLocationsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_DB_LOCATION_GLOBALS); }
} // namespace

KIV_REGISTER_RESET(Stores, resetDbLocations, &dbLocationsAtDefaults)

} // namespace kiv::helpers

namespace {
// prefix + the path, the menu item of 'Extras' (menuText without its leading quote) when
// this mode shows it, and the setting with the file looked for.
QString missingReport(const QString& prefix, const QString& path, int menuText, const QString& key, const QString& searched)
{
    QString t = prefix + kiv::helpers::shownPath(path);
    if (kiv::helpers::extrasPathItemsShown())
        t += LNG_Get_Text(menuText).mid(1);
    t += kiv::helpers::settingHint(QStringLiteral("Production"), key, searched);
    if (!kiv::helpers::extrasPathItemsShown())
        t += kiv::helpers::settingsDocHint();
    return t;
}
} // namespace

int16_t Locate_Databases(QString& report)
{
    report.clear();
    const QString base = kiv::helpers::productionBaseFolder();

    const QString factory = base + QStringLiteral("/Werksdaten/Werksdaten_CAN_Baugruppen/KIV_Moduldaten.mdb");
    if (kiv::helpers::storeSettingExists(gWerksdatenbank_Path)) {
        gWerksdatenbank_OK = true;
    } else if (File_Exists(factory)) {
        gWerksdatenbank_Path = factory;
        Save_Config_INI(QStringLiteral("Werksdatenbank"), 0);
        gWerksdatenbank_OK = true;
    } else {
        report = missingReport(LNG_Get_Text(5200), gWerksdatenbank_Path, 2530,
                               QStringLiteral("Werksdatenbank"), factory);
        gWerksdatenbank_OK = false;
    }

    const QString logDb = base + QStringLiteral("/IDNr_TraceVerwaltung.mdb");
    gLogdatenbank_OK = false;
    // a station set to a server keeps it: a file below the share does not replace it
    if (kiv::helpers::isServerStore(gLogdatenbank_Path)) {
        gLogdatenbank_OK = kiv::helpers::storeSettingExists(gLogdatenbank_Path);
    } else if (File_Exists(logDb)) {
        if (logDb != gLogdatenbank_Path) {
            gLogdatenbank_Path = logDb;
            Save_Config_INI(QStringLiteral("Logdatenbank"), 0);
        }
        gLogdatenbank_OK = true;
    } else if (kiv::helpers::storeSettingExists(gLogdatenbank_Path)) {
        gLogdatenbank_OK = true;
    }
    if (!gLogdatenbank_OK) {
        report = missingReport(LNG_Get_Text(5201), gLogdatenbank_Path, 2531,
                               QStringLiteral("Logdatenbank"), logDb);
    }

    const QString oldLogs = base + QStringLiteral("/Werksdaten/LogDaten");
    if (kiv::helpers::holdsOldLogFiles(gLogdatenbankOldPath)) {
        gLogdatenbankOldPath_OK = true;
    } else if (kiv::helpers::holdsOldLogFiles(oldLogs)) {
        gLogdatenbankOldPath = oldLogs;
        Save_Config_INI(QStringLiteral("LogdatenbankOldPath"), 0);
        gLogdatenbankOldPath_OK = true;
    } else {
        gLogdatenbankOldPath_OK = false;
        // The menu item of this folder is hidden in every mode: the setting is the way.
        report = LNG_Get_Text(2302) + QLatin1Char(' ') + kiv::helpers::shownPath(gLogdatenbankOldPath) +
                 kiv::helpers::settingHint(QStringLiteral("Production"), QStringLiteral("LogdatenbankOldPath"),
                                           oldLogs + QStringLiteral("/*_Logdaten.mdb")) +
                 kiv::helpers::settingsDocHint();
    }

    return gWerksdatenbank_OK && gLogdatenbank_OK && gLogdatenbankOldPath_OK ? 0 : 3;
}
