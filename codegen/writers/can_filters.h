// The CAN acceptance filters of one bus: codes and masks that let every received
// identifier pass while as few others as possible do.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kiv::codegen {

// Receive identifiers of one bus by kind (0 standard, 1 extended), in stored block order.
struct FilterIds {
    std::array<std::vector<uint32_t>, 2> plain;
    std::array<std::vector<std::pair<uint32_t, uint32_t>>, 2> masked; // identifier, own mask
};

// Entries 0, 1: filters A and B; 2..5: A_4..D_4. setting: 0..4. overflow: a weight (the
// number of identifiers a filter set accepts) left 32 bits and stopped the calculation; the
// codes and masks hold what was set until then.
struct FilterResult {
    std::array<uint32_t, 6> code{};
    std::array<uint32_t, 6> mask{};
    int16_t setting = 0;
    bool overflow = false;
    bool operator==(const FilterResult&) const = default;
};

int Count_Set_Bits(uint32_t value);

// Codes and masks for the bus; the two searches skip trials that cannot beat the best found
// (all trials run where a weight beyond 32 bits could hide among the skipped ones).
void Calculate_The_Masks(const FilterIds& ids, FilterResult& result);

// The filter set of count filters (2 or 4) in code/mask with the masked identifiers of the
// kind merged in; seeded = filters already holding an identifier. False when a weight left
// 32 bits (code/mask then hold what was set until then).
bool Evaluate_Mask_Grouping(int count, const std::vector<std::pair<uint32_t, uint32_t>>& masked, uint32_t* code,
                            uint32_t* mask, int seeded);

// The value of an identifier text: upper case, every "0X" removed, read as hexadecimal.
// nullopt-like: ok false when it is no hexadecimal number of at most 32 bits (blank text: 0).
uint32_t eliminate0xValue(const QString& text, bool& ok);

} // namespace kiv::codegen
