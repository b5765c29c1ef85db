// The module data service against a scripted module: refusals, call order of the writes
// and commands, and the data-read flag.
#include "service/moduledata/moduledata_service.h"

#include "flasher/automaton/can_automaton.h"
#include "flasher/selection/selection_events.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/service/fake_module_access.h"
#include "tests/common/station_profiles.h"

#include <gtest/gtest.h>

using kiv::moduledata::ModuleDataService;
using kiv::prompt::Request;

namespace {

class ModuleDataServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        kiv::service::resetServiceWindowFlags();
        // The fake writes each call as a text into its list. The tests compare these texts, so
        // they check the order and the values of what is sent without a bus.
        kiv::service::setModuleAccess(&fake);
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            boxes << r.text;
            kiv::prompt::Answer a;
            // The answer is read when the box comes, so a test can change it between two calls.
            a.button = answer;
            return a;
        });
        svc.setStatus = [this](int kind, bool error, const QString& detail) {
            statuses << QStringLiteral("%1%2").arg(kind).arg(error ? "E" : "");
            details << detail;
        };
        // The name marks a record that came from the fake module, which tells a real read from a
        // record left as it was.
        fake.block.Modulname = "read";
    }
    void TearDown() override
    {
        // The fake and the captured fixture pointer are about to go, so both hooks are taken back
        // here.
        kiv::service::setModuleAccess(nullptr);
        kiv::prompt::clearScriptedHandler();
    }
    // A read so that writes are allowed, then the record of calls cleared.
    void readFirst()
    {
        svc.readData();
        // A failing ASSERT in a helper leaves only the helper, so the calling test would run on
        // and its writes would then be refused.
        ASSERT_EQ(svc.dataRead, 1);
        // The boxes are not cleared here. Tests that need an exact list of boxes must clear it
        // themselves or look at the last one.
        fake.calls.clear();
        statuses.clear();
        details.clear();
    }

    servicetest::FakeAccess fake;
    ModuleDataService svc;
    QStringList boxes;
    QStringList statuses;
    QStringList details;
    int answer = kiv::prompt::Yes;
};

// One reason for refusing: a setup that brings the fake or the service into that state, and the
// box text expected for it.
struct RefusalCase {
    const char* name;
    std::function<void(servicetest::FakeAccess&, ModuleDataService&)> setup;
    const char* text;
};
// Prints the row's name, since the struct holds a function that says nothing in a failure message.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The base fixture has no parameter, so the parameter interface is added beside it. The same
// set-up then serves plain and table tests.
class Refusals : public ModuleDataServiceTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, NothingIsSent)
{
    GetParam().setup(fake, svc);
    // In the busy row the flag is already 1 before the call, so it is compared with its former
    // value and not with 0.
    const int16_t busyBefore = svc.busy;
    svc.writeCopTimeout(3);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromUtf8(GetParam().text));
    // Even the addressing must be missing: a refusal comes before anything goes to the module.
    EXPECT_TRUE(fake.calls.isEmpty()) << fake.calls.join(", ").toStdString();
    EXPECT_EQ(svc.busy, busyBefore) << "a refusal leaves the busy flag as it was";
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
}

