// Command-line flashing figures: /FLASH_CMD by the built program against a kiv-modsim
// process on a kiv-canhub process.
//  - 32 KB unpaced at 125k, three rounds: wall time, exit code, bytes/s;
//  - 30 KB paced at 500k, five rounds, against its floor: a run of a 16-byte image
//    (start-up, the scan's listening, the reflash ticks, erase and end, measured) plus
//    the bus limit of the frames the 30 KB image adds. The quiet before the download ends
//    at a reflash tick, which comes anywhere within its 200 ms, so each run's quiet is
//    measured on the bus and the floor takes the big run's own: the limit holds for that
//    figure, the one with the 16-byte run's quiet as it fell is printed beside it. CPU
//    time is the program process's own (the hub and the simulator processes are not
//    counted).
#include "tests/common/flash_cmd_rig.h"

#include <QCoreApplication>
#include "tests/common/bench_figures.h"
#include <algorithm>
#include <cstdio>
#include <vector>


int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    QString error;
    std::printf("load average %s\n", qPrintable(kivtest::loadAverage()));
    for (int round = 1; round <= 3; ++round) {
        const int size = 32 * 1024;
        flashcmd::TimedFlash r;
        if (!flashcmd::timedFlash(false, false, {"--serial", "4660"}, {}, size, r, error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("unpaced 125k round %d: /FLASH_CMD %d B  exit code %d  wall %.3f s  %.0f B/s  cpu %.3f s  image %s"
                    "  load %s\n",
                    round, size, r.exitCode, r.wallS, size / r.wallS, r.cpuS, r.same ? "equal" : "DIFFERENT",
                    qPrintable(kivtest::loadAverage()));
        std::fflush(stdout);
        if (r.exitCode != 0 || !r.same) {
            std::fprintf(stderr, "%s\n", qPrintable(r.standardError));
            ++failures;
        }
    }

    const QStringList sim500{"--serial", "4660", "--app-baud", "3", "--bl-baud", "3"};
    const QStringList args500{"/BAUDRATE", "500k"};
    const int size = 30 * 1024, tiny = 16;
    std::vector<double> ratios, asFell;
    constexpr int kPacedRounds = 5;
    for (int round = 1; round <= kPacedRounds; ++round) {
        flashcmd::TimedFlash small, big;
        if (!flashcmd::timedFlash(true, false, sim500, args500, tiny, small, error)
            || !flashcmd::timedFlash(true, false, sim500, args500, size, big, error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        const double added = kivtest::s1DownloadBusSeconds(size, 500000) - kivtest::s1DownloadBusSeconds(tiny, 500000);
        const double floorS = flashcmd::floorWithOwnQuiet(small, big, added);
        ratios.push_back(100.0 * floorS / big.wallS);
        asFell.push_back(100.0 * (small.wallS + added) / big.wallS);
        std::printf("paced 500k round %d: /FLASH_CMD %d B  exit code %d  wall %.3f s  cpu %.3f s  image %s;"
                    "  floor %.3f s = %d B run %.3f s (start-up, scan, ticks, erase) - its quiet %.3f s + this run's"
                    " quiet %.3f s + bus limit %.3f s;  reached %.1f %% (%.1f %% with the %d B run's quiet)  load %s\n",
                    round, size, big.exitCode, big.wallS, big.cpuS, big.same ? "equal" : "DIFFERENT", floorS, tiny,
                    small.wallS, small.quietS, big.quietS, added, ratios.back(), asFell.back(), tiny,
                    qPrintable(kivtest::loadAverage()));
        std::fflush(stdout);
        if (big.exitCode != 0 || !big.same || small.exitCode != 0) {
            std::fprintf(stderr, "%s\n", qPrintable(small.exitCode != 0 ? small.standardError : big.standardError));
            ++failures;
        }
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(asFell.begin(), asFell.end());
    std::printf("paced 500k: floor reached min %.1f %%  median %.1f %%  max %.1f %%  (limit median >= 95 %%)%s;"
                "  with the 16 B run's quiet: median %.1f %%\n",
                ratios.front(), ratios[kPacedRounds / 2], ratios.back(),
                ratios[kPacedRounds / 2] >= 95.0 ? "" : "  ** SHORT OF LIMIT **", asFell[kPacedRounds / 2]);
    return failures == 0 ? 0 : 1;
}
