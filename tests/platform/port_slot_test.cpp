// The port slot: the defaults on first use, a set that keeps the default of every member
// left empty, a reset back to the defaults, and its reset in the registry.
#include "platform/state/port.h"

#include <QString>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Exercises PortSlot, a template that takes a port struct and a function building its defaults.
// The sample, wide and nested ports have a slot apiece; the tests change a slot through set, or
// through the reference that get returns, and read the result back through get. What a slot holds
// outlives a single test, so the fixture resets the sample slot before and after each one, while
// the tests of the other two slots reset theirs as their last step.
struct SamplePort {
    std::function<int()> number;
    std::function<QString(const QString&)> echo;
    std::function<void(int&)> bump;
    int limit = 0;
    QString label;
};

SamplePort sampleDefaults()
{
    SamplePort p;
    p.number = [] { return 1; };
    p.echo = [](const QString& s) { return QStringLiteral("default ") + s; };
    p.bump = [](int& v) { v += 1; };
    p.limit = 10;
    p.label = QStringLiteral("standard");
    return p;
}

using Slot = kiv::state::PortSlot<SamplePort, sampleDefaults>;

// Only the first and the last of the 48 functions get a default below, so a fill that stopped
// short of the end would show up at f48.
struct WidePort {
    std::function<int()> f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16;
    std::function<int()> f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30;
    std::function<int()> f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44;
    std::function<int()> f45, f46, f47, f48;
};

WidePort wideDefaults()
{
    WidePort p;
    p.f1 = [] { return 1; };
    p.f48 = [] { return 48; };
    return p;
}

using WideSlot = kiv::state::PortSlot<WidePort, wideDefaults>;

// A port that holds a lower layer's port as a part of its own.
struct LowerPart {
    using PortPart = void;
    std::function<int()> a;
    std::function<int()> b;
    int level = 0;
};

// The functions in lower sit one level down: a fill that looked only at the direct members would
// find own but miss lower.a and lower.b.
struct UpperPort {
    LowerPart lower;
    std::function<int()> own;
};

UpperPort upperDefaults()
{
    UpperPort p;
    p.lower.a = [] { return 1; };
    p.lower.b = [] { return 2; };
    p.lower.level = 5;
    p.own = [] { return 3; };
    return p;
}

using UpperSlot = kiv::state::PortSlot<UpperPort, upperDefaults>;

class PortSlotTest : public ::testing::Test {
protected:
    void SetUp() override { Slot::reset(); }
    void TearDown() override { Slot::reset(); }
};

TEST_F(PortSlotTest, StartsFromTheDefaults)
{
    SamplePort& p = Slot::get();
    EXPECT_EQ(p.number(), 1);
    EXPECT_EQ(p.echo(QStringLiteral("x")), QStringLiteral("default x"));
    EXPECT_EQ(p.limit, 10);
    EXPECT_EQ(p.label, QStringLiteral("standard"));
}

TEST_F(PortSlotTest, SetKeepsTheDefaultOfEveryMemberNotGiven)
{
    SamplePort given;
    given.echo = [](const QString& s) { return QStringLiteral("given ") + s; };
    Slot::set(given);

    SamplePort& p = Slot::get();
    EXPECT_EQ(p.echo(QStringLiteral("y")), QStringLiteral("given y"));
    EXPECT_EQ(p.number(), 1);
    // Calling an empty std::function throws, so the test must stop here if bump was not filled in.
    ASSERT_TRUE(p.bump);
    int v = 4;
    p.bump(v);
    EXPECT_EQ(v, 5);
}

TEST_F(PortSlotTest, SetTakesMembersThatAreNotFunctionsAsGiven)
{
    SamplePort given;
    // 0 is also the initial value of limit, so a set cannot tell it from a member left alone. It
    // therefore stays 0 and does not become the default 10.
    given.limit = 0;
    given.label = QString();
    Slot::set(given);
    EXPECT_EQ(Slot::get().limit, 0);
    EXPECT_TRUE(Slot::get().label.isEmpty());
}

TEST_F(PortSlotTest, ResetGoesBackToTheDefaults)
{
    Slot::get().number = [] { return 7; };
    Slot::get().limit = 3;
    Slot::reset();
    EXPECT_EQ(Slot::get().number(), 1);
    EXPECT_EQ(Slot::get().limit, 10);
}

TEST_F(PortSlotTest, EveryFieldOfAWidePortIsFilled)
{
    WideSlot::set(WidePort{});
    ASSERT_TRUE(WideSlot::get().f1);
    ASSERT_TRUE(WideSlot::get().f48);
    EXPECT_EQ(WideSlot::get().f1(), 1);
    EXPECT_EQ(WideSlot::get().f48(), 48);
    EXPECT_FALSE(WideSlot::get().f2);   // empty in the defaults too
    WideSlot::reset();
}

TEST_F(PortSlotTest, SetFillsTheMembersLeftEmptyInsideAPortPart)
{
    UpperPort given;
    // With b alone given, a and own come from upperDefaults (1 and 3), while b stays 20 and not
    // the default 2.
    given.lower.b = [] { return 20; };
    UpperSlot::set(given);
    UpperPort& p = UpperSlot::get();
    ASSERT_TRUE(p.lower.a);
    ASSERT_TRUE(p.own);
    EXPECT_EQ(p.lower.a(), 1);
    EXPECT_EQ(p.lower.b(), 20);
    EXPECT_EQ(p.own(), 3);
    EXPECT_EQ(p.lower.level, 0);   // not a function: as given
    UpperSlot::reset();
}

TEST_F(PortSlotTest, RegistersItsResetUnderThePortsTypeName)
{
    const kiv::state::RegisteredReset* found = nullptr;
    // The name need only contain SamplePort, so any qualifiers around it do not matter. The loop
    // has no break: with several matches the last one wins.
    for (const kiv::state::RegisteredReset& r : kiv::state::registeredResets())
        if (std::strstr(r.name, "SamplePort"))
            found = &r;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->phase, kiv::state::ResetPhase::Ports);

    // Going from 9 back to 1 proves that the registered function acts on this very slot.
    Slot::get().number = [] { return 9; };
    found->reset();
    EXPECT_EQ(Slot::get().number(), 1);
}

} // namespace
