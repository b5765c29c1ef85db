// The self-update's progress window: its counter and what it shows.
#include "windows/projects/update/frm_update_dummy.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

// The 26th call of tick returns false but still counts: 26 times 4 gives 104. The value for the
// bar is capped at 100.
TEST(UpdateDummy, CounterRunsInStepsOfFourAndStopsAbove100)
{
    UpdateDummyCounter c;
    std::vector<int> counts{c.Progress_Count};
    int ticks = 0;
    while (c.tick()) {
        counts.push_back(c.Progress_Count);
        ++ticks;
    }
    EXPECT_EQ(c.Progress_Count, 104);
    EXPECT_EQ(c.shown, 100);
    // The loop counts successful calls; the added one is the call that ended it.
    EXPECT_EQ(ticks + 1, 26);
    EXPECT_EQ(counts[1], 4);
}

TEST(UpdateDummy, WindowShowsItsTextsAndFillsTheBar)
{
    frmUpdateDummy w;
    EXPECT_EQ(w.windowTitle(), LNG_Get_Text(1890));
    EXPECT_EQ(w.lbUpdate->text(), "- Update " + gProgramTitle + LNG_Get_Text(1889));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 40);
    w.setVersions("Alt: V1.39.1", "Neu: V1.40");
    EXPECT_EQ(w.lbNew->text(), "Neu: V1.40");
    // The handler is called directly, as no event loop runs to fire the timer. After 26 calls the
    // count is 104, the bar stays at 100 and the timer has stopped.
    for (int i = 0; i < 26; ++i)
        w.Timer1_Timer();
    EXPECT_EQ(w.pbUpdate->value(), 100);
    EXPECT_EQ(w.Progress_Count(), 104);
    EXPECT_FALSE(w.Timer1->isActive());
}
