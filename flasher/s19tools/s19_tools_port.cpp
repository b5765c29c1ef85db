/*
 * Binds the S19 tools to the real desktop: file dialogs over the main window, the project folders,
 * a converter process and an editor. One function fills a port with lambdas, and the slot type
 * takes that function as its source of defaults. The accessors at the end all go through this one
 * slot, so a port set there is what later callers get.
 */
#include "flasher/s19tools/s19_tools_port.h"

#include "platform/state/port.h"
#include "records/graph_records.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/main_services.h"
#include "shell/helpers/file_helpers.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace kiv::s19tools {
namespace {

S19ToolsPort defaults()
{
    S19ToolsPort p;
    p.openFile = [](const FileQuestion& q) {
        return kiv::dialogs::chooseOpenFile(kiv::shell::mainWindow(), q.title, q.filter, q.defaultExt, q.startFolder,
                                            q.fileName);
    };
    p.saveFile = [](const FileQuestion& q) -> std::optional<QString> {
        QFileDialog dlg(kiv::shell::mainWindow(), q.title, q.startFolder);
        dlg.setObjectName("cdlFileChoice");
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(kiv::dialogs::qtNameFilter(q.filter));
        dlg.setDefaultSuffix(q.defaultExt);
        if (!q.fileName.isEmpty())
            dlg.selectFile(q.fileName);
        // The second test keeps first() off an empty list; both cases count as cancelled.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().first();
    };
    // Read at each call, not captured, so a project change shows at once.
    p.projectFolder = [] { return gProjectFolder; };
    p.projectsRoot = [] { return gProjectPath; };
    // the converter in its folder, window events running while it works
    p.runAndWait = [](const QString& program) {
        QProcess proc;
        proc.setWorkingDirectory(QFileInfo(program).absolutePath());
        proc.start(program, {});
        if (!proc.waitForStarted(5000))
            return kConverterNotStarted;
        // Each wait lasts at most 50 ms, so window events get a turn about 20 times a second.
        // Handlers can therefore run while the caller is still inside this call.
        while (proc.state() != QProcess::NotRunning) {
            proc.waitForFinished(50);
            QCoreApplication::processEvents();
        }
        // A crashed process has no valid exit code; -2 keeps it apart from kConverterNotStarted
        // (-1).
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    };
    // Notepad++ when it is there, else the desktop's program for the file
    p.openInEditor = [](const QString& path) {
        const QString npp = QProcessEnvironment::systemEnvironment().value("ProgramFiles") + "/Notepad++/Notepad++.exe";
        if (QFileInfo(npp).isFile())
            QProcess::startDetached(npp, {path});
        else
            open_file_with_program(path);
    };
    return p;
}

using Slot = kiv::state::PortSlot<S19ToolsPort, defaults>;

} // namespace

S19ToolsPort& s19ToolsPort() { return Slot::get(); }

void setS19ToolsPort(S19ToolsPort port) { Slot::set(std::move(port)); }
void resetS19ToolsPort() { Slot::reset(); }

} // namespace kiv::s19tools
