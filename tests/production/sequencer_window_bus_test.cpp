// The production window's pane after the sequencer found a module on a simulated bus.
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "tests/production/sequencer_fixture.h"

#include <QDir>
#include <QTest>
#include <QTextEdit>
#include <iostream>

namespace {

using kivtest::production::SequencerBusTest;

class SequencerWindowBus : public SequencerBusTest {
protected:
    void TearDown() override
    {
        frmProduktion_Unload();
        SequencerBusTest::TearDown();
    }
};

TEST_F(SequencerWindowBus, ThePaneShowsTheFoundModule)
{
    gKivMode = 1;
    kiv::wiring::wireProduction();
    frmProduktion* w = kivtest::production::openProductionAsNa();
    ASSERT_TRUE(w);
    // The window is the sequencer's view now; the order is the fixture's item.
    loadOrder(kivtest::profiles::sequencerVaOrder());
    kiv::sim::ModuleConfig m = kivtest::modsimModule(77, 0x1FFFFFF0, true, 0);
    m.deviceType = 3;
    startBus({m});
    start();
    EXPECT_EQ(runToHandOver(), 40);
    const QString pane = w->logPane()->toPlainText();
    EXPECT_TRUE(pane.contains(QStringLiteral("Scan1 abgeschlossen => Modul gefunden"))) << pane.toStdString();

    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/frmProduktion_module_found.png");
    ASSERT_TRUE(w->grab().save(file));
    std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
}

} // namespace
