// Updating all projects after a program update, without the window: the list of project
// folders with their states, the run that updates the ticked ones one at a time, its log,
// and the services it uses (replaceable by tests).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::projectupdate {

struct UpdateListPort {
    // Copy_Project_Files in update mode: 0 done
    std::function<int16_t(const QString& folder)> updateProject;
    // a graphical project is open
    std::function<bool()> projectOpen;
    // Save_Config_INI (key, not silent)
    std::function<int16_t(const QString& key)> saveSetting;
    // Browse_For_Folder owned by the window ("" when cancelled)
    std::function<QString(const QString& prompt, const QString& start)> browseForFolder;
    // lets pending window events run
    std::function<void()> processEvents;
};
UpdateListPort& updateListPort();
void setUpdateListPort(UpdateListPort s);
UpdateListPort programUpdateServices();
void resetUpdateListPort();

// Entry states: 0 updatable, 1 protected by lock.txt, 2 no schematic.
struct ProjectEntry {
    QString folder;  // full path
    QString text;    // the folder name, with a hint for states 1 and 2
    int16_t state = 0;
    bool ticked = false;
};

class ProjectUpdateList {
public:
    int16_t FirstStart = 0;
    int16_t updated = 0;
    QString root;                 // tbPfad
    std::vector<ProjectEntry> entries;
    QString log;                  // tbLog, lines ended by CR LF
    int progress = 0;             // ProgressBar1
    bool updateEnabled = false;   // cdUpdateAll
    bool closeEnabled = true;     // cdClose
    bool listEnabled = true;      // listProjects
    bool running = false;

    // Called after each project of a run, before the window events run.
    std::function<void()> repaint;

    // Loading: the root of the settings listed.
    void Form_Load();
    // lbHeader's text.
    QString header() const;
    void List_Projects(const QString& rootFolder);
    // The entry's box was (un)ticked by the user.
    void listProjects_ItemCheck(int index, bool ticked);
    // The whole update run.
    void cdUpdateAll_Click();
    void cdPfad_Click();
    // Whether the window may close (asks at first start before any successful run).
    bool Form_QueryUnload();

    // The run in steps: begin, one project per step (false after the last), end.
    bool beginRun();
    bool stepRun();
    void endRun();

private:
    void append(const QString& text) { log += text; }
    size_t m_next = 0;
    bool m_error = false;
    bool m_notices = false;
};

// Asks whether all projects are to be updated and shows the window on Yes; refuses while a
// project is open. flag 1: after a program update.
void update_projects_start(int16_t flag);

} // namespace kiv::projectupdate