// The first four rows set dataRead to 1 so that only the test under trial can fail. The last row
// leaves it at 0, since the missing read is its reason.
INSTANTIATE_TEST_SUITE_P(
    Gate, Refusals,
    ::testing::Values(
        RefusalCase{"channel_closed", [](auto& f, auto& s) { f.channel = false; s.dataRead = 1; }, "CAN is not active"},
        RefusalCase{"busy", [](auto&, auto& s) { s.busy = 1; s.dataRead = 1; }, "Other function still active"},
        RefusalCase{"production", [](auto&, auto& s) { gProdDownloadActive = 1; s.dataRead = 1; },
                    "Download in production window is pending"},
        RefusalCase{"no_scan", [](auto& f, auto& s) { f.selected = false; s.dataRead = 1; }, "Proceed a scan first!"},
        RefusalCase{"before_read", [](auto&, auto&) {}, "First read module data before writing!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleDataServiceTest, ScanOrSelectionClearsTheDataReadFlag)
{
    for (auto e : {kiv::selection::SelectionEvent::ScanStart, kiv::selection::SelectionEvent::ModuleSelected}) {
        // The read is repeated for each event, because the event before it has cleared the flag.
        readFirst();
        kiv::selection::notifySelection(e);
        EXPECT_EQ(svc.dataRead, 0);
        svc.writeCopTimeout(1);
        EXPECT_EQ(boxes.last(), QStringLiteral("First read module data before writing!"));
    }
}

TEST_F(ModuleDataServiceTest, TransferHoldsTheQueueAndReleasesItOnEveryPath)
{
    readFirst();
    bool heldDuring = false;
    // The fake fails a call whose text matches this exactly. 64515 is the guarded word for 3, 252
    // * 256 + 3.
    fake.failing = {"write 158 = 64515 area 100"};
    // The service calls showData before it lets the queue go, so the callback can see the transfer
    // still holding it.
    svc.showData = [&] { heldDuring = kiv::automaton::canAutomaton().queueTaken(); };
    svc.writeCopTimeout(3);
    // The queue must be free after the failed write as well, or the next write could not start.
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
    fake.failing.clear();
    svc.writeCopTimeout(3);
    EXPECT_TRUE(heldDuring);
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
    EXPECT_EQ(svc.busy, 0);
}

TEST_F(ModuleDataServiceTest, WritesAddressWriteAndReadBack)
{
    readFirst();
    svc.writeCopTimeout(3);
    // The order matters: the module is addressed, then written, then its whole block is read again
    // so that the record shows what it holds and not what was asked for.
    EXPECT_EQ(fake.calls, QStringList({"address", "write 158 = 64515 area 100", "block"}));
    // The word is stored high byte first: the complement 252 at 158 and the value 3 at 159.
    EXPECT_EQ(fake.eeprom[158], char(252));
    EXPECT_EQ(fake.eeprom[159], char(3));
    EXPECT_EQ(statuses, QStringList({"0"}));

    // a failed write: its error text in the status, the module read back silently
    fake.calls.clear();
    fake.failing = {"write 91 = 64005 area 100"};
    // The fake's block plays the module that kept its old rate. The record must end at 4 although
    // 5 was asked for.
    fake.block.Baudrate = 4;
    svc.writeBaudrate(5);
    // 64005 is 250 * 256 + 5. The read-back after a failure is the silent one, so that it adds no
    // second status to the error of the write.
    EXPECT_EQ(fake.calls, QStringList({"address", "write 91 = 64005 area 100", "block silent"}));
    EXPECT_EQ(statuses.last(), QStringLiteral("0E"));
    EXPECT_EQ(details.last(), QStringLiteral("write 91 = 64005 area 100 failed"));
    EXPECT_EQ(boxes.last(), LNG_Get_Text(3724) + LNG_Get_Text(3725));
    EXPECT_EQ(svc.record.Baudrate, 4) << "the record holds what the module holds";
    // The read-back worked, so the record is valid again and further writes need no new read.
    EXPECT_EQ(svc.dataRead, 1);
}

// Which setting each write marks unknown when the write and its read-back both fail.
struct CutOffCase {
    const char* name;
    // This must be the exact call text of the fake, including the guarded word, or the write would
    // succeed and the case would test nothing.
    const char* failingWrite;
    std::function<void(ModuleDataService&)> write;
    ModuleDataService::Field field;
};
// Prints the row's name for a failing case instead of the bytes of the struct.
void PrintTo(const CutOffCase& c, std::ostream* os) { *os << c.name; }
class CutOffWrites : public ModuleDataServiceTest, public ::testing::WithParamInterface<CutOffCase> {};

TEST_P(CutOffWrites, AreSaidAndTheirFieldsMarkedUnknown)
{
    readFirst();
    std::vector<ModuleDataService::Field> unknown;
    svc.showUnknown = [&](ModuleDataService::Field f) { unknown.push_back(f); };
    int shown = 0;
    svc.showData = [&] { ++shown; };
    // Both the write and the read-back after it fail, so nobody knows what the module now holds.
    fake.failing = {GetParam().failingWrite, "block silent"};
    boxes.clear();
    GetParam().write(svc);
    EXPECT_EQ(fake.calls.last(), QStringLiteral("block silent"));
    EXPECT_EQ(statuses, QStringList({"0E"}));
    // The status keeps the error of the write, not the later one of the read-back.
    EXPECT_EQ(details.value(0), QString::fromLatin1(GetParam().failingWrite) + " failed");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0], GetParam().field);
    // showData stays uncalled, because the record could only show the value from before the write
    // or the one that failed.
    EXPECT_EQ(shown, 0) << "nothing of the failed value is shown as the module's";
    EXPECT_EQ(boxes.last(), LNG_Get_Text(3724) + LNG_Get_Text(3726));
    EXPECT_EQ(svc.dataRead, 0) << "a new read comes before the next write";
    fake.calls.clear();
    // The cleared flag takes effect here: the gate refuses before the module is addressed.
    svc.writeCopTimeout(1);
    EXPECT_TRUE(fake.calls.isEmpty()) << "writes wait for the read";
}
using F = ModuleDataService::Field;
// The name has exactly 30 characters, so no filling spaces show in its call text. The bus number
// is written as a single byte without a complement. In the row for the resets the writes to 70 and
// 73 have passed before 74 fails, so the whole group is marked unknown and not just one counter.
INSTANTIATE_TEST_SUITE_P(
    Writes, CutOffWrites,
    ::testing::Values(
        CutOffCase{"Cop", "write 158 = 64515 area 100", [](ModuleDataService& s) { s.writeCopTimeout(3); }, F::CopTimeout},
        CutOffCase{"Bus", "write 157 = 2 area 100", [](ModuleDataService& s) { s.writeBlCanBus(2); }, F::BlCanBus},
        CutOffCase{"Baud", "write 91 = 64005 area 100", [](ModuleDataService& s) { s.writeBaudrate(5); }, F::Baudrate},
        CutOffCase{"Name", "write text 127 'ABCDEFGHIJKLMNOPQRSTUVWXYZ1234' area 100",
                   [](ModuleDataService& s) { s.writeModuleName("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); }, F::ModuleName},
        CutOffCase{"Resets", "write 74 = 0 area 100",
                   [](ModuleDataService& s) { s.writeResets({"1", "0", "0", "0", "0", "0"}); }, F::Resets}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleDataServiceTest, BusOnlyOnHcs12AndFastBaudNeedsVersion20OnHcs08)
{
    readFirst();
    fake.family = 2;
    // The family is known without asking the module, so the refusal comes before the addressing
    // and leaves no status either.
    svc.writeBlCanBus(2);
    EXPECT_EQ(boxes.last(), QStringLiteral("The BL CAN bus can only be set on a HCS12 product"));
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_TRUE(statuses.isEmpty());

    // The bootloader version is at 83. It has to be read from the module, so this refusal comes
    // after the addressing and does end in an error status, unlike the one for the bus.
    fake.setWord(83, 19);
    svc.writeBaudrate(2);
    EXPECT_EQ(fake.calls, QStringList({"address", "read 83"}));
    // This text is German although the run is English, so it is compared as it stands.
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Sie können eine Bootloader-Baudrate")));
    EXPECT_TRUE(boxes.last().endsWith(QStringLiteral("Aktuell haben Sie 19.")));
    EXPECT_EQ(statuses.last(), QStringLiteral("0E"));

    fake.calls.clear();
    fake.family = 3;
    svc.writeBaudrate(2);
    // Family 3 takes the fast rate without a look at 83. 64770 is 253 * 256 + 2.
    EXPECT_EQ(fake.calls, QStringList({"address", "write 91 = 64770 area 100", "block"}));
}

TEST_F(ModuleDataServiceTest, PinChecksAndQuestion)
{
    readFirst();
    struct C {
        int16_t family;
        const char* port;
        const char* bit;
        int answer;
        const char* box;
        bool written;
    };
    // Port and bit have limits of their own: the port ends at 7 for family 2 and at 15 for family
    // 3, while the bit may be 8. A No to the question must stop the write just like a wrong
    // number.
    const C cases[] = {{2, "8", "1", kiv::prompt::Yes, "Port-Nr must be between 0-7.", false},
                       {3, "16", "1", kiv::prompt::Yes, "Port-Nr must be between 0-15.", false},
                       {2, "7", "9", kiv::prompt::Yes, "Bit-Nr must be between 0-8.", false},
                       {2, "abc", "1", kiv::prompt::Yes, "Port-Nr isn't a number", false},
                       {2, "7", "8", kiv::prompt::No, "", false},
                       {2, "7", "8", kiv::prompt::Yes, "", true}};
    for (const auto& c : cases) {
        fake.family = c.family;
        fake.calls.clear();
        boxes.clear();
        answer = c.answer;
        svc.writeHwBootloader(c.port, c.bit);
        // Rows without an expected text still raise the question, which is not compared here.
        if (*c.box)
            EXPECT_EQ(boxes.value(0), QString::fromUtf8(c.box)) << c.port;
        // Port 7 and bit 8 make 0x78, and with its complement 0x87 in front the word is 0x8778 =
        // 34680.
        EXPECT_EQ(fake.calls.contains("write 87 = 34680 area 100"), c.written) << c.port << c.bit << fake.calls.join(",").toStdString();
        if (!c.written)
            EXPECT_TRUE(fake.calls.isEmpty()) << c.port;
    }
}

TEST_F(ModuleDataServiceTest, ResetsAreCheckedFirstThenWrittenInOrder)
{
    readFirst();
    // Only the third value is out of range. All six are checked before the first write, so the two
    // good ones before it are not sent and the module is not left with half a set.
    svc.writeResets({"1", "2", "256", "4", "5", "6"});
    EXPECT_EQ(boxes.last(), QStringLiteral("Reset LVD must be between 0-255.").replace("LVD", "LOC"));
    EXPECT_TRUE(fake.calls.isEmpty());
    svc.writeResets({"1", "2", "3", "4", "5", "6"});
    // The counter lies at 70 and the five reasons at 73 to 77. One addressing and one read-back
    // serve all six writes.
    EXPECT_EQ(fake.calls, QStringList({"address", "write 70 = 1 area 100", "write 73 = 2 area 100",
                                       "write 74 = 3 area 100", "write 75 = 4 area 100", "write 76 = 5 area 100",
                                       "write 77 = 6 area 100", "block"}));
}

TEST_F(ModuleDataServiceTest, StartOnStopProgResetClearsTheCountersWhenAsked)
{
    readFirst();
    // The low byte is 2, for which the service asks about the reset error before it starts the
    // program.
    fake.setWord(85, 0x0102);
    answer = kiv::prompt::Yes;
    svc.startUserProgram();
    // The state is read first, and on Yes the six counters are cleared before the start, so that
    // the program does not find the old error. The 100 pause belongs to the clearing; the 1000
    // pause gives the program time before the read-back.
    EXPECT_EQ(fake.calls, QStringList({"address", "read 85", "write 70 = 0 area 100", "write 73 = 0 area 100",
                                       "write 74 = 0 area 100", "write 75 = 0 area 100", "write 76 = 0 area 100",
                                       "write 77 = 0 area 100", "pause 100", "start", "pause 1000", "block"}));
    EXPECT_EQ(boxes, QStringList({"Should the error STOP_PROG(Reset) be resetted?"}));
    EXPECT_EQ(statuses.last(), "2");

    fake.calls.clear();
    answer = kiv::prompt::No;
    svc.startUserProgram();
    // With No both the writes and their pause fall away, but the program is started all the same.
    EXPECT_EQ(fake.calls, QStringList({"address", "read 85", "start", "pause 1000", "block"}));

    fake.calls.clear();
    // A failed start skips the pause and the success status. The box adds a hint to the error
    // text, since a module outside its bootloader gives no answer either.
    fake.failing = {"start"};
    svc.startUserProgram();
    EXPECT_EQ(boxes.last(), QStringLiteral("start failed\r\nIs the module really in bootloader or has the program another baudrate?"));
    EXPECT_EQ(statuses.last(), "2E");
}

TEST_F(ModuleDataServiceTest, StopFollowsTheBootloaderBaudAndRestartReportsItsError)
{
    readFirst();
    // The rate found by the stop check is the one to follow once the program has stopped, so
    // "follow 3" comes before the pause and the read-back.
    fake.stopBaud = 3;
    svc.stopUserProgram();
    EXPECT_EQ(fake.calls, QStringList({"address", "stop check", "stop", "follow 3", "pause 500", "block"}));
    fake.calls.clear();
    // With this answer the check itself has failed. Nothing more is sent, not even the stop.
    fake.stopAnswer = 6;
    svc.stopUserProgram();
    EXPECT_EQ(fake.calls, QStringList({"address", "stop check"}));
    EXPECT_EQ(statuses.last(), "2E");

    fake.calls.clear();
    fake.failing = {"restart"};
    svc.restartModule();
    // After a failed restart there is no pause and no read-back.
    EXPECT_EQ(fake.calls, QStringList({"address", "restart"}));
    EXPECT_EQ(boxes.last(), QStringLiteral("restart failed"));
    EXPECT_EQ(statuses.last(), "2E");
}

TEST_F(ModuleDataServiceTest, LockReleaseNeedsNoScanAndNoRead)
{
    // The flag dataRead is 0 as well, since readFirst was not called. The release passes without a
    // selection or a read and asks only for an open channel.
    fake.selected = false;
    svc.releaseLock();
    // The release and the scan are one call of the access, and no status follows it.
    EXPECT_EQ(fake.calls, QStringList({"unlock+scan"}));
    EXPECT_TRUE(statuses.isEmpty());
    fake.channel = false;
    fake.calls.clear();
    svc.releaseLock();
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("CAN is not active"));
}

TEST_F(ModuleDataServiceTest, FirstActivationReadsSilentlyOnce)
{
    svc.firstActivation();
    // The second call does nothing because the first has set the activated flag.
    svc.firstActivation();
    EXPECT_EQ(fake.calls, QStringList({"block silent"}));
    EXPECT_EQ(statuses, QStringList({"1"}));
    EXPECT_EQ(svc.record.Modulname, "read");

    // A second service starts with its flags at 0, so its first activation can be tried again with
    // a failing read.
    ModuleDataService other;
    fake.calls.clear();
    fake.failing = {"block silent"};
    other.record.Modulname = "kept";
    other.firstActivation();
    EXPECT_EQ(other.record.Modulname, "kept");
    EXPECT_EQ(other.dataRead, 0);
    // The flag is set even when the read fails, so coming back to the window does not start the
    // silent read over and over.
    EXPECT_EQ(other.activated, 1);
}

} // namespace
