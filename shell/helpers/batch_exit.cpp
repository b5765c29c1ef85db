#include "shell/helpers/batch_exit.h"
#include "platform/state/port.h"
#include "shell/helpers/batch_exit_port.h"

#include "shell/helpers/textfile.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/path_helpers.h"
#include "shell/helpers/run_report.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <csignal>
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

namespace {
volatile std::sig_atomic_t g_terminateSignalled = 0;   // set from the signal handler
}

void noteTerminateSignal() { g_terminateSignalled = 1; }
bool terminateSignalled() { return g_terminateSignalled != 0; }

namespace {
BatchExitPort batchExitDefaults() { return BatchExitPort{[] {}}; }
using BatchExitSlot = kiv::state::PortSlot<BatchExitPort, batchExitDefaults>;
} // namespace

BatchExitPort& batchExitPort() { return BatchExitSlot::get(); }

void setBatchExitPort(BatchExitPort port) { BatchExitSlot::set(std::move(port)); }

void resetBatchExitPort() { BatchExitSlot::reset(); }

} // namespace kiv::batch

void PreExitProcess(int16_t exitCode, const QString& text)
{
    if (kiv::batch::terminateSignalled())
        exitCode = CMD_EXIT_ABORTED;
    // A failed command-line flashing run ends with the text of its code (or the report
    // handed over) on standard error.
    if (gFlashCmdMode == 1 && exitCode != 0 && exitCode != 144) {
        const QString why = text.isEmpty() ? Cmd_Exit_Report(exitCode, QString(), QString()) : text;
        const QString reason = kiv::batch::lastRunReport();
        const bool printReason = !reason.isEmpty() && !why.contains(reason);
        if (printReason)
            std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
        // a line that already is the code's report with its argument is not followed by the
        // code's text alone
        const QString said = printReason ? reason : kiv::batch::runReports().box;
        if (why.trimmed().isEmpty() || !said.startsWith(why.trimmed()))
            std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    }
    kiv::batch::writeS0Report(text);
    if (kiv::batch::batchExitPort().preExitCommands)
        kiv::batch::batchExitPort().preExitCommands();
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

