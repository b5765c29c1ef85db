// CAN monitor figures: a paced hub at 1 Mbit/s carrying 8-byte extended bursts for 10 s into
// the monitor window (500 blocks, 3,000 data points, slider 100), frames sent and decoded,
// the largest backlog per automaton tick, repaints per second and microseconds per frame; the
// conversion of a 1,000,000-record trace (values changing, cycle 0); a live recording at full
// load with slider 0.
#include "flasher/automaton/can_automaton.h"
#include "moduletest/modtest_receiver.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "windows/service/monitor/frm_modultest_edit.h"
#include "windows/service/monitor/monitor_model.h"
#include "service/monitor/monitor_recorder.h"
#include "windows/service/monitor/monitor_state.h"
#include "windows/service/monitor/monitor_tables.h"
#include "windows/service/monitor/monitor_tra.h"
#include "records/service_window_flags.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "sim/sim_app_traffic.h"
#include "tests/common/all_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace P = kiv::prompt;

namespace {

// Together these give 500 x 6 = 3,000 data points. The block ids run without a gap from 0x18F00000
// to 0x18F001F3, so a running index modulo kBlocks picks a block.
constexpr int kBlocks = 500;
constexpr int kDpsPerBlock = 6;
constexpr int32_t kBaseId = 0x18F00000;

// Rebuilds the two global tables from empty, so a second call gives the same 500 blocks and 3,000
// points instead of doubling them. A data point refers to its block by name, through
// CAN_Block_Name.
void fillTables()
{
    gCAN_Block.clear();
    gCAN_DP.clear();
    for (int i = 0; i < kBlocks; ++i) {
        CAN_BLOCK_STR b;
        b.name = QStringLiteral("B%1").arg(i);
        b.can_id_num = kBaseId + i;
        b.can_id = QString::number(b.can_id_num, 16);
        b.send = "1";
        b.send_num = 1;
        b.can_id_extended = "1";
        b.data_length = "8";
        gCAN_Block.push_back(b);
        for (int k = 0; k < kDpsPerBlock; ++k) {
            CAN_DP_STR d;
            d.variable_Name = QStringLiteral("B%1_dp%2").arg(i).arg(k);
            d.CAN_Block_Name = b.name;
            // The points lie side by side: k = 1 starts at bit 8, k = 4 at bit 32, and k = 5 at
            // bit 40 with 16 bits. They fill bits 0 to 55 of the 64-bit payload without
            // overlapping.
            d.bit_start = QString::number(k == 0 ? 0 : 8 + (k - 1) * 8);
            d.bit_length = k == 5 ? "16" : "8";
            d.factor = 0.5;
            d.decimal_point = 1;
            d.unit = "u";
            gCAN_DP.push_back(d);
        }
    }
    // The counts are globals of their own beside the vectors, so they must be set again whenever
    // the tables change. As int16_t they hold at most 32,767 entries.
    gCAN_Block_Count = int16_t(gCAN_Block.size());
    gCAN_DP_Count = int16_t(gCAN_DP.size());
}

// Reads the kernel's high-water mark of resident memory. It covers the whole life of the process,
// so earlier stages count in it too. Without a VmHWM line, as on a system that has no /proc, the
// result is -1.
long peakRssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Measures the path from the simulated bus through the CAN automaton into the monitor window. One
// loop on this thread plays every part in turn: it refills the simulator, ticks the automaton and
// lets Qt handle its events.
void pacedBus()
{
    kiv::sim::ModuleConfig c = kivtest::modsimModule(0x010203);
    c.appBaud = 1;   // 1000k
    kivtest::ModsimBus bus({c}, 1, true);
    if (!bus.ok()) {
        std::printf("paced bus: %s\n", qPrintable(bus.error()));
        return;
    }
    std::vector<kiv::sim::AppFrame> frames;
    QString err;
    QString text;
    for (int i = 0; i < kBlocks; ++i)
        text += QStringLiteral("%1 1 8 0 c r3 11 22 33 c r5 77\n").arg(kBaseId + i, 0, 16);
    kiv::sim::parseAppFrames(text, frames, err);
    bus.withSim([&](kiv::sim::Simulator& s) { s.setAppTraffic(kiv::sim::SimAppTraffic(frames)); });
    kiv::wiring::wireMonitorWindow();
    kiv::monitor::showMonitorWindow();
    frmModultestEdit* w = kiv::monitor::monitorWindow();
    w->slSpeed->setValue(100);
    // The spy starts after the slider is set, so changes caused by that setting are not counted as
    // dirty ranges.
    QSignalSpy ranges(w->model(), &QAbstractItemModel::dataChanged);
    struct PaintCount : QObject {
        int paints = 0;
        // Returning false passes the paint event on, so the grid still draws itself while it is
        // being counted.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } paintCount;
    // A Qt scroll area paints its contents on the viewport, so the filter has to sit there and not
    // on the grid widget itself.
    w->MSFlexGrid1->viewport()->installEventFilter(&paintCount);
    const int ticks0 = w->repaintTicks();
    uint64_t decoded = 0;
    auto& view = kiv::moduletest::moduleTestView();
    // The former indicator is kept and called after the counting, so the window goes on doing its
    // usual work for each frame and the load stays real.
    auto lamp = view.receiveIndicator;
    view.receiveIndicator = [&] {
        ++decoded;
        lamp();
    };
    QElapsedTimer run, busy;
    run.start();
    int64_t decodeNs = 0;
    uint64_t asked = 0;
    int block = 0;
    uint64_t lastCount = 0;
    uint64_t backlog = 0;
    while (run.elapsed() < 10000) {
        // keep the bus full: a burst of 8 frames of the next block whenever the queue is short
        bus.withSim([&](kiv::sim::Simulator& s) {
            // Refilling only once nothing is pending keeps the simulator's queue short. One refill
            // asks for 20 x 8 = 160 frames, and 25 refills go once round the 500 blocks.
            if (!s.hasPending()) {
                QString e;
                for (int k = 0; k < 20; ++k) {
                    s.burst(kBaseId + block, 8, bus.host().nowMs(), e);
                    block = (block + 1) % kBlocks;
                    asked += 8;
                }
            }
        });
        // Only the automaton's tick is timed. Event handling and the sleep below stay out of the
        // microseconds per frame.
        busy.start();
        const uint64_t before = decoded;
        kiv::automaton::canAutomaton().tick();
        decodeNs += busy.nsecsElapsed();
        // What one tick decodes is what had piled up since the tick before it, so the largest such
        // difference is the backlog figure.
        backlog = std::max<uint64_t>(backlog, decoded - before);
        QApplication::processEvents();
        QThread::usleep(200);
        lastCount = decoded;
    }
    // drain what is still on its way
    QElapsedTimer drain;
    drain.start();
    // No bursts are added during this second, so decoded can catch up with asked; the report
    // expects the two to be equal.
    while (drain.elapsed() < 1000) {
        kiv::automaton::canAutomaton().tick();
        QApplication::processEvents();
        QThread::usleep(500);
    }
    const double s = double(run.elapsed()) / 1000.0;
    std::printf("paced 1 Mbit/s, 8-byte extended bursts, %d blocks / %d data points, slider 100, %.1f s:\n",
                kBlocks, kBlocks * kDpsPerBlock, s);
    std::printf("  frames sent %llu, decoded %llu (limit: equal), %.0f frames/s\n",
                static_cast<unsigned long long>(asked), static_cast<unsigned long long>(decoded), double(lastCount) / s);
    // View updates are counted from ticks0, because the window's own counter need not start at
    // zero. A run that decoded nothing prints 0.00 us instead of dividing by zero.
    std::printf("  largest backlog %llu frames in one tick; %.1f view updates/s (limit <= 20), %.1f grid paints/s, "
                "%.0f dirty ranges/s; %.2f us per frame\n",
                static_cast<unsigned long long>(backlog), double(w->repaintTicks() - ticks0) / s,
                double(paintCount.paints) / s, double(ranges.count()) / s,
                decoded ? double(decodeNs) / 1000.0 / double(decoded) : 0.0);
    // The later stages show the monitor window again, so the close and the events it leaves behind
    // are dealt with here first.
    w->close();
    QApplication::processEvents();
}

// Writes a trace of n records, then loads it through the window's own button handler, with the
// file choice answered by a port. Needs n of at least 1.
void traConversion(const QTemporaryDir& dir, int n)
{
    std::vector<kiv::monitor::TraFrame> frames(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        kiv::monitor::TraFrame& f = frames[size_t(i)];
        // Ids go round the blocks, and the payload grows by one each round, so a block never
        // repeats its previous bytes. Record 1234 is block 234 in round 2 and carries the bytes 2
        // to 9. The cast wraps the values after 255.
        f.msg.ID = kBaseId + (i % kBlocks);
        f.msg.MSGTYPE = MSGTYPE_EXTENDED;
        f.msg.LEN = 8;
        for (int k = 0; k < 8; ++k)
            f.msg.DATA[k] = uint8_t(i / kBlocks + k);
        // A spacing of 125 us is 8,000 frames per second, so 1,000,000 records span about 125 s of
        // bus time.
        f.timeUs = double(i) * 125.0;
    }
    const QString tra = dir.filePath("big.tra");
    kiv::monitor::writeTraFile(tra, n - 1, frames);
    // clear() alone would keep the capacity. Giving the buffer back before the conversion keeps it
    // from adding to the conversion's own memory in the peak figure.
    frames.clear();
    frames.shrink_to_fit();
    kiv::wiring::wireMonitorWindow();
    kiv::monitor::showMonitorWindow();
    frmModultestEdit* w = kiv::monitor::monitorWindow();
    w->cdMore_Click();
    QString err;
    const QString ref = dir.filePath(kiv::monitor::kLogReferenceName);
    kiv::monitor::makeLogReference(ref, err);
    w->tbDbReference->setText(ref);
    w->tbPath->setText(dir.path());
    w->tbLogCycle->setText("0");
    // Answers the file selection with the trace just written, so no dialog waits for a user. The
    // path is captured by value, as the port may outlive this function.
    kiv::monitor::monitorFilePort().openFile = [tra](const QString&, const QString&, const QString&, const QString&,
                                                     const QString&) { return std::optional<QString>(tra); };
    int batches = 0;
    auto& view = kiv::moduletest::moduleTestView();
    QElapsedTimer t;
    t.start();
    // the window binds its writer when the recording starts; count the batches around it
    QObject::connect(w->chRecord, &QCheckBox::toggled, [&](bool on) {
        // Switching the recording off must not wrap the writer a second time.
        if (!on)
            return;
        // Takes the writer in force at this moment and puts the counter in front of it. The inner
        // lambda holds the writer by value, since this variable is gone once the slot returns.
        auto write = kiv::moduletest::moduleTestView().writeLog;
        kiv::moduletest::moduleTestView().writeLog = [&batches, write](const std::vector<Modultest_Log_Row>& r,
                                                                       int32_t c) {
            ++batches;
            return write(r, c);
        };
    });
    (void)view;
    w->cdLoadTRA_Click();
    const double s = double(t.nsecsElapsed()) / 1e9;
    // entryList sorts by name unless told otherwise, so last() is the log with the highest name.
    // With no log found, the size is reported as 0.
    const QStringList logs = QDir(dir.path()).entryList({"CAN_TRACE_Auswertung_2*.mdb"});
    const qint64 size = logs.isEmpty() ? 0 : QFileInfo(dir.filePath(logs.last())).size();
    std::printf("trace conversion: %d records in %.1f s = %.0f records/s, %d logged rows in %d batches (+1 at the end), "
                "log %.1f MB, peak memory %ld kB\n",
                n, s, n / s, gModtestLogWritten, batches, double(size) / 1e6, peakRssKb());
    w->close();
    QApplication::processEvents();
}

// Feeds frames straight into the decoder with neither bus nor automaton, so the figure is the pure
// cost of decoding and recording 60 s of traffic.
void liveRecording(const QTemporaryDir& dir)
{
    kiv::wiring::wireMonitorWindow();
    kiv::monitor::showMonitorWindow();
    frmModultestEdit* w = kiv::monitor::monitorWindow();
    w->cdMore_Click();
    QString err;
    const QString ref = dir.filePath(kiv::monitor::kLogReferenceName);
    kiv::monitor::makeLogReference(ref, err);
    w->tbDbReference->setText(ref);
    w->tbPath->setText(dir.path());
    // Kept so that the real clock can be put back at the end. The fake one refers to the local
    // variables ms and now and must not stay installed after this function returns.
    kiv::moduletest::ModuleTestClock real = kiv::moduletest::moduleTestClock();
    int32_t ms = 0;
    QDateTime now = real.now();
    kiv::moduletest::ModuleTestClock fake;
    fake.tick = [&ms] { return ms; };
    fake.now = [&now] { return now; };
    kiv::moduletest::setModuleTestClock(fake);
    now = now.addSecs(1);
    w->chRecord->setChecked(true);
    // 60 s of a full bus (8,000 frames/s) on a fake clock, slider 0
    CAN_Message m;
    m.MSGTYPE = MSGTYPE_EXTENDED;
    m.LEN = 8;
    QElapsedTimer t;
    t.start();
    const int frames = 60 * 8000;
    for (int i = 0; i < frames; ++i) {
        m.ID = kBaseId + (i % kBlocks);
        for (int k = 0; k < 8; ++k)
            m.DATA[k] = uint8_t(i / kBlocks + k);
        // Eight frames share one millisecond, which makes 8,000 per second. Over the 480,000
        // frames, tick time advances by 60,000 ms and the date by 60 s, so both clocks keep the
        // same pace.
        if (i % 8 == 0)
            ++ms;
        if (i % 8000 == 0)
            now = now.addSecs(1);
        Modultest_Forward_Msg(m);
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    // The time is taken before this line, so whatever stopping the recording costs is not in the
    // figure. The row count is read after it.
    w->chRecord->setChecked(false);
    std::printf("live recording, slider 0: %d frames (60 s at 8,000/s) decoded in %.2f s (limit < 60 s), %d rows "
                "logged\n",
                frames, s, gModtestLogWritten);
    kiv::moduletest::setModuleTestClock(real);
    w->close();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
    // before that. A value set by the caller is kept, which allows a run on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering shows each figure as soon as its line is complete, even when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    kivtest::resetAllState();
    kivtest::profiles::language(2);
    // Prompts are answered at once so that no stage stops at a dialog. Input requests get a fixed
    // date text in place of their default.
    P::setScriptedHandler([](const P::Request& r) {
        P::Answer a = P::defaultAnswer(r);
        if (r.kind == P::Request::Kind::Input)
            a.text = QStringLiteral("01.01.2027 00:00");
        return a;
    });
    fillTables();
    QTemporaryDir dir;
    pacedBus();
    // The first argument replaces the record count, for example 50000 for a quick run.
    traConversion(dir, argc > 1 ? std::atoi(argv[1]) : 1000000);
    liveRecording(dir);
    return 0;
}
