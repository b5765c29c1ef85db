// Module service figures on the virtual bus against the simulator: the full data block
// read, one setting written with its read-back, the parameter-mask block written and
// verified (98 bytes) and the Velk read; unpaced and paced at 125 kbit/s and 1 Mbit/s, each
// beside the bus time of the frames it exchanged.
#include "records/werksdaten.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "service/moduledata/module_access.h"
#include "service/moduledata/moduledata_service.h"
#include "windows/service/orn/orn_service.h"
#include "windows/service/velk/velk_service.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "flasher/automaton/automaton_globals.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The Velk read wants a loaded system window with a selected entry; the bench has none.
struct BenchAccess : kiv::service::ModuleAccess {
    bool systemWindowLoaded() const override { return true; }
    bool selectedEntryHasText() const override { return true; }
    bool moduleSelected() const override { return true; }
    void pause(int) override {}
};

// Bits of an extended frame with 8 data bytes, inter-frame space included, no stuffing:
// the longest a frame of these exchanges can take.
constexpr double kFrameBits = 67.0 + 8.0 * 8;

struct Figure {
    double medianMs = 0;
    double frames = 0;
};

Figure measure(kivtest::ModsimBus& bus, int runs, const std::function<bool()>& op)
{
    std::vector<double> ms;
    const uint64_t before = bus.host().framesIn() + bus.host().framesOut();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!op())
            return {-1, 0};
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const uint64_t after = bus.host().framesIn() + bus.host().framesOut();
    return {ms[ms.size() / 2], double(after - before) / runs};
}

int runBench(bool pace, int baudNumber, double bitRate)
{
    kiv::protocol::resetProtocolGlobals();
    auto module = kivtest::modsimModule(0x010203);
    module.appBaud = baudNumber;
    module.blBaud = baudNumber;
    kivtest::ModsimBus bus({module}, baudNumber, pace);
    if (!bus.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    const uint8_t a[4] = {3, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        gMsgAddress.DATA[2 + i] = a[i];
    gModSelectFlag = 1;
    BenchAccess access;
    kiv::service::setModuleAccess(&access);
    char mode[32];
    std::snprintf(mode, sizeof mode, "%s %s", pace ? "paced" : "unpaced", baudNumber == 1 ? "1M" : "125k");
    const double bitMs = 1000.0 / bitRate;
    auto print = [&](const char* what, const Figure& f) {
        if (f.medianMs < 0) {
            std::printf("%-14s %-32s failed\n", mode, what);
            return;
        }
        std::printf("%-14s %-32s median %8.2f ms, %5.1f frames, bus time at most %7.2f ms\n", mode, what,
                    f.medianMs, f.frames, f.frames * kFrameBits * bitMs);
    };

    QString err;
    WERKSDATEN_STR rec;
    print("full block read", measure(bus, 10, [&] { return Modul_Daten_Read(rec, 1, 1, err) == 0; }));

    kiv::moduledata::ModuleDataService md;
    int errors = 0;
    md.setStatus = [&](int, bool error, const QString&) { errors += error ? 1 : 0; };
    md.dataRead = 1;
    print("COP write with read-back", measure(bus, 10, [&] {
              md.writeCopTimeout(3);
              return errors == 0;
          }));

    kiv::orn::OrnService orn;
    orn.ORN_Init_Field();
    std::vector<QString> captions(orn.table.size());
    print("ORN write and verify (98 B)", measure(bus, 10, [&] {
              return access.address(1, err) == 0 && orn.ORN_Write_All(captions) == 0;
          }));

    kiv::velk::VelkService velk;
    kiv::velk::ReadResult r;
    print("Velk read", measure(bus, 10, [&] { return velk.read(r) && velk.valuesRead == 1; }));
    kiv::service::setModuleAccess(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KIV_BIN_DIR"))
        qputenv("KIV_BIN_DIR", (QCoreApplication::applicationDirPath() + "/../bin").toLocal8Bit());
    kiv::prompt::setBatchPredicate([] { return true; });
    kivtest::profiles::language(2);
    int rc = runBench(false, 5, 125000);
    if (rc == 0)
        rc = runBench(true, 5, 125000);
    if (rc == 0)
        rc = runBench(true, 1, 1000000);
    return rc;
}
