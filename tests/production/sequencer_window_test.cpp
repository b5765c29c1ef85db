// The production window drives the sequencer: the start button and Timer_Programm run a
// refused start to its end, the pane shows why, and the window is restored.
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "tests/common/keyboard.h"
#include "tests/production/login_fixture.h"
#include "tests/production/sequencer_fixture.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>
#include <iostream>

namespace {

using kivtest::production::ProductionStores;

class SequencerWindow : public ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        makeFactoryStore(2);
        makeEventStore();
        gKivMode = 1;
        kiv::wiring::wireProduction();
        kiv::production::produktionAutomatic().reset();
    }
    void TearDown() override
    {
        frmProduktion_Unload();
        ProductionStores::TearDown();
    }
    frmProduktion* open()
    {
        frmProduktion* w = kivtest::production::openProductionAsNa();
        EXPECT_TRUE(w);
        return w;
    }
    void screenshot(frmProduktion* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }
};

TEST_F(SequencerWindow, ARefusedStartEndsAndRestoresTheWindow)
{
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    auto* prog = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
    gCanChannelOpen[0] = 0;
    w->cbProg_Click();
    EXPECT_TRUE(w->runActive());
    for (int i = 0; productionStation().gAutomatState != 0 && i < 300; ++i)
        QTest::qWait(10);
    EXPECT_EQ(productionStation().gAutomatState, 0);
    EXPECT_FALSE(w->findChild<QTimer*>(QStringLiteral("Timer_Programm"))->isActive());
    EXPECT_FALSE(w->runActive());
    EXPECT_TRUE(w->logPane()->toPlainText().contains("Die CAN-Schnittstelle ist nicht initialisiert!"));
    EXPECT_EQ(prog->text(), "Programmierung starten");
    EXPECT_EQ(events(QStringLiteral("SELECT * FROM pc_logs WHERE log_type = 50")).size(), 1u);
    screenshot(w, "frmProduktion_refused_start");
}

// Every time measurement of the sequencer counts its 100 ms ticks: no tick may come before
// the time it counts, or a time-out counted in ticks ends early.
TEST_F(SequencerWindow, NoTickComesBeforeTheTimeItCounts)
{
    frmProduktion* w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    auto* prog = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer_Programm"));
    ASSERT_TRUE(prog && prog->isEnabled() && timer);
    auto& seq = kiv::production::produktionAutomatic();
    QElapsedTimer sincePress;
    std::vector<std::pair<double, int32_t>> ticks;   // real ms, counted ms
    // connected after the window's own slot: each entry is taken right after its tick ran
    QObject::connect(timer, &QTimer::timeout, w, [&] {
        if (productionStation().gAutomatState == 0)
            return;
        ticks.emplace_back(double(sincePress.nsecsElapsed()) / 1e6, seq.values().ElapsedMs);
        if (ticks.size() >= 40)
            productionStation().gAutomatState = PA_ABORT;
    });
    productionStation().gAutomatTick = 100;
    sincePress.start();
    kivtest::clickOnWindowAt(prog);
    ASSERT_TRUE(w->runActive());
    // a state the sequencer only counts time in: every tick of the run only counts
    productionStation().gAutomatState = 99;
    for (int i = 0; productionStation().gAutomatState != 0 && i < 600; ++i)
        QTest::qWait(10);
    ASSERT_EQ(ticks.size(), 40u);
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_GE(ticks[k].first, double(ticks[k].second) - 1.0)
            << "tick " << k + 1 << " came " << ticks[k].first << " ms after the press and counts " << ticks[k].second
            << " ms";
}

// A tick whose work takes 40 ms keeps the timer's period: ten ticks take about 1.0 s, not the
// 1.4 s of a timer started again after each step.
TEST_F(SequencerWindow, ATickThatTakesTimeKeepsThePeriod)
{
    frmProduktion* w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    auto* prog = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer_Programm"));
    ASSERT_TRUE(prog && prog->isEnabled() && timer);

    // the timer's event is held 40 ms before its timeout reaches the window's step
    struct SlowTick : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Timer)
                QThread::msleep(40);
            return false;
        }
    } slow;
    timer->installEventFilter(&slow);

    // a busy machine may hold one run up: the period counts when one run of ten ticks is on time
    double best = 1e9;
    for (int attempt = 0; attempt < 3 && best > 1200.0; ++attempt) {
        QElapsedTimer clock;
        std::vector<double> ticks;
        auto c = QObject::connect(timer, &QTimer::timeout, w, [&] {
            if (productionStation().gAutomatState == 0)
                return;
            ticks.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (ticks.size() >= 11)
                productionStation().gAutomatState = PA_ABORT;
        });
        productionStation().gAutomatTick = 100;
        clock.start();
        kivtest::clickOnWindowAt(prog);
        ASSERT_TRUE(w->runActive());
        productionStation().gAutomatState = 99;
        for (int i = 0; productionStation().gAutomatState != 0 && i < 800; ++i)
            QTest::qWait(10);
        QObject::disconnect(c);
        ASSERT_EQ(ticks.size(), 11u);
        best = std::min(best, ticks.back() - ticks.front());
    }
    timer->removeEventFilter(&slow);
    EXPECT_GT(best, 950.0);
    EXPECT_LT(best, 1200.0) << "ten ticks with 40 ms of work took " << best << " ms";
}

} // namespace
