/*
 * Checks CAN blocks, data points and gateway routes against each other, the pin names and the
 * hardware's bus mask. Run takes blocks first, then data points, then routes, and keeps going
 * after a finding, so one pass reports problems from all three. Inside a chain of tests the first
 * failing field ends that chain, while the other chains for the same row still run.
 * prepareOverlaps has to come before the data points, because checkDataPoint reads the flags it
 * leaves in m_overlapsEarlier. Findings numbers the messages and decides the result code.
 */
#include "codegen/checks/can_db_check.h"

#include "codegen/checks/can_readings.h"
#include "codegen/checks/findings.h"
#include "codegen/codegen_globals.h"
#include "codegen/name_check.h"
#include "codegen/writers/table_names.h"
#include "moduletest/modtest_bits.h"
#include "projectdb/dbaccess/db_fields.h"
#include "shell/texts/lng.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

namespace kiv::codegen {

namespace {

QString T(int16_t id) { return LNG_Get_Text(id); }
// strictNumber can come back empty, so numeric tells whether a field is a number at all; lead
// always yields a double and suits comparisons that must also work on fields already reported.
bool numeric(const QString& s) { return kiv::db::strictNumber(s).has_value(); }
double lead(const QString& s) { return kiv::db::leadingNumber(s); }

// Removes only the space character at both ends; tabs and other white space stay, unlike with
// QString::trimmed.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

bool startsWithDigit(const QString& s) { return !s.isEmpty() && s[0] >= u'0' && s[0] <= u'9'; }
// Catches a prefix typed with the letter O instead of the digit zero, which gets a message of its
// own.
bool startsWithLetterOx(const QString& s) { return s.left(2).toUpper() == QStringLiteral("OX"); }

// One pass over one input. It keeps a reference to the input, which must outlive it, and its
// findings and reported names are not reset, so each check needs a new object.
class Run {
public:
    explicit Run(const CanCheckInput& in) : m_in(in), m_findings(2038)
    {
        // A mask text outside 1 to 4294967295 becomes 0, and then no bus exists. The text "5" is
        // binary 101, so buses 0 and 2 exist and m_busList becomes "0,2".
        const double m = std::nearbyint(lead(in.hwCanMask));
        m_mask = m > 0 && m < 4294967296.0 ? uint64_t(m) : 0;
        QStringList buses;
        for (int b = 0; b <= 4; ++b)
            if ((m_mask >> b) & 1)
                buses << QString::number(b);
        m_busList = buses.join(u',');
    }

    int16_t run(QString& text)
    {
        for (size_t a = 0; a < m_in.blocks.size(); ++a)
            checkBlock(a);
        prepareOverlaps();
        for (size_t i = 0; i < m_in.dataPoints.size(); ++i)
            checkDataPoint(i);
        for (size_t k = 0; k < m_in.routes.size(); ++k)
            checkRoute(k);
        return m_findings.finish(text);
    }

private:
    // busNumber returns 0 to 30 or nothing, which keeps the shift within the width of the mask.
    bool busExists(const QString& busText) const
    {
        const auto n = busNumber(busText);
        return n && ((m_mask >> *n) & 1) != 0;
    }
    void blockFinding(const CAN_BLOCK_STR& b, const QString& rest) { m_findings.add(T(2039) + b.name + rest); }
    void dpFinding(const CAN_DP_STR& p, const QString& rest) { m_findings.add(T(2040) + p.variable_Name + rest); }

    // Reports the first failing field and returns true if there was one, the reverse of muxChain
    // and maskChain. The order decides the message: "1a-b" is reported for its hyphen, not for its
    // leading digit.
    bool fieldChain(const CAN_BLOCK_STR& b)
    {
        int16_t id = 0;
        const auto dlc = kiv::db::strictNumber(b.data_length);
        if (b.name.isEmpty())
            id = 2042;
        else if (b.can_id.isEmpty())
            id = 2043;
        else if (b.can_id_extended != QStringLiteral("1") && b.can_id_extended != QStringLiteral("0"))
            id = 2044;
        else if (!numeric(b.send_Period_ms_max))
            id = 2045;
        else if (!numeric(b.send_Period_ms_min))
            id = 2046;
        else if (!dlc || *dlc < 0 || *dlc > 8)
            id = 2047;
        else if (b.send != QStringLiteral("1") && b.send != QStringLiteral("0"))
            id = 2048;
        else if (b.name.contains(u'-'))
            id = 2049;
        else if (b.name.contains(u' '))
            id = 2050;
        else if (startsWithDigit(b.name))
            id = 2051;
        if (id == 0)
            return false;
        blockFinding(b, T(id));
        return true;
    }

