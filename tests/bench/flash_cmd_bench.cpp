// Command-line flashing figures: /FLASH_CMD of a 32 KB image by the built program against
// a kiv-modsim process on a kiv-canhub process; wall time, exit code and bytes/s.
#include "tests/common/flash_cmd_rig.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int size = 32 * 1024;
    const uint32_t start = 0x1900;
    int failures = 0;
    for (int round = 1; round <= 3; ++round) {
        flashcmd::Rig rig;
        if (!rig.ok() || !rig.startSim({"--serial", "4660"})) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(rig.error()));
            return 1;
        }
        rig.writeFile("image.s19", flashcmd::s1File(start, size));
        const flashcmd::RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/image.s19"}, 600000);
        const bool stopped = rig.stopSim();
        const bool same = stopped && rig.simFlash() == flashcmd::s1Image(start, size);
        std::printf("round %d: /FLASH_CMD %d B  exit code %d%s  wall %.3f s  %.0f B/s  image %s\n", round, size,
                    r.exitCode, r.finished ? "" : " (killed)", r.ms / 1000.0, size / (r.ms / 1000.0),
                    same ? "equal" : "DIFFERENT");
        if (r.exitCode != 0 || !same) {
            std::fprintf(stderr, "%s\n", qPrintable(r.standardError));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
