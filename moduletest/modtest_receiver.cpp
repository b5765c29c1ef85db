/*
 * Decodes CAN messages into data point values, shows them through a replaceable view and, while
 * recording, buffers changed values for batched writing. Modultest_Set_Tables has to run first,
 * since it builds the lookups and sizes the state per grid row. A message then goes from
 * CAN_Extern_Modultest_CAN_Receive, which picks one block, to decodeBlock, which handles that
 * block's data points and calls flush when a batch is due. Buffer, counters and row state are
 * globals shared by decoding, flushing and the start and stop of a recording.
 */
#include "moduletest/modtest_receiver.h"

#include "platform/state/port.h"

#include "moduletest/modtest_bits.h"
#include "flasher/protocol/tick.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>

KIV_DEFINE_GLOBALS(KIV_MODTEST_GLOBALS)

namespace kiv::moduletest {
namespace {

namespace P = kiv::prompt;

constexpr const char* kTitle = "CAN_Extern_Modultest_CAN_Receive";
// Waiting rows are written once 5000 have gathered or more than 10000 ms have passed since the
// last write, whichever comes first.
constexpr int32_t kFlushRows = 5000;
constexpr int64_t kFlushMs = 10000;

// Both lookups hold positions in the copied vectors, so a change to tables requires building them
// again, as Modultest_Set_Tables does.
struct Prepared {
    ModtestTables tables;
    std::unordered_map<int32_t, std::vector<int>> blocksById;   // block indexes in table order
    std::vector<std::vector<int>> dpsOfBlock;                   // data point indexes in table order
    std::unordered_set<int> hexReported;                        // data points whose range box was shown
};

Prepared& prepared()
{
    static Prepared p;
    return p;
}

ModuleTestView noView() { return {}; }
using ViewSlot = kiv::state::PortSlot<ModuleTestView, noView>;
ModuleTestView& view() { return ViewSlot::get(); }

ModuleTestClock defaultClock()
{
    ModuleTestClock c;
    // A tick count above 2147483647 turns negative in this cast; decodeBlock allows for that when
    // it checks the flush time.
    c.tick = [] { return int32_t(kiv::protocol::tickMs()); };
    c.now = [] { return QDateTime::currentDateTime(); };
    return c;
}

using ClockSlot = kiv::state::PortSlot<ModuleTestClock, defaultClock>;
ModuleTestClock& rxClock() { return ClockSlot::get(); }

// Blanks around the number are accepted. Empty text, a fraction or a value beyond 32 bits gives
// nullopt, so a caller that wants empty to mean 0 has to test for it first.
std::optional<int32_t> number(const QString& text)
{
    bool ok = false;
    const int32_t v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(v) : std::nullopt;
}

QString generalNumber(double v)
{
    QLocale l = QLocale::system();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'g', 15);
}

// With decimals below 1 the value is not rounded to a whole number but shown with up to 15
// significant digits: 12.5 stays 12.5 at 0 decimals and gets a second decimal place at 2.
QString valueText(double v, int16_t decimals)
{
    if (decimals >= 1) {
        QLocale l = QLocale::system();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v, 'f', decimals);
    }
    return generalNumber(v);
}

void resetRows()
{
    // The month-old time lets a row's first value pass any shorter log cycle at once, and the
    // start text makes that value count as changed unless it reads the same.
    const QDateTime monthAgo = rxClock().now().addMonths(-1);
    for (Modultest_Row_State& r : gModtestRowLast)
        r = {QStringLiteral("1955677111"), monthAgo};
}

// Second boundaries between two times (floor of both in whole seconds).
int64_t secondBoundaries(const QDateTime& from, const QDateTime& to)
{
    // Integer division rounds toward zero, so times before 1970 are rounded down by hand: -1 ms
    // belongs to second -1.
    auto secs = [](const QDateTime& t) {
        const int64_t ms = t.toMSecsSinceEpoch();
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    };
    // This counts boundaries, not elapsed time: from 10.9 s to 11.1 s gives 1, from 10.0 s to 10.9
    // s gives 0.
    return secs(to) - secs(from);
}

QString counterText()
{
    return QString::number(gModtestLogTotal) + QStringLiteral(" / ") +
           QString::number(int64_t(gModtestLogTotal) + gModtestLogCount);
}

