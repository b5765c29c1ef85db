/*
 * Holds the shell's shared variables and derives the program's names and folders from the values
 * handed in. The program file path comes from Qt unless an override is set, and that override also
 * switches off the kernel lookup of the folder.
 */
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>
#include <unistd.h>

KIV_DEFINE_GLOBALS(KIV_SHELL_GLOBALS)

namespace kiv::shell {
namespace {
QString& programFileOverride()
{
    // Lives outside the variable list, so reset and default check must handle it separately; empty
    // means no override.
    static QString path;
    return path;
}
} // namespace

QString programFilePath()
{
    return programFileOverride().isEmpty() ? QCoreApplication::applicationFilePath() : programFileOverride();
}

void setProgramFilePath(const QString& path)
{
    programFileOverride() = path;
}

QByteArray programFolderNotUtf8()
{
    if (!programFileOverride().isEmpty())
        return {};
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    const QByteArray file(buf, qsizetype(n));
    // A name that changes when decoded and encoded again cannot be carried in a QString, so the
    // folder is returned as raw bytes.
    if (QFile::encodeName(QFile::decodeName(file)) == file)
        return {};
    const qsizetype slash = file.lastIndexOf('/');
    // A file directly below the root has its slash at 0, where left(0) would give an empty result,
    // meaning no problem.
    return slash > 0 ? file.left(slash) : QByteArray("/");
}

void setProgramNames(const QString& exeName)
{
    gExeName = exeName;
    gExeFileName = exeName + QStringLiteral(".exe");
    // For "A_B" the title is "A B", while the file names keep the underscore.
    gProgramTitle = QString(exeName).replace(QLatin1Char('_'), QLatin1Char(' '));
    gMainCaptionPrefix = gProgramTitle + QLatin1Char(' ');
    gIniFileName = exeName + QStringLiteral(".ini");
    gDefFileName = exeName + QStringLiteral(".def");
}

void setProgramFolders(const QString& appPath)
{
    gAppPath = appPath;
    gDataPath = appPath + QStringLiteral("/DATA");
    gManualPath = appPath + QStringLiteral("/Manual");
}

void fillMcuFamilyNames()
{
    gMcuFamilyNames = {QStringLiteral("ST7521"), QStringLiteral("ARM"), QStringLiteral("HCS08"),
                       QStringLiteral("HCS12"), QStringLiteral("HCS12XEQ"), QStringLiteral("HCS12XEG"),
                       QStringLiteral("HCS08DZ128")};
    // The index counts from 0, so reordering the names changes which family it selects.
    gMcuFamilyIndex = 2;
}

void resetShellGlobals()
{
    KIV_RESET_GLOBALS(KIV_SHELL_GLOBALS)
    programFileOverride().clear();
}

namespace {
bool shellGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_SHELL_GLOBALS) && programFileOverride().isEmpty(); }
} // namespace
KIV_REGISTER_RESET(Stores, resetShellGlobals, &shellGlobalsAtDefaults)

} // namespace kiv::shell
