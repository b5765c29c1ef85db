// The close sequence of a started EAGLE, on a clock of its own.
#include "graph/eagle_close_sequence.h"

#include <gtest/gtest.h>

namespace {

using S = kiv::graph::EagleCloseSequence;

struct CloseRun {
    S::State state;
    int64_t endMs;
    int closes;
};

// Runs the sequence in 10 ms steps against a process that ends at endsAtMs (-1: never).
CloseRun run(int64_t endsAtMs)
{
    int64_t now = 0;
    int closes = 0;
    S seq({[&] { return endsAtMs < 0 || now < endsAtMs; }, [&] { ++closes; }});
    seq.start(now);
    while (seq.tick(now) == S::State::Running && now < 10000)
        now += 10;
    return {seq.state(), now, closes};
}

TEST(EagleClose, EndsWhenTheProcessEnds)
{
    const CloseRun r = run(450);
    EXPECT_EQ(r.state, S::State::Closed);
    EXPECT_EQ(r.endMs, 600); // the first check after the end
    EXPECT_EQ(r.closes, 1);
}

TEST(EagleClose, ASecondRequestAndGivingUpAfterAbout3400Ms)
{
    const CloseRun r = run(-1);
    EXPECT_EQ(r.state, S::State::GaveUp);
    EXPECT_EQ(r.endMs, 3400);
    EXPECT_EQ(r.closes, 2);
    const CloseRun late = run(3300); // ends after the second request
    EXPECT_EQ(late.state, S::State::Closed);
    EXPECT_EQ(late.endMs, 3400);
    EXPECT_EQ(late.closes, 2);
}

TEST(EagleClose, AlreadyEnded)
{
    const CloseRun r = run(0);
    EXPECT_EQ(r.state, S::State::Closed);
    EXPECT_EQ(r.endMs, 0);
}

} // namespace
