// The system window's controls offscreen against a simulated module on a private virtual
// bus: the fixture (a loaded window on PCAN-Basic with one module, settings in a scratch
// folder) and the helpers its tests share.
#pragma once

#include "windows/system/frm_system.h"
#include "windows/system/frm_system_rules.h"
#include "windows/system/frm_system_show.h"

#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "factorydb/factorydb_services.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/can_trace.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "platform/ini/ini_file.h"
#include "scripts/script_window_services.h"
#include "service/service_windows.h"
#include "shell/command_line/command_line.h"
#include "windows/main/menu_handlers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_bootloader.h"
#include "tests/common/flash_bus.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/test_paths.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles.h"
#include "tests/common/all_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QFocusEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>


namespace swcontrols {

using kiv::prompt::Request;

// Sets up a complete flasher station inside the test process and takes it down again. SetUp resets
// the program state, starts a simulated module on a bus, points the adapter at it, scripts the
// prompts and loads the window; the tests then act on w and read boxes, ini() and the globals.
// TearDown goes the other way, window first and bus after it. Much of this state is global, so a
// test relies on SetUp for a clean start. The free functions give tests an output folder and write
// S19 files.
inline QString testOutputFolder()
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    // The folder lies beside bin: a bin of /a/bin gives /a/test-output.
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

// A fresh program started as a portable flasher station in folder, its settings file
// holding settings; the CAN trace off unless settings turn it on.
inline void resetAll(const QString& folder, const QByteArray& settings = "[Flasher]\r\nTraceActive=0\r\n")
{
    kivtest::resetFlasherState();
    kivtest::profiles::flasherStation(folder, settings);
}

// A loaded window on PCAN-Basic over a private bus with one module; settings in a scratch folder.
class SystemWindowControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the window's settings go into the station's own settings file
        resetAll(dir.path());
        kivtest::placeholdUnbuiltWindows();
        bus = std::make_unique<kivtest::ModsimBus>(std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x123456)});
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        int16_t channel = 0;
        // Closes whatever an earlier test left open on channel 0 before the interface number is
        // switched.
        CAN_Interface_Close(channel);
        gCanInterface = kiv::can::kPcanBasic;
        // Faults set in the driver by text command outlast the test that set them, so they are
        // cleared here and again in TearDown.
        kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("clear"));
        // Installed before the window is shown, so that a box raised during the load is recorded
        // and answered instead of waiting for a user. Input requests take the queued answers in
        // order, then a fixed default; other boxes get Ok.
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            boxes.push_back(r);
            if (r.kind == Request::Kind::Input) {
                kiv::prompt::Answer a;
                a.button = 1;
                if (!inputAnswers.empty()) {
                    a.text = inputAnswers.front();
                    inputAnswers.erase(inputAnswers.begin());
                } else {
                    a.text = QStringLiteral("7418");   // the flashing password
                }
                return a;
            }
            return kiv::prompt::Answer{kiv::prompt::Ok};
        });
        kiv::flasher::installSystemWindow();
        frmSystem_Show();
        w = kiv::flasher::systemWindow();
        ASSERT_NE(w, nullptr);
        // An open channel reads -1 and a closed one 0, so a comparison with 1 would fail.
        ASSERT_EQ(gCanChannelOpen[0], -1);
        // Boxes raised while loading are dropped, so a test counts only those it caused.
        boxes.clear();
    }
    void TearDown() override
    {
        // Some tests unload the window themselves, so it is only unloaded here if it still exists.
        // The handler captures this and has to be removed before the fixture goes.
        if (kiv::flasher::systemWindow())
            frmSystem_Unload();
        QCoreApplication::processEvents();
        kiv::prompt::clearScriptedHandler();
        kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("clear"));
        bus.reset();
        gCanInterface = 0;
    }
    QString ini(const char* key) const
    {
        // The marker text keeps a key that was never written apart from one that holds an empty
        // value.
        return kiv::ini::readKey(dir.file(QStringLiteral("KIV_Tevarin.ini")), "Flasher", key).value_or("<absent>");
    }
    bool scan()
    {
        QTest::mouseClick(w->cbScan, Qt::LeftButton);
        // gCanState is 0 when idle too, so the list must also hold an entry. Gives false after 5
        // seconds.
        return QTest::qWaitFor([&] { return gCanState == 0 && w->lbTeilnehmer->count() >= 1; }, 5000);
    }
    // Two modules on the bus, the adapter open and a scan that lists both.
    void scanTwoModules()
    {
        bus.reset();
        // The old bus was released first; assignment alone would build the new one while the old
        // one still exists.
        bus = std::make_unique<kivtest::ModsimBus>(
            std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x111111), kivtest::modsimModule(0x222222)});
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        int16_t channel = 0;
        CAN_Interface_Close(channel);
        QString err;
        int32_t actual = 0;
        // The adapter was closed for the change of bus, so it is opened again at the rate in
        // force; 0 means success.
        ASSERT_EQ(CAN_Interface_Start(gPeakBaudRate, channel, err, actual), 0) << err.toStdString();
        QTest::mouseClick(w->cbScan, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0 && w->lbTeilnehmer->count() == 2; }, 5000));
    }
    int rowOf(int baudNumber) const { return kiv::can::baudRowOfNr(baudNumber); }

    kivtest::ScratchDir dir;
    std::unique_ptr<kivtest::ModsimBus> bus;
    // Not owned by the fixture. After an unload and a new show it has to be fetched again with
    // systemWindow().
    frmSystem* w = nullptr;
    std::vector<Request> boxes;
    std::vector<QString> inputAnswers;
};

// The first two bytes of the block are the record type and stay as text; the rest becomes two
// upper-case hex digits per byte, so a byte 0x0A is written as 0A.
inline QByteArray lineOf(const flashtest::Record& r)
{
    const QByteArray b = flashtest::blockOf(r);
    return b.left(2) + b.mid(2).toHex().toUpper() + "\r\n";
}

inline bool writeS19(const QString& path, const std::vector<flashtest::Record>& records)
{
    QByteArray text;
    QString s0;
    s19_Generate_S0(QStringLiteral("KIV-ProgData>>>Testprogramm"), s0);
    text += s0.toLatin1() + "\r\n";
    for (const auto& r : records)
        text += lineOf(r);
    // The end record: count 03, address 0000 and checksum FC, the complement of 03 + 00 + 00.
    text += "S9030000FC\r\n";
    QFile f(path);
    // False when the file cannot be opened or fewer bytes were written than the text holds.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace swcontrols
