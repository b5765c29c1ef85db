// Module protocol figures on the virtual bus against the simulator: addressing round trip
// and EEPROM read/write throughput for a 2 KB area, unpaced and paced at 125 kbit/s.
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/modsim_bus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Bits of an extended frame with n data bytes, inter-frame space included, no stuffing.
double extBits(int n)
{
    // The 67 fixed bits are start, identifier, control, CRC, acknowledge, end of frame and the
    // 3-bit gap. With 8 data bytes this gives 131 bits, or 1.048 ms at 125 kbit/s. Stuff bits
    // would lengthen a real frame, so limits built on this are best cases.
    return 67.0 + 8.0 * n;
}

// Returns 1 at the first failed step, which keeps main from starting the paced run after a failed
// unpaced one.
int runBench(bool pace)
{
    kiv::protocol::resetProtocolGlobals();
    kivtest::ModsimBus bus({kivtest::modsimModule(0x010203)}, 5, pace);
    if (!bus.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    // The last three bytes are the simulated module's number 0x010203, high byte first; they must
    // change together with it.
    const uint8_t a[4] = {3, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        gMsgAddress.DATA[2 + i] = a[i];
    const char* mode = pace ? "paced 125k" : "unpaced";
    QString err;

    std::vector<double> rtt;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        if (Modul_adressieren(gMsgAddress, 1, 1, err) != 0) {
            std::fprintf(stderr, "addressing failed: %s\n", qPrintable(err));
            return 1;
        }
        rtt.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(rtt.begin(), rtt.end());
    const double bitMs = 1000.0 / 125000.0;
    // Of the 200 sorted samples, the median is index 100 and p99 is index 198, the second largest.
    std::printf("%-11s addressing round trip: median %.3f ms, p99 %.3f ms", mode, rtt[rtt.size() / 2],
                rtt[rtt.size() * 99 / 100]);
    // One 6-byte request and one 8-byte answer: 115 + 131 = 246 bits at 0.008 ms each, so 1.968
    // ms.
    if (pace)
        std::printf(" (bus limit %.3f ms)", (extBits(6) + extBits(8)) * bitMs);
    std::printf("\n");

    const int size = 2048;
    std::vector<uint8_t> data(size);
    for (int i = 0; i < size; ++i)
        data[size_t(i)] = uint8_t(i * 7);
    // Area 100 reaches the whole EEPROM; the identity block is written back unchanged.
    std::vector<uint8_t> original;
    read_HCS08_EEPromdaten_Bytefeld(0, original, size, 1, 1, err);
    for (int i = 0; i < 160; ++i)
        data[size_t(i)] = original[size_t(i)];

    QElapsedTimer t;
    t.start();
    if (save_HCS08_EEPromdaten_Bytefeld(0, data, size, 100, 1, 1, err) != 0) {
        std::fprintf(stderr, "write failed: %s\n", qPrintable(err));
        return 1;
    }
    const double writeS = t.nsecsElapsed() / 1e9;
    t.restart();
    std::vector<uint8_t> back;
    // The read figure is printed only when all 2048 bytes come back as written.
    if (read_HCS08_EEPromdaten_Bytefeld(0, back, size, 1, 1, err) != 0 || back != data) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(err));
        return 1;
    }
    const double readS = t.nsecsElapsed() / 1e9;
    std::printf("%-11s EEPROM write 2048 B: %.0f B/s", mode, size / writeS);
    if (pace) {
        // Six data bytes per frame, rounded up: 2048 bytes need 342 frames. With an answer to each
        // and the four short frames, that is 89984 bits, about 720 ms or 2845 B/s.
        const int frames = (size + 5) / 6;
        const double bits = 2 * extBits(5) + 2 * extBits(2) + frames * (extBits(8) + extBits(8));
        std::printf(" (bus limit %.0f B/s, %.0f %%)", size / (bits * bitMs / 1000.0),
                    100.0 * (bits * bitMs / 1000.0) / writeS);
    }
    std::printf("\n%-11s EEPROM read  2048 B: %.0f B/s", mode, size / readS);
    if (pace) {
        // Eight bytes per answer: 256 request and answer pairs make 60928 bits, about 487 ms or
        // 4202 B/s.
        const int frames = (size + 7) / 8;
        const double bits = frames * (extBits(5) + extBits(8));
        std::printf(" (bus limit %.0f B/s, %.0f %%)", size / (bits * bitMs / 1000.0),
                    100.0 * (bits * bitMs / 1000.0) / readS);
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KIV_BIN_DIR"))
        qputenv("KIV_BIN_DIR", (QCoreApplication::applicationDirPath() + "/../bin").toLocal8Bit());
    kiv::prompt::setBatchPredicate([] { return true; });
    int rc = runBench(false);
    if (rc == 0)
        rc = runBench(true);
    return rc;
}
