// The flasher's tools: the module-test receiver behind the automaton's hand-over, the S19
// tools of the main menu with the main window's dialogs, and the S19 manager window.
#include "windows/main/wiring.h"

#include "flasher/automaton/automaton_port.h"
#include "moduletest/modtest_receiver.h"
#include "windows/s19manager/frm_s19_manage.h"
#include "flasher/s19tools/s19_tools_port.h"
#include "graph/graph_globals.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/file_helpers.h"
#include "windows/main/menu_handlers.h"
#include "shell/windows/window_registry.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace kiv::wiring {
namespace {

QWidget* mainWindow() { return kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr; }

} // namespace

void wireFlasherTools()
{
    kiv::automaton::automatonPort().moduleTestReceive = [](const CAN_Message& m) { Modultest_Forward_Msg(m); };

    using namespace kiv::s19tools;
    S19ToolsPort p;
    p.openFile = [](const FileQuestion& q) {
        return kiv::dialogs::chooseOpenFile(mainWindow(), q.title, q.filter, q.defaultExt, q.startFolder, q.fileName);
    };
    p.saveFile = [](const FileQuestion& q) -> std::optional<QString> {
        QFileDialog dlg(mainWindow(), q.title, q.startFolder);
        dlg.setObjectName("cdlFileChoice");
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(kiv::dialogs::qtNameFilter(q.filter));
        dlg.setDefaultSuffix(q.defaultExt);
        if (!q.fileName.isEmpty())
            dlg.selectFile(q.fileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().first();
    };
    p.projectFolder = [] { return gProjectFolder; };
    p.projectsRoot = [] { return gProjectPath; };
    p.runAndWait = [](const QString& program) {
        QProcess proc;
        proc.setWorkingDirectory(QFileInfo(program).absolutePath());
        proc.start(program, {});
        if (!proc.waitForStarted(5000))
            return kiv::s19tools::kConverterNotStarted;
        while (proc.state() != QProcess::NotRunning) {
            proc.waitForFinished(50);
            QCoreApplication::processEvents();
        }
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    };
    p.openInEditor = [](const QString& path) {
        const QString npp = QProcessEnvironment::systemEnvironment().value("ProgramFiles") + "/Notepad++/Notepad++.exe";
        if (QFileInfo(npp).isFile())
            QProcess::startDetached(npp, {path});
        else
            open_file_with_program(path);
    };
    setS19ToolsPort(std::move(p));

    kiv::windows::setWindowOpener(kiv::windows::Window::frmS19Manage, {frmS19Manage_Show, frmS19Manage_Unload});
}

} // namespace kiv::wiring
