// Script run figures: how late WAIT goes on against the driving tick (10 ms and 100 ms),
// the time a CAN_READ tick takes to find its frame among 1,000 unrelated frames a second
// (10 per 10 ms tick), and a table of command-line runs (/FLASH_CMD /SCRIPT by the built
// program against kiv-canhub and kiv-modsim processes): each script's wall time beside its
// limit, the start-up and end of a run (measured with a script of one WAIT 0) plus twice
// its WAITs plus 25 ms for every line that does work; comment and empty lines add nothing.
#include "tests/common/flash_cmd_rig.h"

#include "scripts/script_automaton.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <deque>

namespace {

QString gNoFile = QStringLiteral("bench.txt");

bool parse(const QString& script)
{
    QString name = gNoFile;
    QString text = script;
    QString err;
    int16_t silent = 1;
    int16_t fromS19 = 0;
    return Read_Script_File(name, silent, text, fromS19, err) == 0;
}

// Runs "WAIT ms" driven by a real timer of the interval; how much later than ms after its
// step began the run went on.
double waitLateness(QCoreApplication& app, int interval, int ms)
{
    parse(QStringLiteral("WAIT %1").arg(ms));
    Script_Automat_Start();
    QElapsedTimer t;
    t.start();
    double late = -1;
    bool waiting = false;
    QTimer timer;
    timer.setInterval(interval);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        Script_Automat();
        if (!waiting && gScript_State == 3) {
            waiting = true;   // the step began in this tick
            t.restart();
        }
        if (gScript_Step >= 1 && late < 0) {
            late = double(t.nsecsElapsed()) / 1e6 - ms;
            timer.stop();
            app.quit();
        }
    });
    timer.start();
    app.exec();
    return late;
}

struct CmdScript {
    const char* name;
    QByteArray text;
    int waitMs;      // the WAITs it holds
    int workLines;   // lines that do work (commands), comments and empty lines not counted
};

QByteArray repeated(const QByteArray& line, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

// One run of the script; wall seconds, or -1 when it did not end with 0.
double runScript(const QByteArray& text)
{
    flashcmd::Rig rig;
    if (!rig.ok() || !rig.startSim({"--respond", "100,0,01=>101,0,0506"})) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(rig.error()));
        return -1;
    }
    rig.writeFile("s.txt", text);
    const flashcmd::RunResult r = rig.run({"/FLASH_CMD", "/SCRIPT", "@/s.txt", "/NOLOG"}, 600000);
    if (!r.finished || r.exitCode != 0) {
        std::fprintf(stderr, "exit %d: %s\n", r.exitCode, qPrintable(r.standardError));
        return -1;
    }
    return r.ms / 1000.0;
}

bool commandLineTable()
{
    const double floorS = runScript("WAIT 0\n");
    if (floorS < 0)
        return false;
    std::printf("command-line script runs (/FLASH_CMD /SCRIPT /NOLOG): start-up and end %.3f s (a script of one WAIT 0)\n",
                floorS);
    const QByteArray readPair = "CAN_WRITE 100H,0,1,1\nCAN_READ 2000,101H,0,2,5,6\n";
    const CmdScript scripts[] = {
        {"100 comment lines and one WAIT 100", repeated("# comment\n", 100) + "WAIT 100\n", 100, 1},
        {"1,000 comment lines and one WAIT 100", repeated("# comment\r\n", 1000) + "WAIT 100\r\n", 100, 1},
        {"1,000 empty lines between two WAIT 50", "WAIT 50\n" + repeated("\n", 1000) + "WAIT 50\n", 100, 2},
        {"200 lines WAIT 0", repeated("WAIT 0\n", 200), 0, 200},
        {"WAIT 1000", "WAIT 1000\n", 1000, 1},
        {"scan, select and 100 CAN_WRITE/CAN_READ pairs against the simulator",
         "SCAN_ALL\nMODULE_SELECT GTN=3\n" + repeated(readPair, 100), 0, 202},
    };
    bool ok = true;
    for (const CmdScript& c : scripts) {
        const double wallS = runScript(c.text);
        if (wallS < 0) {
            ok = false;
            continue;
        }
        // the scan listens for its answers and reads the module's data: a second of its own
        const double scanS = c.text.startsWith("SCAN_ALL") ? 1.0 : 0.0;
        const double limitS = floorS + 2.0 * c.waitMs / 1000.0 + 0.025 * c.workLines + scanS;
        std::printf("  %-70s wall %7.3f s  limit %7.3f s%s\n", c.name, wallS, limitS,
                    wallS <= limitS ? "" : "  ** SHORT OF LIMIT **");
        std::fflush(stdout);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::profiles::language(1);
    ScriptRunPort port;
    std::deque<CAN_Message> queue;
    port.read = [&](CAN_Message& m) {
        if (queue.empty())
            return int32_t(32);
        m = queue.front();
        queue.pop_front();
        return int32_t(0);
    };
    port.exitProcess = [](int16_t, const QString&) {};
    setScriptRunPort(port);

    for (int interval : {10, 100}) {
        double worst = 0;
        for (int i = 0; i < 5; ++i)
            worst = std::max(worst, waitLateness(app, interval, 250));
        std::printf("WAIT 250 with a %d ms tick: at most %.1f ms late (limit: one tick, %d ms)\n", interval, worst,
                    interval);
    }

    parse(QStringLiteral("CAN_READ 60000,7F0H,0,2,1,2"));
    Script_Automat_Start();
    Script_Automat();   // the read starts
    const int ticks = 1000;
    QElapsedTimer t;
    qint64 total = 0;
    for (int k = 0; k < ticks && gScript_State == 5; ++k) {
        for (int i = 0; i < 10; ++i) {
            CAN_Message m;
            m.ID = 0x100 + i;
            m.LEN = 8;
            queue.push_back(m);
        }
        if (k == ticks - 1) {
            CAN_Message m;
            m.ID = 0x7F0;
            m.LEN = 2;
            m.DATA[0] = 1;
            m.DATA[1] = 2;
            queue.push_back(m);
        }
        t.start();
        Script_Automat();
        total += t.nsecsElapsed();
    }
    std::printf("CAN_READ among 1,000 unrelated frames/s: %.1f us per 10 ms tick, frame found: %s, queue left %zu "
                "(limit: the tick drains the queue, well under 10 ms)\n",
                double(total) / ticks / 1e3, gScript_Step >= 1 ? "yes" : "no", queue.size());
    std::fflush(stdout);
    return commandLineTable() ? 0 : 1;
}