// Writes the waiting rows: true when written (or nothing waited).
bool flush(int32_t tick)
{
    if (gModtestLogCount <= 0)
        return true;
    ModuleTestView& v = view();
    static bool writing = false;
    // A call that arrives while writeLog is still running must not write the same rows twice. It
    // returns true, so true does not prove that the buffer is empty.
    if (writing)
        return true;
    const int32_t count = gModtestLogCount;
    writing = true;
    const int16_t r = v.writeLog ? v.writeLog(gModtestLogBuf, count) : int16_t(6);
    writing = false;
    if (r == 0) {
        // rows added while the write ran wait for the next one
        const int32_t written = std::min<int32_t>(count, gModtestLogCount);
        // The written rows move from the waiting count to the total, which leaves the sum
        // unchanged, and Message_number is taken from that sum. With 5000 rows written and 2 added
        // meanwhile, the total is 5000, 2 wait, and the next number is 5002.
        gModtestLogTotal += written;
        gModtestLogBuf.erase(gModtestLogBuf.begin(), gModtestLogBuf.begin() + written);
        gModtestLogCount -= written;
        gModtestLastFlush = tick;
        if (v.setRecordCounter)
            v.setRecordCounter(counterText());
        return true;
    }
    // Recording is switched off before the view and the box are called, so a
    // Modultest_Stop_Recording reached from there does not try the failed write again.
    gModtestRecording = 0;
    if (v.clearRecord)
        v.clearRecord();
    P::msgBox(LNG_Get_Text(2697), P::OkOnly | P::Critical, kTitle);
    return false;
}

// A decoding failure: the two boxes and the window unloaded while the error handlers are on;
// otherwise the data point's cell shows the error marker.
void decodeFailure(int step, const QString& what, int blockIndex, int dpIndex, const CAN_Message& msg)
{
    const Prepared& p = prepared();
    const ModtestBlock* b = blockIndex >= 0 ? &p.tables.blocks[size_t(blockIndex)] : nullptr;
    const ModtestDp* d = dpIndex >= 0 ? &p.tables.dps[size_t(dpIndex)] : nullptr;
    // With the handlers off, a failure that has no data point, such as one in the multiplexer
    // check, shows nothing.
    if (!gErrorHandlersOn) {
        if (d && dpIndex < int(gModtestDpRow.size()) && view().setCell)
            view().setCell(gModtestDpRow[size_t(dpIndex)], QString::fromLatin1(kModtestHexErrorText));
        return;
    }
    QString first = LNG_Get_Text(2788) + QString::number(step) + QStringLiteral(": \"") + what +
                    QStringLiteral("\"\ni=") + QString::number(blockIndex) + QStringLiteral(", j=") +
                    QString::number(dpIndex) + QStringLiteral(", DP_MAX=") + QString::number(p.tables.dps.size()) +
                    QStringLiteral("\n") + LNG_Get_Text(2789) + (b ? b->name : QString()) + LNG_Get_Text(2790) +
                    QString::number(uint32_t(msg.ID), 16).toUpper() + QStringLiteral("h");
    P::msgBox(first, P::OkOnly | P::Critical, kTitle);
    if (d)
        P::msgBox(QStringLiteral("Bitstart=") + d->bit_start + QStringLiteral("\nBitlength=") + d->bit_length +
                      QStringLiteral("\nDataformat=") + QString::number(d->dataformat),
                  P::OkOnly | P::Critical, kTitle);
    if (view().unloadWindow)
        view().unloadWindow();
}

