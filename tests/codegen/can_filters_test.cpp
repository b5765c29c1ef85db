// The acceptance filter search: the worked examples, every received identifier passes, and
// a plain transcription of the search (no pruning) agrees on random sets.
#include "codegen/writers/can_filters.h"

#include <gtest/gtest.h>
#include <bit>
#include <limits>
#include <random>

using namespace kiv::codegen;

namespace {

using Masked = std::vector<std::pair<uint32_t, uint32_t>>;

// A set mask bit makes the filter ignore that identifier bit; the other bits must equal the code.
// With code 0x101 and mask 0x003, identifier 0x102 passes: the XOR is 0x003, and both bits are
// ignored.
bool passes(uint32_t id, uint32_t code, uint32_t mask) { return ((id ^ code) & ~mask) == 0; }

// The search step by step as described, without skipping any trial.
namespace naive {
// The weight of a mask is the count of identifiers it lets through, 2 to the number of set bits.
// The 64-bit type keeps the sums exact even for masks with all 32 bits set.
int64_t w(uint32_t m) { return int64_t(1) << std::popcount(m); }
// Collects the bits in which the group e[s..u] differs, by comparing neighbours only. That is
// enough: if two members differ in a bit, some neighbouring pair between them differs in it too.
// {0x100, 0x101, 0x103} gives 0x001 | 0x002 = 0x003, and a group of one gives 0.
uint32_t run(const std::vector<uint32_t>& e, size_t s, size_t u)
{
    uint32_t m = 0;
    for (size_t i = s; i < u; ++i)
        m |= e[i + 1] ^ e[i];
    return m;
}
// Adds the identifiers that bring their own mask to count filters, of which the first n are
// already taken. The search passes n equal to count, so there each identifier must join a filter;
// n is smaller only where plain identifiers were placed directly. The order of q matters, because
// each join widens a mask that the next identifier is weighed against.
void merge(int count, const Masked& q, uint32_t* code, uint32_t* mask, int n)
{
    for (const auto& [id, own] : q) {
        // A free filter costs nothing extra, so it takes the identifier with its own mask
        // unchanged.
        if (n < 2 || (count == 4 && n < 4)) {
            code[n] = id;
            mask[n] = own;
            ++n;
            continue;
        }
        int64_t bestW = std::numeric_limits<int64_t>::max();
        int bestF = 0;
        uint32_t bestT = 0;
        // Tries the identifier in each filter and keeps the smallest total weight. With codes
        // 0x101 and 0x300, masks 0x001 and 0, and identifier 0x102 with own mask 0x001, filter 0
        // would get mask 0x003 and total 4 + 1 = 5, filter 1 would get 0x203 and total 2 + 8 = 10,
        // so filter 0 wins.
        for (int f = 0; f < count; ++f) {
            uint32_t t = (code[f] ^ id) | mask[f] | own;
            int64_t sum = 0;
            for (int g = 0; g < count; ++g)
                sum += g == f ? w(t) : w(mask[g]);
            // The strict comparison gives a tie to the lowest filter index. The results are
            // compared code by code, so the tie rule is part of what is tested.
            if (sum < bestW) {
                bestW = sum;
                bestF = f;
                bestT = t;
            }
        }
        // Only the mask widens; the code stays, since every bit in which it differs from the new
        // identifier is now ignored.
        mask[bestF] = bestT;
    }
    // Unused filters repeat the last code, and their masks stay as the caller passed them. With n
    // at 0 there is no code to repeat.
    if (n > 0)
        for (int f = n; f < count; ++f)
            code[f] = code[n - 1];
}
// Each identifier serves once as pivot: the list is ordered by the number of bits that differ from
// it, then cut into consecutive groups, one per filter. Slots 0 and 1 of the result take the best
// two-filter cut, slots 2 to 5 the best four-filter cut. With fewer than two identifiers there is
// no cut and r stays untouched.
void search(const std::vector<uint32_t>& p, const Masked& q, bool four, FilterResult& r)
{
    const size_t c = p.size();
    int64_t best2 = std::numeric_limits<int64_t>::max(), best4 = best2;
    for (size_t piv = 0; piv < c; ++piv) {
        std::vector<uint32_t> e = p;
        std::vector<int> key(c);
        for (size_t j = 0; j < c; ++j)
            key[j] = std::popcount(e[j] ^ p[piv]);
        // A bubble sort that swaps only on a strictly greater key, so identifiers at equal
        // distance keep their input order. An unstable sort could form other groups and return
        // other codes of the same weight.
        for (size_t i = 0; i < c; ++i)
            for (size_t j = 0; j + i + 1 < c; ++j)
                if (key[j] > key[j + 1]) {
                    std::swap(key[j], key[j + 1]);
                    std::swap(e[j], e[j + 1]);
                }
        for (size_t m = 0; m + 1 < c; ++m) {
            // The last member of each group becomes the code. Any member would accept the same
            // identifiers, because the mask covers all bits in which the group differs.
            uint32_t code[2] = {e[m], e[c - 1]}, mask[2] = {run(e, 0, m), run(e, m + 1, c - 1)};
            merge(2, q, code, mask, 2);
            int64_t wt = w(mask[0]) + w(mask[1]);
            // Among equal weights the first trial stays, so the order of pivots and cuts decides
            // which codes are reported.
            if (wt < best2) {
                best2 = wt;
                r.code[0] = code[0], r.code[1] = code[1], r.mask[0] = mask[0], r.mask[1] = mask[1];
            }
        }
        if (!four)
            continue;
        // The groups end at a, b, d and c - 1. The bounds need at least five identifiers and leave
        // at least two in the last group; with c = 5 the only trial is a = 0, b = 1, d = 2.
        for (size_t a = 0; a + 5 <= c; ++a)
            for (size_t b = a + 1; b + 4 <= c; ++b)
                for (size_t d = b + 1; d + 3 <= c; ++d) {
                    uint32_t code[4] = {e[a], e[b], e[d], e[c - 1]};
                    uint32_t mask[4] = {run(e, 0, a), run(e, a + 1, b), run(e, b + 1, d), run(e, d + 1, c - 1)};
                    merge(4, q, code, mask, 4);
                    int64_t wt = w(mask[0]) + w(mask[1]) + w(mask[2]) + w(mask[3]);
                    if (wt < best4) {
                        best4 = wt;
                        for (int f = 0; f < 4; ++f)
                            r.code[size_t(2 + f)] = code[f], r.mask[size_t(2 + f)] = mask[f];
                    }
                }
    }
}
} // namespace naive

// Index 0 of plain and masked holds the standard identifiers, index 1 the extended ones.
FilterIds standard(std::vector<uint32_t> plain, Masked masked = {})
{
    FilterIds ids;
    ids.plain[0] = std::move(plain);
    ids.masked[0] = std::move(masked);
    return ids;
}

FilterResult calc(const FilterIds& ids)
{
    FilterResult r;
    Calculate_The_Masks(ids, r);
    return r;
}

} // namespace

