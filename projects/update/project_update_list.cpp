/*
 * Lists the subfolders of a project root, decides which can be updated, and runs the update over
 * the ticked ones in order. List_Projects fills the entries, listProjects_ItemCheck changes their
 * ticks, and cdUpdateAll_Click drives beginRun, stepRun and endRun, letting window events run
 * between steps. The public members hold what the window displays, so the logic needs no widgets.
 * Program functions such as the project copy and the folder dialog are reached through a
 * replaceable port.
 */
#include "projects/update/project_update_list.h"

#include "platform/state/port.h"

#include "graph/graph_globals.h"
#include "graph/project/copy_project_files.h"
#include "graph/project/project_file_ops.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace P = kiv::prompt;

namespace kiv::projectupdate {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

bool fileInFolder(const QString& folder, const QString& name)
{
    return QFileInfo(kiv::graph::resolvedPath(folder + u'/' + name)).isFile();
}
} // namespace

UpdateListPort programUpdateServices()
{
    UpdateListPort s;
    s.updateProject = [](const QString& folder) {
        bool keep = false, chosen = false;
        return Copy_Project_Files(folder, 2, true, keep, chosen);
    };
    s.projectOpen = [] { return gProjectOpen; };
    s.saveSetting = [](const QString& key) { return Save_Config_INI(key, 0); };
    s.browseForFolder = [](const QString& prompt, const QString& start) {
        QString title = prompt;
        return Browse_For_Folder(title, start);
    };
    s.processEvents = [] { QCoreApplication::processEvents(); };
    return s;
}

namespace {
using Slot = kiv::state::PortSlot<UpdateListPort, programUpdateServices>;
} // namespace

UpdateListPort& updateListPort() { return Slot::get(); }

void setUpdateListPort(UpdateListPort s) { Slot::set(std::move(s)); }

void resetUpdateListPort() { Slot::reset(); }

void ProjectUpdateList::Form_Load()
{
    root = gProjectPath;
    List_Projects(gProjectPath);
}

QString ProjectUpdateList::header() const
{
    return (FirstStart == 1 ? LNG_Get_Text(1926) : QString()) + LNG_Get_Text(1914);
}

// Builds the list anew; a missing root leaves gProjectPath and the saved setting as they were.
void ProjectUpdateList::List_Projects(const QString& rootFolder)
{
    entries.clear();
    log.clear();
    updated = 0;
    if (!Folder_Exists(rootFolder)) {
        append(LNG_Get_Text(1918) + rootFolder);
        updateEnabled = false;
        return;
    }
    const QDir dir(rootFolder);
    const QString lock = LNG_Get_Text(1912);
    for (const QString& n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        ProjectEntry e;
        e.folder = dir.filePath(n);
        e.text = n;
        // A project counts only if its schematic bears the folder's name: Pump needs
        // Pump/Pump.sch. A missing schematic outweighs a lock, so a folder with a lock alone gets
        // state 2.
        const bool schematic = fileInFolder(e.folder, n + QStringLiteral(".sch"));
        const bool locked = fileInFolder(e.folder, lock);
        if (schematic && !locked) {
            e.ticked = true;
            e.state = 0;
        } else if (!schematic) {
            e.state = 2;
            e.text += LNG_Get_Text(1915);
        } else {
            e.state = 1;
            e.text += LNG_Get_Text(1916);
        }
        entries.push_back(e);
    }
    if (!entries.empty()) {
        updateEnabled = true;
        // The root is remembered as soon as it has a subfolder, even one without a schematic. The
        // port receives only the key, so the global is set first.
        gProjectPath = rootFolder;
        updateListPort().saveSetting(QStringLiteral("ProjectPath"));
    } else {
        append(LNG_Get_Text(1917));
        updateEnabled = false;
    }
}

// Ticking a state 2 entry is undone with an error message; a state 1 entry stays ticked after a
// warning, so the user can include a locked project.
void ProjectUpdateList::listProjects_ItemCheck(int index, bool ticked)
{
    if (index < 0 || size_t(index) >= entries.size())
        return;
    ProjectEntry& e = entries[size_t(index)];
    e.ticked = ticked;
    if (!ticked)
        return;
    const QString title = QStringLiteral("listProjects_ItemCheck");
    if (e.state == 2) {
        e.ticked = false;
        P::msgBox(LNG_Get_Text(1928), P::Critical, title);
    } else if (e.state == 1) {
        P::msgBox(LNG_Get_Text(1929), P::Exclamation, title);
    }
}

