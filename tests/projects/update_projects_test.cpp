// Updating all projects: the list of a projects root with its states, ticking, the run one
// project at a time with its log lines and summary, the first-start question, and the window.
#include "graph/graph_globals.h"
#include "projects/project_windows.h"
#include "windows/projects/update/frm_update_projects.h"
#include "projects/update/project_update_list.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/all_state.h"
#include "tests/common/project_templates.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>

using kiv::projectupdate::ProjectUpdateList;
namespace P = kiv::prompt;

namespace {

class UpdateProjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        root = dir.file("projects");
        QDir().mkpath(root);
        gProjectPath = root;
        gAppPath = dir.path();
        kiv::projectupdate::UpdateListPort s;
        // Three outcomes are scripted. b_hints succeeds and leaves a notes file, c_error returns 4
        // as a failure, and any other folder returns 0 for success. The comparison is exact, so
        // the folder names must be in small letters.
        s.updateProject = [this](const QString& folder) {
            const QString n = QFileInfo(folder).fileName();
            updatedFolders << n;
            if (n == "b_hints")
                kivtest::writeCp1252Lines(folder + "/Update_Changes.txt", {"Changes in user_code.c/h:"});
            if (n == "c_error") {
                // Removes a project that is already listed but not yet reached, so the run meets a
                // missing folder at its next entry.
                QDir(root + "/d_vanished").removeRecursively();
                return int16_t(4);
            }
            return int16_t(0);
        };
        s.saveSetting = [this](const QString& key) { saved << key; return int16_t(0); };
        s.processEvents = [this] { ++eventRuns; };
        // Records the prompt and start folder and returns what the test put in chosen; an empty
        // string stands for a cancelled dialog.
        s.browseForFolder = [this](const QString& prompt, const QString& start) {
            asked << prompt + " @ " + start;
            return chosen;
        };
        kiv::projectupdate::setUpdateListPort(s);
        kivtest::clearPromptHistory();
        // Clearing this handler in TearDown is required, because it refers to the fixture.
        P::setScriptedHandler([this](const P::Request& r) {
            if (!answers.empty()) {
                P::Answer a;
                a.button = answers.front();
                answers.pop_front();
                return a;
            }
            return P::defaultAnswer(r);
        });
    }
    void TearDown() override
    {
        // Unloading comes before the handler is cleared, because closing this window can raise a
        // question.
        kiv::projectupdate::unloadUpdateProjectsWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        P::clearScriptedHandler();
        kivtest::resetAllState();
        gLngId = 0;
    }
    // A project is a folder with a .sch file of the same name. Leaving out the schematic or adding
    // lock.txt gives the two special kinds the list marks.
    void project(const QString& name, bool schematic = true, bool lock = false)
    {
        QDir().mkpath(root + "/" + name);
        if (schematic)
            kivtest::writeCp1252Lines(root + "/" + name + "/" + name + ".sch", {"<eagle/>"});
        if (lock)
            kivtest::writeCp1252Lines(root + "/" + name + "/lock.txt", {});
    }
    void fiveProjects()
    {
        for (const char* n : {"e_skipped", "a_ok", "C_error", "b_hints", "d_vanished"})
            project(QString::fromLatin1(n).toLower());
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    // One string per entry: its text, a plus if ticked, then the state. "Beta + 0" is a ticked
    // normal project; state 1 means locked and 2 without a schematic.
    QStringList texts(const ProjectUpdateList& l) const
    {
        QStringList out;
        for (const auto& e : l.entries)
            out << e.text + (e.ticked ? " +" : "") + " " + QString::number(e.state);
        return out;
    }

    kivtest::ScratchDir dir;
    QString root, chosen;
    QStringList updatedFolders, saved, asked;
    std::deque<int> answers;
    int eventRuns = 0;
};

} // namespace

