// Download progress in the system window: the bar takes every value at once, and its
// paint waits for the event loop instead of stalling the caller.
#if __has_include("can/transport/virtual_bus_hub.h")
#include "flasher/system_window/frm_system.h"

#include "shell/settings/settings.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_host.h"
#include "tests/common/flasher_state.h"
#include "tests/common/modsim_bus.h"

#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST(FlasherProgress, BarTakesTheValueAndPaintsLater)
{
    kivtest::resetFlasherState();
    gLngId = 1;
    gFlasherOld = 0;
    gPeakBaudRate = kiv::sim::codeOfBaudNumber(5);
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    frmSystem w;
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    PaintCounter counter;
    w.ProgressBar1->installEventFilter(&counter);

    for (int v : {3, 17, 37}) {
        Flasher_Set_Progress(int16_t(v));
        EXPECT_EQ(w.ProgressBar1->value(), v);
    }
    EXPECT_EQ(counter.paints, 0) << "painted inside the progress call";
    EXPECT_EQ(gFlashProgress, 37);
    QTest::qWait(50);
    EXPECT_GE(counter.paints, 1);
    const int afterFirst = counter.paints;

    Flasher_Set_Progress(100);
    EXPECT_EQ(w.ProgressBar1->value(), 100) << "the final value is shown";
    QTest::qWait(50);
    EXPECT_GT(counter.paints, afterFirst);
    w.ProgressBar1->removeEventFilter(&counter);
    w.Form_Unload();
}
#endif
