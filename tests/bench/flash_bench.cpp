// Flashing figures on the virtual bus against the simulated bootloader: write time and
// bytes/s for 32 KB and larger images (HCS08 and HCS12X), unpaced and paced at 125, 500 and
// 1000 kbit/s, compared with the bus limit of the block frames and their answers.
#include "tests/common/flash_bus.h"

#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "shell/prompt/prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace flashtest;
using namespace kiv::sim;

namespace {

// Bits of a frame with n data bytes, inter-frame space included, no stuffing.
double frameBits(bool extended, int n) { return (extended ? 67.0 : 47.0) + 8.0 * n; }

double busLimitBits(const std::vector<QByteArray>& blocks, bool extended)
{
    double bits = 0;
    for (const QByteArray& b : blocks)
        for (int at = 0; at < b.size(); at += 8)
            bits += frameBits(extended, std::min<int>(8, int(b.size()) - at)) + frameBits(extended, 2);
    return bits;
}

struct Rate { const char* name; int baudNumber; double bitsPerSecond; bool pace; };

int runOne(Family family, int size, const Rate& rate)
{
    ModuleConfig c = kivtest::modsimModule(0x010203);
    c.family = family;
    c.appBaud = c.blBaud = rate.baudNumber;
    FlashBus fb({c}, rate.baudNumber, rate.pace);
    if (!fb.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(fb.error()));
        return 1;
    }
    const auto records = family == Family::HCS08 ? dataRecords(family, 0x1900, size)
                                                 : dataRecords(family, 0xC08000, size);
    const auto blocks = blocksFor(family, records);
    QElapsedTimer t;
    t.start();
    if (!fb.start(blocks) || !fb.runToEnd(600000) || gDownloadResult != 1
        || fb.flash() != imageOf(family, records)) {
        std::fprintf(stderr, "download failed:\n%s\n", qPrintable(fb.log()));
        return 1;
    }
    const double totalS = t.nsecsElapsed() / 1e9;
    const double writeS = kiv::automaton::canAutomaton().memory().tWrite / 1000.0;
    std::printf("%-10s %6d B  %-8s write %7.3f s  %8.0f B/s  (total %.3f s)", family == Family::HCS08 ? "HCS08" : "HCS12X",
                size, rate.name, writeS, size / writeS, totalS);
    if (rate.pace) {
        const double limitS = busLimitBits(blocks, true) / rate.bitsPerSecond;
        std::printf("  bus limit %.3f s = %.0f B/s, reached %.1f %%", limitS, size / limitS, 100.0 * limitS / writeS);
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    const Rate rates[] = {{"unpaced", 5, 125000, false},
                          {"125k", 5, 125000, true},
                          {"500k", 3, 500000, true},
                          {"1000k", 1, 1000000, true}};
    // The HCS08 windows hold 42 KB: its larger image fills 1900h-BDFFh.
    const struct { Family family; int size; } jobs[] = {
        {Family::HCS08, 32 * 1024}, {Family::HCS08, 0xBE00 - 0x1900},
        {Family::HCS12, 32 * 1024}, {Family::HCS12, 100 * 1024}};
    // FLASH_BENCH_ONLY=<rate name> runs one rate.
    const QString only = qEnvironmentVariable("FLASH_BENCH_ONLY");
    for (const Rate& r : rates)
        for (const auto& j : jobs)
            if ((only.isEmpty() || only == QLatin1String(r.name)) && runOne(j.family, j.size, r) != 0)
                return 1;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory (max RSS): %ld KB\n", ru.ru_maxrss);
    return 0;
}