// alpha comes before Beta, so the order ignores case. A normal project starts ticked, a locked or
// schematic-less one does not. loose.txt is a file in the root and gets no entry.
TEST_F(UpdateProjects, ListingMarksLockedAndSchematicLessFolders)
{
    project("Beta");
    project("alpha", true, true);
    project("gamma", false);
    kivtest::writeCp1252Lines(root + "/loose.txt", {});
    ProjectUpdateList l;
    l.Form_Load();
    EXPECT_EQ(texts(l), (QStringList{"alpha [lock.txt] 1", "Beta + 0", "gamma[no *.sch file] 2"}));
    EXPECT_TRUE(l.updateEnabled);
    // A root with projects in it is stored as a setting as soon as it is listed.
    EXPECT_EQ(saved, QStringList{"ProjectPath"});
    EXPECT_EQ(l.log, "");
    EXPECT_EQ(l.header(), "Update your projects:");
    l.FirstStart = 1;
    EXPECT_EQ(l.header(), "New program version: Update your projects:");
}

TEST_F(UpdateProjects, AMissingOrEmptyRootSaysSoAndDisablesTheUpdate)
{
    struct C { QString root; QString log; };
    const C cases[] = {
        {dir.file("nowhere"), "ERROR: project root not found: " + dir.file("nowhere")},
        {root, "ERROR: No projects found"},
    };
    for (const C& c : cases) {
        ProjectUpdateList l;
        // Set to true first, so that the false below has to come from List_Projects.
        l.updateEnabled = true;
        l.List_Projects(c.root);
        EXPECT_EQ(l.log, c.log);
        EXPECT_FALSE(l.updateEnabled);
        EXPECT_TRUE(l.entries.empty());
    }
    // A root that is missing or holds no projects is not stored as a setting.
    EXPECT_TRUE(saved.isEmpty());
}

// Sorted by name, locked is entry 0 and plain is entry 1. The missing schematic takes the tick
// back, while the lock file leads to a warning and leaves the choice to the user.
TEST_F(UpdateProjects, TickingASchematicLessEntryIsRefusedAndALockedOneWarned)
{
    project("locked", true, true);
    project("plain", false);
    ProjectUpdateList l;
    l.Form_Load();
    l.listProjects_ItemCheck(1, true);
    EXPECT_FALSE(l.entries[1].ticked);
    l.listProjects_ItemCheck(0, true);
    EXPECT_TRUE(l.entries[0].ticked);
    EXPECT_EQ(boxes(), (QStringList{"listProjects_ItemCheck: Not possible because *.sch - file not available",
                                    "listProjects_ItemCheck: Attention: This project shouldn't be updated due to lock.txt file!"}));
    l.listProjects_ItemCheck(0, false);
    EXPECT_EQ(boxes().size(), 2) << "unticking asks nothing";
    l.listProjects_ItemCheck(0, true);
    l.cdUpdateAll_Click();
    EXPECT_EQ(updatedFolders, QStringList{"locked"}) << "a ticked locked project is updated";
}