bool ProjectUpdateList::beginRun()
{
    if (updateListPort().projectOpen()) {
        P::msgBox(LNG_Get_Text(1911), P::Critical, QStringLiteral("mUpdateAllProjects"));
        return false;
    }
    running = true;
    closeEnabled = false;
    updateEnabled = false;
    listEnabled = false;
    // The position and both result flags start afresh, so a run repeated after an error goes
    // through the whole list again.
    m_next = 0;
    m_error = false;
    m_notices = false;
    return true;
}

// Handles one entry and returns whether more remain. A failed project is logged and marks the run
// as faulty, but the following ones are still tried.
bool ProjectUpdateList::stepRun()
{
    if (m_next >= entries.size())
        return false;
    const size_t i = m_next++;
    const ProjectEntry& e = entries[i];
    append(QFileInfo(e.folder).fileName() + QStringLiteral(": "));
    if (!e.ticked) {
        append(LNG_Get_Text(1922));
    } else if (!Folder_Exists(e.folder)) {
        append(LNG_Get_Text(1921) + e.folder);
        m_error = true;
    } else {
        gProjectFolder = e.folder;
        const int16_t status = updateListPort().updateProject(e.folder);
        if (status != 0) {
            append(LNG_Get_Text(1920));
            m_error = true;
        } else if (fileInFolder(e.folder, QStringLiteral("Update_Changes.txt"))) {
            append(LNG_Get_Text(1919) + QStringLiteral("Update_Changes.txt]"));
            m_notices = true;
        } else {
            append(QStringLiteral("OK"));
        }
    }
    append(kCrLf);
    const size_t n = entries.size();
    // The last entry must reach 100: three entries give 0, 50 and 100. A single one is set to 100
    // directly, as n - 1 would divide by zero.
    progress = n <= 1 ? 100 : int(i * 100 / (n - 1));
    return m_next < entries.size();
}

// Only a run without errors sets updated, which silences the question in Form_QueryUnload; after
// an error the update button is enabled for another try.
void ProjectUpdateList::endRun()
{
    progress = 0;
    closeEnabled = true;
    listEnabled = true;
    running = false;
    if (!m_error) {
        append(LNG_Get_Text(1924));
        if (m_notices)
            append(LNG_Get_Text(1925));
        updated = 1;
        updateEnabled = false;
    } else {
        append(LNG_Get_Text(1923));
        updateEnabled = true;
    }
}

// processEvents can deliver clicks in the middle of the run; the running flag keeps a second click
// from starting another and Form_QueryUnload from letting the window close.
void ProjectUpdateList::cdUpdateAll_Click()
{
    if (running || !beginRun())
        return;
    UpdateListPort& s = updateListPort();
    if (repaint)
        repaint();
    s.processEvents();
    bool more = !entries.empty();
    while (more) {
        more = stepRun();
        if (repaint)
            repaint();
        s.processEvents();
    }
    endRun();
}

void ProjectUpdateList::cdPfad_Click()
{
    // A root that no longer exists would give the dialog no starting point, hence the program
    // folder.
    const QString start = Folder_Exists(root) ? root : gAppPath;
    const QString chosen = updateListPort().browseForFolder(LNG_Get_Text(1913), start);
    if (chosen.isEmpty())
        return;
    root = chosen;
    List_Projects(chosen);
}

bool ProjectUpdateList::Form_QueryUnload()
{
    if (running)
        return false;
    // No and Cancel both keep the window open.
    if (FirstStart == 1 && updated == 0 && !entries.empty())
        return P::msgBox(LNG_Get_Text(1927), P::YesNoCancel | P::Question | P::DefaultButton2,
                         QStringLiteral("Form_QueryUnload"))
               == P::Yes;
    return true;
}

void update_projects_start(int16_t flag)
{
    const QString title = QStringLiteral("mUpdateAllProjects");
    if (updateListPort().projectOpen()) {
        P::msgBox(LNG_Get_Text(1911), P::Critical, title);
        return;
    }
    const QString text = LNG_Get_Text(flag == 1 ? 1905 : 1906) + kCrLf + kCrLf + LNG_Get_Text(1907) + gProjectPath
                         + QStringLiteral("/'). ") + LNG_Get_Text(1908) + kCrLf + LNG_Get_Text(1909) + kCrLf
                         + LNG_Get_Text(1910);
    if (P::msgBox(text, P::YesNoCancel | P::Question | P::DefaultButton2, title) == P::Yes)
        kiv::windows::showWindow(kiv::windows::Window::frmUpdateProjects);
}

} // namespace kiv::projectupdate
