// The burn-in station offscreen beside the system window, against 7, 10 and 20 simulated
// modules on the virtual bus: the runs' lines and colours, the erase, a flash run and the
// error memory of one module.
#include "windows/service/burnin/frm_addon_burnin.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "can/can_globals.h"
#include "service/service_windows.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "sim/sim_bulk.h"
#include "sim/sim_module.h"
#include "tests/common/flash_bus.h"
#include "tests/service/service_window_rig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kiv::burnin;
using kiv::prompt::Request;

namespace {

// Answers the station's prompts and keeps their texts in the order they came up. The handler reads
// `answer` when a prompt appears, not when it is installed, so a test can switch from Yes to No
// between two clicks.
struct Boxes {
    QStringList texts;
    int answer = kiv::prompt::Yes;
    Boxes()
    {
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            texts << r.text;
            kiv::prompt::Answer a;
            a.button = answer;
            return a;
        });
    }
};

std::vector<kiv::sim::ModuleConfig> modules(int count)
{
    kiv::sim::ModuleConfig base = kivtest::modsimModule(1);
    // serials from 6001: no designation holds "14"
    return kiv::sim::bulkModules(base, count, 6001, 1);
}

class BurnInWindowTest : public ::testing::Test {
protected:
    // Registers the opener before the show call, then hands back whatever window the accessor
    // reports. That can be null, so the tests assert on it before touching a button.
    frmAddOnBurnIn* open()
    {
        kiv::windows::setWindowOpener(kiv::windows::Window::frmAddOnBurnIn, {showBurnInWindow, {}});
        frmAddOnBurnIn_Show();
        return burnInWindow();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after the test body has returned, so the body's local
        // SystemRig is already gone here. Deleting a null pointer does nothing, so a test that
        // stopped before open() tears down the same way.
        delete burnInWindow();
        setBurnInBench(nullptr);
        kiv::wiring::wireDownload();
    }
    // Ticks the station until it is idle (the system window's timer runs the automaton).
    static bool runToIdle(frmAddOnBurnIn* w, int limitMs = 60000)
    {
        // With the window's own timer stopped, the machine advances by the tick() calls of this
        // loop and not also by timer events that qWait would deliver.
        w->tiFlashAll->stop();
        QElapsedTimer t;
        t.start();
        // Idle takes both conditions: phase 0 and the Stop button enabled again. While either one
        // is missing the loop goes on.
        while (w->machine.BurnIn_Phase != 0 || !w->cdStopAll->isEnabled()) {
            // A run that hangs ends as a failed assertion instead of blocking the test program.
            // The limit is looked at after the idle check, so a run that becomes idle on its last
            // tick still counts as finished.
            if (t.elapsed() > limitMs)
                return false;
            // qWait runs the event loop, which the system window's timer needs to move the
            // automaton on between two ticks of the station.
            QTest::qWait(2);
            w->machine.tick();
        }
        return true;
    }
    static QStringList lines(const frmAddOnBurnIn* w, uint32_t colour)
    {
        QStringList out;
        for (const LogLine& l : w->machine.log)
            if (l.colour == colour)
                out << l.text;
        return out;
    }
    // Joins the entries without a separator, so an expected text may span several log entries and
    // a count does not depend on how the station splits a line.
    static QString text(const frmAddOnBurnIn* w)
    {
        QString t;
        for (const LogLine& l : w->machine.log)
            t += l.text;
        return t;
    }
};

