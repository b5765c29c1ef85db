// The program's wiring sends a production start through the self-update to the
// production login, and the calculator writes into the project's bit-timing rows.
#include "can/calculator/baud_calculator_port.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/dialogs/frm_impressum.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/wiring.h"
#include "shell/update/update_port.h"
#include "tests/common/test_paths.h"
#include "shell/windows/window_registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using kiv::menu::menuPort;

// The ports, the project tables and gProjectOpen are globals that outlive a test, so each one ends
// by putting them back; otherwise the next would start with its ports and open project.
class ShellWiring : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Lambdas set in a test capture its local variables by reference, and those are gone when
        // this runs, so the ports holding them are replaced.
        menuPort() = kiv::menu::MenuPort{};
        kiv::update::setUpdatePort({});
        setBaudCalculatorPort({});
        kiv::projectdb::resetProjectTables();
        gProjectOpen = false;
    }
};

TEST_F(ShellWiring, ProductionStartReachesTheLoginThroughTheSelfUpdate)
{
    kiv::wiring::wireShellWindows();
    kivtest::ScratchDir share;
    // Changing a copy of the wired port and setting it back keeps its other members as the wiring
    // left them.
    kiv::update::UpdatePort p = kiv::update::updatePort();
    p.shareFolder = [&] { return share.path(); };
    p.wait = [](int) {};
    kiv::update::setUpdatePort(p);
    QStringList shown;
    menuPort().show = [&](kiv::windows::Window w) { shown << QString::fromLatin1(kiv::windows::windowName(w)); };
    menuPort().locateDatabases = [](QString&) { return int16_t(0); };
    ASSERT_TRUE(menuPort().productionUpdater);

    QTimer t;
    t.start(10);
    kiv::menu::tiProductionUpdater_Timer(&t);
    // Comparing the whole list also fails when a second window is shown or the login appears
    // twice.
    EXPECT_EQ(shown, QStringList{"frmLogin"});
}

TEST_F(ShellWiring, CalculatorWritesTheBusRowWithinTheProjectsRows)
{
    kiv::wiring::wireShellWindows();
    gProjectOpen = true;
    // With two rows the valid indexes are 0 and 1, so the writes below try the last row and then
    // the nearest index on either side, 2 and -1.
    gProject_CAN_Baudrate.assign(2, CAN_BAUDRATE_STR{});
    gMCU_HW_DEF.HW_OSC_CLK = QStringLiteral("OSC_CLK_4MHZ");
    BaudCalculatorPort& port = baudCalculatorPort();
    EXPECT_TRUE(port.projectOpen());
    EXPECT_EQ(port.oscillatorConstant(), QStringLiteral("OSC_CLK_4MHZ"));
    EXPECT_EQ(port.busRowCount(), 2);
    CAN_Bittiming_Result r;
    r.Presc = 4; r.T_seg1 = 12; r.T_seg2 = 3; r.SJW = 3;
    EXPECT_TRUE(port.writeBusRow(1, r, 1));
    EXPECT_EQ(gProject_CAN_Baudrate[1].Prescaler, 4);
    EXPECT_EQ(gProject_CAN_Baudrate[1].Time_Segment1, 12);
    EXPECT_EQ(gProject_CAN_Baudrate[1].Time_Segment2, 3);
    EXPECT_EQ(gProject_CAN_Baudrate[1].Jump_Width, 3);
    EXPECT_EQ(gProject_CAN_Baudrate[1].Clock_Source, 1);
    EXPECT_FALSE(port.writeBusRow(2, r, 0));
    EXPECT_FALSE(port.writeBusRow(-1, r, 0));
    EXPECT_EQ(port.selectedBus(), -1) << "no graphical-programming window chooses a bus yet";
}

TEST_F(ShellWiring, TheAboutItemOpensTheAboutBox)
{
    kiv::menu::installProgramPorts();
    ASSERT_TRUE(kiv::menu::runMenuItem("mUeber"));
    frmImpressum* w = impressumWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    w->close();
    // A deferred delete waits for an event loop, so it is delivered by hand here; a box that
    // deletes itself on closing is then gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
