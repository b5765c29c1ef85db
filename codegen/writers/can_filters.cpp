/*
 * Reduces the receive identifiers of a bus to codes and masks, where a set mask bit means that
 * this bit of an identifier is ignored. Calculate_The_Masks chooses the case by the kinds present
 * and their number, and gives longer plain lists to pivotSearch, which orders them by bit distance
 * and tries contiguous splits. Each split that is not skipped goes through Evaluate_Mask_Grouping,
 * which merges in the identifiers that bring their own mask. Splits compete by weight, the sum
 * over the filters of 2 to the number of mask bits, and a weight beyond 32 bits ends the work with
 * overflow set.
 */
#include "codegen/writers/can_filters.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace kiv::codegen {

namespace {
using Masked = std::vector<std::pair<uint32_t, uint32_t>>;

// A mask with k set bits lets 2^k identifiers through: 0x005 gives 4, and 0 gives 1. The 64-bit
// shift holds even k = 32.
int64_t pow2(uint32_t m) { return int64_t(1) << std::popcount(m); }

// Identifiers that pass two filters count twice, so the sum is an upper bound. A filter with mask
// 0 still adds 1.
int64_t weightOf(int count, const uint32_t* mask)
{
    int64_t w = 0;
    for (int f = 0; f < count; ++f)
        w += pow2(mask[f]);
    return w;
}

// A weight is a 32-bit signed number; a larger one ends the calculation.
constexpr int64_t kWeightMax = std::numeric_limits<int32_t>::max();
bool fits(int64_t w) { return w <= kWeightMax; }
} // namespace

int Count_Set_Bits(uint32_t value) { return std::popcount(value); }

// Works greedily in list order: an identifier takes a free filter while there is one, then joins
// the filter where the total weight grows least. The result therefore depends on the order of
// masked.
bool Evaluate_Mask_Grouping(int count, const Masked& masked, uint32_t* code, uint32_t* mask, int seeded)
{
    int n = seeded;
    for (const auto& [id, own] : masked) {
        if (n < 2 || (count == 4 && n < 4)) {
            code[n] = id;
            mask[n] = own;
            ++n;
            continue;
        }
        const int64_t total = weightOf(count, mask);
        int bestF = 0;
        int64_t bestW = std::numeric_limits<int64_t>::max();
        uint32_t bestT = 0;
        for (int f = 0; f < count; ++f) {
            // The code stays and the mask gains each bit in which the newcomer differs: code 0x100
            // with mask 0 and identifier 0x103 without own mask bits give 0x003, so the filter's
            // share rises from 1 to 4.
            const uint32_t t = (code[f] ^ id) | mask[f] | own;
            const int64_t w = total - pow2(mask[f]) + pow2(t);
            // One trial beyond 32 bits ends the merge, even if joining another filter would have
            // fitted.
            if (!fits(w))
                return false;
            // Strictly less, so on a tie the filter with the lowest index is widened.
            if (w < bestW) {
                bestW = w;
                bestF = f;
                bestT = t;
            }
        }
        mask[bestF] = bestT;
    }
    // Filters still free repeat the last code. Their masks are not written here, so the caller
    // must pass them as 0. With n = 0 nothing is set.
    if (n > 0)
        for (int f = n; f < count; ++f)
            code[f] = code[n - 1];
    return true;
}

