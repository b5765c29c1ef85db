/*
 * Builds a CodeWarrior project's object files into a library with libmaker.exe and installs it
 * with the selected sources in a destination folder, keeping former files in bak1 to bak9.
 * Choosing an MCU type or an .mcp project sets the paths; Read_obj_src then turns the folders into
 * rows whose list value (0 left, 1 right) decides what is used. The same rows feed the list boxes
 * and runSteps, which cdDoIt_Click starts. Form_Load has to run first, because it sets the name
 * lists that give the rows their default side.
 */
#include "graph/libbuilder/lib_builder.h"

#include "graph/toolchain/compile_link.h"
#include "graph/graph_globals.h"
#include "graph/project/library_version.h"
#include "graph/project/project_file_ops.h"
#include "graph/runner/shell_and_wait.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kiv::graph {
namespace {

namespace P = kiv::prompt;

const QString kLibmaker = QStringLiteral("libmaker.exe");
const QString kRemover = QStringLiteral("CommentRemover.exe");
constexpr int16_t kToolNotStartedText = 4240; // "%1 could not be started."
constexpr int16_t kToolCrashedText = 4242;    // "%1 ended abnormally ...: %2 was not installed ..."


QString T(int16_t id) { return LNG_Get_Text(id); }

// A path as typed ("\" or "/") with "/" separators.
QString sl(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// Chops one separator only and leaves a lone "/" as it is, so that appending u'/' and a name does
// not double the slash.
QString withoutTrailingSeparator(const QString& path)
{
    QString p = sl(path);
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

bool isDir(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool containsNoCase(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// Names that differ only in case are ordered by their exact text, so the result does not depend on
// the order in which the file system lists them.
QStringList sortedNoCase(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QStringList subFolders(const QString& folder)
{
    return sortedNoCase(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A missing folder counts as 0 files, which lets Manage_MCP_Select compare two folders without
// first checking that they exist.
int fileCount(const LibFilePort& ops, const QString& folder)
{
    return isDir(folder) ? int(ops.listFiles(folder).size()) : 0;
}

// Gives the form that project + folder needs: "CODE\sub" becomes "/CODE/sub", and an empty text
// becomes "/".
QString relativeFolderText(QString folder)
{
    folder = sl(folder);
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    return folder;
}

} // namespace

// Changes to files go through these functions, but checks such as isDir and QFileInfo::isFile look
// at the disk directly. A substitute therefore has to work on real folders too.
LibFilePort libFileSystemOps()
{
    const ProjectFilePort base = fileSystemOps();
    LibFilePort o;
    o.copyFile = base.copyFile;
    o.renameFile = base.renameFile;
    o.removeFile = base.removeFile;
    o.removeTree = base.removeTree;
    o.makeFolder = base.makeFolder;
    o.renameFolder = [](const QString& from, const QString& to) { return QDir().rename(from, to); };
    // Returns plain names without a path and leaves subfolders out, so the bak folders inside a
    // target are neither counted nor moved as files.
    o.listFiles = [](const QString& folder) {
        return sortedNoCase(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System));
    };
    return o;
}

// The position in this table is the MCU index used throughout the class, so the order must stay.
// The suffix is appended to obj and src: index 3 installs into /obj12xeq and /src12xeq. The first
// two types share the empty suffix and thus the same folders, but not the library name.
const std::vector<LibMcuType>& libMcuTypes()
{
    static const std::vector<LibMcuType> types = {
        {"HCS08DZ60", "project.lib", "", 2},
        {"HCS08DZ128", "project_DZ128.lib", "", 6},
        {"HCS12XDT", "project_HCS12.lib", "12", 3},
        {"HCS12XEQ", "project_HCS12.lib", "12xeq", 4},
    };
    return types;
}

// Moves one file, or with an empty fileName all files of the folder, into a new bak1 after
// shifting the older backups up by one. Returns 4 when the folder is missing, 0 when done or when
// there is nothing to move, and 5 when a step failed, with its path in failedPath if given. Steps
// done before a failure are not undone.
int16_t rotateBakFolders(const LibFilePort& ops, const QString& folder, const QString& fileName, QString* failedPath)
{
    auto fail = [&](const QString& path) {
        if (failedPath)
            *failedPath = path;
        return int16_t(5);
    };
    if (!isDir(folder))
        return 4;
    const QStringList files = ops.listFiles(folder);
    // Decided before any shifting, so a call with nothing to save does not push the oldest backup
    // out.
    if (fileName.isEmpty() ? files.isEmpty() : !QFileInfo(folder + u'/' + fileName).isFile())
        return 0;
    const QString bak = folder + QStringLiteral("/bak");
    if (isDir(bak + u'9') && !ops.removeTree(bak + u'9'))
        return fail(bak + u'9');
    // Counting down keeps the next number free: bak8 moves to bak9, then bak7 to bak8. Counting up
    // would run bak1 into the bak2 that is still there. Missing numbers are skipped.
    for (int i = 8; i >= 1; --i)
        if (isDir(bak + QString::number(i)) && !ops.renameFolder(bak + QString::number(i), bak + QString::number(i + 1)))
            return fail(bak + QString::number(i));
    if (!ops.makeFolder(bak + u'1'))
        return fail(bak + u'1');
    const QStringList moved = fileName.isEmpty() ? files : QStringList{fileName};
    for (const QString& f : moved)
        if (!ops.renameFile(folder + u'/' + f, bak + QStringLiteral("1/") + f))
            return fail(folder + u'/' + f);
    return 0;
}

LibBuilder::LibBuilder() : ops(libFileSystemOps())
{
    chooseFile = [](const LibFileChoice& c) {
        return kiv::dialogs::chooseOpenFile(nullptr, c.title, c.filter, c.defaultExt, c.startFolder, c.fileName);
    };
}

// The callback is optional and gets no arguments, so the members have to be up to date before this
// is called.
void LibBuilder::notify()
{
    if (changed)
        changed();
}

// The -1 makes cbMCUType_Click(0) run in full instead of returning because the type is already
// shown. The name lists must be set before Manage_MCP_Select, whose Read_obj_src looks them up.
// When gObjSrcPath names no existing file, the project stays empty.
void LibBuilder::Form_Load()
{
    mcu_index_shown = -1;
    obj_ignore = {"can_db_tables.c.o", "graph_code.c.o", "graph_setget.c.o", "modulhardwarecode.c.o",
                  "os_io_tables.c.o", "System_Init.c.o", "user_code.c.o", "can_db_tables_data.c.o",
                  "os_io_tables_data.c.o"};
    // Sources and headers are chosen in opposite ways: a .c file starts as used only when it is
    // listed here, a header unless it is listed in h_ignore.
    src_use = {"System_Init.c", "graph_setget.c", "user_code.c", "can_db_tables_data.c", "os_io_tables_data.c"};
    h_ignore = {"can_db_tables.h", "os_io_tables.h", "graph_defines.h"};
    src_keep_comments = {"user_code.c", "user_code.h"};
    cbMCUType_Click(0);
    list_shown = 0;
    Manage_MCP_Select(gObjSrcPath);
    notify();
}

// Without the tool, libmaker holds its name plus a message text instead of a path. runSteps checks
// for the file again and stops there.
void LibBuilder::markLibmaker(const QString& path)
{
    if (File_Exists(path)) {
        libmaker = path;
        libTip = path;
        shLib = true;
    } else {
        libmaker = kLibmaker + T(1024);
        libTip.clear();
        shLib = false;
    }
}

// Keeps the path even when the folder is missing; runSteps then asks for another one.
void LibBuilder::setDestination(const QString& path)
{
    destination = path;
    const bool found = isDir(path);
    destinationTip = found ? path : QString();
    shDestinationPath = found;
}

// Switches the MCU type and drops the project, folders and shown lists of the former one, so a
// caller has to set them afterwards. An index outside the table is ignored, and choosing the type
// already shown keeps the project.
void LibBuilder::cbMCUType_Click(int index)
{
    if (index < 0 || index >= int(libMcuTypes().size()))
        return;
    mcuIndex = index;
    if (index == mcu_index_shown)
        return;
    srcActive = true;
    // Types 0 and 1 share one librarian folder, types 2 and 3 the other; cdlibmaker_Click stores
    // its choice by the same split.
    const QString folder = withoutTrailingSeparator(index <= 1 ? gLibmakerHcs08Path : gLibmakerHcs12xeqPath);
    if (index == 1) {
        srcActive = false;
        P::msgBox(QStringLiteral("ACHTUNG: Beim DZ128 darf der src-Ordner nicht generiert werden, da diese identisch "
                                 "mit dem DZ60 sind. Lediglich der obj-Ordner darf generiert werden!"),
                  P::Information, QStringLiteral("cbMCUType"));
    }
    markLibmaker(folder + u'/' + kLibmaker);
    mcu_index_shown = int16_t(index);
    project.clear();
    objFolder.clear();
    srcFolder.clear();
    projectTip.clear();
    objTip.clear();
    srcTip.clear();
    listLeft.clear();
    listRight.clear();
    list_shown = 0;
    shProject = shObj = shSrc = false;
    setDestination(templateFolder());
    notify();
}

// For the DZ128 the message only warns: srcActive stays as the user set it.
void LibBuilder::chSrcActive_Click(bool checked)
{
    srcActive = checked;
    list_shown = 0;
    display_listboxes(list_shown);
    if (checked && mcuIndex == 1)
        P::msgBox(QStringLiteral("ACHTUNG: Beim DZ128 sollten die c/h-Dateien nicht erzeugt werden! Diese sind "
                                 "identisch mit dem DZ60 und sollten damit erzeugt werden."),
                  P::Critical, QStringLiteral("chSrcActive"));
    notify();
}

// Reads the MCU type from the compiler options in the project file and derives the object and
// source folders from its name and surroundings. A path that does not exist changes nothing, and a
// file without a known option keeps the current type.
void LibBuilder::Manage_MCP_Select(const QString& pathIn)
{
    const QString path = sl(pathIn);
    if (!File_Exists(path))
        return;
    gObjSrcPath = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        P::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + QStringLiteral(": ") + path + u'"', P::Critical,
                  QStringLiteral("Manage_MCP_Select"));
        return;
    }
    const QByteArray text = f.readAll();
    int index = mcuIndex;
    // -CPUHCS12XE has to be tested before -CPUHCS12X, which is contained in it; the other order
    // would give index 2 for both. Within -Cs08, -MMU tells index 1 from index 0.
    if (text.contains("-Cs08"))
        index = text.contains("-MMU") ? 1 : 0;
    else if (text.contains("-CPUHCS12XE"))
        index = 3;
    else if (text.contains("-CPUHCS12X"))
        index = 2;
    // Must come before project and its folders are set, because cbMCUType_Click clears them.
    if (index != mcu_index_shown)
        cbMCUType_Click(index);
    const QFileInfo info(path);
    project = withoutTrailingSeparator(info.absolutePath());
    projectTip = project;
    shProject = true;
    // The 4 is the length of ".mcp". Motor.mcp gives /Motor_data/Motor/ObjectCode, or
    // /Motor_data/ProgHCS12/ObjectCode for type 2.
    const QString b = info.fileName().left(info.fileName().size() - 4);
    const QString obj = mcuIndex == 2 ? u'/' + b + QStringLiteral("_data/ProgHCS12/ObjectCode")
                                      : u'/' + b + QStringLiteral("_data/") + b + QStringLiteral("/ObjectCode");
    shObj = isDir(project + obj);
    // A missing folder puts a message text into the path field; shObj and the empty tip tell the
    // two cases apart. The source folder below is handled alike.
    objFolder = shObj ? obj : T(1010);
    objTip = shObj ? obj : QString();
    // The folder with more files wins and a tie goes to /Sources: 12 files in CODE against 3 in
    // Sources give /CODE, while two missing folders give /Sources.
    const QString src = fileCount(ops, project + QStringLiteral("/CODE")) > fileCount(ops, project + QStringLiteral("/Sources"))
                            ? QStringLiteral("/CODE")
                            : QStringLiteral("/Sources");
    shSrc = isDir(project + src);
    srcFolder = shSrc ? src : T(1011);
    srcTip = shSrc ? src : QString();
    Read_obj_src();
    notify();
}

void LibBuilder::cdChooseProject_Click()
{
    QString start = sl(project);
    if (!isDir(start))
        start = isDir(QStringLiteral("C:/Codewarrior_Projects"))   ? QStringLiteral("C:/Codewarrior_Projects")
                : isDir(QStringLiteral("D:/Codewarrior_Projects")) ? QStringLiteral("D:/Codewarrior_Projects")
                                                                   : gAppPath;
    // dialogFileName is shared with cdlibmaker_Click, so a name left over from choosing an .exe
    // must not be offered here.
    if (!dialogFileName.contains(QStringLiteral(".mcp")))
        dialogFileName.clear();
    const std::optional<QString> chosen = chooseFile(
        {T(1009), QStringLiteral("Codewarrior Project (*.mcp) | *.mcp"), QStringLiteral("mcp"), start, dialogFileName});
    if (!chosen || chosen->isEmpty())
        return;
    dialogFileName = *chosen;
    Manage_MCP_Select(*chosen);
}

// rel refers to objFolder (kind 0) or srcFolder, so assigning to it changes the member itself.
// Only the part behind the project path is stored, which is why a folder outside the project is
// refused: C:/P/CODE in project C:/P gives /CODE.
void LibBuilder::cdChooseFolder_Click(int kind)
{
    QString& rel = kind == 0 ? objFolder : srcFolder;
    const QString proj = withoutTrailingSeparator(project);
    QString start = proj + sl(rel);
    if (!isDir(start))
        start = QStringLiteral("C:/");
    QString title = T(kind == 0 ? 1018 : 1021);
    const QString chosen = withoutTrailingSeparator(Browse_For_Folder(title, start));
    if (chosen.isEmpty())
        return;
    if (!chosen.contains(proj)) {
        P::msgBox(T(1019) + chosen + T(1020) + proj + QStringLiteral("'."), P::Critical,
                  kind == 0 ? QStringLiteral("cdChooseObj") : QStringLiteral("cdChooseSrc"));
        return;
    }
    rel = relativeFolderText(chosen.mid(proj.size()));
    (kind == 0 ? objTip : srcTip) = rel;
    Read_obj_src();
    (kind == 0 ? shObj : shSrc) = true;
    notify();
}

// Cancelling the dialog leaves destination and settings untouched.
void LibBuilder::cdDestinationPath_Click()
{
    const QString current = withoutTrailingSeparator(destination);
    QString title = T(1030);
    const QString chosen = withoutTrailingSeparator(Browse_For_Folder(title, isDir(current) ? current : gAppPath));
    if (chosen.isEmpty())
        return;
    destination = chosen;
    destinationTip = chosen;
    shDestinationPath = true;
    Save_Config_INI(QStringLiteral("ObjSrcPath"));
    notify();
}

// The folder of the chosen file goes into the setting of the current type's group, where
// cbMCUType_Click looks for the tool when the type is next switched.
void LibBuilder::cdlibmaker_Click()
{
    const QString freescale = sl(qEnvironmentVariable("ProgramFiles")) + QStringLiteral("/Freescale/");
    const QString start = isDir(freescale) ? freescale : QStringLiteral("C:/");
    if (!dialogFileName.contains(QStringLiteral(".exe")))
        dialogFileName.clear();
    const std::optional<QString> chosen =
        chooseFile({T(1028) + kLibmaker + u':', kLibmaker + QStringLiteral(" | ") + kLibmaker, QStringLiteral("exe"),
                    start, dialogFileName});
    if (!chosen || chosen->isEmpty())
        return;
    dialogFileName = *chosen;
    libmaker = sl(*chosen);
    libTip = libmaker;
    shLib = true;
    const QString folder = withoutTrailingSeparator(QFileInfo(libmaker).absolutePath());
    if (mcuIndex <= 1) {
        gLibmakerHcs08Path = folder;
        Save_Config_INI(QStringLiteral("LibmakerHcs08Path"));
    } else {
        gLibmakerHcs12xeqPath = folder;
        Save_Config_INI(QStringLiteral("LibmakerHcs12xeqPath"));
    }
    notify();
}

// Other values are ignored, because display_listboxes would show two empty lists for them.
void LibBuilder::opChoice_Click(int index)
{
    if (index != 0 && index != 1)
        return;
    list_shown = int16_t(index);
    display_listboxes(list_shown);
    notify();
}

// Rows are matched by name alone, so a source name present in two folders moves in both rows. Only
// the rows of the list shown are searched. Value 0 means that runSteps uses the row.
void LibBuilder::cdToLeft_Click(const QStringList& selected)
{
    for (const QString& name : selected) {
        if (list_shown == 0) {
            for (LibObjRow& r : obj_files)
                if (r.name == name)
                    r.list = 0;
        } else {
            for (LibSrcRow& r : src_files)
                if (r.name == name)
                    r.list = 0;
        }
    }
    display_listboxes(list_shown);
    notify();
}

// Value 1 keeps an object out of the library and a source out of the copy.
void LibBuilder::cdToRight_Click(const QStringList& selected)
{
    for (const QString& name : selected) {
        if (list_shown == 0) {
            for (LibObjRow& r : obj_files)
                if (r.name == name)
                    r.list = 1;
        } else {
            for (LibSrcRow& r : src_files)
                if (r.name == name)
                    r.list = 1;
        }
    }
    display_listboxes(list_shown);
    notify();
}

// Rebuilds the rows from the disk, so moves made by hand are lost and the defaults of
// check_entry_right apply again. Objects come from their folder alone, sources also from one level
// of subfolders. An empty project or a missing folder gives no rows.
void LibBuilder::Read_obj_src()
{
    const QString proj = withoutTrailingSeparator(project);
    obj_files.clear();
    src_files.clear();
    lib_files.clear();
    QString objPath = proj + sl(objFolder);
    if (!proj.isEmpty() && isDir(objPath)) {
        if (!objPath.endsWith(u'/'))
            objPath += u'/';
        const QStringList files = ops.listFiles(objPath);
        // lib_files must be complete before the next loop, because check_entry_right looks up the
        // .o.lib partner of a .o file in it.
        for (const QString& f : files)
            if (f.endsWith(QStringLiteral(".o.lib"), Qt::CaseInsensitive))
                lib_files << f;
        for (const QString& f : files) {
            const QString up = f.toUpper();
            if (!up.endsWith(QStringLiteral(".O.LIB")) && !up.endsWith(QStringLiteral(".O")))
                continue;
            int16_t flag = 0;
            check_entry_right(f, 0, flag);
            obj_files.push_back({f, flag});
        }
    }
    QString srcPath = proj + sl(srcFolder);
    if (!proj.isEmpty() && isDir(srcPath)) {
        if (!srcPath.endsWith(u'/'))
            srcPath += u'/';
        auto add = [this](const QString& name, const QString& sub) {
            int16_t flag = 0, comment = 0;
            check_entry_right(name, 1, flag);
            check_entry_src_comment(name, comment);
            src_files.push_back({name, flag, sub, comment});
        };
        for (const QString& f : ops.listFiles(srcPath))
            add(f, QString());
        // runSteps copies the sources into one folder without subfolders, so rows of the same name
        // would share a target. The user is told once per name; both rows are kept.
        QSet<QString> reported;
        for (const QString& sub : subFolders(srcPath)) {
            const QString subPath = srcPath + sub + u'/';
            for (const QString& f : ops.listFiles(subPath)) {
                bool duplicate = false;
                for (const LibSrcRow& r : src_files)
                    duplicate = duplicate || r.name == f;
                if (duplicate && !reported.contains(f)) {
                    reported.insert(f);
                    P::msgBox(QStringLiteral("Die Datei ") + f + QStringLiteral(" kommt sowohl im Verzeichnis\n") + srcPath
                                  + QStringLiteral("\nals auch im Unterverzeichnis\n") + subPath
                                  + QStringLiteral("\nvor. Prüfen Sie, ob das korrekt ist."),
                              P::Information, QStringLiteral("Read_obj_src"));
                }
                add(f, sub + u'/');
            }
        }
    }
    display_listboxes(list_shown);
}

// Gives the default side, 0 left or 1 right. An object goes right when obj_ignore lists it or when
// its library form lies beside it: of main.c.o and main.c.o.lib only the second is used.
void LibBuilder::check_entry_right(const QString& name, int16_t kind, int16_t& result) const
{
    result = 0;
    if (kind == 0) {
        if (containsNoCase(obj_ignore, name))
            result = 1;
        else if (name.endsWith(QStringLiteral(".O"), Qt::CaseInsensitive)
                 && containsNoCase(lib_files, name + QStringLiteral(".LIB")))
            result = 1;
    } else if (kind == 1) {
        // A name containing ".h" in either case counts as a header. By default main.h and
        // user_code.c go left, main.c and can_db_tables.h go right.
        if (name.contains(QStringLiteral(".H"), Qt::CaseInsensitive))
            result = containsNoCase(h_ignore, name) ? 1 : 0;
        else
            result = containsNoCase(src_use, name) ? 0 : 1;
    }
}

// Value 1 makes runSteps copy the file straight into the target, past the comment remover.
void LibBuilder::check_entry_src_comment(const QString& name, int16_t& result) const
{
    result = containsNoCase(src_keep_comments, name) ? 1 : 0;
}

// The boxes are only a view of the rows, so this has to run after a list value changes.
void LibBuilder::display_listboxes(int16_t which)
{
    listLeft.clear();
    listRight.clear();
    if (which == 0) {
        for (const LibObjRow& r : obj_files)
            (r.list == 0 ? listLeft : listRight) << r.name;
    } else if (which == 1) {
        for (const LibSrcRow& r : src_files)
            (r.list == 0 ? listLeft : listRight) << r.name;
    }
}

// The running flag turns away a second start while the first is still busy with its tools or
// message boxes. lastSummary stays empty after a run that stopped early, since runSteps fills it
// near its end.
void LibBuilder::cdDoIt_Click()
{
    if (running)
        return;
    running = true;
    lastSummary.clear();
    lastRunFailed = false;
    notify();
    runSteps();
    running = false;
    notify();
}

// Checks paths and tools, builds and installs the library, copies the sources, strips their
// comments and reports the versions. Up to the removal of the by-products a failure ends the run
// at once; from the version reading on, failures are collected and the summary still appears.
// Returns true only when nothing failed.
bool LibBuilder::runSteps()
{
    const QString title = QStringLiteral("cdDoIt");
    auto stop = [&](const QString& text) { P::msgBox(text, P::Critical, title); };
    auto fileFailed = [&](const QString& path) { stop(T(1044) + path); };

    // The bounds keep the index within the four table entries whatever mcuIndex holds.
    const LibMcuType& type = libMcuTypes()[size_t(qBound(0, mcuIndex, 3))];
    const QString L = QString::fromLatin1(type.library);
    const QString X = QString::fromLatin1(type.suffix);
    gMcuFamilyIndex = type.family;

    project = withoutTrailingSeparator(project);
    objFolder = withoutTrailingSeparator(objFolder);
    srcFolder = withoutTrailingSeparator(srcFolder);
    notify();
    const QString p = project;
    const QString lm = sl(libmaker);
    if (!File_Exists(lm)) {
        stop(kLibmaker + T(1025) + libmaker);
        return false;
    }
    if (!isDir(p)) {
        stop(T(1012) + p);
        return false;
    }
    // objFolder may hold the message text from Manage_MCP_Select instead of a path; the run then
    // ends here.
    if (!isDir(p + objFolder)) {
        stop(T(1013) + objFolder);
        return false;
    }
    if (srcActive && !isDir(p + srcFolder)) {
        stop(T(1014) + srcFolder);
        return false;
    }

    // The comment remover: the setting's folder, else the program's tool folder.
    QString c = withoutTrailingSeparator(
        INI_Read_Key(QStringLiteral("Eagle"), QStringLiteral("CommentRemoverFolder"), QStringLiteral("S:\\PC\\CommentRemover")));
    // Turns false only when the tool is in neither folder and the user answers Yes; the sources
    // are then copied with their comments.
    bool removal = true;
    if (!File_Exists(c + u'/' + kRemover)) {
        c = gGraphBasePath + QStringLiteral("/_code/bin");
        if (!File_Exists(c + u'/' + kRemover)) {
            if (P::msgBox(c + u'/' + kRemover + T(1015), P::YesNoCancel | P::Question, title) != P::Yes)
                return false;
            removal = false;
        }
    }

    QString d = withoutTrailingSeparator(destination.trimmed());
    if (!isDir(d)) {
        P::msgBox(QStringLiteral("Das Zielverzeichnis ") + d + QStringLiteral(" wurde nicht gefunden. Wählen Sie ein Neues aus."),
                  P::Information);
        QString folderTitle = QStringLiteral("Wählen Sie den Ordner aus, in welchem \\obj") + X + QStringLiteral(" und \\src")
                              + X + QStringLiteral(" abgespeichert werden sollen:");
        const QString chosen = withoutTrailingSeparator(Browse_For_Folder(folderTitle, gAppPath));
        if (chosen.isEmpty())
            return false;
        setDestination(chosen);
        notify();
        d = chosen;
    }

    QStringList used;
    for (const LibObjRow& r : obj_files)
        if (r.list == 0)
            used << r.name;
    m_objUsed = int16_t(used.size());

    // The librarian; a library left from an earlier run must not count as built.
    const QString objPath = p + objFolder;
    const QString built = objPath + u'/' + L;
    // Called without looking whether the file exists, so removeFile has to report success for a
    // missing file, or a first build would stop here.
    if (!ops.removeFile(built)) {
        fileFailed(built);
        return false;
    }
    const QString wrapper = buildSettings().wrapper;
    // With a.c.o and b.c.o on the left, the command reads "-cmda.c.o + b.c.o = project.lib". The
    // names carry no folder; objPath is handed over separately.
    const int32_t rc = ShellAndWait(lm, {QStringLiteral("-EnvOBJPATH=") + toolPath(objPath, wrapper),
                                         QStringLiteral("-cmd") + used.join(QStringLiteral(" + ")) + QStringLiteral(" = ") + L});
    // Its exit code is not looked at: the library file it leaves decides.
    if (rc == kShellNotStarted) {
        stop(T(kToolNotStartedText).arg(kLibmaker));
        return false;
    }
    // A librarian that crashed may leave part of a library: it is not installed.
    if (rc == kShellCrashed) {
        if (QFileInfo::exists(built))
            ops.removeFile(built);
        stop(T(kToolCrashedText).arg(kLibmaker, built));
        return false;
    }
    if (!QFileInfo(built).isFile()) {
        stop(kLibmaker + T(1023) + QString::number(rc) + QStringLiteral("\n") + built);
        return false;
    }

    // The new library beside the old one, the old one into bak1, the new one into place.
    const QString objTarget = d + QStringLiteral("/obj") + X;
    if (!isDir(objTarget) && !ops.makeFolder(objTarget)) {
        fileFailed(objTarget);
        return false;
    }
    const QString installed = objTarget + u'/' + L;
    // Copying under another name first means that a failed copy leaves the installed library and
    // its backups untouched; only a rename within the folder remains for the end.
    const QString incoming = installed + QStringLiteral(".new");
    if (!ops.copyFile(built, incoming)) {
        fileFailed(incoming);
        ops.removeFile(incoming);
        return false;
    }
    QString failed;
    // Passing L moves this library alone. Types 0 and 1 install into the same folder, and with an
    // empty name each would push the other's library into bak1.
    if (rotateBakFolders(ops, objTarget, L, &failed) != 0) {
        stop(QStringLiteral("Fehler beim Backup der Dateien in ") + objTarget + (failed.isEmpty() ? QString() : u'\n' + failed));
        ops.removeFile(incoming);
        return false;
    }
    if (!ops.renameFile(incoming, installed)) {
        // The old library already lies in bak1 at this point, so it is brought back when nothing
        // has taken its place.
        if (!QFileInfo(installed).isFile())
            ops.renameFile(objTarget + QStringLiteral("/bak1/") + L, installed);
        ops.removeFile(incoming);
        fileFailed(installed);
        return false;
    }
    // Counts 1000 bytes to a kb and drops the rest: 45999 bytes show as 45.
    const qint64 kb = QFileInfo(installed).size() / 1000;

    // The new library is already in place here, so a failure skips the sources and the summary but
    // does not undo the installation.
    for (const QString& byProduct : {p + QStringLiteral("/EDOUT"), p + u'/' + QString(L).replace(QStringLiteral(".lib"), QStringLiteral(".lst"))})
        if (QFileInfo::exists(byProduct) && !ops.removeFile(byProduct)) {
            fileFailed(byProduct);
            return false;
        }

    // Failed file work turns the summary's first line; a failed comment removal or version
    // reading is reported on its own and leaves it (both still count as a failed run).
    bool errors = false;
    bool fileErrors = false;
    QString err;
    int16_t oldVersion = 0;
    const QString target = d + QStringLiteral("/src") + X;
    // Has to be read before the rotation below moves the old sources into bak1.
    if (isDir(target)) {
        oldVersion = Get_Library_Version_Folder(d, 1, err);
        if (oldVersion < 0) {
            stop(QStringLiteral("Fehler beim Lesen der alten Library-Version: ") + err);
            errors = true;
        }
    }

    int copied = 0;
    if (srcActive) {
        bool ok = true;
        auto fileFailure = [&](const QString& path) {
            fileFailed(path);
            ok = false;
            fileErrors = true;
        };
        if (isDir(target)) {
            failed.clear();
            // The empty name moves all files out, so target holds no plain file afterwards; the
            // count against copied further down relies on that.
            if (rotateBakFolders(ops, target, QString(), &failed) != 0) {
                stop(QStringLiteral("Fehler beim Backup der Dateien in ") + target + (failed.isEmpty() ? QString() : u'\n' + failed));
                ok = false;
                fileErrors = true;
            }
        } else {
            if (!ops.makeFolder(target))
                fileFailure(target);
            // Marks a first installation, for which the summary names the new version alone.
            oldVersion = -1;
        }
        const QString zw = target + QStringLiteral("/src_zw");
        // The folder is made anew so that files left in it by an interrupted run do not reach the
        // remover.
        if (ok && removal && ((isDir(zw) && !ops.removeTree(zw)) || !ops.makeFolder(zw)))
            fileFailure(zw);
        const QString srcPath = p + srcFolder;
        for (const LibSrcRow& r : src_files) {
            if (!ok)
                break;
            if (r.list != 0)
                continue;
            const QString from = srcPath + u'/' + r.subFolder + r.name;
            // Files to be stripped wait in src_zw, from where the remover writes them to target.
            // Those with comment 1 go to target directly, as do all files when removal is off.
            const QString to = (removal && r.comment != 1 ? zw : target) + u'/' + r.name;
            if (!ops.copyFile(from, to)) {
                fileFailure(from);
                break;
            }
            ++copied;
        }
        if (ok && removal) {
            const int32_t code = ShellAndWait(c + u'/' + kRemover,
                                              {QStringLiteral("-env"), toolPath(zw, wrapper), QStringLiteral("-dest"),
                                               toolPath(target, wrapper), QStringLiteral("-ext"), QStringLiteral("c,h"),
                                               QStringLiteral("-force")});
            if (code == kShellNotStarted) {
                stop(T(kToolNotStartedText).arg(kRemover));
                errors = true;
            } else if (code != 0) {
                stop(T(1026) + kRemover + T(1027) + QString::number(code));
                errors = true;
            } else {
                // copied includes the files that went straight to target, and listFiles leaves out
                // the src_zw folder, so the two numbers match when nothing was lost.
                const int found = int(ops.listFiles(target).size());
                if (found != copied) {
                    stop(QStringLiteral("Fehler beim Entfernen der Kommentare mit dem ") + c + u'/' + kRemover
                         + QStringLiteral(": Es wurden in ") + target + QStringLiteral(" nur ") + QString::number(found)
                         + QStringLiteral(" / ") + QString::number(copied) + QStringLiteral(" vom ursprünglichen Verzeichnis ")
                         + srcPath + QStringLiteral(" gefunden."));
                    errors = true;
                }
            }
        }
        // Also done after a failed copy or remover run, so that the intermediate folder does not
        // stay inside target.
        if (removal && isDir(zw) && !ops.removeTree(zw))
            fileFailure(zw);
    }

    err.clear();
    // Read even when no sources were copied, so the summary then gives the version already in the
    // destination.
    const int16_t newVersion = Get_Library_Version_Folder(d, 1, err);
    if (newVersion < 0) {
        stop(QStringLiteral("Fehler beim Lesen der neuen Library-Version: ") + err);
        errors = true;
    }
    const QString lst = gAppPath + QStringLiteral("/project.lst");
    if (QFileInfo::exists(lst) && !ops.removeFile(lst)) {
        fileFailed(lst);
        fileErrors = true;
    }
    // With 12 and 13 the line ends in "12 => V13". A negative oldVersion, from a new folder or a
    // failed reading, gives the form with the new number only.
    const QString versionLine = oldVersion >= 0
                                    ? T(1031) + QString::number(oldVersion) + QStringLiteral(" => V") + QString::number(newVersion)
                                    : T(1032) + QString::number(newVersion);
    errors = errors || fileErrors;
    const QStringList lines = {fileErrors ? T(1022) : T(1029),
                               QString(),
                               QString::number(m_objUsed) + T(1016),
                               installed + QStringLiteral(" (") + QString::number(kb) + QStringLiteral("kb)"),
                               QString(),
                               QString::number(copied) + T(1017) + target,
                               QString(),
                               versionLine};
    lastSummary = lines.join(u'\n');
    lastRunFailed = errors;
    P::msgBox(lastSummary, P::Information, title);
    Save_Config_INI(QStringLiteral("ObjSrcPath"));
    return !errors;
}

} // namespace kiv::graph