    // Runs only for a block that fieldChain passed, so the name is not empty here. Unlike the
    // chains, it reports each problem it finds.
    void nameAndBus(const CAN_BLOCK_STR& b)
    {
        for (const NameFinding& n : characterAndWordFindings(b.name, m_in.tableNames)) {
            if (n.kind == NameFinding::Forbidden)
                blockFinding(b, T(2054) + n.item + T(2055));
            else if (n.kind == NameFinding::Reserved)
                blockFinding(b, T(2056) + n.item + T(2057));
            else if (n.kind == NameFinding::Declared)
                blockFinding(b, T(2056) + n.item + T(4115));
        }
        if (!busExists(b.can_bus))
            blockFinding(b, T(2058) + b.can_bus + T(2059) + m_busList + T(2060));
        // An empty text or NONE means that the block has no gateway bus, so nothing is looked up.
        if (b.can_bus_gw != QStringLiteral("NONE") && !b.can_bus_gw.isEmpty() && !busExists(b.can_bus_gw))
            blockFinding(b, T(2162) + b.can_bus_gw + T(2163) + m_busList + T(2164));
    }

    void identifierChain(const CAN_BLOCK_STR& b, size_t index)
    {
        const QString d = hexDigits(b.can_id);
        const auto v = hexNumber(d);
        // A can_id of just "0x" leaves no digits and is reported by the block's position in the
        // list. A wholly empty can_id stays silent here because fieldChain tests for it.
        if (trimBlanks(d).isEmpty()) {
            if (!b.can_id.isEmpty())
                m_findings.add(T(2061) + QString::number(index) + T(2165));
        } else if (b.can_id.contains(u' ')) {
            blockFinding(b, T(2062));
        } else if (startsWithLetterOx(b.can_id)) {
            blockFinding(b, T(2178));
        } else if (!b.can_id.toUpper().contains(QStringLiteral("0X"))) {
            blockFinding(b, T(2063));
        } else if (!v) {
            blockFinding(b, T(2161));
        } else if (b.can_id_extended == QStringLiteral("1") && (d.size() > 8 || *v > 0x3FFFFFFFu)) {
            blockFinding(b, T(2065));
        } else if (b.can_id_extended == QStringLiteral("0") && (d.size() > 3 || *v > 0x7FFu)) {
            // The digits are counted as well as the value: "0x0123" leaves four digits and is
            // reported, although 0x123 is below 0x7FF.
            blockFinding(b, T(2066));
        }
    }

    // True when the multiplexer fields passed.
    bool muxChain(const CAN_BLOCK_STR& b)
    {
        // Emptiness is tested before the number so that a missing entry and a wrong one get
        // different messages. A length of 0 passes and stands for no multiplexer in the later
        // tests, but mux_val must be filled in even then.
        const auto ms = kiv::db::strictNumber(b.mux_start);
        const auto ml = kiv::db::strictNumber(b.mux_length);
        int16_t id = 0;
        if (b.mux_start.isEmpty())
            id = 2147;
        else if (!ms)
            id = 2148;
        else if (b.mux_length.isEmpty())
            id = 2149;
        else if (!ml)
            id = 2150;
        else if (*ms < 0 || *ms > 62)
            id = 2068;
        else if (*ml < 0 || *ml > 8)
            id = 2069;
        else if (b.mux_val.isEmpty())
            id = 2151;
        if (id != 0) {
            blockFinding(b, T(id));
            return false;
        }
        // Decimal is tried first, so "10" is ten; a text that is no decimal number is read as
        // hexadecimal, so "1F" is 31.
        std::optional<double> value = kiv::db::strictNumber(b.mux_val);
        if (!value) {
            const QString digits = hexDigits(b.mux_val);
            const auto h = hexNumber(digits);
            if (!h) {
                blockFinding(b, T(2071) + QStringLiteral("&H") + digits + T(2072));
                return false;
            }
            value = double(*h);
        }
        // The value has to fit one byte whatever the multiplexer's length is.
        if (*value < 0 || *value > 255) {
            blockFinding(b, T(2070));
            return false;
        }
        return true;
    }

