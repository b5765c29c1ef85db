// The language of the run: from the command line, else from the settings file.
#include "shell/texts/lng.h"
#include "shell/command_line/process_arguments.h"

#include "platform/ini/ini_file.h"
#include "shell/settings/program_name.h"
#include "shell/settings/settings_location.h"
#include "shell/shell_globals.h"
#include "shell/settings/settings_values.h"
#include "shell/texts/qt_translations.h"
#include "platform/state/reset_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kiv::texts {
namespace {
std::optional<QString>& commandLineOverride()
{
    static std::optional<QString> c;
    return c;
}

// The settings file without filling in the shell's path variables.
QString settingsFile()
{
    // Either global may still be empty when the language is needed early, so each has its own
    // fallback: the program's folder, and the program name with ".ini".
    const QString app = gAppPath.isEmpty() ? QFileInfo(kiv::shell::programFilePath()).absolutePath() : gAppPath;
    const QString name = gIniFileName.isEmpty() ? kiv::settings::programName() + QStringLiteral(".ini") : gIniFileName;
    return kiv::settings::settingsFileIn(app, name);
}
} // namespace

void setCommandLine(const QString& line) { commandLineOverride() = line; }

QString commandLine()
{
    if (commandLineOverride())
        return *commandLineOverride();
    return kiv::cmdline::processArguments().join(QLatin1Char(' '));
}

int16_t languageFromCommandLine(const QString& line)
{
    const QString sw = QStringLiteral("/LNGID ");
    // Upper-casing makes the search ignore case, so "/lngid 1" is found too. The first occurrence
    // counts.
    const qsizetype at = line.toUpper().indexOf(sw);
    if (at < 0)
        return 0;
    const auto v = kiv::settings::valInt(line.mid(at + sw.size()), -32768, 32767);
    // A number above 2 counts as no choice and leaves the decision to the settings file. A
    // negative one is returned and ends in the message of LNG_Get_Text.
    if (!v || *v > 2)
        return 0;
    return int16_t(*v);
}

int16_t languageFromSetting(const QString& stored)
{
    // Digits up to the first other character; a sign or anything else reads as 0.
    const QString t = stored.trimmed();
    qsizetype n = 0;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    while (n < t.size() && t[n].isDigit() && t[n].unicode() < 128)
        ++n;
    bool ok = false;
    const uint v = t.left(n).toUInt(&ok);
    // No leading digits, zero or a number too large for uint select German: "", "abc" and "-2"
    // give 1, while "2x" gives 2. A value such as 7 is kept, and LNG_Get_Text rejects it.
    if (!ok || v == 0)
        return 1;
    return v > 32767 ? int16_t(32767) : int16_t(v);
}

void resetLanguage()
{
    gLngId = 0;
    commandLineOverride().reset();
}

KIV_REGISTER_RESET(Stores, resetLanguage)

} // namespace kiv::texts

// Both branches leave gLngId nonzero, so LNG_Get_Text does not start the initialisation again.
void LNG_Init()
{
    const int16_t fromLine = kiv::texts::languageFromCommandLine(kiv::texts::commandLine());
    if (fromLine != 0) {
        gLngId = fromLine;
    } else {
        const auto stored =
            kiv::ini::readKey(kiv::texts::settingsFile(), QStringLiteral("LngPtnr"), QStringLiteral("LngId"));
        gLngId = kiv::texts::languageFromSetting(stored.value_or(QString()));
    }
    kiv::texts::installQtTranslations(gLngId);
}
