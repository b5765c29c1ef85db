// The factory-data states of the production sequencer (production orders): write the
// factory data into the module found by the default identifier and restart it, compare
// them after the rescan and run the part's special routine, start the flash step of a part
// with a flash article, log the item and print its labels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kiv::production {

class ProduktionAutomatic;

void stateWerksdatenWrite(ProduktionAutomatic& a);    // state 30
void stateWerksdatenCompare(ProduktionAutomatic& a);  // state 31
void stateWerksdatenFinish(ProduktionAutomatic& a);   // state 32

// The first master trace code of the scanned codes (from the second on) moves to the front,
// the codes before it move back by one place. isMaster answers one code (nullopt: the look-up
// failed, the search goes on). True when a code moved.
bool moveMasterTraceCodeToFront(std::vector<int32_t>& codes, int count,
                                const std::function<std::optional<int32_t>(int32_t code)>& masterOf);

// Seconds of an item from its milliseconds, a half to the even neighbour.
int32_t itemSeconds(uint32_t ms);

} // namespace kiv::production