TEST(CanFilters, NoIdentifierClosesAll)
{
    FilterResult r = calc(FilterIds{});
    EXPECT_EQ(r, FilterResult{});
}

TEST(CanFilters, OneStandardIdentifierFillsEveryFilter)
{
    FilterResult r = calc(standard({0x123}));
    EXPECT_EQ(r.setting, 1);
    for (uint32_t c : r.code)
        EXPECT_EQ(c, 0x123u);
    for (uint32_t m : r.mask)
        EXPECT_EQ(m, 0u);
}

// Both banks hold the identifiers exactly: slots 0 and 1 take one each, and slots 2 to 5 take both
// and then repeat 0x101.
TEST(CanFilters, TwoStandardIdentifiers)
{
    FilterResult r = calc(standard({0x100, 0x101}));
    EXPECT_EQ(r.setting, 1);
    EXPECT_EQ(r.code, (std::array<uint32_t, 6>{0x100, 0x101, 0x100, 0x101, 0x101, 0x101}));
    EXPECT_EQ(r.mask, (std::array<uint32_t, 6>{}));
}

// Three identifiers do not fit two exact filters. With pivot 0x100 the cut {0x100, 0x101}, {0x300}
// weighs 2 + 1 = 3, against 1 + 4 = 5 for the cut after 0x100. Four filters hold all three
// exactly, and the last slot repeats 0x300.
TEST(CanFilters, ThreeStandardIdentifiersUseTheFourFilterMode)
{
    FilterResult r = calc(standard({0x100, 0x101, 0x300}));
    EXPECT_EQ(r.setting, 2);
    EXPECT_EQ(r.code, (std::array<uint32_t, 6>{0x101, 0x300, 0x100, 0x101, 0x300, 0x300}));
    EXPECT_EQ(r.mask, (std::array<uint32_t, 6>{0x001, 0, 0, 0, 0, 0}));
}

