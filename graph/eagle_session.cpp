/*
 * Starts EAGLE on the open project, finds its window, closes it again and puts back what the start
 * changed. StartEagle checks the project, redirects EAGLE's settings file, writes the start script
 * and the plain ULP files, and launches the program detached. The window search and the close then
 * advance in small steps from one shared timer, with their state in Session. Eagle_Cleanup belongs
 * after the process has ended: it refuses to run earlier, and it restores the settings and removes
 * the generated files. gEaglePID, gEagleHwnd and gEagleActive link these calls.
 */
#include "graph/eagle_session.h"

#include "platform/state/port.h"

#include "graph/ascii_encrypt.h"
#include "graph/eagle_close_sequence.h"
#include "graph/eagle_port.h"
#include "graph/eagle_rc.h"
#include "graph/eagle_window_wait.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/eagle_module.h"
#include "platform/eagle_host/process_alive.h"
#include "platform/eagle_host/process_windows.h"
#include "shell/helpers/text_trim.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/slot_flags.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace P = kiv::prompt;

namespace kiv::graph {

namespace {

constexpr int kTickMs = 20;

// Milliseconds since the first call, not a time of day; the values are only good for comparison
// with each other.
int64_t nowMs()
{
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

// A non-null wait or close means that job is running, and both may run at once. closeDone is
// stored here because Close_Eagle_TaskID returns long before the close ends.
struct Session {
    std::unique_ptr<EagleWindowWait> wait;
    std::unique_ptr<EagleCloseSequence> close;
    std::function<void(int16_t)> closeDone;
    QTimer* timer = nullptr;
};

Session& session()
{
    static Session s;
    return s;
}

// Everything needed is read from the search before it is released. It is released before the box
// opens, so a tick that runs meanwhile cannot finish the same search twice.
void finishWindowSearch()
{
    Session& s = session();
    const auto state = s.wait->state();
    gEagleHwnd = state == EagleWindowWait::State::Found ? s.wait->window() : 0;
    const QString diag = s.wait->diagnostic();
    s.wait.reset();
    if (gEagleHwnd == 0)
        P::msgBox(LNG_Get_Text(473) + Get_Path_Name(gEaglePath) + LNG_Get_Text(474) + QStringLiteral("\r\n\r\n") + diag,
                  P::Information, QStringLiteral("StartEagle"));
}

void finishClose(int16_t result);

void tick()
{
    Session& s = session();
    if (s.wait && s.wait->tick(nowMs()) != EagleWindowWait::State::Waiting)
        finishWindowSearch();
    if (s.close) {
        const auto state = s.close->tick(nowMs());
        if (state == EagleCloseSequence::State::GaveUp) {
            P::msgBox(LNG_Get_Text(287), P::Information, P::programTitle());
            finishClose(6);
        } else if (state == EagleCloseSequence::State::Closed) {
            finishClose(0);
        }
    }
    // Tested after both jobs, because the callback run by finishClose may have begun a new one
    // that still needs the timer.
    if (!s.wait && !s.close && s.timer)
        s.timer->stop();
}

// The timer is created on first use and kept for later jobs; calling this while it runs changes
// nothing.
void runTimer()
{
    Session& s = session();
    if (!s.timer) {
        s.timer = new QTimer;
        s.timer->setInterval(kTickMs);
        QObject::connect(s.timer, &QTimer::timeout, [] { tick(); });
    }
    if (!s.timer->isActive())
        s.timer->start();
}

// The order matters: the sequence is released and the callback moved out before it is called. The
// callback therefore sees no close running and can start another one without its own closeDone
// being wiped.
void finishClose(int16_t result)
{
    Session& s = session();
    s.close.reset();
    if (eaglePort().raiseMainWindow)
        eaglePort().raiseMainWindow();
    gEagleClosing = 0;
    auto done = std::move(s.closeDone);
    s.closeDone = {};
    if (done)
        done(result);
}

void critical(const QString& text, const QString& title) { P::msgBox(text, P::Critical, title); }

// The common report of an unexpected failure of StartEagle.
int16_t startFailed(const QString& what, const QString& step)
{
    critical(QStringLiteral("ERROR: \"") + what + QStringLiteral("\"\r\n") + LNG_Get_Text(424) + step,
             QStringLiteral("StartEagle"));
    return 4;
}

// Without append the bytes go through QSaveFile, which replaces the target only on commit, so a
// failed write leaves the old file intact. Append mode writes directly into the file.
bool writeAll(const QString& path, const QByteArray& bytes, bool append)
{
    if (append) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(bytes) == bytes.size();
    }
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// The text after the first "_Example" has to be a number: "Motor_Example2" counts, but
// "Motor_Example" does not, as an empty rest fails to convert.
bool isExampleProject(const QString& name)
{
    const qsizetype at = name.indexOf(QStringLiteral("_Example"));
    if (at < 0)
        return false;
    bool ok = false;
    name.mid(at + 8).toDouble(&ok);
    return ok;
}

// Steps of the settings folder; false when the rewrite is to be skipped.
bool findRcFolder(const QString& valueName, const QString& suffix)
{
    const QString shellFolder = Trim_Ctrl(valueName == QStringLiteral("AppData")
                                              ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                              : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (shellFolder.isEmpty()) {
        critical(LNG_Get_Text(372) + QStringLiteral("\r\n") + LNG_Get_Text(417) + valueName + LNG_Get_Text(418),
                 QStringLiteral("StartEagle"));
        return false;
    }
    gEagleRcFolder = shellFolder + suffix;
    const QString home = qEnvironmentVariable("HOME");
    // HOME may hold several folders separated by ";". The first that exists replaces the default,
    // and the suffix is not added to it.
    if (!home.isEmpty())
        for (const QString& part : home.split(u';'))
            if (!part.isEmpty() && Folder_Exists(part)) {
                gEagleRcFolder = part;
                break;
            }
    // mkdir creates a single level, so the suffix is walked part by part: for "/Cadsoft/EAGLE"
    // first Cadsoft, then EAGLE inside it. This is done only when the EAGLE program itself exists.
    if (!Folder_Exists(gEagleRcFolder) && File_Exists(gEaglePath)) {
        QString level = shellFolder;
        for (const QString& part : suffix.split(u'/', Qt::SkipEmptyParts)) {
            level += u'/' + part;
            if (!Folder_Exists(level))
                QDir().mkdir(level);
        }
    }
    if (!Folder_Exists(gEagleRcFolder)) {
        QString text = LNG_Get_Text(371) + gEagleRcFolder + QStringLiteral("\r\n");
        if (!home.isEmpty())
            text += LNG_Get_Text(437) + home;
        critical(text, QStringLiteral("StartEagle"));
        return false;
    }
    return true;
}

// Step 5; 0 done, 4 refused (the template missing), 1 failed (reported).
int16_t rewriteRc(const QString& programs, bool& madeBackup)
{
    madeBackup = false;
    const QString rcName = eagleRcFileName();
    const QString usr = gEagleRcFolder + u'/' + rcName;
    const QString bak = gEagleRcFolder + u'/' + eagleRcSibling(rcName, QStringLiteral(".bak"));
    const QString kiv = gEagleRcFolder + u'/' + eagleRcSibling(rcName, QStringLiteral(".kiv"));
    // Clears a leftover of an earlier rewrite; the new text is written under this name first.
    if (QFile::exists(kiv))
        QFile::remove(kiv);
    // An existing backup is the user's own file (kept after a crash or by another instance).
    if (File_Exists(usr)) {
        // madeBackup turns true only if the copy is made here and succeeds. With an older backup
        // it stays false, and undoRc then leaves both files alone.
        if (!File_Exists(bak) && !(madeBackup = QFile::copy(usr, bak))) {
            startFailed(QStringLiteral("copy ") + usr + QStringLiteral(" -> ") + bak, QStringLiteral("5.2"));
            return 1;
        }
    } else {
        // With no user file, the template takes its place. There is nothing of the user's to save,
        // so no backup is made.
        const QString tmpl = programs + QStringLiteral("/eaglerc.usr");
        if (!File_Exists(tmpl)) {
            critical(QStringLiteral("eaglerc.usr in ") + programs + LNG_Get_Text(370), QStringLiteral("StartEagle"));
            return 4;
        }
        if (!QFile::copy(tmpl, usr)) {
            startFailed(QStringLiteral("copy ") + tmpl + QStringLiteral(" -> ") + usr, QStringLiteral("5.2"));
            return 1;
        }
    }
    QFile in(usr);
    if (!in.open(QIODevice::ReadOnly)) {
            startFailed(in.errorString() + QStringLiteral(": ") + usr, QStringLiteral("5.3"));
            return 1;
        }
    const QByteArray rewritten =
        rewriteEagleRc(in.readAll(), programs, gGraphBasePath + u'/' + gEagleLbrFolderName);
    in.close();
    if (!writeAll(kiv, rewritten, false)) {
            startFailed(QStringLiteral("write ") + kiv, QStringLiteral("5.3"));
            return 1;
        }
    // std::rename puts the finished file over the existing one in a single step on POSIX systems;
    // QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(kiv).constData(), QFile::encodeName(usr).constData()) != 0) {
            startFailed(QStringLiteral("rename ") + kiv + QStringLiteral(" -> ") + usr, QStringLiteral("5.5"));
            return 1;
        }
    return 0;
}

// A start that fails after the rewrite gives the user's file back from the backup it made.
void undoRc(bool madeBackup)
{
    if (!madeBackup)
        return;
    const QString rcName = eagleRcFileName();
    const QString bak = gEagleRcFolder + u'/' + eagleRcSibling(rcName, QStringLiteral(".bak"));
    // The rename uses up the backup, so the next start makes a fresh one from the user's file.
    std::rename(QFile::encodeName(bak).constData(), QFile::encodeName(gEagleRcFolder + u'/' + rcName).constData());
}

} // namespace

QString eagleProgramsFolder() { return gGraphBasePath + u'/' + gEagleProgramsFolderName; }
QString eagleWindowTitle() { return QStringLiteral("Control Panel - EAGLE"); }
bool eagleWindowSearchRunning() { return session().wait != nullptr; }
bool eagleCloseRunning() { return session().close != nullptr; }

// Drops both jobs without calling closeDone, so whoever waits for a close gets no result. The
// timer object is kept for reuse.
void resetEagleSession()
{
    Session& s = session();
    if (s.timer)
        s.timer->stop();
    s.wait.reset();
    s.close.reset();
    s.closeDone = {};
}

KIV_REGISTER_RESET(Stores, resetEagleSession)

} // namespace kiv::graph

using namespace kiv::graph;

// Returns 0 once the process is started and 4 when the start is refused or fails. The checks on
// project and folders come before any file is changed; exits after the settings rewrite have to
// undo it first.
int16_t StartEagle()
{
    const QString title = QStringLiteral("StartEagle");
    const QString programs = eagleProgramsFolder();
    if (gEagleActive != 0) {
        critical(LNG_Get_Text(351), title);
        return 4;
    }
    if (!File_Exists(programs + QStringLiteral("/rondel.def"))) {
        critical(LNG_Get_Text(257) + programs + LNG_Get_Text(258), title);
        return 4;
    }
    if (!File_Exists(programs + QStringLiteral("/rdx-makelist.def"))) {
        critical(LNG_Get_Text(259) + programs + LNG_Get_Text(260), title);
        return 4;
    }
    // The ULP reads these folders from lines separated by ";" and quoted with "'".
    for (const QString& folder : {gProjectFolder, programs})
        if (folder.contains(u';') || folder.contains(u'\'')) {
            critical(LNG_Get_Text(406) + folder, title);
            return 4;
        }

    const QString schematic = gProjectFolder + u'/' + gProjectName + QStringLiteral(".sch");
    // -1 stands for "version not read" and covers a missing schematic too.
    int16_t major = -1, minor = -1;
    if (File_Exists(schematic))
        Get_Sch_Eagle_Version(schematic, major, minor);
    // An unread version is reported but does not stop the start. Otherwise only the major number
    // counts: a schematic of version 5 with 7 chosen asks first, except for example projects, and
    // version 8 with 7 chosen asks for those as well. No and Cancel both end the start.
    if (major < 0) {
        critical(LNG_Get_Text(391) + schematic, title);
    } else if (major < gEagleVersionSet && !isExampleProject(gProjectName)) {
        if (P::msgBox(LNG_Get_Text(380) + QString::number(major) + LNG_Get_Text(381) + QString::number(gEagleVersionSet)
                          + LNG_Get_Text(382),
                      P::YesNoCancel | P::Question, title) != P::Yes)
            return 4;
    } else if (major > gEagleVersionSet) {
        if (P::msgBox(LNG_Get_Text(383) + QString::number(major) + LNG_Get_Text(384) + QString::number(gEagleVersionSet)
                          + LNG_Get_Text(385),
                      P::YesNoCancel | P::Question, title) != P::Yes)
            return 4;
    }

    QString valueName, suffix;
    // The version decides where the settings file lives: from 5 on in a subfolder of the data
    // location, for 4 directly in the documents folder, hence the empty suffix.
    if (gEagleVersionSet >= 5) {
        valueName = QStringLiteral("AppData");
        suffix = QStringLiteral("/Cadsoft/EAGLE");
    } else if (gEagleVersionSet == 4) {
        valueName = QStringLiteral("Personal");
    } else {
        critical(LNG_Get_Text(369), title);
        return 4;
    }
    bool madeBackup = false;
    // When no settings folder can be used, the start goes on with EAGLE's settings untouched. A
    // failed rewrite ends it, after giving back any backup already made.
    if (findRcFolder(valueName, suffix)) {
        const int16_t rc = rewriteRc(programs, madeBackup);
        if (rc != 0) {
            undoRc(madeBackup);
            return 4;
        }
    }

    // eagle.scr, then the project line.
    const QString scr = programs + QStringLiteral("/eagle.scr");
    const QString runLine = QStringLiteral("run '") + Convert_Path_Slashes(programs + QStringLiteral("/init-rdx.ulp"))
                            + QStringLiteral("' '") + QString::number(gEagleRunInfo.Ulp_Started) + QStringLiteral("';");
    const QStringList scrLines{"BRD:", "SCH:", runLine, "LBR:", "DEV:", "SYM:", "PAC:"};
    QByteArray scrBytes;
    for (const QString& l : scrLines)
        scrBytes += l.toLatin1() + "\r\n";
    if (!writeAll(scr, scrBytes, false)) {
        critical(LNG_Get_Text(419) + programs + LNG_Get_Text(420) + QStringLiteral("\r\n") + LNG_Get_Text(421)
                     + QStringLiteral("\r\n") + LNG_Get_Text(422) + QStringLiteral("\r\n") + LNG_Get_Text(423),
                 title);
        undoRc(madeBackup);
        return 4;
    }
    // Set after the script was written, so that script carries the value from before this start.
    gEagleRunInfo.Ulp_Started = 1;
    // Folder /w/projects/Motor, family index 2 and library version 5 give the line
    // "/w/projects/Motor;2;5". It is appended, so lines already in savepath.cfg are kept.
    const QByteArray projectLine = (Convert_Path_Slashes(gProjectFolder) + u';' + QString::number(gMcuFamilyIndex) + u';'
                                    + QString::number(gProjectLibVersion))
                                       .toLatin1()
                                   + "\r\n";
    if (!writeAll(programs + QStringLiteral("/savepath.cfg"), projectLine, true)) {
        undoRc(madeBackup);
        QFile::remove(scr);
        return startFailed(QStringLiteral("write ") + programs + QStringLiteral("/savepath.cfg"), QStringLiteral("7"));
    }

    // Direction 0 produces the plain .ulp and .inc files from the coded .def files;
    // Check_inc_ulp_Change goes the other way with 1.
    ASCII_Encrypt(0, programs + QStringLiteral("/rondel.def"), programs + QStringLiteral("/rondel.ulp"), kUlpCodingShift);
    ASCII_Encrypt(0, programs + QStringLiteral("/rdx-makelist.def"), programs + QStringLiteral("/rdx-makelist.inc"),
                  kUlpCodingShift);
    // These digests are the reference by which Check_inc_ulp_Change later recognises an edit, so
    // they are taken right after the files are produced. If one cannot be read, its old value
    // stays and the start continues.
    QString ulp = gUlpMD5, inc = gIncMD5;
    if (Get_File_MD5(programs + QStringLiteral("/rondel.ulp"), ulp) == 0) {
        gUlpMD5 = ulp;
        if (Get_File_MD5(programs + QStringLiteral("/rdx-makelist.inc"), inc) == 0)
            gIncMD5 = inc;
        else
            critical(LNG_Get_Text(331), title);
    } else {
        critical(LNG_Get_Text(331), title);
    }

    if (eaglePort().setCloseEagleEnabled)
        eaglePort().setCloseEagleEnabled(true);
    Manage_Api_Eagle_Read();
    // Marks this instance's slot as having EAGLE active; Eagle_Cleanup sets it back to 0.
    gApiEagleActive[size_t(gApiInstance)] = -1;
    Save_Config_INI(QStringLiteral("ApiEagleActive"), 0);
    if (!File_Exists(scr))
        critical(LNG_Get_Text(392) + scr + LNG_Get_Text(393), title);

    qint64 pid = 0;
    QProcess process;
    process.setProgram(gEaglePath);
    process.setArguments({schematic});
    process.setWorkingDirectory(gProjectFolder);
    // Started detached, EAGLE outlives both the QProcess object and this program, and the pid is
    // the only link kept to it.
    if (!process.startDetached(&pid) || pid <= 0) {
        // Nothing runs: undo the preparation instead of reporting a start.
        gEaglePID = 0;
        gEagleHwnd = 0;
        gEagleActive = -1;
        // Takes the same way back as a normal end: the slot is cleared and, if no other instance
        // has EAGLE active, the settings file is restored and the generated files go.
        Eagle_Cleanup();
        return startFailed(process.errorString() + QStringLiteral(": ") + gEaglePath, QStringLiteral("12"));
    }
    gEaglePID = int32_t(pid);
    gEagleHwnd = 0;
    int titleWait = 0;
    // Version 7.2 gives a wait of 0 and 7.3 or 8.0 gives 2000. The index is checked against the
    // list because it need not point to an entry.
    if (gEagleInstallIndex >= 0 && size_t(gEagleInstallIndex) < gEagleInstallations.size()) {
        const EAGLE_VERSION_STR& e = gEagleInstallations[size_t(gEagleInstallIndex)];
        if ((e.Version == 7 && e.SubVersion >= 3) || e.Version >= 8)
            titleWait = 2000;
    }
    // The window is searched for after this function has returned, so gEagleHwnd stays 0 until
    // finishWindowSearch sets it.
    session().wait = std::make_unique<EagleWindowWait>(pid, eagleWindowTitle(), titleWait, nowMs());
    runTimer();
    gEagleActive = -1;
    return 0;
}

int16_t Eagle_Cleanup()
{
    // Refused with 6 while the process lives, since the settings and script files below may still
    // be in use by it.
    if (Is_Process_Running(gEaglePID)) {
        critical(LNG_Get_Text(386) + QString::number(gEaglePID) + LNG_Get_Text(387), QStringLiteral("Eagle_Cleanup"));
        return 6;
    }
    // A search still under way would otherwise end by reporting a missing window for a process
    // that is gone.
    session().wait.reset();
    Manage_Api_Eagle_Read();
    gApiEagleActive[size_t(gApiInstance)] = 0;
    Save_Config_INI(QStringLiteral("ApiEagleActive"), 0);
    // Slots of instances that no longer run do not count.
    Manage_Api_Exe_Read();
    // Set after the read, so this running instance counts whatever the read delivered.
    gApiExeActive[size_t(gApiInstance)] = -1;
    Manage_Api_Eagle_Write();
    // The settings file and the programs folder are shared between instances, so only the last one
    // with EAGLE active restores and deletes.
    if (Api_Eagle_Other_Active() == 0) {
        const QString rcName = eagleRcFileName();
        const QString usr = gEagleRcFolder + u'/' + rcName;
        const QString bak = gEagleRcFolder + u'/' + eagleRcSibling(rcName, QStringLiteral(".bak"));
        // With an empty folder the paths would begin at the file system root, as in "/.eaglerc".
        // Both files must exist, so a user without a backup keeps the current file.
        if (!gEagleRcFolder.isEmpty() && File_Exists(usr) && File_Exists(bak)) {
            if (std::rename(QFile::encodeName(bak).constData(), QFile::encodeName(usr).constData()) != 0)
                critical(QStringLiteral("ERROR: \"rename ") + bak + QStringLiteral(" -> ") + usr + u'"',
                         QStringLiteral("Eagle_Cleanup"));
        }
        const QString programs = eagleProgramsFolder();
        Check_inc_ulp_Change(programs);
        QFile::remove(programs + QStringLiteral("/eagle.scr"));
        QFile::remove(programs + QStringLiteral("/savepath.cfg"));
    }
    gEagleActive = 0;
    return 0;
}

// Returns 3 when a close is under way, 0 when EAGLE is not running and 6 when its window is
// unknown. The callback is called only for a close begun by this call; with 0, 6 or a close
// already running it is dropped.
int16_t Close_Eagle_TaskID(std::function<void(int16_t)> done)
{
    if (eagleCloseRunning())
        return 3;
    if (!Is_Process_Running(gEaglePID))
        return 0;
    gEagleClosing = 1;
    if (eaglePort().lowerMainWindow)
        eaglePort().lowerMainWindow();
    // The close request goes to the window, so it is impossible while the search is unfinished or
    // after it failed. The closing flag and the lowered main window are taken back before
    // returning.
    if (gEagleHwnd < 1) {
        critical(LNG_Get_Text(471) + Get_Path_Name(gEaglePath) + QStringLiteral(" (PID=") + QString::number(gEaglePID)
                     + LNG_Get_Text(472),
                 QStringLiteral("Close_Eagle_TaskID"));
        if (eaglePort().raiseMainWindow)
            eaglePort().raiseMainWindow();
        gEagleClosing = 0;
        return 6;
    }
    // The lambdas hold copies, so the sequence keeps to this process and window even if the
    // globals change before it ends.
    const int64_t window = gEagleHwnd;
    const int64_t pid = gEaglePID;
    session().closeDone = std::move(done);
    session().close = std::make_unique<EagleCloseSequence>(EagleCloseSequence::Io{
        [pid] { return Is_Process_Running(pid); },
        [window] { kiv::eaglehost::windowSystem().close(window); }});
    session().close->start(nowMs());
    runTimer();
    return 3;
}

bool Is_Process_Running(int64_t pid) { return kiv::eaglehost::processAlive(pid); }

bool Set_Window_TopMost(int64_t window, int16_t topmost)
{
    return kiv::eaglehost::windowSystem().setTopmost(window, topmost);
}

// Compares each plain file with the digest taken at the start and offers to save an edit back into
// its .def file, then deletes the plain file. Returns 6 if an edit could not be saved or a file
// could not be deleted.
int16_t Check_inc_ulp_Change(const QString& folder)
{
    // A call arriving while another is still busy, for instance during an open question, does
    // nothing and returns 0.
    if (gEagleRunInfo.Check_Busy != 0)
        return 0;
    gEagleRunInfo.Check_Busy = 1;
    const QString title = QStringLiteral("Check_inc_ulp_Change");
    struct Item {
        const char* base;
        const char* ext;
        QString* digest;
        int16_t lockText, md5Error, question, deleteText;
    };
    const Item items[] = {{"rondel", ".ulp", &gUlpMD5, 359, 362, 360, 361},
                          {"rdx-makelist", ".inc", &gIncMD5, 363, 366, 364, 365}};
    int16_t result = 0;
    for (const Item& it : items) {
        const QString base = folder + u'/' + QString::fromLatin1(it.base);
        const QString file = base + QString::fromLatin1(it.ext);
        if (!File_Exists(file))
            continue;
        QString digest;
        // A file whose digest cannot be read is neither compared nor deleted.
        if (Get_File_MD5(file, digest) != 0) {
            critical(LNG_Get_Text(it.md5Error), title);
            continue;
        }
        // Any answer but Yes discards the edit, because the file then goes straight on to
        // deletion.
        if (digest != *it.digest && P::msgBox(LNG_Get_Text(it.question), P::YesNo | P::Question, title) == P::Yes) {
            // The edit is only safe to drop once its coded copy took the place of the .def file.
            const QString coded = base + QStringLiteral("_a.def");
            const QString def = base + QStringLiteral(".def");
            QString codedDigest, defDigest;
            // The coded text goes to a separate _a.def first, so a failure here leaves the real
            // .def as it was. Its digest is taken before the move, for the comparison afterwards.
            bool kept = ASCII_Encrypt(1, file, coded, kUlpCodingShift) && Get_File_MD5(coded, codedDigest) == 0;
            if (kept) {
                const int16_t moved = Move_File_Backward(coded, def, 3, QString(), true, 0, 0);
                // 0 also means "digests unreadable, nothing replaced": then the .def differs.
                kept = moved == 20 || moved == 21
                       || (moved == 0 && Get_File_MD5(def, defDigest) == 0 && defDigest == codedDigest);
            }
            // Skips the deletion, so the edited plain file remains as the only copy of the edit.
            if (!kept) {
                result = 6;
                continue;
            }
        }
        QFile f(file);
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
        if (!f.remove()) {
            critical(QStringLiteral("ERROR: \"") + f.errorString() + QStringLiteral("\"\r\n") + LNG_Get_Text(367)
                         + QStringLiteral("fs.DeleteFile ") + base + LNG_Get_Text(it.deleteText),
                     title);
            result = 6;
        }
    }
    // The loop must not return early: a flag left at 1 would turn every later call into a no-op.
    gEagleRunInfo.Check_Busy = 0;
    return result;
}

namespace kiv::graph {
namespace {
// The default port has no functions set, which is why callers test each one before using it.
EaglePort noEaglePort() { return {}; }
using EagleSlot = kiv::state::PortSlot<EaglePort, noEaglePort>;
} // namespace
void setEaglePort(EaglePort port) { EagleSlot::set(std::move(port)); }
EaglePort& eaglePort() { return EagleSlot::get(); }
void resetEaglePort() { EagleSlot::reset(); }
} // namespace kiv::graph