TEST_F(BurnInWindowTest, StopStartAndEraseTenModules)
{
    servicetest::SystemRig rig(modules(10));
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // Fills 600 bytes per module, 0x200 to 0x457. The erase is expected to cover 512 of them, so
    // 600 - 512 = 88 bytes from 0x400 on must survive and show where it stops.
    for (int i = 0; i < 10; ++i)
        rig.poke(0x200, QByteArray(600, char(0x5A)), i);
    Boxes boxes;
    frmAddOnBurnIn* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Burn-In Test");
    EXPECT_EQ(w->cdCancel->text(), "Cancel");
    EXPECT_FALSE(w->cdCancel->isEnabled());
    // isHidden() reports the widget's own hidden flag, so the check does not depend on whether the
    // parent window is on screen.
    EXPECT_TRUE(w->cdScanAll->isHidden());
    QTest::mouseClick(w->opExpert, Qt::LeftButton);
    EXPECT_FALSE(w->cdScanAll->isHidden());

    QTest::mouseClick(w->cdStopAll, Qt::LeftButton);
    // Checked before the first tick of runToIdle: the click itself has to swap the enabled
    // buttons, which is also what keeps the idle loop from ending at once.
    EXPECT_TRUE(w->cdCancel->isEnabled());
    EXPECT_FALSE(w->cdStopAll->isEnabled());
    ASSERT_TRUE(runToIdle(w));
    // Ten found modules start the stop run without a question, unlike the seven in the next test.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(w->machine.log.front(), (LogLine{"Scannen OK, 10 Module gefunden\r\n", kGreen, true}));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(text(w).contains(QStringLiteral("Module %1 selected, stopping... OK\r\n").arg(i))) << i;
    EXPECT_TRUE(lines(w, kRed).isEmpty()) << lines(w, kRed).join("|").toStdString();
    EXPECT_EQ(w->machine.log.back(), (LogLine{"Vorgang erfolgreich abgeschlossen\r\n", kGreen, true}));
    EXPECT_EQ(w->pbFlashAll->value(), 0);
    EXPECT_FALSE(servicetest::screenshot(w, "burnin_window.png").isEmpty());

    QTest::mouseClick(w->cdStartAll, Qt::LeftButton);
    ASSERT_TRUE(runToIdle(w));
    EXPECT_EQ(text(w).count("selected, starting... OK"), 10);
    EXPECT_EQ(w->machine.log.back().text, "Vorgang erfolgreich abgeschlossen\r\n");

    QTest::mouseClick(w->cdResetAll, Qt::LeftButton);
    ASSERT_TRUE(runToIdle(w));
    // The list is not cleared during this test, so this single entry also shows that the stop and
    // start runs asked nothing.
    EXPECT_EQ(boxes.texts, QStringList{"Really reset saved errors of all modules?"});
    EXPECT_TRUE(text(w).contains("\r\nEEPROM erase successfully finished.\r\n"));
    for (int i = 0; i < 10; ++i) {
        const QByteArray e = rig.eeprom(i);
        // The boundary from both sides: 0x200 + 512 = 0x400, so 0x3FF is the last byte that reads
        // 0xFF and 0x400 still holds the 0x5A pattern.
        EXPECT_EQ(e.mid(0x200, 512), QByteArray(512, char(0xFF))) << i;
        EXPECT_EQ(e.mid(0x400, 88), QByteArray(88, char(0x5A))) << i;
    }
}

TEST_F(BurnInWindowTest, SevenModulesWarnAndAsk)
{
    servicetest::SystemRig rig(modules(7));
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmAddOnBurnIn* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->opExpert, Qt::LeftButton);
    QTest::mouseClick(w->cdScanAll, Qt::LeftButton);
    ASSERT_TRUE(runToIdle(w));
    // A plain scan leaves one entry, the warning with the number found, and no line per module.
    ASSERT_EQ(w->machine.log.size(), 1u);
    EXPECT_EQ(w->machine.log[0],
              (LogLine{"Scannen OK, aber es wurden vermutlich nicht alle Module gefunden. Anzahl: 7\r\n", kBlack, true}));
    // Set after the scan, so the refusal meets the question that the stop run asks. With No, the
    // run must end without a "stopping" line for a module.
    boxes.answer = kiv::prompt::No;
    QTest::mouseClick(w->cdStopAll, Qt::LeftButton);
    ASSERT_TRUE(runToIdle(w));
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_FALSE(text(w).contains("stopping"));
}

