// Downloads a module's bootloader refuses, run by the real automaton over the virtual bus
// as in command-line flashing: each ends with the module's error in the log, no success
// and exit code 1.
#include "tests/common/flash_bus.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "sim/sim_module.h"

#include <functional>
#include <gtest/gtest.h>

using namespace flashtest;
using namespace kiv::sim;

namespace {

struct RefusedDownload {
    const char* name;
    Family family;
    std::function<void(SimModule&)> arrange;
    std::function<std::vector<QByteArray>()> blocks;
    const char* line;
    bool lockAtDataStart = false;   // the lock closes when the blocks begin
    bool library = false;           // a library download (erase 02 01)
};

void PrintTo(const RefusedDownload& c, std::ostream* os) { *os << c.name; }

std::vector<QByteArray> hcs08Good() { return blocksFor(Family::HCS08, dataRecords(Family::HCS08, 0x1900, 64)); }

std::vector<QByteArray> hcs12Good() { return blocksFor(Family::HCS12, dataRecords(Family::HCS12, 0xC08000, 64)); }

QByteArray countRecord(int n)
{
    QByteArray d;
    d.append(char(n >> 8));
    d.append(char(n & 0xFF));
    d.append(QByteArray(4, 0));
    return blockOf({1, 0x4000, d});
}

class RefusedDownloads : public ::testing::TestWithParam<RefusedDownload> {};

} // namespace

TEST_P(RefusedDownloads, FailWithTheModulesErrorAndExitCodeOne)
{
    const RefusedDownload& c = GetParam();
    ModuleConfig m = kivtest::modsimModule(0x010203);
    m.family = c.family;
    FlashBus fb({m});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    auto& hooks = kiv::automaton::automatonPort();
    hooks.flashCmdMode = [] { return true; };
    hooks.cmdScriptGiven = [] { return false; };
    int exitCode = -1;
    hooks.preExitProcess = [&](int16_t code, const QString&) { exitCode = code; };
    QString log;
    hooks.writeLog = [&](const QString& t) {
        log += t;
        if (c.lockAtDataStart && t.contains(QStringLiteral("Start->Download")))
            fb.bus().withModule(0, [](SimModule& m) { m.setLocked(true); });
    };
    fb.bus().withModule(0, c.arrange);
    ASSERT_TRUE(fb.start(c.blocks()));
    if (c.library)
        gFlashSector = 1;
    ASSERT_TRUE(fb.runToEnd());
    EXPECT_EQ(gDownloadResult, 0);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Download => OK"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Bootloader, RefusedDownloads,
    ::testing::Values(
        RefusedDownload{"LockedModuleRefusesTheErase", Family::HCS08, [](SimModule& m) { m.setLocked(true); },
                        hcs08Good, "ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR) "},
        RefusedDownload{"LockedBetweenEraseAndDataRefusesTheData", Family::HCS08, [](SimModule&) {}, hcs08Good,
                        "ERROR => MCU_Flashfehlercode : 16 => ERR_PROTECT - Protection error is detected.", true},
        RefusedDownload{"ChecksumWrongOnlyInTheLastFrame", Family::HCS08, [](SimModule&) {},
                        [] {
                            auto r = dataRecords(Family::HCS08, 0x1900, 64);
                            auto b = blocksFor(Family::HCS08, r);
                            b[2] = blockOf(r[2], true);
                            return b;
                        },
                        "ERROR => MCU :  CRC-Fehler "},
        RefusedDownload{"CountRecordOneShort", Family::HCS12, [](SimModule&) {},
                        [] {
                            auto b = hcs12Good();
                            b[b.size() - 2] = countRecord(int(b.size()) - 1);
                            return b;
                        },
                        "ERROR => MCU_Flashfehlercode : 3 => ERR_VALUE - Parameter of incorrect value."},
        RefusedDownload{"CountRecordBeforeTheLastDataBlock", Family::HCS12, [](SimModule&) {},
                        [] {
                            auto b = hcs12Good();
                            std::swap(b[b.size() - 2], b[b.size() - 3]);
                            return b;
                        },
                        "ERROR => MCU_Flashfehlercode : 3 => ERR_VALUE - Parameter of incorrect value."},
        RefusedDownload{"EndBlockNotTheFilesOwnRecord", Family::HCS12, [](SimModule&) {},
                        [] {
                            auto b = hcs12Good();
                            b.back() = QByteArray("S900");
                            return b;
                        },
                        "ERROR => MCU_Flashfehlercode : 3 => ERR_VALUE - Parameter of incorrect value."},
        RefusedDownload{"EraseFailsAfterTheFirstBlock", Family::HCS08,
                        [](SimModule& m) { m.bootloader().options().lateEraseStatus = 0x29; }, hcs08Good,
                        "ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR) "},
        RefusedDownload{"AnswerJustAfterTheBlockLimit", Family::HCS08,
                        [](SimModule& m) { m.addFault({FaultTarget::FlashData, FaultKind::Delay, 0, 1100, 1}); },
                        hcs08Good, "ERROR => MCU : Download / TIMEOUT"},
        RefusedDownload{"LibraryEraseOpensNoProgramFlash", Family::HCS08, [](SimModule&) {}, hcs08Good,
                        "ERROR => MCU_Flashfehlercode : 16 => ERR_PROTECT - Protection error is detected.", false,
                        true},
        RefusedDownload{"LockedModuleRefusesTheLibraryErase", Family::HCS08, [](SimModule& m) { m.setLocked(true); },
                        hcs08Good, "ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR) ", false, true}),
    [](const ::testing::TestParamInfo<RefusedDownload>& i) { return std::string(i.param.name); });
