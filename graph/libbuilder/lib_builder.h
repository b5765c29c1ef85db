// The library builder: a CodeWarrior library project (.mcp) turned into the template folders
// obj<X> (the library) and src<X> (comment-free sources) with rotating backups. The window
// frmGenerateLib shows the fields of LibBuilder and forwards its events here.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kiv::graph {

// The file work of a run, so that tests can make any step fail.
struct LibFilePort {
    std::function<bool(const QString& source, const QString& target)> copyFile;   // replaces target
    std::function<bool(const QString& from, const QString& to)> renameFile;       // replaces target
    std::function<bool(const QString& path)> removeFile;      // true when gone (also when missing)
    std::function<bool(const QString& folder)> removeTree;    // true when gone
    std::function<bool(const QString& folder)> makeFolder;    // true when it exists afterwards
    std::function<bool(const QString& from, const QString& to)> renameFolder;
    // Names of the files (not folders) directly in a folder, ordered by name without case.
    std::function<QStringList(const QString& folder)> listFiles;
};
// The file system operations.
LibFilePort libFileSystemOps();

// One controller type of the builder.
struct LibMcuType {
    const char* name;     // "HCS08DZ60"
    const char* library;  // "project.lib"
    const char* suffix;   // folder suffix of obj/src
    int16_t family;       // gMcuFamilyIndex of the type
};
// The four types by the index of cbMCUType.
const std::vector<LibMcuType>& libMcuTypes();

struct LibObjRow {
    QString name;
    int16_t list = 0;     // 0 used, 1 ignored
};
struct LibSrcRow {
    QString name;
    int16_t list = 0;
    QString subFolder;    // "" or "<name>/"
    int16_t comment = 0;  // 1 keeps its comments
};

// What a file choice asks (open-file dialog).
struct LibFileChoice {
    QString title, filter, defaultExt, startFolder, fileName;
};

// Backup rotation of a folder: bak9 deleted, bak8..bak1 renamed one up, bak1 receives the
// named file (or every file directly in the folder). 4 when the folder is missing, 5 when a
// file operation failed (failedPath names it), else 0.
int16_t rotateBakFolders(const LibFilePort& ops, const QString& folder, const QString& fileName,
                         QString* failedPath = nullptr);

class LibBuilder {
public:
    LibBuilder();

    // Fields the window shows (paths with "/"; "\" typed by the user is accepted).
    int mcuIndex = -1;          // cbMCUType; -1 before the load
    QString project, objFolder, srcFolder, libmaker, destination;
    QString projectTip, objTip, srcTip, libTip, destinationTip;
    bool shProject = false, shObj = false, shSrc = false, shLib = false, shDestinationPath = false;
    bool srcActive = true;      // chSrcActive
    bool running = false;       // cdDoIt disabled while true
    QStringList listLeft, listRight;

    // Window state.
    int16_t mcu_index_shown = -1;
    int16_t list_shown = 0;
    QStringList obj_ignore, src_use, h_ignore, src_keep_comments, lib_files;
    std::vector<LibObjRow> obj_files;
    std::vector<LibSrcRow> src_files;
    QString dialogFileName;     // the shared file dialog's last file name

    // Seams (defaults: the file system, the program's file dialog).
    LibFilePort ops;
    std::function<std::optional<QString>(const LibFileChoice&)> chooseFile;
    // Called while the run waits or after a field changed (the window refreshes).
    std::function<void()> changed;

    // Window load: type 0, the lists, the last project file.
    void Form_Load();
    // cbMCUType changed.
    void cbMCUType_Click(int index);
    // chSrcActive changed by the user.
    void chSrcActive_Click(bool checked);
    void Manage_MCP_Select(const QString& path);
    void cdChooseProject_Click();
    // kind 0 objects, 1 sources.
    void cdChooseFolder_Click(int kind);
    void cdDestinationPath_Click();
    void cdlibmaker_Click();
    void opChoice_Click(int index);
    // Moves every row named like a selected entry to the other list.
    void cdToLeft_Click(const QStringList& selected);
    void cdToRight_Click(const QStringList& selected);
    void Read_obj_src();
    void check_entry_right(const QString& name, int16_t kind, int16_t& result) const;
    void check_entry_src_comment(const QString& name, int16_t& result) const;
    void display_listboxes(int16_t which);
    // The run; its summary (or stop message) is shown through the prompt service.
    void cdDoIt_Click();

    // The last run: the summary text ("" when the run stopped early) and whether it ended with errors.
    QString lastSummary;
    bool lastRunFailed = false;

private:
    void markLibmaker(const QString& path);
    void setDestination(const QString& path);
    void notify();
    bool runSteps();
    int16_t m_objUsed = 0;
};

} // namespace kiv::graph