TEST_F(BurnInWindowTest, TwentyModulesAndAVanishingOne)
{
    servicetest::SystemRig rig(modules(20));
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmAddOnBurnIn* w = open();
    ASSERT_NE(w, nullptr);
    // the 5th module in the scan list stops answering once it is selected
    bool cut = false;
    // Cuts the module at the moment the station selects its row, after the scan has already found
    // it. Row 4 is the fifth entry, which the log calls Module 5. The phase test keeps selections
    // in other phases from triggering the cut, and `cut` keeps the fault from being added twice.
    QObject::connect(kiv::flasher::systemWindow()->lbTeilnehmer, &QListWidget::currentRowChanged, [&](int row) {
        if (row == 4 && !cut && w->machine.BurnIn_Phase == 4) {
            cut = true;
            for (int i = 0; i < 20; ++i)
                rig.bus().withModule(i, [&](kiv::sim::SimModule& m) {
                    // The module is found by its scanned name because the order of the scan list
                    // need not match the index on the simulated bus.
                    if (m.config().name == gScanModulname[4].trimmed()) {
                        kiv::sim::Fault f;
                        f.kind = kiv::sim::FaultKind::NoAnswer;
                        m.addFault(f);
                    }
                });
        }
    });
    QTest::mouseClick(w->cdStopAll, Qt::LeftButton);
    // Double the default limit, since this run works through 20 modules and then repeats its scan.
    ASSERT_TRUE(runToIdle(w, 120000));
    EXPECT_TRUE(cut);
    // The error belongs to one module: the run logs it and carries on with module 6.
    EXPECT_TRUE(text(w).contains("Module 5 selected, stopping...\r\n    => Error while adressing module5.\r\n"));
    EXPECT_TRUE(text(w).contains("Module 6 selected, stopping... OK\r\n"));
    // Twenty modules are expected and 19 answer, so the closing scan is repeated three times
    // before the station settles for 19. The last line is still green.
    EXPECT_EQ(text(w).count("Nach Scan nur 19 / 20 Module gefunden. Wiederhole..."), 3);
    EXPECT_EQ(w->machine.log.back().colour, kGreen);
    EXPECT_TRUE(w->machine.log.back().text.startsWith("Es wurden nur noch 19 / 20 Module gefunden."));
}

TEST_F(BurnInWindowTest, FlashRunOverTenModules)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("burnin_110456_125k.s19");
    {
        // The inner scope closes and flushes the file before the window opens it. Its one record
        // does not contain 110456, so the part number shown on the label has to come from the file
        // name.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("S00600004844521B\n");
    }
    servicetest::SystemRig rig(modules(10));
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // Set before open(), because the window is expected to show this path as soon as it appears.
    gBurnInS19File = file;
    const auto records = flashtest::dataRecords(kiv::sim::Family::HCS08, 0x8000, 64);
    const auto blocks = flashtest::blocksFor(kiv::sim::Family::HCS08, records);
    flashtest::readerLeavesBlocks(blocks);   // what the reader leaves for the download
    Boxes boxes;
    frmAddOnBurnIn* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tbs19File->text(), file);
    EXPECT_EQ(w->lbTNRs->text(), "Teilenummer: 110456");
    QTest::mouseClick(w->cdFlashAll, Qt::LeftButton);
    ASSERT_TRUE(runToIdle(w, 120000));
    EXPECT_EQ(boxes.texts, QStringList{"Wollen Sie wirklich die Module flashen?"});
    EXPECT_EQ(text(w).count("selected, download started... OK\r\n"), 10) << text(w).toStdString();
    // The text fixes the minutes at 0, so the flash run has to take less than a minute by the
    // station's own clock.
    EXPECT_TRUE(text(w).contains("All modules flashed in 0min "));
    EXPECT_EQ(w->machine.log.back().text, "Vorgang erfolgreich abgeschlossen\r\n");
    // Built from the same records as the blocks handed to the download, so the comparison below
    // covers the addresses that were meant to be written in each of the ten modules.
    const auto image = flashtest::imageOf(kiv::sim::Family::HCS08, records);
    for (int i = 0; i < 10; ++i) {
        std::map<uint32_t, uint8_t> flash;
        rig.bus().withModule(i, [&](kiv::sim::SimModule& m) { flash = m.flash(); });
        for (const auto& [at, b] : image)
            EXPECT_EQ(flash[at], b) << i << " at " << at;
    }
    gBurnInS19File.clear();
}