void decodeBlock(int i, const CAN_Message& msg, const QString& timeText, int16_t force, int32_t tick)
{
    Prepared& p = prepared();
    const ModtestBlock& blk = p.tables.blocks[size_t(i)];
    ModuleTestView& v = view();
    const int speed = v.refreshSpeed ? v.refreshSpeed() : 100;
    // Speed 100 gives 0 ms, 50 gives 500 ms and 0 gives 1000 ms. The test below needs more than
    // the interval, so even at speed 100 a second message in the same tick is skipped.
    const int64_t interval = int64_t(100 - speed) * 10;
    for (int j : p.dpsOfBlock[size_t(i)]) {
        const ModtestDp& dp = p.tables.dps[size_t(j)];
        if (j >= int(gModtestDpRow.size()))
            continue;
        const int row = gModtestDpRow[size_t(j)];
        // Rows count from 1; a data point placed at row 0 or below is neither shown nor logged.
        if (row <= 0 || row >= int(gModtestRowTick.size()))
            continue;
        // a field reaching beyond the frame's length (but within the record) is neither
        // shown nor logged; one beyond the record is the table's fault, reported below
        {
            const std::optional<int32_t> s = number(dp.bit_start), n = number(dp.bit_length);
            if (s && n && *s >= 0 && *n >= 1 && *n <= 32) {
                // Index of the last byte the field touches. Start 28 and length 8 give 3 + (4 + 7)
                // / 8 = 4, so a frame with LEN 4 is skipped, while start 24 ends in byte 3 and is
                // decoded.
                const int last = *s / 8 + ((*s % 8) + *n - 1) / 8;
                if (last <= 8 && last >= int(msg.LEN))
                    continue;
            }
        }
        // 3: refresh interval
        if (force == 0 && std::llabs(int64_t(tick) - gModtestRowTick[size_t(row)]) <= interval)
            continue;
        // Noted before decoding, so a data point that fails also waits for its interval before the
        // next try, unless force is set.
        gModtestRowTick[size_t(row)] = tick;
        // 4: the field
        const std::optional<int32_t> start = number(dp.bit_start);
        const std::optional<int32_t> length = number(dp.bit_length);
        if (!start || !length) {
            decodeFailure(4, QStringLiteral("bit start or length is no number"), i, j, msg);
            // With the handlers on, decodeFailure has already asked for the window to be unloaded,
            // so the rest of the block is dropped; otherwise just this data point is given up.
            if (gErrorHandlersOn)
                return;
            continue;
        }
        uint32_t raw = 0;
        QString err;
        if (CAN_Msg_Get_Bits(msg, *start, *length, dp.dataformat, raw, &err) != 0) {
            decodeFailure(4, err, i, j, msg);
            if (gErrorHandlersOn)
                return;
            continue;
        }
        // 5-6: number and value
        double num;
        if (dp.is_signed == 1 && *length < 32) {
            // Two's complement for short fields: m is the sign bit. Length 8 and raw 0xFE give m =
            // 128 and 126 - 128 = -2.
            const uint32_t m = uint32_t(1) << (*length - 1);
            num = (raw & m) ? double(int64_t(raw & (m - 1)) - int64_t(m)) : double(raw);
        } else if (dp.is_signed == 1) {
            num = double(int32_t(raw));
        } else {
            num = double(raw);
        }
        const double value = num * dp.factor + dp.offset;
        // 7: text
        QString text;
        bool hexError = false;
        if (dp.output_format.toUpper() == QLatin1String("HEX")) {
            // The range test and the hexadecimal text use the scaled value, not the raw one.
            if (value < 0 || value >= 4294967296.0) {
                hexError = true;
                text = QString::fromLatin1(kModtestHexErrorText);
                // insert reports true just the first time, so a data point shows this box once
                // until the tables are set again.
                if (p.hexReported.insert(j).second)
                    P::msgBox(LNG_Get_Text(2760) + QStringLiteral("4294967296") + LNG_Get_Text(2761) +
                                  generalNumber(value) + QStringLiteral("!\nBlock=") + blk.name +
                                  QStringLiteral(", DP=") + dp.variable_Name + QStringLiteral("\nRohwert=") +
                                  QString::number(int32_t(raw)),
                              P::OkOnly | P::Critical, kTitle);
            } else {
                // A value such as 4294967295.6 passes the range test but rounds up to 4294967296;
                // the minimum brings it back to the largest 32-bit number.
                const double r = std::nearbyint(value);
                text = QStringLiteral("0x") + QString::number(uint32_t(std::min(r, 4294967295.0)), 16).toUpper();
            }
        } else {
            text = valueText(value, dp.decimal_point);
        }
        // 8: grid
        if (v.setCell)
            v.setCell(row, text);
        // 9: logging
        if (gModtestRecording == 0)
            continue;
        bool logged = false;
        Modultest_Row_State& last = gModtestRowLast[size_t(row)];
        const QDateTime now = rxClock().now();
        // The comparison is with the last logged text, so a change held back by the cycle is
        // logged later if the value still differs. The boundary count must exceed the cycle: with
        // cycle 1 and a last entry at 10.9 s, 11.1 s is too early and 12.0 s is logged.
        if (!hexError && text != last.text &&
            (gModtestLogCycle == 0 || secondBoundaries(last.time, now) > gModtestLogCycle)) {
            last.text = text;
            last.time = now;
            Modultest_Log_Row r;
            r.Message_number = gModtestLogTotal + gModtestLogCount;
            r.Time_Stamp = timeText.isEmpty() ? modtestTimeText(now) : timeText;
            r.Symbol = blk.name;
            r.Variable = dp.variable_Name;
            r.SValue = text;
            r.Einheit = dp.unit;
            // Cuts the buffer to the counted rows, so the new row lands at index gModtestLogCount.
            gModtestLogBuf.resize(size_t(gModtestLogCount));
            gModtestLogBuf.push_back(std::move(r));
            ++gModtestLogCount;
            logged = true;
            if (v.setRecordCounter)
                v.setRecordCounter(counterText());
        }
        // After the tick wraps to negative, the 64-bit difference to the old flush time would be
        // about 4 billion ms and the write due at once. INT32_MIN is the first tick after the
        // wrap, so the 10 seconds run from there.
        if (tick < 0 && gModtestLastFlush >= 0)
            gModtestLastFlush = INT32_MIN;
        // Checked even when nothing was logged this time, so waiting rows still get written while
        // the values stand still.
        const bool due = std::llabs(int64_t(tick) - gModtestLastFlush) > kFlushMs && gModtestLogCount > 0;
        if (due || (logged && gModtestLogCount >= kFlushRows))
            flush(tick);
    }
    // 10: receive indicator
    if (v.receiveIndicator)
        v.receiveIndicator();
}

} // namespace