TEST(CanFilters, ExtendedOnlyHoldsOneIdentifierPerFilter)
{
    FilterIds ids;
    ids.plain[1] = {0x10, 0x7F0};
    FilterResult r = calc(ids);
    EXPECT_EQ(r.setting, 3);
    EXPECT_EQ(r.code[0], 0x10u);
    EXPECT_EQ(r.code[1], 0x7F0u);
    EXPECT_EQ(r.mask[0], 0u);
    EXPECT_EQ(r.mask[1], 0u);
}

TEST(CanFilters, MixedKinds)
{
    FilterIds ids;
    ids.plain[0] = {0x100, 0x101, 0x103};
    ids.plain[1] = {0x1ABCDEF};
    FilterResult r = calc(ids);
    EXPECT_EQ(r.setting, 4);
    // All standard identifiers share filter 0, the extended one has filter 1. Code 0x101 with mask
    // 0x003 accepts 0x100 to 0x103, so 0x102 gets through as well.
    EXPECT_EQ(r.code[0], 0x101u);
    EXPECT_EQ(r.mask[0], 0x003u);
    EXPECT_EQ(r.code[1], 0x1ABCDEFu);
    EXPECT_EQ(r.mask[1], 0u);
    FilterIds one;
    one.plain[0] = {0x7};
    one.plain[1] = {0x8};
    FilterResult r2 = calc(one);
    EXPECT_EQ(r2.setting, 4);
    EXPECT_EQ(r2.code[0], 0x7u);
    EXPECT_EQ(r2.code[1], 0x8u);
}

// The plain identifier occupies filter 0 exactly, and the masked one finds filter 1 free, which
// then accepts 0x120 to 0x12F.
TEST(CanFilters, OwnMaskSeedsTheFreeFilter)
{
    FilterResult r = calc(standard({0x120}, {{0x120, 0x00F}}));
    EXPECT_EQ(r.setting, 1);
    EXPECT_EQ(r.code[0], 0x120u);
    EXPECT_EQ(r.mask[0], 0u);
    EXPECT_EQ(r.code[1], 0x120u);
    EXPECT_EQ(r.mask[1], 0x00Fu);
}

// The two-filter bank is full, so 0x102 joins the group of 0x101 and widens its mask to 0x003. The
// four-filter bank still has a free slot after three plain identifiers, so there 0x102 keeps its
// own mask in slot 5.
TEST(CanFilters, OwnMaskJoinsTheCheapestGroup)
{
    FilterResult r = calc(standard({0x100, 0x101, 0x300}, {{0x102, 0x001}}));
    EXPECT_EQ(r.setting, 2);
    EXPECT_EQ(r.code[0], 0x101u);
    EXPECT_EQ(r.mask[0], 0x003u);
    EXPECT_EQ(r.code[1], 0x300u);
    EXPECT_EQ(r.mask[1], 0u);
    EXPECT_EQ(r.code[2], 0x100u);
    EXPECT_EQ(r.code[3], 0x101u);
    EXPECT_EQ(r.code[4], 0x300u);
    EXPECT_EQ(r.code[5], 0x102u);
    EXPECT_EQ(r.mask[5], 0x001u);
}

