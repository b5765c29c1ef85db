// Flashing figures on the paced virtual bus against the simulated bootloader: per image
// (HCS08 and HCS12X, 32 KB and larger) and rate (125, 250, 500, 1000 kbit/s) the measured
// write time, the bus limit of the block frames and their answers, the share of the limit
// reached, the program's own CPU time (its main thread) and that of the hub and simulator
// threads apart, each share beside its limit.
// 500k runs FLASH_BENCH_ROUNDS times (3 unless set) and prints min/median/max; the
// /FLASH_CMD figure as many (5 unless set): where the scan ends against the 200 ms reflash
// ticks moves a run by a tick either way.
// Then the whole /FLASH_CMD process (program, kiv-canhub and kiv-modsim processes) for a
// 30 KB image at 500k paced beside its floor: a 16-byte run (start-up, the scan's
// listening, the reflash ticks, erase and end, measured) plus the bus limit of the frames
// the 30 KB image adds. FLASH_BENCH_ONLY=<rate name> runs one rate (and no /FLASH_CMD
// figure; FLASH_BENCH_ONLY=cmd runs only that); KIV_VBUS_POLL_US sets the bus client's poll.
// The simulator is a local participant run on the hub's thread (in-process: the test hub;
// /FLASH_CMD: kiv-modsim serving the hub); FLASH_BENCH_SIM=socket joins it over sockets
// from a thread (process) of its own as before, FLASH_BENCH_SIM=both prints both.
#include "tests/common/flash_bus.h"
#include "tests/common/flash_cmd_rig.h"

#include "can/transport/virtual_bus_client.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "shell/prompt/prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include "tests/common/bench_figures.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

using namespace flashtest;
using namespace kiv::sim;

