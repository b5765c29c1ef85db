// Download progress in the system window: the bar takes every value at once, and its
// paint waits for the event loop instead of stalling the caller.
#if __has_include("can/transport/virtual_bus_hub.h")
#include "windows/system/frm_system.h"

#include "shell/settings/settings_flasher.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_host.h"
#include "tests/common/flasher_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the paint events of the widget it is installed on, which lets the window test tell a
// value that is set from a bar that is drawn. The test calls Flasher_Set_Progress, reads the bar
// and the count at once, then runs the event loop and reads the count again. A second test feeds
// the throttle alone with made-up tick counts.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the bar; true would swallow it and the bar would not be
        // drawn.
        return false;
    }
};

} // namespace

TEST(FlasherProgress, BarTakesTheValueAndPaintsLater)
{
    kivtest::resetFlasherState();
    kivtest::profiles::language(1);
    gFlasherOld = 0;
    gPeakBaudRate = kiv::sim::codeOfBaudNumber(5);
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    frmSystem w;
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Works off the paints that showing the window caused, before the counter is installed, so
    // that they don't count.
    QCoreApplication::processEvents();
    PaintCounter counter;
    w.ProgressBar1->installEventFilter(&counter);

    // 0 and 100 always reach the bar, whatever the throttle saw before.
    Flasher_Set_Progress(100);
    EXPECT_EQ(w.ProgressBar1->value(), 100);
    EXPECT_EQ(counter.paints, 0) << "painted inside the progress call";
    QTest::qWait(50);
    EXPECT_GE(counter.paints, 1);
    const int afterFirst = counter.paints;

    Flasher_Set_Progress(0);
    EXPECT_EQ(w.ProgressBar1->value(), 0) << "the final value is shown";
    Flasher_Set_Progress(37);
    // The global takes the value at once; only the bar is held back, because the 0 was shown just
    // before.
    EXPECT_EQ(gFlashProgress, 37);
    EXPECT_EQ(w.ProgressBar1->value(), 0) << "a value within the interval waits";
    QTest::qWait(int(kiv::download::kProgressIntervalMs) + 20);
    Flasher_Set_Progress(38);
    EXPECT_EQ(w.ProgressBar1->value(), 38);
    QTest::qWait(50);
    EXPECT_GT(counter.paints, afterFirst);
    // The counter is declared after the window and is destroyed first, so the filter comes off
    // while both exist.
    w.ProgressBar1->removeEventFilter(&counter);
    w.Form_Unload();
}
#endif

TEST(FlasherProgress, ThrottleLetsOneValuePerIntervalAndAlwaysTheEnds)
{
    using kiv::download::kProgressIntervalMs;
    kiv::download::ProgressThrottle t;
    struct Step { int percent; uint32_t at; bool shown; };
    // One throttle runs through all steps, so their order matters. Refused values don't restart
    // the interval: 6 and 7 are held back, and 8 still passes one full interval after 5. Across
    // the wrap, 0x10 minus 0xFFFFFFF0 is 32 in unsigned arithmetic, so 51 comes too early.
    const Step steps[] = {
        {5, 1000, true},                               // the first value
        {6, 1001, false},
        {7, 1000 + kProgressIntervalMs - 1, false},
        {8, 1000 + kProgressIntervalMs, true},
        {9, 1000 + kProgressIntervalMs + 1, false},
        {100, 1000 + kProgressIntervalMs + 2, true},   // the end of the blocks
        {0, 1000 + kProgressIntervalMs + 3, true},     // the reset after the download
        {50, 0xFFFFFFF0u, true},                       // the tick count wraps
        {51, 0x00000010u, false},
        {52, 0xFFFFFFF0u + kProgressIntervalMs, true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(kiv::download::progressToShow(t, s.percent, s.at), s.shown) << s.percent << " at " << s.at;
}
