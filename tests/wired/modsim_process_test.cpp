// kiv-modsim as a process: joins the bus, answers, and keeps flash and EEPROM in --state.
#include "windows/main/wiring.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_access_port.h"
#include "can/transport/virtual_bus_hub.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/settings/settings_flasher.h"
#include "sim/modsim_options.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Each test runs kiv-modsim as a child process and judges it by its exit, its output and the files
// it leaves. The fixture starts a virtual bus hub first, because its address goes both into
// KIV_CANHUB and onto the simulator's command line. After that startSim() launches the process and
// openAndAddress() joins the bus from the test's side. CAN calls then reach the module over the
// hub, while control() talks to the process through its standard input and output.
class ModsimProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::protocol::resetProtocolGlobals();
        std::string err;
        ASSERT_TRUE(hub.start({}, &err)) << err;
        setenv("KIV_CANHUB", hub.address().c_str(), 1);
        kiv::can::resetCanGlobals();
        kiv::wiring::wireCanAccess();
        kiv::can::setDriverFolder(kivtest::modsimBinDir());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early but TearDown still runs, so the interface may
        // be open and a simulator alive here. Both are ended before the hub they use is stopped.
        int16_t ch = 0;
        CAN_Interface_Close(ch);
        for (QProcess* p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        hub.stop();
        kiv::wiring::wireCanAccess();
        unsetenv("KIV_CANHUB");
        kiv::protocol::resetProtocolGlobals();
    }
    // The values match those in openAndAddress(): serial 4660 is 0x1234, sent there as the bytes
    // 00 12 34, and the bootloader ID is 1FFFFFF0 in both places. Change them together or the
    // module will not answer.
    bool startSim(QProcess& p)
    {
        p.setProgram(kivtest::modsimBinDir() + "/kiv-modsim");
        p.setArguments({"--serial", "4660", "--bl-id", "1FFFFFF0", "--state", state.path(), "--hub",
                        QString::fromStdString(hub.address())});
        p.start();
        if (!p.waitForStarted(3000))
            return false;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        // Output can arrive in pieces, so it is collected until the ready line is complete or 5 s
        // have passed. Reading it here also keeps it from being taken for the first reply in
        // control().
        while (t.elapsed() < 5000 && !out.contains("ready\n")) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        return out.contains("ready\n");
    }
    // Sends one control line and returns the reply line.
    QString control(QProcess& p, const QByteArray& line)
    {
        p.write(line + "\n");
        QElapsedTimer t;
        t.start();
        // On a timeout readLine() gives an empty or partial line, so the caller's comparison fails
        // instead of the test hanging. One line is read per call; a reply of several lines would
        // leave its rest for the next call.
        while (t.elapsed() < 3000 && !p.canReadLine())
            p.waitForReadyRead(50);
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    bool openAndAddress()
    {
        gCanInterface = 0;
        int16_t ch = 0;
        QString err;
        int32_t actual = 0;
        // The round-trip test comes here twice, once for each simulator run, so the interface is
        // closed before it is started again.
        CAN_Interface_Close(ch);
        if (CAN_Interface_Start(kiv::sim::codeOfBaudNumber(5), ch, err, actual) != 0)
            return false;
        SetBootloaderIDs(0x1FFFFFF0, 1, 0);
        const uint8_t a[4] = {3, 0x00, 0x12, 0x34};
        for (int i = 0; i < 4; ++i)
            gMsgAddress.DATA[2 + i] = a[i];
        return Modul_adressieren(gMsgAddress, 1, 1, err) == 0;
    }
    // Members are destroyed in reverse order: the processes go first, then the state folder, then
    // the hub.
    kiv::can::VirtualBusHub hub;
    kivtest::ScratchDir state;
    QProcess first, second;
};

} // namespace