    // A multiplexer whose bits lie beyond the data length, as for a data point.
    void muxWithinLength(const CAN_BLOCK_STR& b)
    {
        // Relies on muxChain having returned true; otherwise the optionals could be empty here.
        // With a data length of 2 there are 16 bits, so start 12 and length 8 end at 20 and are
        // reported.
        const double ms = std::nearbyint(*kiv::db::strictNumber(b.mux_start));
        const double ml = std::nearbyint(*kiv::db::strictNumber(b.mux_length));
        if (ml > 0 && 8 * lead(b.data_length) < ms + ml)
            blockFinding(b, T(4116));
    }

    // True when the mask is set and valid.
    bool maskChain(const CAN_BLOCK_STR& b)
    {
        // No mask is not a finding, but it returns false too, so that checkBlock skips
        // maskOverlap.
        if (b.can_id_mask == QStringLiteral("0") || b.can_id_mask.isEmpty())
            return false;
        const QString m = hexDigits(b.can_id_mask);
        const auto v = hexNumber(m);
        int16_t id = 0;
        if (startsWithLetterOx(b.can_id_mask))
            id = 2179;
        else if (!b.can_id_mask.toUpper().contains(QStringLiteral("0X")))
            id = 2073;
        else if (!v)
            id = 2074;
        else if (b.can_id_extended == QStringLiteral("1") && *v > 0x3FFFFFFFu)
            id = 2075;
        else if (b.can_id_extended == QStringLiteral("0") && *v > 0x7FFu)
            id = 2076;
        if (id == 0)
            return true;
        blockFinding(b, T(id));
        return false;
    }

    // Looks for other received blocks whose identifier also passes this block's mask. With
    // identifier 0x120 and mask 0x00F in an 11-bit block, the bits to match are 0x7F0; 0x125 gives
    // 0x120 under them and is reported, 0x130 does not. Only a's mask is applied, so two masked
    // blocks can be reported once from each side.
    void maskOverlap(const CAN_BLOCK_STR& a, size_t ai)
    {
        // Masks matter for reception only, so sent blocks are left out on both sides of the
        // comparison.
        if (lead(a.send) != 0)
            return;
        const auto ia = hexNumber(hexDigits(a.can_id));
        const auto mb = invertedMask(hexDigits(a.can_id_mask));
        if (!ia || !mb)
            return;
        const bool aMuxed = lead(a.mux_length) > 0;
        for (size_t bi = 0; bi < m_in.blocks.size(); ++bi) {
            const CAN_BLOCK_STR& b = m_in.blocks[bi];
            if (bi == ai || b.can_bus != a.can_bus || b.can_id_extended != a.can_id_extended || lead(b.send) != 0)
                continue;
            const auto ib = hexNumber(hexDigits(b.can_id));
            if (!ib || (*ib & *mb) != (*ia & *mb))
                continue;
            // Two multiplexed blocks may share an identifier as long as their multiplexer values
            // differ.
            if (aMuxed && lead(b.mux_length) > 0 && a.mux_val != b.mux_val)
                continue;
            m_findings.add(T(2077) + b.can_id + T(2078) + b.name + T(2079) + a.name + T(2080) + b.name + T(2081) + a.name +
                           QStringLiteral(" '."));
        }
    }