TEST_F(BurnInWindowTest, ErrorMemoryOfTheSelectedModule)
{
    servicetest::SystemRig rig(modules(3));
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmAddOnBurnIn* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->opExpert, Qt::LeftButton);
    frmSystem* s = kiv::flasher::systemWindow();
    // Row 1 is the second list entry, and the texts expected below call it module 1. The runs over
    // several modules count from one instead: there row 4 is Module 5.
    s->lbTeilnehmer->setCurrentRow(1);
    s->Teilnehmer_Select_Module();
    for (int i = 0; i < 3; ++i)
        rig.bus().withModule(i, [&](kiv::sim::SimModule& m) {
            if (m.config().name == gScanModulname[1].trimmed()) {
                // The first byte is the ID, followed by 4 restarts and 2 errors. Then come pairs
                // of error code and time in steps of ten minutes: 15 gives 150 minutes or 2h
                // 30min, and 6 gives 60 minutes or 1h 0min.
                const char mem[] = {0x79, 4, 2, 0x63, 15, 0x28, 6};
                for (int k = 0; k < 7; ++k)
                    m.eeprom()[0x200 + k] = mem[k];
            }
        });
    // No runToIdle here: the reading is complete when the click returns, and the button is enabled
    // again.
    QTest::mouseClick(w->cdReadErrors, Qt::LeftButton);
    QStringList got;
    for (const LogLine& l : w->machine.log)
        got << l.text;
    EXPECT_EQ(got, (QStringList{"Saved errors module 1:\r\n", "Restarts: 4\r\n", "Error count: 2\r\n",
                                "Error 0 at 2h 30min: I_OUT3 Err ON\r\n", "Error 1 at 1h 0min: U_AI0 Err OFF\r\n"}));
    EXPECT_TRUE(w->cdReadErrors->isEnabled());
    EXPECT_FALSE(servicetest::screenshot(w, "burnin_error_memory.png").isEmpty());

    QTest::mouseClick(w->cdResetModule, Qt::LeftButton);
    EXPECT_EQ(text(w), "Module 1 selected, EEPROM is beeing erased... OK\r\n");
    // After the erase the ID byte at 0x200 reads 0xFF, hence the unknown ID 255. The exact match
    // also shows that the earlier lines were dropped from the log.
    QTest::mouseClick(w->cdReadErrors, Qt::LeftButton);
    EXPECT_EQ(text(w), "    => ID 255 of module 1 is unknown.\r\n");
}

TEST_F(BurnInWindowTest, NoChannelGivesOneRedLine)
{
    servicetest::SystemRig rig(modules(1));
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmAddOnBurnIn* w = open();
    ASSERT_NE(w, nullptr);
    // A missing file is refused within the click, so no run starts and the flash button stays
    // enabled.
    w->tbs19File->setText("/no/such/file.s19");
    QTest::mouseClick(w->cdFlashAll, Qt::LeftButton);
    EXPECT_EQ(text(w), "File doesn't exist: /no/such/file.s19\r\n");
    EXPECT_TRUE(w->cdFlashAll->isEnabled());
    // The channel flag is a global shared with other tests, so its value is kept and put back at
    // the end.
    const auto open0 = gCanChannelOpen[0];
    gCanChannelOpen[0] = 0;
    QTest::mouseClick(w->cdStopAll, Qt::LeftButton);
    // Compares the whole log: the file message from the previous click must be gone and no scan
    // line may follow.
    EXPECT_EQ(w->machine.log, (std::vector<LogLine>{{"CAN not active!\r\n", kRed, true}}));
    gCanChannelOpen[0] = open0;
}

} // namespace
