// Send errors while the module search runs go into the system window's log box, through
// the CAN layer's access port as the program binds it.
#include "tests/flasher/module_search_fixture.h"

#include "windows/system/frm_system_show.h"

namespace {

TEST_F(ModuleSearchTest, SendErrorsDuringTheSearchGoIntoTheLogPane)
{
    moduleCount = 0;
    start({});
    QString logPane;
    kiv::flasher::SystemWindowPort pane;
    pane.appendLog = [&logPane](const QString& text) { logPane += text; };
    kiv::flasher::setSystemWindowPort(pane);
    kiv::can::driverControl(QStringLiteral("libpcan_usb.so"), QStringLiteral("fault CAN_Write 128"));
    QTimer::singleShot(150, [] { moduleSearch().cdSearchModule_Click(); });
    ASSERT_TRUE(run());
    kiv::flasher::setSystemWindowPort({});
    EXPECT_TRUE(logPane.startsWith(LNG_Get_Text(133) + "\r\n")) << logPane.toStdString();
    EXPECT_EQ(promptWith(LNG_Get_Text(132)), nullptr) << "no message box while the search runs";
}

} // namespace
