/*
 * Runs a project build as a chain of external tool processes without blocking the event loop.
 * start() checks the tools, clears old outputs, settles the options and queues next(), which
 * launches the compiler for one source after another and then the linker. toolEnded() gathers log
 * and failures and queues next() again, until finish() writes the log, renames the linker output
 * and calls the done callback. The steps share one State object, which reset() replaces, so one
 * build object handles one build at a time and needs a running event loop.
 */
#include "graph/toolchain/compile_link.h"

#include "graph/toolchain/build_globals.h"
#include "graph/compile_link_commands.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/src_data_files.h"
#include "platform/codepage/codepage.h"
#include "platform/state/reset_registry.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_open.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/project_db.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace P = kiv::prompt;

namespace kiv::graph {

namespace {

const QString kTitle = QStringLiteral("Compile_Link");
const QString kCrLf = QStringLiteral("\r\n");
const QString kOptionFile = QStringLiteral("compiler_linker.txt");

void box(const QString& text, const QString& title = kTitle) { P::msgBox(text, P::Critical, title); }

void removeFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    DB_ADO_Remove_ReadOnly(path);
    QFile::remove(path);
}

// The stored digest of compiler_linker.txt in MD5_Checksums ("" when none; the last wins).
QString storedOptionDigest()
{
    // The list has the form "name=digest,name=digest,". The loop does not stop at the first hit,
    // so a later entry overrides an earlier one.
    QString digest;
    const QString key = kOptionFile + u'=';
    for (const QString& piece : gMCU_HW_DEF.MD5_Checksums.split(u',')) {
        const qsizetype at = piece.indexOf(key);
        if (at >= 0)
            digest = piece.mid(at + key.size()).trimmed();
    }
    return digest;
}

// MD5_Checksums with the entry of compiler_linker.txt replaced by the digest.
QString withOptionDigest(const QString& list, const QString& digest)
{
    // Cuts out the old entry and appends the new one at the end: "a=1,compiler_linker.txt=2,b=3,"
    // becomes "a=1,b=3,compiler_linker.txt=<new>,". As storedOptionDigest takes the last entry,
    // the appended one counts even if another was left in the list.
    QString out = list;
    const qsizetype at = out.indexOf(kOptionFile);
    if (at >= 0) {
        const qsizetype comma = out.indexOf(u',', at);
        out = out.left(at) + (comma < 0 ? QString() : out.mid(comma + 1));
    }
    // every digest of the list is written in this program's form
    QStringList entries;
    for (const QString& piece : out.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(u'=');
        entries << (eq < 0 ? piece : piece.left(eq + 1) + kiv::graph::normalFileDigest(piece.mid(eq + 1)));
    }
    QString joined = entries.join(u',');
    if (!joined.isEmpty())
        joined += u',';
    return joined + kOptionFile + u'=' + kiv::graph::normalFileDigest(digest) + u',';
}

// An unreadable file gives an empty list. The final line break yields an empty last piece, which
// is dropped: "a\r\nb\r\n" gives two lines.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = kiv::codepage::fromCp1252(f.readAll());
    text.replace(kCrLf, QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// A wrapper of blanks only counts as none because of the trimming, which toolRun depends on. A
// time limit that is no number, zero or negative falls back to 600 seconds.
BuildSettings buildSettings()
{
    BuildSettings s;
    s.wrapper = INI_Read_Key(QStringLiteral("Eagle"), QStringLiteral("BuildToolWrapper"), QString()).trimmed();
    bool ok = false;
    const int seconds =
        INI_Read_Key(QStringLiteral("Eagle"), QStringLiteral("BuildToolTimeout"), QStringLiteral("600")).trimmed().toInt(&ok);
    s.timeoutSeconds = ok && seconds > 0 ? seconds : 600;
    return s;
}

// With a wrapper the tools get their paths on drive Z:, so "/x/y" becomes "Z:/x/y". This is for
// text passed to a tool; the program's own file access uses the plain path.
QString toolPath(const QString& path, const QString& wrapper)
{
    return wrapper.isEmpty() ? path : QStringLiteral("Z:") + path;
}

ToolRun toolRun(const QString& tool, const QString& commandText, const QString& wrapper)
{
    ToolRun run;
    run.tool = tool;
    QStringList argv = splitCommandLine(commandText);
    if (!wrapper.isEmpty()) {
        // The wrapper becomes the program and the tool's command line its arguments. takeFirst
        // needs at least one word, so a wrapper must not consist of blanks only.
        QStringList w = splitCommandLine(wrapper);
        run.program = w.takeFirst();
        run.arguments = w + argv;
    } else if (!argv.isEmpty()) {
        run.program = argv.takeFirst();
        run.arguments = argv;
    }
    return run;
}

// One build from its check to its end.
struct CompileLinkBuild::State {
    // p is the project folder and n the name taken from it, which the .abs, .sx and .s19 outputs
    // carry.
    QString p, n, wrapper;
    int timeoutMs = 600000;
    BuildToolSet tools;
    QString toolFolder;
    QStringList sources, options;
    QString objects, libraries, linkerOptions;
    bool fromFile = false;
    // created holds decoded source files that the build deletes again; existing holds those it
    // found and leaves alone.
    QStringList created, existing;
    QString collected, last;
    // One entry is enough to make the result 4, even if the linker delivered a file.
    QStringList failures;
    int index = -1;         // source being compiled; sources.size() = link
    bool linked = false;    // the link ran
    bool stopped = false;   // a crash, time-out or cancel ends the build
    bool linkFailed = false;
    bool running = false;
    bool cancelled = false;
    bool timedOut = false;
    QString currentTool;
    // Becomes null by itself when the process object is deleted, so cancel() and reset() do not
    // touch a dead one after deleteLater.
    QPointer<QProcess> process;
    QTimer* timer = nullptr;
    Done done;
    QString refusal; // why the last start stopped before a tool ran
};

CompileLinkBuild::CompileLinkBuild() : m(std::make_unique<State>()) {}
CompileLinkBuild::~CompileLinkBuild() { reset(); }

bool CompileLinkBuild::running() const { return m->running; }

QString CompileLinkBuild::refusal() const { return m->refusal; }

// Ends a start before a tool has run. The done callback is not called in this case; the caller
// learns of it from the returned 6 and from refusal().
int16_t CompileLinkBuild::refuse(const QString& text)
{
    box(text);
    m->refusal = text;
    return 6;
}

// The signals are cut before the kill, because toolEnded() would otherwise run on a state that is
// being thrown away. Deleting the timer also drops a queued next(), as the timer is its context
// object. The wait for the process lasts 2 seconds at most.
void CompileLinkBuild::reset()
{
    if (m->process) {
        m->process->disconnect();
        m->process->kill();
        m->process->waitForFinished(2000);
        delete m->process.data();
    }
    delete m->timer;
    m = std::make_unique<State>();
}

// Only sets the mark and kills the tool. The build still ends through toolEnded() or next(), which
// record the failure, and finish() then reports 4 to the callback.
void CompileLinkBuild::cancel()
{
    if (!m->running)
        return;
    m->cancelled = true;
    if (m->process)
        m->process->kill();
}

int16_t CompileLinkBuild::start(const QString& projectFolder, Done done)
{
    // Returns without refuse(), so the state of the running build stays as it is.
    if (m->running) {
        box(LNG_Get_Text(3209));
        return 6;
    }
    // Clears the state of the previous build, including its refusal text, before new values are
    // stored.
    reset();
    State& s = *m;
    const BuildSettings settings = buildSettings();
    s.wrapper = settings.wrapper;
    s.timeoutMs = settings.timeoutSeconds * 1000;
    s.p = projectFolder;
    s.n = Get_Path_Name(projectFolder);
    const QString b = gGraphBasePath;
    s.toolFolder = b + QStringLiteral("/_code/bin/");

    // 2: the tools of the family
    if (!buildToolSetFor(gMcuFamilyIndex, s.tools)) {
        return refuse(LNG_Get_Text(457) + QString::number(gMcuFamilyIndex));
    }
    // 3: they exist; without the tool folder the tool chain is missing as a whole
    if (!QFileInfo(s.toolFolder).isDir()) {
        return refuse(LNG_Get_Text(3777) + QDir::toNativeSeparators(QDir::cleanPath(s.toolFolder)) + LNG_Get_Text(3778));
    }
    for (const QString& t : {s.tools.launcher, s.tools.compiler, s.tools.linker}) {
        if (!QFileInfo(s.toolFolder + t).isFile()) {
            return refuse(LNG_Get_Text(428) + s.toolFolder + t);
        }
    }
    // 4: outputs of the last run
    for (const QString& f : {QStringLiteral("log.txt"), QStringLiteral("err.log"), QStringLiteral("Project.abs"),
                             QStringLiteral("Project.sx"), QStringLiteral("Project.s19"), s.n + QStringLiteral(".abs"),
                             s.n + QStringLiteral(".sx"), s.n + QStringLiteral(".s19")})
        removeFile(s.p + u'/' + f);

    // 5: the options
    const QString optionPath = s.p + u'/' + kOptionFile;
    // Three cases for an existing option file: without a stored digest it is moved away and
    // written anew below, with a matching digest the built-in options are used, and with a
    // different digest it counts as edited and its lines are used.
    bool useDefaults = true;
    if (QFileInfo(optionPath).isFile()) {
        const QString stored = storedOptionDigest();
        if (stored.isEmpty()) {
            Move_File_Backward_MD5(optionPath, 2, QString(), false, true, true);
            // If the file is still there, the move did not work. Going on would skip the creation
            // below and leave the file without a stored digest.
            if (QFileInfo::exists(optionPath)) {
                return refuse(LNG_Get_Text(431) + optionPath);
            }
        } else {
            QString digest;
            if (Get_File_MD5(optionPath, digest) != 0) {
                return refuse(QStringLiteral("Fehler beim Lesen der MD5-Summe der Datei ") + optionPath);
            }
            if (!kiv::graph::sameFileDigest(digest, stored)) {
                const QStringList lines = readLines(optionPath);
                QString objects, libraries, linkerOptions;
                const bool compilerOk = Build_Compiler_Command(lines, s.sources, s.options) == 0;
                const bool linkerOk = Build_Linker_Command(lines, s.p, objects, libraries, linkerOptions) == 0;
                // A file without compiler lines or without an objects group is no usable file.
                if (!compilerOk || !linkerOk || s.sources.isEmpty() || objects.isEmpty()) {
                    return refuse(LNG_Get_Text(429) + optionPath + kCrLf + LNG_Get_Text(430));
                }
                s.objects = objects;
                s.libraries = libraries;
                s.linkerOptions = linkerOptions;
                s.fromFile = true;
                useDefaults = false;
            }
        }
    }
    // Reached with no file when there was none or when it has just been moved away. Its digest is
    // stored with the module row, so that the next build can tell an edited file from an untouched
    // one.
    if (!QFileInfo::exists(optionPath)) {
        bool ok = Create_Compile_Link_File(s.p) == 0;
        if (ok) {
            // The row is read before it is changed, so that the save writes the database's own
            // values back with only the digest list altered. The && chain skips the later steps
            // after a failure, while the close below runs either way.
            ok = DB_ADO_Open_IODEF(s.p) == 0 && DB_ADO_Read_MCU_HW_def() == 0;
            QString digest;
            ok = ok && Get_File_MD5(optionPath, digest) == 0;
            if (ok) {
                gMCU_HW_DEF.MD5_Checksums = withOptionDigest(gMCU_HW_DEF.MD5_Checksums, digest);
                ok = DB_ADO_Save_MCU_HW_def() == 0;
            }
            DB_ADO_Close_CANDP_IODEF();
        }
        if (!ok) {
            return refuse(LNG_Get_Text(431) + optionPath);
        }
        // the module row read back may name another family
        if (!buildToolSetFor(gMcuFamilyIndex, s.tools)) {
            return refuse(LNG_Get_Text(457) + QString::number(gMcuFamilyIndex));
        }
    }
    if (useDefaults) {
        // The same compiler options go to each source, one list entry per source, because next()
        // looks the options up by the source's index.
        s.sources = s.tools.sources;
        s.options = QStringList();
        for (qsizetype i = 0; i < s.sources.size(); ++i)
            s.options << s.tools.compilerOptions;
        s.objects = objectsGroup(s.sources);
        s.linkerOptions = s.tools.linkerOptions;
        s.libraries = QStringLiteral(" -add(\"") + toolPath(b, s.wrapper) + QStringLiteral("/_code/lib/") + s.tools.library
                      + QStringLiteral("\" \"") + toolPath(s.p, s.wrapper) + QStringLiteral("/obj/project.lib\")");
    } else if (!s.wrapper.isEmpty()) {
        // The quote in the search text limits the change to paths that begin right after a quote.
        // A path that already has its "Z:" no longer matches, so it does not get a second one.
        s.libraries.replace(u'"' + b + u'/', QStringLiteral("\"Z:") + b + u'/');
        s.libraries.replace(u'"' + s.p + u'/', QStringLiteral("\"Z:") + s.p + u'/');
    }

    // 6
    gCompileOptionsFromFile = s.fromFile ? 1 : 0;
    // Starts as false for each build and is set again once user_code has been compiled. The
    // program-data record reads it when it looks for the bus speed.
    gCanInitDisabled = false;

    // 7: decoded source data
    if (QFileInfo(s.p + QStringLiteral("/src/data")).isDir()) {
        int32_t createdCount = 0, existingCount = 0;
        // The second call passes start as false, so the headers are appended to the lists of the
        // first call instead of clearing them. It is skipped when the first call fails.
        if (Get_Src_Data_Files(s.p, QStringLiteral("bin"), QStringLiteral("c"), s.created, createdCount, s.existing,
                               existingCount, true)
            == 0)
            Get_Src_Data_Files(s.p, QStringLiteral("bif"), QStringLiteral("h"), s.created, createdCount, s.existing,
                               existingCount, false);
    }

    s.running = true;
    s.done = std::move(done);
    s.index = -1;
    s.timer = new QTimer;
    s.timer->setSingleShot(true);
    // Queued instead of called, so start() returns before the first tool runs and the callback
    // cannot come before the return value. The timer serves as context: when reset() deletes it,
    // the call is dropped.
    QTimer::singleShot(0, s.timer, [this] { next(); });
    return 0;
}

// Goes on to the next step and returns as soon as a tool is launched; toolEnded() or a failed
// start brings control back. With three sources, index 0 to 2 compile, 3 links and 4 leaves the
// loop for finish().
void CompileLinkBuild::next()
{
    State& s = *m;
    // Catches a cancel that came while no process was alive to be killed. The test on stopped
    // keeps toolEnded() and this place from recording the same cancel twice.
    if (s.cancelled && !s.stopped) { // cancelled between two tools
        s.failures << LNG_Get_Text(3208) + s.currentTool;
        s.stopped = true;
    }
    while (!s.stopped) {
        ++s.index;
        if (s.index > s.sources.size())
            break;
        if (s.index == s.sources.size()) {
            // 9, 10: data sources removed, then the link
            for (const QString& f : s.created)
                QFile::remove(f);
            s.created.clear();
            const QString text = linkCommandText(s.tools, toolPath(s.toolFolder, s.wrapper), toolPath(s.p, s.wrapper),
                                                 s.linkerOptions, s.objects, s.libraries);
            // Set before the link runs, so it tells that the link was reached, not that it worked;
            // linkFailed holds the outcome.
            s.linked = true;
            runTool(toolRun(s.tools.linker, text, s.wrapper));
            return;
        }
        const QString source = s.sources[s.index];
        // The old object goes first, so that a failed compile cannot leave one behind for the
        // linker to pick up.
        removeFile(objectPath(s.p, source));
        const QString path = sourcePath(s.p, source);
        if (QFileInfo(path).isFile()) {
            // value() gives an empty text when the options list is shorter than the source list,
            // where operator[] would read past its end.
            const QString text = compileCommandText(s.tools, toolPath(s.toolFolder, s.wrapper), toolPath(gGraphBasePath, s.wrapper),
                                                    toolPath(s.p, s.wrapper), source, s.options.value(s.index));
            runTool(toolRun(s.tools.compiler, text, s.wrapper));
            return;
        }
        // A source that is not there is reported in a box, and the loop goes on with the next one
        // without waiting for a process.
        box(LNG_Get_Text(432) + path);
        if (Read_File_To_String(s.p + QStringLiteral("/log.txt"), s.collected, s.last) != 0)
            box(QStringLiteral("Compiler-Logfile does not exist: ") + s.p + QStringLiteral("/log.txt"));
    }
    finish();
}

void CompileLinkBuild::runTool(const ToolRun& run)
{
    State& s = *m;
    s.currentTool = QFileInfo(run.tool).fileName();
    s.timedOut = false;
    auto* proc = new QProcess;
    s.process = proc;
    proc->setWorkingDirectory(s.p);
    proc->setProcessChannelMode(QProcess::MergedChannels);
    // Console output is discarded; the messages for the build log are read from log.txt after the
    // run.
    proc->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(proc, &QProcess::finished, proc, [this] { toolEnded(); });
    // A process that fails to start sends no finished signal, so this handler must carry the chain
    // on itself. Other errors are ignored here because a crash or kill is followed by finished,
    // and handling both would run next() twice.
    QObject::connect(proc, &QProcess::errorOccurred, proc, [this, proc](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        State& st = *m;
        st.failures << LNG_Get_Text(3206) + st.currentTool + QStringLiteral(" (") + proc->errorString() + u')';
        st.stopped = true;
        // The index is past the last source only during the link, so this is false when a compiler
        // fails to start.
        st.linkFailed = st.index >= st.sources.size();
        st.timer->stop();
        proc->deleteLater();
        QTimer::singleShot(0, st.timer, [this] { next(); });
    });
    // The timer is used again for each tool; without this the connection of an earlier run could
    // still act on its process.
    QObject::disconnect(s.timer, nullptr, nullptr, nullptr);
    // Only marks and kills. The finished signal that follows leads to toolEnded(), which turns the
    // mark into a failure text.
    QObject::connect(s.timer, &QTimer::timeout, proc, [this, proc] {
        m->timedOut = true;
        proc->kill();
    });
    s.timer->start(s.timeoutMs);
    proc->start(run.program, run.arguments);
}

void CompileLinkBuild::toolEnded()
{
    State& s = *m;
    s.timer->stop();
    QProcess* proc = s.process;
    const bool crashed = proc->exitStatus() == QProcess::CrashExit;
    const int code = proc->exitCode();
    proc->deleteLater();
    s.process = nullptr;
    // Cancel and time-out are tested before the crash, because both kill the process and it then
    // reports a crash exit as well. A plain error code does not set stopped, so the other sources
    // are still compiled and their messages reach the log.
    if (s.cancelled) {
        s.failures << LNG_Get_Text(3208) + s.currentTool;
        s.stopped = true;
    } else if (s.timedOut) {
        s.failures << LNG_Get_Text(3204) + QString::number(s.timeoutMs / 1000) + LNG_Get_Text(3205) + s.currentTool;
        s.stopped = true;
    } else if (crashed) {
        s.failures << LNG_Get_Text(3203) + s.currentTool;
        s.stopped = true;
    } else if (code != 0) {
        s.failures << LNG_Get_Text(3201) + s.currentTool + LNG_Get_Text(3202) + QString::number(code) + u')';
    }
    const QString logPath = s.p + QStringLiteral("/log.txt");
    if (s.index < s.sources.size()) {
        // The flag is taken from user_code.h of the project once the source named user_code has
        // been run through the compiler.
        if (s.sources[s.index].endsWith(QStringLiteral("user_code")))
            gCanInitDisabled =
                Find_Line_In_File(s.p + QStringLiteral("/user_code.h"), QStringLiteral("#define CAN_INIT_DISABLE"), true);
        if (Read_File_To_String(logPath, s.collected, s.last) != 0)
            box(QStringLiteral("Compiler-Logfile does not exist: ") + logPath);
    } else {
        // A failed link has its own failure entry, so finish() uses this to leave out the extra
        // message about the .sx file.
        s.linkFailed = crashed || code != 0 || s.timedOut || s.cancelled;
        if (Read_File_To_String(logPath, s.collected, s.last) != 0)
            box(QStringLiteral("Linker-Logfile does not exist: ") + logPath, QStringLiteral("Alert"));
    }
    QTimer::singleShot(0, s.timer, [this] { next(); });
}

// Runs once at the end of a build that got past start(), whether it went through or was stopped.
void CompileLinkBuild::finish()
{
    State& s = *m;
    for (const QString& f : s.created)
        QFile::remove(f);
    s.created.clear();
    // 11: the collected log completed
    const QString sx = s.p + u'/' + s.n + QStringLiteral(".sx");
    if (s.linked && !s.linkFailed && !QFileInfo(sx).isFile())
        s.failures << LNG_Get_Text(3207) + sx;
    const bool failed = !s.failures.isEmpty();
    QString log = s.collected;
    // An empty log gets a text: a pointer to the shown boxes when err.log exists, else the success
    // text, but only without a recorded failure.
    if (log.isEmpty()) {
        if (QFileInfo(s.p + QStringLiteral("/err.log")).exists())
            log = QStringLiteral("ERROR MSGBOX: Fehler beim Kompilieren / Linken aufgetreten. Siehe angezeigte Messagebox "
                                 "während dem Compile- / Linkvorgang.");
        else if (!failed) // a failed tool never reads as success
            log = LNG_Get_Text(264);
    }
    if (failed)
        log += (log.isEmpty() ? QString() : kCrLf + kCrLf) + s.failures.join(kCrLf);
    if (s.fromFile)
        log += kCrLf + kCrLf + LNG_Get_Text(376);
    if (!s.existing.isEmpty()) {
        log += kCrLf + kCrLf + LNG_Get_Text(464);
        for (const QString& e : s.existing)
            log += kCrLf + e;
    }
    // 12
    QSaveFile out(s.p + QStringLiteral("/log.txt"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(kiv::codepage::toCp1252(log + kCrLf));
        out.commit();
    }
    // 13
    const QString s19 = s.p + u'/' + s.n + QStringLiteral(".s19");
    // The linker's .sx file becomes the .s19 file, which decides the result below.
    if (QFileInfo(sx).isFile())
        QFile::rename(sx, s19);
    // 14
    for (const QString& f : {QStringLiteral("EDOUT"), QStringLiteral("Project.abs"), QStringLiteral("Project.sx"),
                             QStringLiteral("Project.s19"), QStringLiteral("Project.map"), s.n + QStringLiteral(".abs"),
                             gProjectName + QStringLiteral(".mss")})
        removeFile(s.p + u'/' + f);
    // 0 needs all three: no recorded failure, a link that was reached and an .s19 file on disk.
    const int16_t result = !failed && s.linked && QFileInfo(s19).isFile() ? 0 : 4;
    // running is cleared and the callback moved out before the call, because the callback may
    // start the next build. That replaces the State behind s, so nothing may use s after done().
    s.running = false;
    Done done = std::move(s.done);
    if (done)
        done(result);
}

// The one build object of the program, created on first use; Compile_Link and the registered reset
// both work on it.
CompileLinkBuild& compileLinkBuild()
{
    static CompileLinkBuild build;
    return build;
}

namespace {
void resetCompileLinkBuild() { compileLinkBuild().reset(); }
} // namespace
KIV_REGISTER_RESET(Stores, resetCompileLinkBuild)

} // namespace kiv::graph

// Returns at once: 0 means the build was started and done will get its result later, 6 means it
// was refused and done is not called.
int16_t Compile_Link(const QString& projectFolder, std::function<void(int16_t)> done)
{
    return kiv::graph::compileLinkBuild().start(projectFolder, std::move(done));
}

// Changes the working directory of the whole process, so relative paths elsewhere are affected
// too. error may be null and is written only on failure.
bool ChangeDir(const QString& path, QString* error)
{
    if (::chdir(QFile::encodeName(path).constData()) == 0)
        return true;
    if (error)
        *error = gProgramTitle + QStringLiteral(".ChangeDir: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