// A weight beyond 32 bits stops the calculation; the codes and masks keep what was set.
TEST(CanFilters, AWeightBeyondThirtyTwoBitsStopsTheCalculation)
{
    struct Case {
        const char* name;
        FilterIds ids;
        bool overflow;
        FilterResult kept; // compared when overflow
    };
    FilterIds wide29; // 29-bit identifiers and masks: 2^29 + 2^29 fits
    wide29.plain[1] = {0x00000001, 0x1FFFFFFE, 0x15555555, 0x0AAAAAAA};
    wide29.masked[1] = {{0x1FFFFFFF, 0x1FFFFFFF}};
    FilterIds fourWide; // four 29-bit own masks on standard identifiers: all join one filter
    fourWide.plain[0] = {0x100, 0x101, 0x300, 0x301, 0x7F0, 0x010};
    fourWide.masked[0] = {{0x100, 0x1FFFFFFF}, {0x200, 0x1FFFFFFF}, {0x300, 0x1FFFFFFF}, {0x400, 0x1FFFFFFF}};
    FilterIds ownBit31; // own masks with bit 31: 2^31 in a two-filter merge
    ownBit31.plain[1] = {0x100, 0x200};
    ownBit31.masked[1] = {{0x100, 0xFFFFFFFF}};
    // Both plain identifiers already sit in their filters when the own mask is merged, so their
    // codes remain and the masks are still zero.
    FilterResult kept31;
    kept31.setting = 3;
    kept31.code = {0x100, 0x200, 0, 0, 0, 0};
    FilterIds searchBit31; // the pivot search meets 2^31 + 2^0 in its first trial
    searchBit31.plain[1] = {0x1, 0x2, 0x4};
    searchBit31.masked[1] = {{0x1, 0xFFFFFFF0}};
    FilterResult keptSearch;
    keptSearch.setting = 3;
    const Case cases[] = {{"29 bits fit", wide29, false, {}},
                          {"four wide own masks fit", fourWide, false, {}},
                          {"own mask with bit 31", ownBit31, true, kept31},
                          {"search with bit 31", searchBit31, true, keptSearch}};
    for (const Case& c : cases) {
        const FilterResult r = calc(c.ids);
        EXPECT_EQ(r.overflow, c.overflow) << c.name;
        if (c.overflow) {
            EXPECT_EQ(r.code, c.kept.code) << c.name;
            EXPECT_EQ(r.mask, c.kept.mask) << c.name;
            EXPECT_EQ(r.setting, c.kept.setting) << c.name;
        } else {
            // the same result as the search without any skipped trial
            const size_t t = c.ids.plain[1].empty() ? 0 : 1;
            FilterResult slow;
            // The plain search does not choose a setting, so it is copied and the comparison
            // covers the remaining fields.
            slow.setting = r.setting;
            naive::search(c.ids.plain[t], c.ids.masked[t], t == 0, slow);
            EXPECT_EQ(r, slow) << c.name;
        }
    }
}

// Every received standard identifier passes a filter of each mode; a filter accepts exactly
// 2^bits(mask) of the 2,048 identifiers.
TEST(CanFilters, EveryReceivedStandardIdentifierPasses)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        // One to twelve identifiers cover both the direct filling of four filters and the search
        // that starts at five.
        const int c = 1 + int(rng() % 12);
        std::vector<uint32_t> plain;
        for (int i = 0; i < c; ++i)
            plain.push_back(rng() & 0x7FF);
        Masked masked;
        for (int i = 0, n = int(rng() % 3); i < n; ++i)
            masked.push_back({rng() & 0x7FF, rng() & 0x00F});
        FilterResult r = calc(standard(plain, masked));
        for (int f = 0; f < 6; ++f) {
            int accepted = 0;
            for (uint32_t id = 0; id < 2048; ++id)
                accepted += passes(id, r.code[size_t(f)], r.mask[size_t(f)]) ? 1 : 0;
            EXPECT_EQ(accepted, 1 << std::popcount(r.mask[size_t(f)] & 0x7FF)) << "round " << round << " filter " << f;
        }
        // The range is half open: 0 to 2 is the two-filter bank, 2 to 6 the four-filter bank. Each
        // bank must accept an identifier without help from the other.
        auto passesSome = [&](uint32_t id, int from, int to) {
            for (int f = from; f < to; ++f)
                if (passes(id, r.code[size_t(f)], r.mask[size_t(f)]))
                    return true;
            return false;
        };
        for (uint32_t id : plain) {
            EXPECT_TRUE(passesSome(id, 0, 2)) << "round " << round;
            EXPECT_TRUE(passesSome(id, 2, 6)) << "round " << round;
        }
        // Walks through every combination of the ignored bits, including none. An own mask of
        // 0x005 yields v = 0, 1, 4 and 5; its four-bit limit keeps this loop short.
        for (const auto& [id, own] : masked)
            for (uint32_t v = 0; v <= own; ++v)
                if ((v & ~own) == 0) {
                    EXPECT_TRUE(passesSome(id ^ v, 0, 2)) << "round " << round;
                    EXPECT_TRUE(passesSome(id ^ v, 2, 6)) << "round " << round;
                }
    }
}

