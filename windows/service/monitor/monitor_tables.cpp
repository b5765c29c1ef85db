/*
 * Keeps the monitor's own copy of the shared CAN tables and derives from such lists what the
 * window needs. takeSharedTables fills the copy; layoutTables then splits the data points into
 * grid rows and a send list, receiverTables converts the lists for the decoder, and buildSendFrame
 * packs a block's default values into a frame. Blocks and data points are joined by block name,
 * and numbers held as text go through readsAsOne or wholeNumber.
 */
#include "windows/service/monitor/monitor_tables.h"

#include "windows/service/monitor/monitor_bits.h"

#include <unordered_map>

namespace kiv::monitor {
namespace {

// A field missing from this comparison, or from sameDp, could change in the shared tables without
// takeSharedTables noticing.
bool sameBlock(const CAN_BLOCK_STR& a, const CAN_BLOCK_STR& b)
{
    return a.can_bus == b.can_bus && a.name == b.name && a.can_id == b.can_id &&
           a.can_id_extended == b.can_id_extended && a.send_Period_ms_max == b.send_Period_ms_max &&
           a.send_Period_ms_min == b.send_Period_ms_min && a.data_length == b.data_length && a.send == b.send &&
           a.can_bus_gw == b.can_bus_gw && a.can_id_mask == b.can_id_mask && a.hide == b.hide &&
           a.mux_start == b.mux_start && a.mux_length == b.mux_length && a.mux_val == b.mux_val &&
           a.mux_val_num == b.mux_val_num && a.can_id_num == b.can_id_num && a.send_num == b.send_num;
}

bool sameDp(const CAN_DP_STR& a, const CAN_DP_STR& b)
{
    return a.variable_Name == b.variable_Name && a.CAN_Block_Name == b.CAN_Block_Name &&
           a.block_index == b.block_index && a.bit_start == b.bit_start && a.bit_length == b.bit_length &&
           a.datatype == b.datatype && a.is_signed == b.is_signed && a.dataformat == b.dataformat &&
           a.eeprom_init_id == b.eeprom_init_id && a.unit == b.unit && a.factor == b.factor &&
           a.offset == b.offset && a.decimal_point == b.decimal_point && a.default_value == b.default_value &&
           a.output_format == b.output_format && a.enum_ == b.enum_ && a.hide == b.hide &&
           a.default_num == b.default_num && a.default_text == b.default_text;
}

template <class T, class Eq>
bool sameList(const std::vector<T>& a, const std::vector<T>& b, Eq eq)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i]))
            return false;
    return true;
}

std::unordered_map<QString, int> firstBlockByName(const CanBlockList& blocks)
{
    std::unordered_map<QString, int> m;
    // emplace keeps the first of several blocks with the same name, the one buildSendFrame's
    // search also finds.
    for (size_t i = 0; i < blocks.size(); ++i)
        m.emplace(blocks[i].name, int(i));
    return m;
}

} // namespace

MonitorTables& monitorTables()
{
    static MonitorTables t;
    return t;
}

bool takeSharedTables(bool force)
{
    MonitorTables& t = monitorTables();
    // The counts are kept apart from the lists, so they are clamped to stop the copies below from
    // running past the end.
    const size_t nb = size_t(std::clamp<int>(gCAN_Block_Count, 0, int(gCAN_Block.size())));
    const size_t nd = size_t(std::clamp<int>(gCAN_DP_Count, 0, int(gCAN_DP.size())));
    CanBlockList blocks(gCAN_Block.begin(), gCAN_Block.begin() + std::ptrdiff_t(nb));
    CanDpList dps(gCAN_DP.begin(), gCAN_DP.begin() + std::ptrdiff_t(nd));
    // Compares with the source copies, not with t.blocks and t.dps, so edits to the working lists
    // survive until the shared tables themselves change or force is set.
    if (!force && t.taken && sameList(blocks, t.srcBlocks, sameBlock) && sameList(dps, t.srcDps, sameDp))
        return false;
    t.srcBlocks = blocks;
    t.srcDps = dps;
    t.blocks = std::move(blocks);
    t.dps = std::move(dps);
    t.taken = true;
    return true;
}

// Compares as a number, so "1", " 1 " and "1.0" all count, while empty text does not.
bool readsAsOne(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v == 1;
}