namespace {

// Bits of a frame with n data bytes, inter-frame space included, no stuffing.
double frameBits(bool extended, int n) { return (extended ? 67.0 : 47.0) + 8.0 * n; }

// Every block frame and its two-byte answer.
double busLimitBits(const std::vector<QByteArray>& blocks, bool extended)
{
    double bits = 0;
    for (const QByteArray& b : blocks)
        for (int at = 0; at < b.size(); at += 8)
            bits += frameBits(extended, std::min<int>(8, int(b.size()) - at)) + frameBits(extended, 2);
    return bits;
}

double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread: the program's own (the automaton, the window events and
// the bus client run on the main thread; the hub and the simulator on threads of their own).
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// "" when the figure meets its limit, else a mark that it falls short.
const char* verdict(bool met) { return met ? "" : "  ** SHORT OF LIMIT **"; }

constexpr double kProgramCpuLimit = 25.0;   // % of the write time

// The whole program against its floor; false when a run failed.
bool flashCmdFigures(int rounds, bool simHostsHub)
{
    const int size = 30 * 1024, tiny = 16;
    std::vector<double> reached, asFell;
    for (int round = 1; round <= rounds; ++round) {
        const QStringList sim{"--serial", "4660", "--app-baud", "3", "--bl-baud", "3"};
        const QStringList args{"/BAUDRATE", "500k"};
        flashcmd::TimedFlash small, big;
        QString error;
        if (!flashcmd::timedFlash(true, simHostsHub, sim, args, tiny, small, error)
            || !flashcmd::timedFlash(true, simHostsHub, sim, args, size, big, error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return false;
        }
        for (const flashcmd::TimedFlash* run : {&small, &big})
            if (run->exitCode != 0)
                std::fprintf(stderr, "%s\n", qPrintable(run->standardError));
        if (small.exitCode != 0 || big.exitCode != 0 || !big.same)
            return false;
        const double added = kivtest::s1DownloadBusSeconds(size, 500000) - kivtest::s1DownloadBusSeconds(tiny, 500000);
        const double floorS = flashcmd::floorWithOwnQuiet(small, big, added);
        reached.push_back(100.0 * floorS / big.wallS);
        asFell.push_back(100.0 * (small.wallS + added) / big.wallS);
        std::printf("/FLASH_CMD %d B 500k paced (%s): wall %.3f s  floor %.3f s (%d B run %.3f s - its quiet %.3f s"
                    " + this run's quiet %.3f s + bus limit %.3f s)  reached %.1f %% (%.1f %% with the %d B run's quiet)"
                    "  program process cpu %.3f s  load %s\n",
                    size, simHostsHub ? "simulator serving the hub" : "hub and simulator processes", big.wallS,
                    floorS, tiny, small.wallS, small.quietS, big.quietS, added, reached.back(), asFell.back(), tiny,
                    big.cpuS, qPrintable(kivtest::loadAverage()));
        std::fflush(stdout);
    }
    std::sort(reached.begin(), reached.end());
    std::sort(asFell.begin(), asFell.end());
    const double median = reached[reached.size() / 2];
    std::printf("  %d run(s): floor reached min %.1f %%  median %.1f %%  max %.1f %%  (limit median >= 95 %%)%s;"
                "  with the %d B run's quiet: median %.1f %%\n",
                rounds, reached.front(), median, reached.back(), verdict(median >= 95.0), tiny,
                asFell[asFell.size() / 2]);
    return true;
}

struct Rate { const char* name; int baudNumber; double bitsPerSecond; };

struct Figures { double writeS = 0, limitS = 0, cpuS = 0, programCpuS = 0; };

// Share of the bus limit reached: the lowest single run and the median the rate must reach.
struct ShareLimit { double median, min; };
ShareLimit shareLimit(const Rate& r)
{
    if (r.bitsPerSecond >= 1000000)
        return {93.0, 93.0};
    if (r.bitsPerSecond >= 250000)
        return {95.0, 93.0};
    return {95.0, 93.0};
}

bool runOne(Family family, int size, const Rate& rate, bool sockets, Figures& out)
{
    kivtest::ModsimBus::setSimOverSockets(sockets);
    ModuleConfig c = kivtest::modsimModule(0x010203);
    c.family = family;
    c.appBaud = c.blBaud = rate.baudNumber;
    FlashBus fb({c}, rate.baudNumber, true);
    if (!fb.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(fb.error()));
        return false;
    }
    const auto records = family == Family::HCS08 ? dataRecords(family, 0x1900, size)
                                                 : dataRecords(family, 0xC08000, size);
    const auto blocks = blocksFor(family, records);
    const QString loadBefore = kivtest::loadAverage();
    const double cpu0 = cpuSeconds();
    const double own0 = threadCpuSeconds();
    if (!fb.start(blocks) || !fb.runToEnd(600000) || gDownloadResult != 1
        || fb.flash() != imageOf(family, records)) {
        std::fprintf(stderr, "download failed:\n%s\n", qPrintable(fb.log()));
        return false;
    }
    out.programCpuS = threadCpuSeconds() - own0;
    out.cpuS = cpuSeconds() - cpu0;
    out.writeS = kiv::automaton::canAutomaton().memory().tWrite / 1000.0;
    out.limitS = busLimitBits(blocks, true) / rate.bitsPerSecond;
    // The whole download (addressing, erase, blocks, end) against the write time: the
    // program's share is counted over more than the write and so errs high.
    const double ownPercent = 100.0 * out.programCpuS / out.writeS;
    std::printf("%-6s %-7s %6d B  %-5s  write %7.3f s  bus limit %7.3f s  reached %5.1f %%  program cpu %6.3f s"
                " (%3.0f %% of write, limit <= %.0f %%)%s  hub+simulator cpu %6.3f s (%3.0f %%)  load %s\n",
                sockets ? "socket" : "local", family == Family::HCS08 ? "HCS08" : "HCS12X", size, rate.name, out.writeS,
                out.limitS, 100.0 * out.limitS / out.writeS, out.programCpuS, ownPercent, kProgramCpuLimit,
                verdict(ownPercent <= kProgramCpuLimit), out.cpuS - out.programCpuS,
                100.0 * (out.cpuS - out.programCpuS) / out.writeS, qPrintable(loadBefore));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    const Rate rates[] = {{"125k", 5, 125000}, {"250k", 4, 250000}, {"500k", 3, 500000}, {"1000k", 1, 1000000}};
    // The HCS08 windows hold 42 KB: its larger image fills 1900h-BDFFh.
    const struct { Family family; int size; } jobs[] = {
        {Family::HCS08, 32 * 1024}, {Family::HCS08, 0xBE00 - 0x1900},
        {Family::HCS12, 32 * 1024}, {Family::HCS12, 100 * 1024}};
    const QString only = qEnvironmentVariable("FLASH_BENCH_ONLY");
    bool okRounds = false;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("FLASH_BENCH_ROUNDS", &okRounds));
    const QString simMode = qEnvironmentVariable("FLASH_BENCH_SIM", QStringLiteral("local"));
    std::vector<bool> modes;   // simulator over sockets
    if (simMode == QLatin1String("socket") || simMode == QLatin1String("both"))
        modes.push_back(true);
    if (simMode != QLatin1String("socket"))
        modes.push_back(false);
    std::printf("bus client poll before blocking: %d us (0 = off); load average %s; 1000k: a frame pair's bus\n"
                "time is 214 us, its budget beyond the bus time 24 us at 90 %%, below what the hops\n"
                "between processes or threads take (local: the simulator runs on the hub's thread,\n"
                "two hops per frame pair; socket: it joins over a socket, four hops)\n",
                kiv::can::VirtualBusClient::pollBeforeBlockUs(), qPrintable(kivtest::loadAverage()));
    for (const Rate& r : rates) {
        if (!only.isEmpty() && only != QLatin1String(r.name))
            continue;
        const int n = std::string(r.name) == "500k" ? (okRounds ? rounds : 3) : 1;
        for (const auto& j : jobs) {
            for (const bool sockets : modes) {
                std::vector<double> reached, cpu;
                for (int i = 0; i < n; ++i) {
                    Figures f;
                    if (!runOne(j.family, j.size, r, sockets, f))
                        return 1;
                    reached.push_back(100.0 * f.limitS / f.writeS);
                    cpu.push_back(100.0 * f.programCpuS / f.writeS);
                }
                std::sort(reached.begin(), reached.end());
                std::sort(cpu.begin(), cpu.end());
                const ShareLimit lim = shareLimit(r);
                const double median = reached[reached.size() / 2];
                std::printf("  %d run(s) %s: reached min %.1f %%  median %.1f %%  max %.1f %%  (limit median >= %.0f %%,"
                            " min >= %.0f %%)%s;  program cpu max %.0f %% of write (limit <= %.0f %%)%s\n",
                            n, r.name, reached.front(), median, reached.back(), lim.median, lim.min,
                            verdict(median >= lim.median && reached.front() >= lim.min), cpu.back(), kProgramCpuLimit,
                            verdict(cpu.back() <= kProgramCpuLimit));
            }
        }
    }
    if (only.isEmpty() || only == QLatin1String("cmd"))
        for (const bool sockets : modes)
            if (!flashCmdFigures(okRounds ? rounds : 5, !sockets))
                return 1;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory (max RSS): %ld KB; load average %s\n", ru.ru_maxrss, qPrintable(kivtest::loadAverage()));
    return 0;
}