void setModuleTestView(ModuleTestView v) { ViewSlot::set(std::move(v)); }
ModuleTestView& moduleTestView() { return view(); }
void setModuleTestClock(ModuleTestClock c) { ClockSlot::set(std::move(c)); }
void resetModuleTestClock() { ClockSlot::reset(); }
ModuleTestClock& moduleTestClock() { return rxClock(); }

QString modtestTimeText(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

const ModtestTables& modtestTables() { return prepared().tables; }

void resetModuleTest()
{
    prepared() = Prepared{};
    ViewSlot::reset();
    resetModuleTestClock();
    KIV_RESET_GLOBALS(KIV_MODTEST_GLOBALS)
}

namespace {
// Compares the globals alone; the tables, view and clock are reset by resetModuleTest but not
// checked here.
bool moduleTestAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_MODTEST_GLOBALS); }
} // namespace

KIV_REGISTER_RESET(Stores, resetModuleTest, &moduleTestAtDefaults)

} // namespace kiv::moduletest

using namespace kiv::moduletest;

void Modultest_Set_Tables(const ModtestTables& tables, const std::vector<int16_t>& dpRows)
{
    Prepared& p = prepared();
    // Starting from an empty Prepared also forgets which data points have shown their range box.
    p = Prepared{};
    p.tables = tables;
    for (size_t i = 0; i < tables.blocks.size(); ++i)
        p.blocksById[tables.blocks[i].can_id].push_back(int(i));
    std::unordered_map<QString, std::vector<int>> byName;
    for (size_t j = 0; j < tables.dps.size(); ++j)
        byName[tables.dps[j].CAN_Block_Name].push_back(int(j));
    p.dpsOfBlock.resize(tables.blocks.size());
    for (size_t i = 0; i < tables.blocks.size(); ++i) {
        // Names must match exactly, including case. Blocks with the same name all get its data
        // points, and a data point whose name matches no block is not decoded.
        auto it = byName.find(tables.blocks[i].name);
        if (it != byName.end())
            p.dpsOfBlock[i] = it->second;
    }
    gModtestDpRow.assign(tables.dps.size(), 0);
    int maxRow = 0;
    for (size_t j = 0; j < tables.dps.size(); ++j) {
        // Data points beyond the end of dpRows get row j + 1: with two data points and dpRows {5},
        // the rows are 5 and 2.
        gModtestDpRow[j] = j < dpRows.size() ? dpRows[j] : int16_t(j + 1);
        maxRow = std::max(maxRow, int(gModtestDpRow[j]));
    }
    // One entry more than the highest row, because rows are used directly as indexes and index 0
    // stays free.
    gModtestRowTick.assign(size_t(maxRow) + 1, 0);
    gModtestRowLast.assign(size_t(maxRow) + 1, Modultest_Row_State{});
    resetRows();
    gModtestLogBuf.clear();
    gModtestLogBuf.reserve(10001);
    gModtestLogCount = 0;
}

