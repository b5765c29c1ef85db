// The library builder: a scan of 2,000 objects and 500 sources (limit 100 ms), a full run
// with the stand-ins into a destination that holds nine backups, and the overhead of
// ShellAndWait over 100 runs of a trivial program.
#include "graph/graph_globals.h"
#include "graph/libbuilder/lib_builder.h"
#include "graph/runner/shell_and_wait.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Creates the parent folders first, because QFile does not. An existing file is replaced; one that
// cannot be opened is skipped without a message.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void install(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(from, to);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Relative to the bench program itself, so it can be started from any working directory.
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin/";
    // Each prompt gets its default answer, so the runs need nobody at the screen.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    gAppPath = dir.filePath("app");
    gGraphFolderName = "Quadrel";
    gGraphBasePath = gAppPath + "/Quadrel";
    install(bin + "fake_libmaker", dir.filePath("tools/libmaker.exe"));
    install(bin + "fake_commentremover", gGraphBasePath + "/_code/bin/CommentRemover.exe");
    // Names the folder that holds libmaker.exe, not the program itself.
    gLibmakerHcs08Path = dir.filePath("tools");
    const QString p = dir.filePath("proj");
    writeFile(p + "/Lib.mcp", "-Cs08");
    for (int i = 0; i < 2000; ++i)
        writeFile(p + QString("/Lib_data/Lib/ObjectCode/o%1.c.o").arg(i), "o");
    for (int i = 0; i < 500; ++i)
        writeFile(p + QString("/Sources/f%1.h").arg(i), "#define F 1 // x\n");
    // With this header the Sources folder holds 501 files, one more than the loop wrote.
    writeFile(p + "/Sources/version_lib.h", "#define Library_Version 14\n");

    kiv::graph::LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(p + "/Lib.mcp");
    QElapsedTimer t;
    t.start();
    const int rounds = 10;
    // The timer covers all ten scans and the total is divided by rounds when it is printed.
    for (int i = 0; i < rounds; ++i)
        b.Read_obj_src();
    std::printf("scan of %zu objects and %zu sources: %.1f ms (limit 100 ms)\n", b.obj_files.size(), b.src_files.size(),
                t.nsecsElapsed() / 1e6 / rounds);

    // These runs are not timed. They prepare the destination, so that the tenth run meets the nine
    // backups.
    for (int i = 0; i < 9; ++i)
        b.cdDoIt_Click();
    t.restart();
    b.cdDoIt_Click();
    // An empty summary counts as a failure too, even when lastRunFailed is not set. The check
    // covers the timed run.
    std::printf("full run into a destination with nine backups: %.1f ms (%s)\n", t.nsecsElapsed() / 1e6,
                b.lastRunFailed || b.lastSummary.isEmpty() ? "FAILED" : "ok");

    t.restart();
    // Counts the calls with a result other than 0, since the comparison adds 0 or 1. The time is
    // divided by the 100 calls: 250 ms in all would print as 2.50 ms a call.
    int bad = 0;
    for (int i = 0; i < 100; ++i)
        bad += ShellAndWait("true") != 0;
    std::printf("ShellAndWait of a trivial program: %.2f ms a call (%d failed)\n", t.nsecsElapsed() / 1e6 / 100, bad);
    return 0;
}
