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
#include <QTimer>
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
        auto& a = kiv::production::produktionAutomatic();
        a.setStep(30, {});
        a.setStep(40, {});
        a.setStep(PA_DOWNLOAD_WAIT, {});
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

TEST_F(SequencerWindow, TheStartButtonStaysDisabledWhileTheModeCannotReachItsEnd)
{
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    auto* prog = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
    ASSERT_NE(prog, nullptr);
    EXPECT_FALSE(prog->isEnabled());
    EXPECT_FALSE(prog->toolTip().isEmpty());
}

TEST_F(SequencerWindow, ARefusedStartEndsAndRestoresTheWindow)
{
    auto& a = kiv::production::produktionAutomatic();
    a.setStep(40, [](kiv::production::ProduktionAutomatic&) { productionStation().gAutomatState = 72; });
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
    using kiv::production::ProduktionAutomatic;
    auto& a = kiv::production::produktionAutomatic();
    a.setStep(40, [](ProduktionAutomatic&) { productionStation().gAutomatState = 72; });
    QElapsedTimer sincePress;
    std::vector<std::pair<double, int32_t>> ticks;   // real ms, counted ms
    a.setStep(PA_DOWNLOAD_WAIT, [&](ProduktionAutomatic& seq) {
        ticks.emplace_back(double(sincePress.nsecsElapsed()) / 1e6, seq.values().ElapsedMs + productionStation().gAutomatTick);
        if (ticks.size() >= 40)
            productionStation().gAutomatState = 72;
    });
    frmProduktion* w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    auto* prog = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
    ASSERT_TRUE(prog && prog->isEnabled());
    productionStation().gAutomatTick = 100;
    a.values().ElapsedMs = 0;
    sincePress.start();
    kivtest::clickOnWindowAt(prog);
    ASSERT_TRUE(w->runActive());
    // a download that waits: every tick of the run is one of state 51
    productionStation().gAutomatState = PA_DOWNLOAD_WAIT;
    for (int i = 0; productionStation().gAutomatState != 0 && i < 600; ++i)
        QTest::qWait(10);
    ASSERT_EQ(ticks.size(), 40u);
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_GE(ticks[k].first, double(ticks[k].second) - 1.0)
            << "tick " << k + 1 << " came " << ticks[k].first << " ms after the press and counts " << ticks[k].second
            << " ms";
}

} // namespace
