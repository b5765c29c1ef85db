// The project build with the stand-in tool chain: eight compiles and a link; the graph-code
// check of 5,000 lines with 2,000 devices against 5,000 data points; an idle watch tick.
#include "graph/toolchain/compile_link.h"
#include "graph/toolchain/graph_code_check.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/compile_link_commands.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Missing parent folders are made first, because QFile::open does not create them; an existing
// file is truncated and rewritten.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// QFile::copy does not replace an existing file, so each target has to be new. The owner's execute
// right is set explicitly, since the build has to start the copy as a program.
void copyTool(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(from, to);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// One build to its end, in ms; -1 when it did not start or failed.
double timedBuild(const QString& project)
{
    QElapsedTimer t;
    t.start();
    int16_t result = -1;
    bool ended = false;
    // A nonzero return means no build is under way, so the callback is not waited for. The
    // callback writes to this function's locals.
    if (Compile_Link(project, [&](int16_t r) {
            result = r;
            ended = true;
        })
        != 0)
        return -1;
    // Events are processed here so that a build driven by the event loop can go on and report its
    // end; 60 s bounds the wait.
    while (!ended && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // A wait that ran out leaves ended false and gives -1 as well, just like a nonzero result.
    return ended && result == 0 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

// The three measurements share one temporary project folder and the globals set for the build, so
// the build part comes first. Limits are only printed beside the times: the exit code is 0
// whatever was measured.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString fake = QCoreApplication::applicationDirPath() + "/../bin/fake_cw";
    kiv::shell::fillMcuFamilyNames();

    // Eight compiles and a link (HCS12XEQ: eight sources).
    gGraphBasePath = dir.filePath("Quadrel");
    const QString p = gGraphBasePath + "/projects/Pump";
    gProjectFolder = p;
    gProjectName = "Pump";
    // The same index goes to buildToolSetFor below, so the sources written belong to the family
    // being built.
    gMcuFamilyIndex = 4;
    for (const char* t : {"bin12xeq/piper.exe", "bin12xeq/chc12.exe", "bin12xeq/linker.exe"})
        copyTool(fake, gGraphBasePath + "/_code/bin/" + t);
    writeFile(gGraphBasePath + "/_code/lib/ansixbi.lib", "LIB\n");
    writeFile(p + "/obj/project.lib", "LIB\n");
    writeFile(p + "/prm/Project.prm", "NAMES END\n");
    kiv::graph::BuildToolSet tools;
    kiv::graph::buildToolSetFor(4, tools);
    // The source names may hold backslashes and lack the extension: a\b becomes src/a/b.c.
    for (const QString& s : tools.sources)
        writeFile(QDir::cleanPath(p + "/src/" + QString(s).replace('\\', '/') + ".c"), "int x;\r\n");
    Create_Compile_Link_File(p);
    QString digest;
    // The digest can only be taken once the command file has been created; it is then entered as
    // name=digest with a closing comma.
    Get_File_MD5(p + "/compiler_linker.txt", digest);
    gMCU_HW_DEF.MD5_Checksums = "compiler_linker.txt=" + digest + ",";
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i)
        builds.push_back(timedBuild(p));
    // Ascending order puts the median of five at index 2 and a failed build's -1 at the front,
    // where the FAILED BUILD test looks.
    std::sort(builds.begin(), builds.end());
    std::printf("build: eight compiles and a link, median %.1f ms, worst %.1f ms (limit 1000 ms)%s\n", builds[2],
                builds.back(), builds.front() < 0 ? " FAILED BUILD" : "");

    // The graph-code check: 5,000 lines, 2,000 devices, 5,000 data points.
    gGraphDeviceClasses = {"DIGIN",           "FREQUENCY_CNT",    "DIGOUT",         "ALGIN",
                           "OUT_CURRENT",     "IN32_DB",          "IN32_DB_CHECK",  "OUT32_DB",
                           "OUT32_DB_TRIGGER", "VARIABLE_IN",     "VARIABLE_OUT",   "EEPROM_READ_VAR",
                           "EEPROM_WRITE_VAR", "EEPROM_WRITE_VAR_TRIG", "PWM_CONTROL_UNI", "PWM_OUTPUT_UNI",
                           "PWM_OUTPUT_KEST_CAN_60A"};
    gCAN_DP.clear();
    for (int i = 0; i < 5000; ++i) {
        CAN_DP_STR dp;
        dp.variable_Name = QString("dp_%1").arg(i);
        dp.block_index = -1;
        gCAN_DP.push_back(dp);
    }
    // The count is held apart from the list and has to match its size.
    gCAN_DP_Count = 5000;
    QByteArray code = "void graphcode(void)\r\n{\r\n";
    int devices = 0;
    // Two lines in five become devices, and the second condition fills up the rest at the end: at
    // i = 4994 there are 1998 devices and 2 lines left, so both lines are taken and the total is
    // exactly 2000. The factor 7919 shares no divisor with 5000, so the devices name different
    // points: dp_0, dp_2919, dp_838 and so on.
    for (int i = 0; i < 4996; ++i) {
        if (devices < 2000 && (i % 5 < 2 || 4996 - i <= 2000 - devices)) {
            // received and sent points spread over the list; outputs unique
            code += (devices % 2 ? "OUT32_DB(dp_" : "IN32_DB(dp_") + QByteArray::number((devices * 7919) % 5000) + ", 1);\r\n";
            ++devices;
        } else {
            code += "net[" + QByteArray::number(i) + "] = 0;\r\n";
        }
    }
    code += "}\r\n";
    writeFile(p + "/src/graph_code.c", code);
    std::vector<double> checks;
    int16_t checkResult = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // Results are ORed together, so a nonzero one from any run still shows as FINDING after
        // the loop.
        checkResult |= Check_Graph_Code(p + "/src/graph_code.c");
        checks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(checks.begin(), checks.end());
    std::printf("check: 5000 lines, %d devices, 5000 data points, median %.1f ms, worst %.1f ms (limit 1000 ms)%s\n",
                devices, checks[2], checks.back(), checkResult ? " FINDING" : "");

    // An idle tick: EAGLE runs, no finished.txt.
    gEaglePID = ::getpid();
    QFile::remove(p + "/finished.txt");
    double worst = 0, sum = 0;
    const int ticks = 2000;
    // Each tick is timed by itself, so one slow tick shows in the worst value instead of vanishing
    // in the mean.
    for (int i = 0; i < ticks; ++i) {
        QElapsedTimer t;
        t.start();
        WatchEagle();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        sum += ms;
    }
    std::printf("watch: idle tick, mean %.3f ms, worst %.3f ms (limit 5 ms)\n", sum / ticks, worst);
    return 0;
}