    // Compares with later blocks only, so a pair is looked at once. m_reportedBlocks is shared by
    // the duplicate test and the data point test: three blocks of one name give one finding, and a
    // data point of that name adds none. Clashes with pin names are reported apart from that.
    void crossChecks(const CAN_BLOCK_STR& a, size_t ai)
    {
        for (size_t bi = ai + 1; bi < m_in.blocks.size(); ++bi) {
            const CAN_BLOCK_STR& b = m_in.blocks[bi];
            if (b.name == a.name && !m_reportedBlocks.contains(a.name)) {
                m_findings.add(T(2041) + a.name + T(2082));
                m_reportedBlocks << a.name;
            }
            // Blocks of the same bus, identifier, identifier type and direction are accepted only
            // if they use the same multiplexer field with different values. Start 0 and length 8
            // with values 1 and 2 pass; starts 0 and 8 are reported even if the values differ.
            if (a.can_bus == b.can_bus && a.can_id == b.can_id && a.can_id_extended == b.can_id_extended && a.send == b.send &&
                !(a.mux_start == b.mux_start && a.mux_length == b.mux_length && a.mux_val != b.mux_val))
                m_findings.add(T(2041) + a.name + T(2180) + b.name + T(2181) + QStringLiteral("\r\n") + T(2182) + a.mux_start +
                               QStringLiteral(", ") + b.mux_start + T(2183) + a.mux_length + QStringLiteral(", ") +
                               b.mux_length + T(2184) + a.mux_val + QStringLiteral(", ") + b.mux_val + T(2185));
        }
        for (const CAN_DP_STR& p : m_in.dataPoints)
            if (p.variable_Name == a.name && !m_reportedBlocks.contains(a.name)) {
                m_findings.add(T(2041) + a.name + T(2083));
                m_reportedBlocks << a.name;
            }
        for (const PORT_PIN_DEF_STR& p : m_in.ports)
            if (p.name == a.name)
                m_findings.add(T(2041) + a.name + T(2084));
        for (const ANALOG_PIN_DEF_STR& p : m_in.analogs)
            if (p.name == a.name)
                m_findings.add(T(2041) + a.name + T(2085));
        for (const PWM_PIN_DEF_STR& p : m_in.pwms)
            if (p.name == a.name)
                m_findings.add(T(2041) + a.name + T(2086));
        // Only the last characters are compared, so the two texts may name the bus in different
        // ways and still count as the same bus.
        if (a.can_bus_gw.right(1) == a.can_bus.right(1) && a.can_bus_gw != QStringLiteral("NONE"))
            blockFinding(a, T(2087) + a.can_bus_gw + T(2088));
    }

    // Name and bus tests need sound fields and wait for fieldChain; the identifier, multiplexer
    // and mask tests run in any case. maskOverlap and muxWithinLength depend on the chain before
    // them having passed.
    void checkBlock(size_t ai)
    {
        const CAN_BLOCK_STR& a = m_in.blocks[ai];
        if (!fieldChain(a))
            nameAndBus(a);
        identifierChain(a, ai);
        // Tested again outside fieldChain, so a length above 8 is reported even if that chain
        // stopped at an earlier field.
        if (lead(a.data_length) > 8)
            blockFinding(a, T(2067));
        if (muxChain(a))
            muxWithinLength(a);
        if (maskChain(a))
            maskOverlap(a, ai);
        crossChecks(a, ai);
    }

    // If several blocks have the name, the first one counts. The pointer leads into m_in.blocks.
    const CAN_BLOCK_STR* blockNamed(const QString& name) const
    {
        for (const CAN_BLOCK_STR& b : m_in.blocks)
            if (b.name == name)
                return &b;
        return nullptr;
    }

    // The range chain B1..B6 and R1; true when the data point goes on to the overlap tests.
    bool rangeChain(const CAN_DP_STR& p, bool report)
    {
        // The same tests serve two callers: prepareOverlaps passes report as false to sort out
        // unusable points silently, and checkDataPoint passes true to write the message. Without
        // the flag each finding would appear twice.
        const double s = lead(p.bit_start), l = lead(p.bit_length);
        const auto sv = kiv::db::strictNumber(p.bit_start);
        const auto lv = kiv::db::strictNumber(p.bit_length);
        int16_t id = 0;
        if (s + l > 64)
            id = 2102;
        else if (l == 0)
            id = 2103;
        else if (l > 32)
            id = 2104;
        else if (sv && lv && std::fmod(std::nearbyint(*sv), 8.0) + *lv > 32)
            id = 2105;
        else if (lv && *lv < 2 && p.is_signed == 1) {
            if (report)
                m_findings.add(T(2040) + p.variable_Name + T(2106) + p.bit_length + T(2107));
            return false;
        } else if (!blockNamed(p.CAN_Block_Name))
            id = 2108;
        if (id != 0) {
            if (report)
                dpFinding(p, T(id));
            return false;
        }
        // Cannot be null here, because an unknown block has set an id above and returned.
        const CAN_BLOCK_STR* b = blockNamed(p.CAN_Block_Name);
        // A data length of 4 gives 32 bits: start 24 with length 8 just fits, with length 9 it is
        // reported.
        if (8 * lead(b->data_length) < s + l) {
            if (report)
                m_findings.add(T(2040) + p.variable_Name + T(2109) + b->name + T(2110));
            return false;
        }
        return true;
    }