// One run covers each outcome in the sorted order: success, success with notes, failure, vanished
// folder, unticked. A failure must not stop the projects behind it, but it does change the closing
// line of the log.
TEST_F(UpdateProjects, TheRunLogsEveryProjectAndGoesOnAfterFailures)
{
    fiveProjects();
    ProjectUpdateList l;
    l.Form_Load();
    // Entry 4 is e_skipped, the last of the five names.
    l.listProjects_ItemCheck(4, false);
    QList<int> progress;
    l.repaint = [&] { progress << l.progress; };
    l.cdUpdateAll_Click();
    EXPECT_EQ(updatedFolders, (QStringList{"a_ok", "b_hints", "c_error"}));
    EXPECT_EQ(l.log, "a_ok: OK\r\n"
                     "b_hints: OK, hints available [Update_Changes.txt]\r\n"
                     "c_error: ERROR during updating of project\r\n"
                     "d_vanished: ERROR: folder not found: " + root + "/d_vanished\r\n"
                     "e_skipped: Skipped\r\n"
                     "ERROR during update!");
    // The values seen at each repaint. Progress is back at 0 after the run, but the last value
    // painted is 100.
    EXPECT_EQ(progress, (QList<int>{0, 0, 25, 50, 75, 100}));
    EXPECT_GE(eventRuns, 6);
    EXPECT_EQ(l.progress, 0);
    EXPECT_TRUE(l.updateEnabled) << "another run may follow";
    EXPECT_TRUE(l.closeEnabled);
    EXPECT_TRUE(l.listEnabled);
    // One failed project is enough to keep the whole run from counting as done, which is also why
    // the button stays usable.
    EXPECT_EQ(l.updated, 0);
    // The vanished project did not become the current folder; the last one handed to the updater
    // did.
    EXPECT_EQ(gProjectFolder, root + "/c_error");
    // a second run updates the ticked projects again
    updatedFolders.clear();
    l.log.clear();
    // The ticks are still set, so the same three projects go to the updater; d_vanished is still
    // missing and does not reach it.
    l.cdUpdateAll_Click();
    EXPECT_EQ(updatedFolders, (QStringList{"a_ok", "b_hints", "c_error"}));
}

// FirstStart makes closing ask as long as no run has succeeded. With no answer queued the default
// No refuses the close, and a queued Yes allows it. After a successful run, closing asks nothing.
TEST_F(UpdateProjects, ASuccessfulRunEndsWithTheSummaryAndNoQuestionAtClose)
{
    project("one");
    ProjectUpdateList l;
    l.FirstStart = 1;
    l.Form_Load();
    EXPECT_FALSE(l.Form_QueryUnload()) << "not updated yet: asked, No keeps it open";
    EXPECT_EQ(boxes().last(), "Form_QueryUnload: You didn't updated the projects yet. Would you like to skip update? You "
                              "can update later on.");
    answers = {P::Yes};
    EXPECT_TRUE(l.Form_QueryUnload());
    QList<int> progress;
    l.repaint = [&] { progress << l.progress; };
    l.cdUpdateAll_Click();
    EXPECT_EQ(progress.last(), 100);
    EXPECT_EQ(l.log, "one: OK\r\nAll selected projects updated!");
    EXPECT_EQ(l.updated, 1);
    // Unlike after a failure, the button is now off.
    EXPECT_FALSE(l.updateEnabled);
    // This local number hides the fixture's asked list. It holds the prompt count before closing,
    // so a new question would show as a difference.
    const int asked = int(kivtest::promptHistory().size());
    EXPECT_TRUE(l.Form_QueryUnload());
    EXPECT_EQ(int(kivtest::promptHistory().size()), asked);
}

// Notes are not an error: the run succeeds and the summary merely mentions them.
TEST_F(UpdateProjects, NotesOfAnUpdateAreSummarised)
{
    project("b_hints");
    ProjectUpdateList l;
    l.Form_Load();
    l.cdUpdateAll_Click();
    EXPECT_TRUE(l.log.endsWith("All selected projects updated! Hints available.")) << l.log.toStdString();
}

// The open project is checked when the run starts, not when the list is filled, and the refusal
// leaves the buttons enabled. Starting from the menu step gives the same message before its own
// question.
TEST_F(UpdateProjects, TheRunRefusesWhileAProjectIsOpen)
{
    fiveProjects();
    gProjectOpen = true;
    ProjectUpdateList l;
    l.Form_Load();
    l.cdUpdateAll_Click();
    EXPECT_TRUE(updatedFolders.isEmpty());
    EXPECT_EQ(boxes(), QStringList{"mUpdateAllProjects: At first close the opened project!"});
    EXPECT_TRUE(l.updateEnabled);
    EXPECT_TRUE(l.closeEnabled);
    // the confirmation step refuses the same way
    kivtest::clearPromptHistory();
    kiv::projectupdate::update_projects_start(1);
    EXPECT_EQ(boxes(), QStringList{"mUpdateAllProjects: At first close the opened project!"});
}