namespace {

// The difference of any two members is the XOR of the steps between them, so neighbours suffice:
// 0x100, 0x101, 0x103 give 1 | 2 = 3. The index u is inclusive and must be below e.size().
uint32_t runMask(const std::vector<uint32_t>& e, size_t s, size_t u)
{
    uint32_t m = 0;
    for (size_t i = s; i < u; ++i)
        m |= e[i + 1] ^ e[i];
    return m;
}

// Whether some trial's weight may leave 32 bits. A filter's mask lies within the bits in
// which the plain identifiers differ, unless identifiers with own masks joined it; then within
// those bits, the bits in which all identifiers differ and the own masks. At most one filter
// per identifier with an own mask is of the second kind.
bool mayOverflow(const std::vector<uint32_t>& p, const Masked& masked, int filters)
{
    const uint32_t first = !p.empty() ? p[0] : !masked.empty() ? masked[0].first : 0u;
    uint32_t plainBits = 0;
    for (uint32_t id : p)
        plainBits |= id ^ first;
    uint32_t allBits = plainBits;
    for (const auto& [id, own] : masked)
        allBits |= (id ^ first) | own;
    const int wide = int(std::min<size_t>(masked.size(), size_t(filters)));
    return !fits(int64_t(wide) * pow2(allBits) + int64_t(filters - wide) * pow2(plainBits));
}

// False when a weight left 32 bits; r then holds what was set until then. Without
// `exact` it skips trials that cannot beat the best found.
bool pivotSearch(const std::vector<uint32_t>& p, const Masked& masked, bool fourWanted, bool exact, FilterResult& r)
{
    const size_t c = p.size();
    int64_t best2 = std::numeric_limits<int64_t>::max();
    int64_t best4 = std::numeric_limits<int64_t>::max();
    std::vector<size_t> order(c);
    std::vector<int> key(c);
    std::vector<uint32_t> e(c), prefix(c), suffix(c);
    std::vector<uint32_t> table; // run masks of e(s..u), s <= u, at s * c + u
    // Each identifier is the pivot once. The others line up by the number of bits in which they
    // differ from it, and a group is then a contiguous run of e.
    for (size_t piv = 0; piv < c; ++piv) {
        for (size_t j = 0; j < c; ++j)
            key[j] = std::popcount(p[j] ^ p[piv]);
        std::iota(order.begin(), order.end(), size_t(0));
        // Stable, so equal distances keep the stored order and the choice among equal weights
        // stays reproducible.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
        for (size_t j = 0; j < c; ++j)
            e[j] = p[order[j]];
        // prefix[j] is the mask of e[0..j] and suffix[j] that of e[j..c-1], so a split into two
        // needs just two lookups.
        prefix[0] = 0;
        for (size_t j = 1; j < c; ++j)
            prefix[j] = prefix[j - 1] | (e[j] ^ e[j - 1]);
        suffix[c - 1] = 0;
        for (size_t j = c - 1; j-- > 0;)
            suffix[j] = suffix[j + 1] | (e[j + 1] ^ e[j]);

        for (size_t m = 0; m + 1 < c; ++m) {
            // Any member of a run could serve as its code, since the mask covers all differences
            // within the run; the last one is taken.
            uint32_t code[2] = {e[m], e[c - 1]};
            uint32_t mask[2] = {prefix[m], suffix[m + 1]};
            if (!exact && pow2(mask[0]) + pow2(mask[1]) >= best2)
                continue; // merging only widens the masks
            if (!Evaluate_Mask_Grouping(2, masked, code, mask, 2))
                return false;
            const int64_t w = weightOf(2, mask);
            if (!fits(w))
                return false;
            // The first of several equal weights wins. That is why the skip above may use >=
            // without changing the result.
            if (w < best2) {
                best2 = w;
                r.code[0] = code[0];
                r.code[1] = code[1];
                r.mask[0] = mask[0];
                r.mask[1] = mask[1];
            }
        }

        if (!fourWanted)
            continue;
        table.assign(c * c, 0);
        for (size_t s = 0; s < c; ++s)
            for (size_t u = s + 1; u < c; ++u)
                table[s * c + u] = table[s * c + u - 1] | (e[u] ^ e[u - 1]);
        auto run = [&](size_t s, size_t u) { return table[s * c + u]; };
        // a, b and d are the last indices of the first three runs. The bounds leave at least two
        // identifiers for the fourth run: with c = 5 only the split 1, 1, 1, 2 is tried.
        for (size_t a = 0; a + 5 <= c; ++a) {
            // Each of the three open groups weighs at least 1, hence the 3 in the bound; it falls
            // to 2 and 1 as the groups are fixed.
            const int64_t w1 = pow2(run(0, a));
            if (!exact && w1 + 3 >= best4)
                break; // the first group only grows with a
            for (size_t b = a + 1; b + 4 <= c; ++b) {
                const int64_t w2 = pow2(run(a + 1, b));
                if (!exact && w1 + w2 + 2 >= best4)
                    break;
                for (size_t d = b + 1; d + 3 <= c; ++d) {
                    const uint32_t m3 = run(b + 1, d);
                    const int64_t w3 = pow2(m3);
                    if (!exact && w1 + w2 + w3 + 1 >= best4)
                        break;
                    const uint32_t m4 = run(d + 1, c - 1);
                    // Not a break: the last run shrinks as d grows, so a later d can still win.
                    if (!exact && w1 + w2 + w3 + pow2(m4) >= best4)
                        continue;
                    uint32_t code[4] = {e[a], e[b], e[d], e[c - 1]};
                    uint32_t mask[4] = {run(0, a), run(a + 1, b), m3, m4};
                    if (!Evaluate_Mask_Grouping(4, masked, code, mask, 4))
                        return false;
                    const int64_t w = weightOf(4, mask);
                    if (!fits(w))
                        return false;
                    if (w < best4) {
                        best4 = w;
                        for (int f = 0; f < 4; ++f) {
                            r.code[2 + f] = code[f];
                            r.mask[2 + f] = mask[f];
                        }
                    }
                }
            }
        }
    }
    return true;
}

} // namespace

