// The program's one pseudo-random generator. It is never seeded from outside, so every
// program start gives the same sequence.
#pragma once

namespace kiv::service {

// Uniform in [0, 1).
double sharedRandom();
// Back to the sequence of a program start (tests).
void resetSharedRandom();

} // namespace kiv::service
