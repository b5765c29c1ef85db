#include "shell/shell_globals.h"

#include <QCoreApplication>

int16_t gFlashCmdMode = 0;
int16_t gGenerateS0Mode = 0;
int16_t gKivMode = 0;
int16_t gStartMode = 0;

QString gExeName;
QString gExeFileName;
QString gProgramTitle;
QString gMainCaptionPrefix;
QString gIniFileName;
QString gDefFileName;

QString gAppPath;
QString gDataPath;
QString gManualPath;

bool gErrorHandlersOn = false;

std::array<QString, kMcuFamilyCount> gMcuFamilyNames;
int16_t gMcuFamilyIndex = 0;
int16_t gProjectLibVersion = 0;

bool gStartupDone = false;

int16_t gUpdateCheckAsked = 0;

namespace kiv::shell {
namespace {
QString& programFileOverride()
{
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

void setProgramNames(const QString& exeName)
{
    gExeName = exeName;
    gExeFileName = exeName + QStringLiteral(".exe");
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
    gMcuFamilyIndex = 2;
}

void resetShellGlobals()
{
    gFlashCmdMode = gGenerateS0Mode = gKivMode = gStartMode = 0;
    for (QString* s : {&gExeName, &gExeFileName, &gProgramTitle, &gMainCaptionPrefix, &gIniFileName,
                       &gDefFileName, &gAppPath, &gDataPath, &gManualPath})
        s->clear();
    gErrorHandlersOn = false;
    gMcuFamilyNames = {};
    gMcuFamilyIndex = 0;
    gProjectLibVersion = 0;
    gStartupDone = false;
    gUpdateCheckAsked = 0;
    programFileOverride().clear();
}

} // namespace kiv::shell