    // Start and length that the name chain has not reported as no number.
    static bool numericRange(const CAN_DP_STR& p) { return numeric(p.bit_start) && numeric(p.bit_length); }

    // The bits of the data bytes a data point occupies (its start and length are numbers).
    static uint64_t bitsOf(const CAN_DP_STR& p)
    {
        // Both optionals are dereferenced unchecked, so callers must have tested numericRange
        // first. The result has one bit set per occupied data bit, which lets overlaps be found
        // with a bitwise AND.
        return kiv::moduletest::fieldBits(int32_t(std::nearbyint(*kiv::db::strictNumber(p.bit_start))),
                                          int32_t(std::nearbyint(*kiv::db::strictNumber(p.bit_length))), p.dataformat);
    }

    // For each data point that reaches the overlap test: whether it shares bits with an
    // earlier data point of its block in numeric start order.
    void prepareOverlaps()
    {
        std::map<QString, std::vector<size_t>> byBlock;
        // numericRange comes first because rangeChain can accept a field that is no strict number,
        // which bitsOf could not read.
        for (size_t i = 0; i < m_in.dataPoints.size(); ++i)
            if (numericRange(m_in.dataPoints[i]) && rangeChain(m_in.dataPoints[i], false))
                byBlock[m_in.dataPoints[i].CAN_Block_Name].push_back(i);
        m_overlapsEarlier.assign(m_in.dataPoints.size(), false);
        for (auto& [name, rows] : byBlock) {
            // Sorted by number, since as text "16" would come before "4". Points with equal starts
            // keep their list order, so the later row gets the flag.
            std::stable_sort(rows.begin(), rows.end(), [&](size_t x, size_t y) {
                return lead(m_in.dataPoints[x].bit_start) < lead(m_in.dataPoints[y].bit_start);
            });
            // Collects the bits of the points passed so far. With dataformat 0 and starts 0, 4 and
            // 16, each 8 bits long, only the second is flagged, as it shares bits 4 to 7 with the
            // first.
            uint64_t taken = 0;
            for (size_t i : rows) {
                const uint64_t bits = bitsOf(m_in.dataPoints[i]);
                m_overlapsEarlier[i] = (bits & taken) != 0;
                taken |= bits;
            }
        }
    }

    void checkDataPoint(size_t i)
    {
        const CAN_DP_STR& p = m_in.dataPoints[i];
        const QString& n = p.variable_Name;
        // A point without a name can only be identified by its row number. The first failing test
        // ends this chain, and the character and word tests run only if all the others passed.
        if (n.isEmpty())
            m_findings.add(T(2089) + QString::number(i) + T(2090));
        else if (p.CAN_Block_Name.isEmpty())
            dpFinding(p, T(2091));
        else if (!numeric(p.bit_start))
            dpFinding(p, T(2092));
        else if (!numeric(p.bit_length))
            dpFinding(p, T(2093));
        else if (n.contains(u'-'))
            dpFinding(p, T(2094));
        else if (n.contains(u' '))
            dpFinding(p, T(2095));
        else if (startsWithDigit(n))
            dpFinding(p, T(2096));
        else {
            for (const NameFinding& f : characterAndWordFindings(n, m_in.tableNames)) {
                if (f.kind == NameFinding::Forbidden)
                    dpFinding(p, T(2097) + f.item + T(2098));
                else if (f.kind == NameFinding::Reserved)
                    dpFinding(p, T(2099) + f.item + T(2100));
                else if (f.kind == NameFinding::Declared)
                    dpFinding(p, T(2099) + f.item + T(4115));
            }
        }
        if (p.factor == 0)
            dpFinding(p, T(2101));
        // Independent of the name chain above, so a badly named point still has its range checked.
        if (rangeChain(p, true)) {
            if (numericRange(p) && m_overlapsEarlier[i])
                m_findings.add(T(2111) + n + T(2112) + p.CAN_Block_Name + T(2113));
            // The multiplexer (kept in Intel order): a data point shares none of its bits or
            // is the multiplexer itself.
            const CAN_BLOCK_STR* b = blockNamed(p.CAN_Block_Name);
            // The multiplexer fields are read again with tests, because a block that failed
            // muxChain can still own data points that get this far.
            const auto ml = kiv::db::strictNumber(b->mux_length);
            const auto ms = kiv::db::strictNumber(b->mux_start);
            if (ml && *ml > 0 && ms && numericRange(p)) {
                const uint64_t mux = kiv::moduletest::fieldBits(int32_t(std::nearbyint(*ms)), int32_t(std::nearbyint(*ml)), 0);
                const uint64_t bits = bitsOf(p);
                // With a multiplexer at start 0 and length 8, a dataformat 0 point at 4 with
                // length 8 shares four bits and is reported; one at 0 with length 8 has exactly
                // the same bits and passes.
                if ((bits & mux) != 0 && bits != mux)
                    m_findings.add(T(2114) + n + T(2115) + p.CAN_Block_Name + T(2116));
            }
        }
        // Goes through the whole list, not just later rows, so the first point of a shared name
        // reports it; m_reportedPoints then keeps its namesakes quiet.
        for (size_t q = 0; q < m_in.dataPoints.size(); ++q)
            if (q != i && m_in.dataPoints[q].variable_Name == n && !m_reportedPoints.contains(n)) {
                m_findings.add(T(2040) + n + T(2153) + p.CAN_Block_Name + T(2154) + m_in.dataPoints[q].CAN_Block_Name + T(2155));
                m_reportedPoints << n;
            }
        for (const PORT_PIN_DEF_STR& pin : m_in.ports)
            if (pin.name == n)
                dpFinding(p, T(2117));
        for (const ANALOG_PIN_DEF_STR& pin : m_in.analogs)
            if (pin.name == n)
                dpFinding(p, T(2118));
        for (const PWM_PIN_DEF_STR& pin : m_in.pwms)
            if (pin.name == n)
                dpFinding(p, T(2119));
    }