TEST_F(UpdateProjects, TheConfirmationShowsTheWindowOnYes)
{
    // The first call gets No and must not show the window, the second gets Yes and must.
    answers = {P::No, P::Yes};
    // After this reset the test reads a count of show requests for the window and needs no real
    // one.
    kiv::windows::resetWindowRegistry();
    kiv::projectupdate::update_projects_start(1);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmUpdateProjects), 0);
    kiv::projectupdate::update_projects_start(0);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmUpdateProjects), 1);
    ASSERT_EQ(boxes().size(), 2);
    // The argument selects the opening of the question: 1 announces a new program version, 0
    // starts with a description.
    EXPECT_TRUE(boxes()[0].startsWith("mUpdateAllProjects: New program version: Update your old projects\r\n\r\n"
                                      "Start an update of all projects which are in the project folder (" + root + "/'). "));
    EXPECT_TRUE(boxes()[1].startsWith("mUpdateAllProjects: DESCRIPTION:"));
}

// An empty choice keeps the old root, so both dialogs open at the same folder. A real choice moves
// the form's root and gProjectPath together and lists again.
TEST_F(UpdateProjects, TheFolderChoiceListsTheChosenRoot)
{
    const QString other = dir.file("other");
    QDir().mkpath(other + "/x");
    kivtest::writeCp1252Lines(other + "/x/x.sch", {});
    ProjectUpdateList l;
    l.Form_Load();
    chosen = "";
    l.cdPfad_Click();
    EXPECT_EQ(l.root, root);
    chosen = other;
    l.cdPfad_Click();
    EXPECT_EQ(asked, (QStringList{"Choose your projects folder: @ " + root, "Choose your projects folder: @ " + root}));
    EXPECT_EQ(l.root, other);
    EXPECT_EQ(gProjectPath, other);
    EXPECT_EQ(texts(l), QStringList{"x + 0"});
}

// Six entries: the five scripted projects and a locked one at index 5, which starts unticked.
// Entry 4 is unticked by hand, so the last two are skipped.
TEST_F(UpdateProjects, TheWindowListsTicksRunsAndLogs)
{
    fiveProjects();
    project("f_locked", true, true);
    kiv::projectupdate::showUpdateProjectsWindow(1);
    frmUpdateProjects* w = kiv::projectupdate::updateProjectsWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Update projects");
    EXPECT_EQ(w->lbHeader->text(), "New program version: Update your projects:");
    ASSERT_EQ(w->listProjects->count(), 6);
    EXPECT_EQ(w->listProjects->item(5)->text(), "f_locked [lock.txt]");
    EXPECT_EQ(w->listProjects->item(5)->checkState(), Qt::Unchecked);
    w->listProjects->item(4)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(w->cdUpdateAll, Qt::LeftButton);
    // The text box gives back plain line feeds where the form's own log has carriage returns too.
    EXPECT_TRUE(w->tbLog->toPlainText().contains("e_skipped: Skipped\nf_locked: Skipped\nERROR during update!"))
        << w->tbLog->toPlainText().toStdString();
    EXPECT_TRUE(w->cdUpdateAll->isEnabled());
    const QString folder = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + "/frmUpdateProjects.png"));
    std::printf("screenshot: %s\n", qPrintable(folder + "/frmUpdateProjects.png"));
    // at first start, closing before a successful run asks; No keeps the window
    w->close();
    // The run had failures, so it does not count as an update, and the default No keeps the
    // window.
    EXPECT_TRUE(kiv::projectupdate::updateProjectsWindow());
    // The part before the first colon is the prompt's title.
    EXPECT_EQ(boxes().last().section(':', 0, 0), "Form_QueryUnload");
    answers = {P::Yes};
    // The close button asks the same question; the queued Yes lets the window go, and the deferred
    // delete then removes it.
    QTest::mouseClick(w->cdClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kiv::projectupdate::updateProjectsWindow());
}
