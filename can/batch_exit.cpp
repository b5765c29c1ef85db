#include "can/batch_exit.h"

#include "graph/textfile.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/path_helpers.h"
#include "shell/main/startup.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace kiv::batch {

QString s0ReportPath(const QString& s19File)
{
    return Get_Path_Folder(s19File) + QLatin1Char('/') + QLatin1String(kS0ReportFileName);
}

bool writeS0Report(const QString& text)
{
    if (text.isEmpty() || gGenerateS0Mode != 1)
        return true;
    const QString path = s0ReportPath(gGenS0S19File);
    const QStringList lines{text};
    // Without an S19 file there is no folder for the report (never the file system root).
    if (!Get_Path_Folder(gGenS0S19File).isEmpty() && Save_Textfile(path, &lines, -1) == 0)
        return true;
    // No box may wait in a batch run: the report goes to standard error instead.
    const QString report = LNG_Get_Text(145) + QStringLiteral("\r\n") + path + QStringLiteral("\r\n\r\n") + text;
    std::fprintf(stderr, "%s\n", report.toLocal8Bit().constData());
    std::fflush(stderr);
    return false;
}

} // namespace kiv::batch

void PreExitProcess(int16_t exitCode, const QString& text)
{
    // A failed command-line flashing run ends with the text of its code (or the report
    // handed over) on standard error.
    if (gFlashCmdMode == 1 && exitCode != 0 && exitCode != 144) {
        const QString why = text.isEmpty() ? Cmd_Exit_Report(exitCode, QString(), QString()) : text;
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    }
    kiv::batch::writeS0Report(text);
    Pre_Exit_Commands();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

int32_t Check_Dll(const QString& libraryFileName)
{
    if (libraryFileName.isEmpty())
        return 0;
    void* handle = nullptr;
    if (!libraryFileName.contains(QLatin1Char('/')) && !gAppPath.isEmpty()) {
        const QString local = gAppPath + QLatin1Char('/') + libraryFileName;
        if (QFileInfo(local).isFile())
            handle = dlopen(QFile::encodeName(local).constData(), RTLD_LAZY | RTLD_LOCAL);
    }
    if (!handle)
        handle = dlopen(QFile::encodeName(libraryFileName).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return 0;
    const int32_t result = dlsym(handle, "DllRegisterServer") ? 2 : 1;
    dlclose(handle);
    return result;
}

QString Hex8(const QString& text, int16_t width)
{
    const QString padded = QStringLiteral("00000000") + text;
    if (width <= 0)
        return {};
    return padded.right(width);
}

QString Trim_Ctrl(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QString Trim_Nul(const QString& text)
{
    const qsizetype pos = text.indexOf(QChar(0));
    return pos < 0 ? text : text.left(pos);
}