    void checkRoute(size_t k)
    {
        const CAN_GATEWAY_STR& r = m_in.routes[k];
        // Besides reporting missing entries, this return guarantees that endExists gets a text
        // that is not empty, which back() requires.
        if (trimBlanks(r.input_bus_id).isEmpty() || trimBlanks(r.output_bus_id).isEmpty()) {
            m_findings.add(T(2156) + QString::number(k) + T(2157));
            return;
        }
        // The bus is the last character. Anything but an ASCII digit fails, which also limits the
        // shift to 9.
        auto endExists = [&](const QString& t) {
            const QChar c = t.back();
            return c >= u'0' && c <= u'9' && ((m_mask >> (c.unicode() - '0')) & 1) != 0;
        };
        if (!endExists(r.input_bus_id))
            m_findings.add(T(2158) + r.input_bus_id + T(2159));
        else if (!endExists(r.output_bus_id))
            m_findings.add(T(2158) + r.output_bus_id + T(2159));
    }

    const CanCheckInput& m_in;
    Findings m_findings;
    uint64_t m_mask = 0;
    QString m_busList;
    QStringList m_reportedBlocks;
    QStringList m_reportedPoints;
    std::vector<bool> m_overlapsEarlier;
};

// Copies the rows in use. The count is held between 0 and the list's size: 3 of 10 rows gives
// three, -1 gives an empty list, and 12 gives all ten.
template <typename List>
List firstRows(const List& list, int16_t count)
{
    const size_t n = std::min(list.size(), size_t(std::max<int16_t>(count, 0)));
    return List(list.begin(), list.begin() + long(n));
}

} // namespace

// Takes copies of the global lists, so the check works on a fixed state and validateCanDb can
// equally be given input built by hand.
CanCheckInput canCheckInputFromGlobals()
{
    CanCheckInput in;
    in.blocks = firstRows(gCAN_Block, gCAN_Block_Count);
    in.dataPoints = firstRows(gCAN_DP, gCAN_DP_Count);
    in.routes = firstRows(gCAN_Gateway, gCAN_Gateway_Count);
    in.hwCanMask = gMCU_HW_DEF.HW_CAN_Mask;
    in.ports = firstRows(gPORT_PIN_DEF, gPORT_PIN_DEF_Count);
    in.analogs = firstRows(gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count);
    in.pwms = firstRows(gPWM_PIN_DEF, gPWM_PIN_DEF_Count);
    in.tableNames = tableOwnNames(inputFromGlobals());
    return in;
}

int16_t validateCanDb(const CanCheckInput& in, QString& text) { return Run(in).run(text); }

} // namespace kiv::codegen

int16_t Validate_CAN_DP(QString& text) { return kiv::codegen::validateCanDb(kiv::codegen::canCheckInputFromGlobals(), text); }