void Modultest_Start_Recording(int32_t logCycleSeconds)
{
    resetRows();
    gModtestRecording = 1;
    // Message_number starts again at 0, as it is the sum of these two counters.
    gModtestLogTotal = 0;
    gModtestLogCount = 0;
    gModtestLogBuf.clear();
    gModtestLogCycle = logCycleSeconds;
}

void Modultest_Stop_Recording()
{
    // the rows still waiting are written, not dropped at the next start; rows that arrive
    // during the write are written after it
    while (gModtestRecording != 0 && gModtestLogCount > 0) {
        const int32_t before = gModtestLogCount;
        // The second test ends the loop when flush returns true without writing, which happens
        // while another write is running; otherwise it would repeat forever.
        if (!flush(rxClock().tick()) || gModtestLogCount >= before)
            break;
    }
    gModtestRecording = 0;
}

bool Modultest_Write_Waiting()
{
    return gModtestRecording == 0 || flush(rxClock().tick());
}

void Modultest_Forward_Msg(const CAN_Message& msg)
{
    // No time text is passed, so logged rows get the clock's time, and force 0 keeps the refresh
    // interval in effect.
    if (msg.LEN > 0 && gModtestActive == 1)
        CAN_Extern_Modultest_CAN_Receive(msg, QString(), 0);
}

void CAN_Extern_Modultest_CAN_Receive(const CAN_Message& msg, const QString& timeText, int16_t force)
{
    Prepared& p = prepared();
    auto it = p.blocksById.find(msg.ID);
    if (it == p.blocksById.end())
        return;
    const int32_t tick = rxClock().tick();
    const int16_t ext = (msg.MSGTYPE & MSGTYPE_EXTENDED) ? 1 : 0;
    int chosen = -1, firstById = -1;
    for (int i : it->second) {
        const ModtestBlock& b = p.tables.blocks[size_t(i)];
        if (b.send != 1)
            continue;
        // An empty length counts as 0 and means that the block has no multiplexer; text that is no
        // number ends the whole message as a failure.
        const QString lenText = b.mux_length.trimmed();
        const std::optional<int32_t> muxLen = lenText.isEmpty() ? std::optional<int32_t>(0) : number(lenText);
        const std::optional<int32_t> muxStart = b.mux_start.trimmed().isEmpty() ? std::optional<int32_t>(0)
                                                                                : number(b.mux_start);
        if (!muxLen || !muxStart) {
            decodeFailure(1, QStringLiteral("multiplexer start or length is no number"), i, -1, msg);
            return;
        }
        if (*muxLen > 0) {
            uint32_t mux = 0;
            QString err;
            // The multiplexer is read in Intel order whatever byte order the block's data points
            // use.
            if (CAN_Msg_Get_Bits(msg, *muxStart, *muxLen, 0, mux, &err) != 0) {
                decodeFailure(1, err, i, -1, msg);
                return;
            }
            // Compared in 64 bits, so a negative mux_val cannot match a large unsigned multiplexer
            // value.
            if (int64_t(mux) != int64_t(b.mux_val))
                continue;
        }
        // the first block of the frame's type; only when there is none, the first by identifier
        if (b.extended < 0 || b.extended == ext) {
            // Tables from modtestTablesFromProject leave extended at -1, so with them the first
            // block that passes the multiplexer check is taken.
            chosen = i;
            break;
        }
        if (firstById < 0)
            firstById = i;
    }
    if (chosen < 0)
        chosen = firstById;
    if (chosen >= 0)
        decodeBlock(chosen, msg, timeText, force, tick);
}