TEST_F(ModsimProcess, StateFolderRoundTripsFlashAndEeprom)
{
    // Two neighbouring bytes and one far above 0xFFFF, so the S19 text must carry a gap and an
    // address wider than 16 bits.
    std::map<uint32_t, uint8_t> flash{{0x1900, 0xA1}, {0x1901, 0xA2}, {0xC08000, 0x5A}};
    {
        // The seed is written in its own block: the QFile closes at the end of it, so the data is
        // on file before the simulator starts.
        QFile f(QDir(state.path()).filePath(kiv::sim::flashFileName(0)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kiv::sim::flashToS19(flash));
    }
    ASSERT_TRUE(startSim(first));
    ASSERT_TRUE(openAndAddress());
    QString err;
    std::vector<uint8_t> w{0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(save_HCS08_EEPromdaten_Bytefeld(0x300, w, 4, 3, 1, 1, err), 0) << err.toStdString();
    // Control lines: a silenced module no longer answers its address.
    EXPECT_EQ(control(first, "fault 0 address no-answer"), "ok");
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 0, 1, err), 1);
    EXPECT_EQ(control(first, "clear 0"), "ok");
    EXPECT_TRUE(control(first, "status 0").startsWith("module 0 power on application"));
    EXPECT_TRUE(control(first, "power sideways 0").startsWith("error:"));
    // Sent without control(), since the test waits for the process to end and not for a reply. The
    // state files are read only after that.
    first.write("quit\n");
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);

    QFile e(QDir(state.path()).filePath(kiv::sim::eepromFileName(0)));
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    const QByteArray image = e.readAll();
    // The image is the whole EEPROM, so a file offset equals the EEPROM address: the four bytes
    // written to 0x300 lie at offset 768 of 2048.
    ASSERT_EQ(image.size(), 2048);
    EXPECT_EQ(image.mid(0x300, 4), QByteArray("\xDE\xAD\xBE\xEF", 4));
    QFile s(QDir(state.path()).filePath(kiv::sim::flashFileName(0)));
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    std::map<uint32_t, uint8_t> back;
    ASSERT_TRUE(kiv::sim::s19ToFlash(s.readAll(), back, err)) << err.toStdString();
    // Comparing the whole maps also catches filler bytes written into the gap between 0x1901 and
    // 0xC08000.
    EXPECT_EQ(back, flash);

    // A second run starts from the kept EEPROM; SIGTERM writes the state too.
    ASSERT_TRUE(startSim(second));
    ASSERT_TRUE(openAndAddress());
    std::vector<uint8_t> r;
    ASSERT_EQ(read_HCS08_EEPromdaten_Bytefeld(0x300, r, 4, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(r, w);
    // The file from the first run is removed once the module has loaded it, so the file found at
    // the end can only come from the SIGTERM exit.
    QFile::remove(QDir(state.path()).filePath(kiv::sim::eepromFileName(0)));
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(5000));
    // A process killed by an unhandled SIGTERM would be reported as CrashExit.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(QFile::exists(QDir(state.path()).filePath(kiv::sim::eepromFileName(0))));
}

TEST_F(ModsimProcess, BadOptionEndsWithAMessage)
{
    first.setProgram(kivtest::modsimBinDir() + "/kiv-modsim");
    first.setArguments({"--count", "0"});
    first.start();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 2);
    EXPECT_TRUE(first.readAllStandardError().contains("--count"));
}

TEST_F(ModsimProcess, AnInterfaceThatCannotBeJoinedEndsWithItsReason)
{
    // No such interface (or, on this machine, no CAN sockets at all): the reason and code 4.
    first.setProgram(kivtest::modsimBinDir() + "/kiv-modsim");
    first.setArguments({"--socketcan", "kivnosuch1", "--count", "1"});
    first.start();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 4);
    const QByteArray err = first.readAllStandardError();
    EXPECT_TRUE(err.contains("cannot join the bus: SocketCAN")) << err.constData();
    EXPECT_TRUE(err.contains("kivnosuch1 not found") || err.contains("the kernel offers no CAN sockets")) << err.constData();
    EXPECT_FALSE(first.readAllStandardOutput().contains("ready"));
}

namespace {

TEST_F(ModsimProcess, HelpPrintsEveryOptionAndEnds)
{
    first.setProgram(kivtest::modsimBinDir() + "/kiv-modsim");
    first.setArguments({"--help"});
    first.start();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // The whole output must equal the usage text, so an extra line on standard output fails here.
    EXPECT_EQ(QString::fromLocal8Bit(first.readAllStandardOutput()), kiv::sim::modsimUsage());
}

} // namespace