// Empty text and fractions such as "8.5" do not parse and give 0; ok tells that apart from a real
// 0.
int32_t wholeNumber(const QString& text, bool* ok)
{
    bool good = false;
    const int32_t v = text.trimmed().toInt(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

// Text and number change together because layoutTables reads send while receiverTables passes on
// send_num. Any text that does not read as one, even an empty one, becomes "1".
void swapSendDirection(CanBlockList& blocks)
{
    for (CAN_BLOCK_STR& b : blocks) {
        if (readsAsOne(b.send)) {
            b.send = QStringLiteral("0");
            b.send_num = 0;
        } else {
            b.send = QStringLiteral("1");
            b.send_num = 1;
        }
    }
}

// dpRow is taken after the push, so rows count from 1 as in MonitorModel::setValue, and 0 means no
// row. Three data points whose blocks have send 1, 0, 1 give dpRow 1, 0, 2 and a sendList holding
// index 1. A data point with an unknown block gets neither.
MonitorLayout layoutTables(const CanBlockList& blocks, const CanDpList& dps)
{
    MonitorLayout l;
    l.dpRow.assign(dps.size(), 0);
    const auto byName = firstBlockByName(blocks);
    for (size_t j = 0; j < dps.size(); ++j) {
        auto it = byName.find(dps[j].CAN_Block_Name);
        if (it == byName.end())
            continue;
        if (readsAsOne(blocks[size_t(it->second)].send)) {
            l.rows.push_back({int(j), dps[j].variable_Name, dps[j].unit});
            l.dpRow[j] = int16_t(l.rows.size());
        } else {
            l.sendList.push_back(int(j));
        }
    }
    return l;
}

// Order and count are kept, so an index into dps, and with it dpRow, also fits the result.
kiv::moduletest::ModtestTables receiverTables(const CanBlockList& blocks, const CanDpList& dps)
{
    kiv::moduletest::ModtestTables t;
    t.blocks.reserve(blocks.size());
    for (const CAN_BLOCK_STR& b : blocks) {
        kiv::moduletest::ModtestBlock m{b.name, b.can_id_num, b.send_num, b.mux_start, b.mux_length, b.mux_val_num};
        m.extended = wholeNumber(b.can_id_extended) != 0 ? 1 : 0;
        t.blocks.push_back(m);
    }
    t.dps.reserve(dps.size());
    for (const CAN_DP_STR& d : dps)
        t.dps.push_back({d.variable_Name, d.CAN_Block_Name, d.bit_start, d.bit_length, d.is_signed, d.dataformat,
                         d.unit, d.factor, d.offset, d.decimal_point, d.output_format});
    return t;
}

// Turns a negative value into its n-bit two's complement pattern as a positive number: with length
// 8, -1 becomes 127 + 128 = 255 and -128 becomes 128. At length 32 raw already is that pattern.
int32_t foldSigned(const CAN_DP_STR& dp, int32_t raw)
{
    const int32_t n = wholeNumber(dp.bit_length);
    if (dp.is_signed == 1 && n >= 1 && n < 32 && raw < 0) {
        const uint32_t half = uint32_t(1) << (n - 1);
        return int32_t((uint32_t(raw) & (half - 1)) + half);
    }
    return raw;
}

bool buildSendFrame(const CanBlockList& blocks, const CanDpList& dps, int dp, CAN_Message& frame)
{
    if (dp < 0 || dp >= int(dps.size()))
        return false;
    const QString& blockName = dps[size_t(dp)].CAN_Block_Name;
    const CAN_BLOCK_STR* block = nullptr;
    for (const CAN_BLOCK_STR& b : blocks)
        if (b.name == blockName) {
            block = &b;
            break;
        }
    if (!block)
        return false;
    // Must start at zero because the encoder only ORs. Every data point of the block contributes
    // its default_num, not just the chosen one.
    ModtestImage image{};
    for (const CAN_DP_STR& d : dps)
        if (d.CAN_Block_Name == blockName)
            Modultest_Encode_Value(image, wholeNumber(d.bit_start), wholeNumber(d.bit_length), d.default_num,
                                   d.dataformat);
    const int32_t muxLen = wholeNumber(block->mux_length);
    if (muxLen > 0)
        Modultest_Encode_Value(image, wholeNumber(block->mux_start), muxLen, block->mux_val_num, 0);
    // The hex prefix is optional and case does not matter: " 0x1a0 " and "1A0" both give 416.
    QString id = block->can_id.trimmed().toUpper();
    id.remove(QStringLiteral("0X"));
    frame = CAN_Message{};
    frame.ID = int32_t(id.toUInt(nullptr, 16));
    frame.MSGTYPE = wholeNumber(block->can_id_extended) != 0 ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
    // Clamped to the eight bytes of the image; a length that does not parse gives a frame without
    // data.
    frame.LEN = uint8_t(std::clamp(wholeNumber(block->data_length), 0, 8));
    for (int i = 0; i < frame.LEN; ++i)
        frame.DATA[i] = image[size_t(i)];
    return true;
}

} // namespace kiv::monitor
