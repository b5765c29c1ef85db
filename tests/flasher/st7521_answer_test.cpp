// The ST7521 block answer read over the virtual bus: the read waits on the bus for the
// next frame, takes the answer on 7F1h with its status whenever it comes, and gives up
// once no frame at all has come for a second. A module on the hub's thread sends its
// frames at set times after the block frame reached it.
#include "can/can_access.h"
#include "can/transport/virtual_bus_hub.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/module_wire.h"
#include "tests/common/canbus_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <ctime>
#include <mutex>
#include <vector>

using kiv::can::CanFrame;

namespace {

constexpr int32_t kCode500k = 0x001C;

struct Timed {
    int atMs;   // after the block frame reached the module
    uint32_t id;
    std::vector<uint8_t> bytes;
};

struct AnswerCase {
    const char* name;
    std::vector<Timed> frames;
    int16_t result;
    int status;      // when result is 0
    int atLeastMs;   // the read did not end before this
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int64_t monoNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class St7521AnswerTest : public kivtest::CanBusFixture, public ::testing::WithParamInterface<AnswerCase> {};

} // namespace

TEST_P(St7521AnswerTest, WaitsForTheNextFrameAndGivesUpAfterASecondWithoutOne)
{
    const AnswerCase& c = GetParam();
    ASSERT_EQ(start(kCode500k), 0) << err.toStdString();
    auto module = hub.joinLocal("main", kiv::can::bitRateOfCode(kCode500k));
    std::atomic<int64_t> blockSeenNs{-1};
    size_t next = 0;
    const int server = hub.addLocalServer([&](int64_t now) -> int64_t {
        CanFrame in;
        while (module->receive(in))
            if (in.id == uint32_t(kiv::wire::kOldCmdTx) && blockSeenNs.load() < 0)
                blockSeenNs = now;
        const int64_t seen = blockSeenNs.load();
        if (seen < 0)
            return -1;
        while (next < c.frames.size() && seen + int64_t(c.frames[next].atMs) * 1000000 <= now) {
            CanFrame f;
            f.id = c.frames[next].id;
            f.dlc = uint8_t(c.frames[next].bytes.size());
            for (size_t i = 0; i < c.frames[next].bytes.size(); ++i)
                f.data[i] = c.frames[next].bytes[i];
            module->send(f);
            ++next;
        }
        return next < c.frames.size() ? seen + int64_t(c.frames[next].atMs) * 1000000 : -1;
    });
    QElapsedTimer joined;   // the program and the module
    joined.start();
    while (hub.participantCount() < 2 && joined.elapsed() < 2000)
        QThread::msleep(1);

    CAN_Message block;
    block.ID = kiv::wire::kOldCmdTx;
    block.LEN = 8;
    for (int i = 0; i < 8; ++i)
        block.DATA[i] = uint8_t('0' + i);
    int16_t ch = 0;
    int32_t sendTime = 0;
    ASSERT_EQ(CAN_Interface_Write(block, ch, sendTime), 0);
    const int64_t sentNs = monoNs();
    const double cpu0 = threadCpuMs();
    int status = -1;
    const int16_t result = kiv::automaton::st7521Answer(0, status);
    const double elapsedMs = double(monoNs() - sentNs) / 1e6;
    const double cpuMs = threadCpuMs() - cpu0;
    hub.removeLocalServer(server);

    EXPECT_EQ(result, c.result);
    if (c.result == 0)
        EXPECT_EQ(status, c.status);
    EXPECT_GE(elapsedMs, c.atLeastMs);
    // between frames it sleeps on the bus instead of reading on and on
    EXPECT_LT(cpuMs, 0.25 * elapsedMs) << "cpu " << cpuMs << " ms of " << elapsedMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    ReadAnswer, St7521AnswerTest,
    ::testing::Values(
        AnswerCase{"AnswerAfterHalfASecondOfSilence", {{500, 0x7F1, {0x29}}}, 0, 0x29, 500},
        AnswerCase{"OtherFramesWithinASecondKeepItWaiting",
                   {{700, 0x123, {1}}, {1400, 0x7F2, {2, 0}}, {2100, 0x7F1, {0x00}}}, 0, 0x00, 2100},
        AnswerCase{"AnswerWithoutStatusByteIsAWrongStatus", {{100, 0x7F1, {}}}, 0, 0xFF, 100},
        AnswerCase{"NoFrameForASecondGivesUp", {}, 1, 0, 1000},
        AnswerCase{"AnAnswerAfterMoreThanASecondOfSilenceIsTooLate", {{600, 0x123, {1}}, {1900, 0x7F1, {0}}}, 1, 0,
                   1600}),
    [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });
