// The reflash through the system window offscreen on a private virtual bus with simulated
// modules: the last file flashed again after a scan, two modules, no selection, no file.
#include "windows/system/frm_system.h"
#include "windows/system/reflash.h"
#include "windows/system/frm_system_show.h"

#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/can_trace.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "production/production_log.h"
#include "scripts/script_window_services.h"
#include "service/service_windows.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_bootloader.h"
#include "tests/common/flash_cmd_rig.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/test_paths.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using kiv::prompt::Request;

// Fixture with the real window, its real timer and simulated modules on a private bus. Nothing is
// ticked by hand here: a test loads the window, clicks, and then lets the event loop run until the
// outcome can be seen.
class ReflashWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The window is unloaded before the bus is dropped, because it works on that bus until
        // then. The pointer is still null when load() did not get as far as the window.
        if (w)
            frmSystem_Unload();
        QCoreApplication::processEvents();
        kiv::prompt::clearScriptedHandler();
        kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("clear"));
        bus.reset();
        gCanInterface = 0;
    }
    // The window loaded on PCAN-Basic over a private bus with modules serials 0x123456...
    void load(int modules)
    {
        kivtest::resetFlasherState();
        kiv::flasher::resetSystemWindowServices();
        kiv::scripts::resetScriptWindowServices();
        kiv::service::resetServiceWindows();
        kiv::trace::resetTrace();
        kiv::s19::resetS19Readers();
        // The reflash object is shared by the whole process, so the mode an earlier test left has
        // to be cleared.
        kiv::flasher::reflash().reset();
        kivtest::profiles::flasherStation(dir.path());   // on PCAN-Basic, the default adapter
        std::vector<kiv::sim::ModuleConfig> configs;
        for (int i = 0; i < modules; ++i)
            configs.push_back(kivtest::modsimModule(0x123456 + uint32_t(i)));
        bus = std::make_unique<kivtest::ModsimBus>(configs);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        int16_t channel = 0;
        CAN_Interface_Close(channel);
        // Keeps each box for the checks and answers it with its default, as a modal box would
        // otherwise stop the test.
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            boxes.push_back(r);
            return kiv::prompt::defaultAnswer(r);
        });
        kiv::flasher::installSystemWindow();
        frmSystem_Show();
        w = kiv::flasher::systemWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(gCanChannelOpen[0], -1);
        // Boxes from the loading itself are dropped, so a test sees only what its own click
        // caused.
        boxes.clear();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The same address and length are used for s1Image() in the checks, so the two places have
        // to change together.
        f.write(flashcmd::s1File(0x1900, 1024));
    }
    // The last file in the box, the reflash group live as after a download.
    void lastFile(const QString& path)
    {
        w->tbReFlash->setText(path);
        w->Enable_Buttons(true);
    }
    // Both conditions are needed. The mode falls back to 0 as soon as the download is handed over,
    // while the automaton is still at work; waiting for the mode alone would return in the middle
    // of it. The click arms synchronously, so the wait cannot end before the run has begun.
    bool idleAfterReflash(int ms = 8000)
    {
        return QTest::qWaitFor([&] { return kiv::flasher::reflash().mode() == 0 && gCanState == 0; }, ms);
    }
    // Compares the whole text and the title. The title names the routine that refused, which tells
    // apart a refusal of the click from one of the machine.
    bool hasBox(int16_t id, const char* title) const
    {
        for (const Request& r : boxes)
            if (r.text == LNG_Get_Text(id) && r.title == QLatin1String(title))
                return true;
        return false;
    }

    kivtest::ScratchDir dir;
    QString file = dir.file(QStringLiteral("app.s19"));
    std::unique_ptr<kivtest::ModsimBus> bus;
    // Not owned: frmSystem_Unload() ends its life, no delete belongs here.
    frmSystem* w = nullptr;
    std::vector<Request> boxes;
};

// The complete way through: click, scan, selection of the only module, download, and the module's
// memory afterwards. No box may appear from beginning to end.
TEST_F(ReflashWindow, LastFileIsFlashedAgainAfterAScanWithoutQuestions)
{
    load(1);
    lastFile(file);
    ASSERT_TRUE(w->cbReFlash->isEnabled());
    ASSERT_TRUE(w->ChReflash->isChecked());
    w->tbLog->setPlainText(QStringLiteral("old lines"));
    QTest::mouseClick(w->cbReFlash, Qt::LeftButton);
    // Checked straight after the click, before the event loop has run, so the first tick cannot
    // have come yet.
    EXPECT_TRUE(w->TiReFlash->isActive());
    EXPECT_EQ(w->TiReFlash->interval(), 200);
    // The result alone is not enough; the state must also be back at 0, so that the automaton has
    // finished before the memory is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gDownloadResult == 1 && gCanState == 0; }, 10000))
        << w->tbLog->toPlainText().toStdString();
    EXPECT_EQ(gModCount, 1);
    EXPECT_EQ(w->lbTeilnehmer->currentRow(), 0);
    EXPECT_FALSE(w->TiReFlash->isActive()) << "stopped once the download was handed over";
    EXPECT_FALSE(w->tbLog->toPlainText().contains(QStringLiteral("old lines"))) << "the log starts afresh";
    EXPECT_TRUE(boxes.empty());
    std::map<uint32_t, uint8_t> image;
    // The memory is copied out inside the callback and compared outside it.
    bus->withModule(0, [&](kiv::sim::SimModule& m) { image = m.flash(); });
    // The whole map is compared, so an additional byte fails as well as a missing or wrong one.
    EXPECT_EQ(image, flashcmd::s1Image(0x1900, 1024));
}

// With two modules on the bus the program cannot tell which one is meant, so the machine has to
// stop after the scan. The box, the download result still at 0 and the unchanged module show that
// nothing was sent off.
TEST_F(ReflashWindow, TwoModulesAfterTheScanEndTheReflashWithItsBox)
{
    load(2);
    lastFile(file);
    QTest::mouseClick(w->cbReFlash, Qt::LeftButton);
    ASSERT_TRUE(idleAfterReflash());
    EXPECT_EQ(gModCount, 2);
    EXPECT_TRUE(hasBox(1801, "reflash_automatic_machine"));
    EXPECT_EQ(gDownloadResult, 0) << "nothing was started";
    EXPECT_FALSE(w->TiReFlash->isActive());
    std::map<uint32_t, uint8_t> image;
    bus->withModule(0, [&](kiv::sim::SimModule& m) { image = m.flash(); });
    // One module is enough as evidence here: its memory must not hold the file's content.
    EXPECT_NE(image, flashcmd::s1Image(0x1900, 1024));
}

TEST_F(ReflashWindow, WithoutScanAndNothingSelectedTheFirstIdleTickRefuses)
{
    load(1);
    lastFile(file);
    // Unchecking the box chooses the way without a scan, so the click gives mode 2 instead of 1.
    w->ChReflash->setChecked(false);
    QTest::mouseClick(w->cbReFlash, Qt::LeftButton);
    EXPECT_EQ(kiv::flasher::reflash().mode(), 2);
    // A short limit is enough, since the first tick after 200 ms already decides.
    ASSERT_TRUE(idleAfterReflash(2000));
    EXPECT_TRUE(hasBox(1802, "reflash_automatic_machine"));
    EXPECT_EQ(gModCount, 0) << "no scan ran";
}

TEST_F(ReflashWindow, MissingFileAndEmptyPath)
{
    load(1);
    lastFile(dir.file(QStringLiteral("gone.s19")));
    QTest::mouseClick(w->cbReFlash, Qt::LeftButton);
    // The check happens inside the click, so the box is there at once and no waiting is needed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("cbReFlash"));
    EXPECT_EQ(boxes[0].text, LNG_Get_Text(1799) + dir.file(QStringLiteral("gone.s19")) + LNG_Get_Text(1800));
    EXPECT_FALSE(w->TiReFlash->isActive());

    // an empty path is the download button: without a selected module it asks for one
    boxes.clear();
    w->tbReFlash->clear();
    // Called directly instead of by the mouse, so the case does not depend on whether the button
    // is enabled with an empty path.
    kiv::flasher::reflash().cbReFlash_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LNG_Get_Text(1793));
    EXPECT_EQ(kiv::flasher::reflash().mode(), 0);
}

} // namespace