TEST(CanFilters, EveryReceivedExtendedIdentifierPasses)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 100; ++round) {
        FilterIds ids;
        for (int i = 0, n = 1 + int(rng() % 10); i < n; ++i)
            ids.plain[1].push_back(rng() & 0x1FFFFFFF);
        for (int i = 0, n = int(rng() % 3); i < n; ++i)
            ids.masked[1].push_back({rng() & 0x1FFFFFFF, rng() & 0x1FFFFFFF});
        // About every third round adds a standard identifier, so the extended ones must then share
        // the filters with the other kind.
        if (rng() % 3 == 0)
            ids.plain[0].push_back(rng() & 0x7FF);
        FilterResult r = calc(ids);
        auto ok = [&](uint32_t id) { return passes(id, r.code[0], r.mask[0]) || passes(id, r.code[1], r.mask[1]); };
        for (uint32_t id : ids.plain[1])
            EXPECT_TRUE(ok(id)) << "round " << round;
        // Own masks reach 29 bits here, too many combinations to walk through, so only the two
        // ends are checked: no ignored bit flipped, and all of them flipped.
        for (const auto& [id, own] : ids.masked[1]) {
            EXPECT_TRUE(ok(id)) << "round " << round;
            EXPECT_TRUE(ok(id ^ own)) << "round " << round;
        }
    }
}

TEST(CanFilters, PrunedSearchAgreesWithThePlainSearch)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 1000; ++round) {
        const bool ext = rng() % 4 == 0;
        const uint32_t range = ext ? 0x1FFFFFFF : 0x7FF;
        FilterIds ids;
        const size_t t = ext ? 1 : 0;
        const int c = 3 + int(rng() % 12);
        // About one in five identifiers repeats its predecessor, which produces equal distances
        // and equal weights and so exercises the tie rules.
        for (int i = 0; i < c; ++i)
            ids.plain[t].push_back(rng() % 5 == 0 && i > 0 ? ids.plain[t][size_t(i - 1)] : (rng() & range));
        for (int i = 0, n = int(rng() % 4); i < n; ++i)
            ids.masked[t].push_back({rng() & range, rng() & (ext ? 0xFFFF : 0x1F)});
        FilterResult fast = calc(ids);
        FilterResult slow;
        slow.setting = fast.setting;
        // Up to four standard identifiers go straight into the four-filter bank without a search.
        // With three, the 0 in the last place is only a filler: merge overwrites it with a masked
        // identifier or with the last code.
        if (t == 0 && c <= 4) {
            uint32_t wc[4] = {ids.plain[0][0], ids.plain[0][1], ids.plain[0][2], c == 4 ? ids.plain[0][3] : 0u};
            uint32_t wm[4] = {};
            naive::merge(4, ids.masked[0], wc, wm, c);
            for (int f = 0; f < 4; ++f)
                slow.code[size_t(2 + f)] = wc[f], slow.mask[size_t(2 + f)] = wm[f];
        }
        naive::search(ids.plain[t], ids.masked[t], t == 0 && c >= 5, slow);
        ASSERT_EQ(fast, slow) << "round " << round;
    }
}

TEST(CanFilters, Eliminate0xReadsHexDigits)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // Digits are read as hexadecimal with or without the prefix, and empty text counts as a valid
    // 0. Nine digits exceed 32 bits and fail; a failed reading returns 0.
    for (const Case& c : {Case{"0x7FF", true, 0x7FF}, Case{"0X1ff", true, 0x1FF}, Case{"100", true, 0x100},
                          Case{"", true, 0}, Case{"0xZZ", false, 0}, Case{"0x1FFFFFFFF", false, 0},
                          Case{"0x3FFFFFFF", true, 0x3FFFFFFF}, Case{"x", false, 0}}) {
        // Starts as false, so a success has to be written by the call, which runs in the check
        // before ok is looked at.
        bool ok = false;
        EXPECT_EQ(eliminate0xValue(QString::fromLatin1(c.text), ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}