void Calculate_The_Masks(const FilterIds& ids, FilterResult& r)
{
    // The merges of the short lists below start from the zero masks this reset leaves.
    r = FilterResult{};
    const size_t n0 = ids.plain[0].size() + ids.masked[0].size();
    const size_t n1 = ids.plain[1].size() + ids.masked[1].size();
    if (n0 == 0 && n1 == 0) {
        r.setting = 0;
        return;
    }
    // With both kinds present each gets one filter, entry 0 for standard and entry 1 for extended,
    // without a search or a weight check.
    if (n0 > 0 && n1 > 0) {
        r.setting = 4;
        for (int t = 0; t < 2; ++t) {
            const auto& p = ids.plain[size_t(t)];
            const auto& q = ids.masked[size_t(t)];
            r.mask[size_t(t)] = 0;
            if (p.size() >= 2) {
                r.mask[size_t(t)] = runMask(p, 0, p.size() - 1);
                r.code[size_t(t)] = p[p.size() - 2];
            } else {
                r.code[size_t(t)] = p.empty() ? 0 : p[0];
            }
            size_t j = 0;
            // Without plain identifiers the first masked one supplies code and mask. Merging it
            // against code 0 instead would open every bit set in it.
            if (!q.empty() && p.empty()) {
                r.code[size_t(t)] = q[0].first;
                r.mask[size_t(t)] = q[0].second;
                j = 1;
            }
            for (; j < q.size(); ++j)
                r.mask[size_t(t)] = (r.code[size_t(t)] ^ q[j].first) | r.mask[size_t(t)] | q[j].second;
        }
        return;
    }
    const int t = n1 > 0 ? 1 : 0;
    r.setting = t == 1 ? 3 : 1;
    const auto& p = ids.plain[size_t(t)];
    const auto& q = ids.masked[size_t(t)];
    const size_t c = p.size();
    if (c < 3) {
        r.code[0] = c >= 1 ? p[0] : 0;
        r.code[1] = c == 2 ? p[1] : r.code[0];
        // Taken before the merge for two filters changes r, because the merge for four has to
        // start again from the plain identifiers.
        uint32_t wcode[4] = {r.code[0], r.code[1], 0, 0};
        uint32_t wmask[4] = {0, 0, 0, 0};
        if (!Evaluate_Mask_Grouping(2, q, r.code.data(), r.mask.data(), int(c))) {
            r.overflow = true;
            return;
        }
        if (t == 1) {
            r.code[2] = r.code[0];
            r.code[3] = r.code[4] = r.code[5] = r.code[1];
            return;
        }
        if (!Evaluate_Mask_Grouping(4, q, wcode, wmask, int(c))) {
            r.overflow = true;
            return;
        }
        for (int f = 0; f < 4; ++f) {
            r.code[size_t(2 + f)] = wcode[f];
            r.mask[size_t(2 + f)] = wmask[f];
        }
        // n0 includes the masked identifiers: one plain and two masked ones give setting 2
        // although c is 1.
        if (n0 > 2)
            r.setting = 2;
        return;
    }
    bool fourWanted = false;
    if (t == 0) {
        r.setting = 2;
        // Up to four plain identifiers get a filter each with mask 0. With three, the fourth
        // filter takes the first masked identifier or else repeats the third code.
        if (c <= 4) {
            uint32_t wcode[4] = {p[0], p[1], p[2], c == 4 ? p[3] : 0u};
            uint32_t wmask[4] = {0, 0, 0, 0};
            if (!Evaluate_Mask_Grouping(4, q, wcode, wmask, int(c))) {
                r.overflow = true;
                return;
            }
            for (int f = 0; f < 4; ++f) {
                r.code[size_t(2 + f)] = wcode[f];
                r.mask[size_t(2 + f)] = wmask[f];
            }
        } else {
            fourWanted = true;
        }
    }
    // Skipped trials could hide a weight beyond 32 bits: where one may occur, every trial runs.
    const bool exact = mayOverflow(p, q, fourWanted ? 4 : 2);
    if (!pivotSearch(p, q, fourWanted, exact, r))
        r.overflow = true;
}

// Upper case comes first so that "0x" is removed too: "0x1FF" gives 511, and a bare "0x" counts as
// blank and gives 0. A space between digits fails.
uint32_t eliminate0xValue(const QString& text, bool& ok)
{
    QString s = text.toUpper().remove(QStringLiteral("0X")).trimmed();
    ok = true;
    if (s.isEmpty())
        return 0;
    uint64_t v = 0;
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0) {
            ok = false;
            return 0;
        }
        v = v * 16 + uint64_t(digit);
        // Checked after each digit, so v cannot wrap in 64 bits however long the text is.
        if (v > 0xFFFFFFFFull) {
            ok = false;
            return 0;
        }
    }
    return uint32_t(v);
}

} // namespace kiv::codegen
