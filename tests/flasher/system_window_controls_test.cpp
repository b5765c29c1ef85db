// The system window's controls offscreen against a simulated module on a private virtual
// bus: scan, selection, a download with progress and log (and a picture of it), cancel,
// baud changes accepted and refused, the user-defined rate, the trace pane, the digit
// boxes, the button enabling and what unloading saves.
#include "flasher/system_window/frm_system.h"
#include "flasher/system_window/frm_system_rules.h"
#include "flasher/system_window_services.h"

#include "can/backend/driver_library.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "factorydb/factorydb_services.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_hooks.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/can_trace.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_services.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "platform/ini/ini_file.h"
#include "scripts/script_window_services.h"
#include "service/service_windows.h"
#include "shell/command_line/command_line.h"
#include "shell/main/menu_handlers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_bootloader.h"
#include "tests/common/flash_bus.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/test_paths.h"
#include "tests/common/flasher_state.h"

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

namespace {

using kiv::prompt::Request;

// Drives the system window with clicks and keys against simulated modules and checks the outcome
// in the widgets, the flasher's globals, the settings file and the modules' flash. The
// SystemWindowControls fixture sets up shell, bus, driver and prompt script before it shows the
// window, which the tests then reach through w. A click starts a scan or download, and the
// window's timers carry it on while the test runs the event loop until gCanState is 0 again. The
// SystemWindowModes tests build their own frmSystem, because the mode globals have to be set
// before Form_Load.
QString testOutputFolder()
{
    QString bin = kivtest::binDir();
    // Without a bin folder from the test helpers, the one beside the test program's own folder is
    // taken.
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

// Brings the globals and service ports to one starting point: rate number 5, at which the
// simulated module runs, an extended id with the counting digit in nibble 0, and none of the
// special modes. Tests that need another mode set it after this call and before the window loads.
void resetAll()
{
    kivtest::resetFlasherState();
    kiv::flasher::resetSystemWindowServices();
    kiv::scripts::resetScriptWindowServices();
    kiv::service::resetServiceWindows();
    kiv::trace::resetTrace();
    kiv::s19::resetS19Readers();
    gLngId = 1;
    gFlashCmdMode = 0;
    gFlasherOld = 0;
    gKivMode = 0;
    gSilentMode = 0;
    gWerksdatenOpen = 0;
    gScanSlow = 0;
    gTraceActive = 0;
    gPeakBaudRate = kiv::sim::codeOfBaudNumber(5);
    gPeakBaudRateUser = 0;
    gBootloaderID = 0x1FFFFFF0;
    gBlMsgType = 2;
    gBootloaderNibble = 0;
}

// A loaded window on PCAN-Basic over a private bus with one module; settings in a scratch folder.
class SystemWindowControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::shell::resetShellGlobals();
        kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
        // The settings file is placed in the scratch folder, where ini() looks for it. This has to
        // precede the window, which reads and saves settings.
        kiv::shell::setProgramFolders(dir.path());
        resetAll();
        bus = std::make_unique<kivtest::ModsimBus>(std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x123456)});
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        int16_t channel = 0;
        // Starts from a closed channel, so that the open state (-1) asserted below is the work of
        // the window's own load.
        CAN_Interface_Close(channel);
        gCanInterface = kiv::can::kPcanBasic;
        // Removes faults that another test may have injected into the driver, such as a failing
        // CAN_Initialize.
        kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("clear"));
        // Records each prompt and answers it at once, since nobody can click a box here. Input
        // prompts take the next entry of inputAnswers and fall back to the password once the list
        // is empty; other prompts get OK.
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
        ASSERT_EQ(gCanChannelOpen[0], -1);
        // Prompts that came up during loading are dropped, so the tests count just the ones they
        // cause.
        boxes.clear();
    }
    void TearDown() override
    {
        // Some tests unload the window themselves, and then there is nothing left to unload.
        if (kiv::flasher::systemWindow())
            frmSystem_Unload();
        // Lets events left over from the unloading run while the prompt script and the bus still
        // exist.
        QCoreApplication::processEvents();
        kiv::prompt::clearScriptedHandler();
        kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("clear"));
        bus.reset();
        gCanInterface = 0;
    }
    // Reads the file itself, not the setting in memory. The "<absent>" text tells a key that was
    // never saved from one saved empty.
    QString ini(const char* key) const
    {
        return kiv::ini::readKey(dir.file(QStringLiteral("KIV_Tevarin.ini")), "Flasher", key).value_or("<absent>");
    }
    bool scan()
    {
        QTest::mouseClick(w->cbScan, Qt::LeftButton);
        // Both conditions are needed: an idle state alone would also fit a scan that found
        // nothing.
        return QTest::qWaitFor([&] { return gCanState == 0 && w->lbTeilnehmer->count() >= 1; }, 5000);
    }
    // Two modules on the bus, the adapter open and a scan that lists both.
    void scanTwoModules()
    {
        // The old bus has to go first. With the assignment alone, the new bus would be built while
        // the old one still existed.
        bus.reset();
        bus = std::make_unique<kivtest::ModsimBus>(
            std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x111111), kivtest::modsimModule(0x222222)});
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        int16_t channel = 0;
        // The window opened its channel on the bus that is now gone, so it is closed and started
        // again on the new one. A failed ASSERT in here only leaves this helper, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        CAN_Interface_Close(channel);
        QString err;
        int32_t actual = 0;
        ASSERT_EQ(CAN_Interface_Start(gPeakBaudRate, channel, err, actual), 0) << err.toStdString();
        QTest::mouseClick(w->cbScan, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0 && w->lbTeilnehmer->count() == 2; }, 5000));
    }
    // Baud numbers and list rows are different countings. In these tests number 3 is 500k, 4 is
    // 250k and 5 is 125k.
    int rowOf(int baudNumber) const { return kiv::can::baudRowOfNr(baudNumber); }

    kivtest::ScratchDir dir;
    std::unique_ptr<kivtest::ModsimBus> bus;
    // Borrowed from systemWindow(), not owned; it must not be used after frmSystem_Unload.
    frmSystem* w = nullptr;
    std::vector<Request> boxes;
    // Used up from the front, so what remains shows how many input prompts came up.
    std::vector<QString> inputAnswers;
};

// Turns a binary record into a text line: the two type characters stay as they are and the
// remaining bytes become upper-case hex, so 'S', '1', 0x13 gives "S113".
QByteArray lineOf(const flashtest::Record& r)
{
    const QByteArray b = flashtest::blockOf(r);
    return b.left(2) + b.mid(2).toHex().toUpper() + "\r\n";
}

// Writes a complete S19 file: generated S0 header, the data lines and an S9 end record, whose
// checksum FC is the complement of 03 + 00 + 00. Comparing the written size with the text turns a
// short write into false.
bool writeS19(const QString& path, const std::vector<flashtest::Record>& records)
{
    QByteArray text;
    QString s0;
    s19_Generate_S0(QStringLiteral("KIV-ProgData>>>Testprogramm"), s0);
    text += s0.toLatin1() + "\r\n";
    for (const auto& r : records)
        text += lineOf(r);
    text += "S9030000FC\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

TEST_F(SystemWindowControls, LoadsWithItsTextsTimersAndTheBaudOfTheSettings)
{
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1851));
    EXPECT_EQ(w->cdCancel->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(w->cdSearchModule->text(), QStringLiteral("Modul suchen"));
    EXPECT_EQ(w->frModuleSelect->title(), QStringLiteral("Select Modul :"));
    EXPECT_TRUE(w->tiCanPoll->isActive());
    EXPECT_EQ(w->tiCanPoll->interval(), 10);
    EXPECT_FALSE(w->tiSearchModule->isActive());
    EXPECT_FALSE(w->TiReFlash->isActive());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->cbBaudrate->count(), kCanBaudRows);
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
    EXPECT_EQ(w->cbBaudrate->currentData().toInt(), gPeakBaudRate);
    // The user-defined row carries a marker instead of a rate code. Its text shows 0000h because
    // resetAll leaves no user rate.
    EXPECT_EQ(w->cbBaudrate->itemData(kCanBaudUserRow).toInt(), kCanBaudUserMarker);
    EXPECT_EQ(w->cbBaudrate->itemText(kCanBaudUserRow), QStringLiteral("user-def [0000h]"));
    EXPECT_FALSE(w->cdWerksdaten->isVisible()) << "maker mode only";
    EXPECT_FALSE(w->cbReFlash->isEnabled());
    EXPECT_FALSE(w->cdCancel->isEnabled());
    EXPECT_TRUE(w->ChReflash->isChecked());
    EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kNarrowTwips));
    EXPECT_EQ(w->height(), frmSystemTwips(frmSystem::kHeightTwips));
    // Either test is enough: the font may ask for monospace, or the font actually found may have a
    // fixed pitch, depending on what is installed.
    EXPECT_EQ(w->List1->font().styleHint() == QFont::Monospace || QFontInfo(w->List1->font()).fixedPitch(), true);
    EXPECT_TRUE(boxes.empty());
    // the PCAN-Basic channel the adapter layer chose is kept
    EXPECT_EQ(gCanApiClients[0].BasicChannelChosen, 0);
    EXPECT_EQ(ini("PcanBasicHandle"), QString::number(gCanApiClients[0].BasicChannel));
    EXPECT_NE(gCanApiClients[0].BasicChannel, 0);
}

TEST_F(SystemWindowControls, ScanSelectsTheOnlyModuleAndADownloadShowsProgressAndLog)
{
    ASSERT_TRUE(scan());
    ASSERT_EQ(w->lbTeilnehmer->count(), 1);
    EXPECT_EQ(gModSelectFlag, 1) << "one module found: selected";
    EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(0)->text());
    EXPECT_FALSE(w->lbBlink->isVisible());

    // a file chosen "in the dialog", 16 KB for the module's family: long enough for the
    // bar, which takes a few values a second, to move
    const QString path = dir.file(QStringLiteral("app.s19"));
    auto records = flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 16384);
    {
        QByteArray text;
        QString s0;
        s19_Generate_S0(QStringLiteral("KIV-ProgData>>>Testprogramm"), s0);
        text += s0.toLatin1() + "\r\n";
        for (const auto& r : records)
            text += lineOf(r);
        text += "S9030000FC\r\n";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    int dialogs = 0;
    // Replaces the file dialog. Returning true with the path filled in counts as a file chosen by
    // the user.
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        ++dialogs;
        p = path;
        return true;
    };
    QSet<int> progress;
    QImage shot;
    QTimer watch;
    // Samples the bar while the download runs. The test body is then waiting in the event loop, so
    // a timer is the place from which the bar can be seen moving and the picture taken.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int v = w->ProgressBar1->value();
        progress.insert(v);
        // One picture, taken between 20 and 99 percent, so that it shows a download under way and
        // not its start or end.
        if (shot.isNull() && v >= 20 && v < 100)
            shot = w->grab().toImage();
    });
    // Started before the click so that early values are not missed.
    watch.start(5);
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w->tbReFlash->text(), path);
    EXPECT_FALSE(w->cbScan->isEnabled()) << "a running download leaves only cancel";
    EXPECT_TRUE(w->cdCancel->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0; }, 20000));
    watch.stop();
    EXPECT_EQ(gDownloadResult, 1) << w->tbLog->toPlainText().toStdString();
    std::map<uint32_t, uint8_t> image;
    bus->withModule(0, [&](kiv::sim::SimModule& m) { image = m.flash(); });
    // The maps are compared whole: a missing byte, a wrong one or one written outside the file's
    // range would each fail.
    EXPECT_EQ(image, flashtest::imageOf(kiv::sim::Family::HCS08, records));
    EXPECT_GT(progress.size(), 3u) << "progress moves during the download";
    EXPECT_GE(*std::max_element(progress.begin(), progress.end()), 90);
    EXPECT_TRUE(w->cbScan->isEnabled());
    EXPECT_TRUE(w->cbReFlash->isEnabled()) << "the last file can be flashed again";
    EXPECT_FALSE(w->tbLog->toPlainText().isEmpty());

    ASSERT_FALSE(shot.isNull()) << "no picture taken during the download";
    // The picture is measured in device pixels, so the window size is scaled; at a ratio of 2, a
    // 400 pixel wide window gives 800.
    EXPECT_EQ(shot.size(), w->size() * w->devicePixelRatio());
    QSet<QRgb> colours;
    // Looks at one pixel in nine, which is plenty to tell a drawn window from a blank one: more
    // than four colours must turn up.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
    const QString png = testOutputFolder() + QStringLiteral("/system_window_download.png");
    ASSERT_TRUE(shot.save(png, "PNG"));
    std::printf("system window during a download: %s (%dx%d, %d colours)\n", qPrintable(png), shot.width(),
                shot.height(), int(colours.size()));
}

TEST_F(SystemWindowControls, DownloadWithoutASelectedModuleAsksForOne)
{
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Es wurde noch kein Modul ausgewählt !"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("cbDownload_Click"));
    // The download is refused before the automaton starts, so the state stays idle.
    EXPECT_EQ(gCanState, 0);
}

TEST_F(SystemWindowControls, CancelStopsAScanAndGivesTheButtonsBack)
{
    // Set before the click, so that the scan is still running when the checks below look at it.
    gScanSlow = 1;
    QTest::mouseClick(w->cbScan, Qt::LeftButton);
    EXPECT_EQ(gCanState, 1);
    EXPECT_TRUE(w->lbBlink->isVisible());
    // 0 locks the controls for a running action but leaves cancel live; -1 unlocks them again.
    Flasher_Enable_Buttons(0);
    EXPECT_TRUE(w->cdCancel->isEnabled());
    // a click into the list during the scan selects nothing
    w->lbTeilnehmer->addItem(QStringLiteral("row"));
    // The row change and the direct call are two ways into the selection; both have to be ignored
    // while gCanState is not 0.
    w->lbTeilnehmer->setCurrentRow(0);
    w->lbTeilnehmer_Click();
    EXPECT_EQ(gModSelectFlag, 0);
    QTest::mouseClick(w->cdCancel, Qt::LeftButton);
    EXPECT_EQ(gCanState, 0);
    EXPECT_TRUE(w->cbScan->isEnabled());
    EXPECT_FALSE(w->cdCancel->isEnabled());
}

TEST_F(SystemWindowControls, BaudChangeByTheUserSwitchesTheAdapterAndSavesIt)
{
    // Changing the index with an empty Tag counts as a choice by the user. The handler runs inside
    // this call, so the new rate can be checked on the next line without waiting.
    w->cbBaudrate->setCurrentIndex(rowOf(4));   // 250k
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(4));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(4));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("250k"));
    EXPECT_TRUE(boxes.empty());
    // the module stays at 125k: a scan now finds nothing, back at 125k it is found
    w->selectBaudRow(rowOf(5));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(5));
    ASSERT_TRUE(scan());
}

TEST_F(SystemWindowControls, RefusedBaudChangeRestoresTheOldRowAndCodeAndSavesNothing)
{
    const int32_t before = gPeakBaudRate;
    // Makes the driver answer CAN_Initialize with 0x800, so the switch to 500k fails.
    kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("fault CAN_Initialize 0x800"));
    w->cbBaudrate->setCurrentIndex(rowOf(3));   // 500k
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("cbBaudrate_Click"));
    EXPECT_EQ(boxes[0].style & kiv::prompt::Critical, int(kiv::prompt::Critical));
    // Setting the row back is itself an index change. The single box counted above shows that it
    // did not start a second attempt.
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
    EXPECT_EQ(gPeakBaudRate, before);
    EXPECT_EQ(gCanBaudCode, before);
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("<absent>"));
    // The Tag has to be empty again, otherwise later choices by the user would be taken for
    // changes by the program and ignored.
    EXPECT_EQ(w->cbBaudrate->property("Tag").toString(), QString());
    ASSERT_TRUE(scan()) << "the adapter still runs at the old rate";
}

TEST_F(SystemWindowControls, SelectionByProgramWithTheTagChangesNeitherAdapterNorSettings)
{
    // A filled Tag marks the change as made by the program. The row moves, but rate, adapter and
    // settings file stay as they were.
    w->cbBaudrate->setProperty("Tag", QStringLiteral("X"));
    w->cbBaudrate->setCurrentIndex(rowOf(2));
    w->cbBaudrate->setProperty("Tag", QString());
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("<absent>"));
}

TEST_F(SystemWindowControls, UserDefinedRowTakesTheEnteredCodeOrFallsBackWhenCancelled)
{
    // 250 kbit/s asked for, the proposed word refused, the table's 250k word typed instead
    inputAnswers = {QStringLiteral("250"), QStringLiteral("011C")};
    // Unlike the fixture's script, this one answers questions with No. The proposed code is
    // refused that way, and the window asks for a code instead.
    kiv::prompt::setScriptedHandler([this](const Request& r) {
        boxes.push_back(r);
        kiv::prompt::Answer a;
        a.button = kiv::prompt::No;
        if (r.kind == Request::Kind::Input && !inputAnswers.empty()) {
            a.button = 1;
            a.text = inputAnswers.front();
            inputAnswers.erase(inputAnswers.begin());
        }
        return a;
    });
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    EXPECT_TRUE(inputAnswers.empty());
    // The three prompts are the wanted rate, the question about the proposal 411Ch and the input
    // of the code 011C.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Soll die PCAN-Einstellung 411Ch für BTR0/1 verwendet werden?"));
    EXPECT_EQ(gPeakBaudRate, 0x011C);
    EXPECT_EQ(gPeakBaudRateUser, 0x011C);
    EXPECT_EQ(gCanBaudCode, 0x011C);
    EXPECT_EQ(w->cbBaudrate->itemText(kCanBaudUserRow), QStringLiteral("user-def [011Ch]"));
    // The tooltip gives the rate that belongs to the typed code, here the 250k row of the table.
    EXPECT_EQ(w->cbBaudrate->toolTip(), QStringLiteral("250k"));
    // The code is saved as &H hex without leading zeros, so 011C becomes &H11C.
    EXPECT_EQ(ini("PeakBaudRateUser"), QStringLiteral("&H11C"));

    // back to 125k, then the user row again, cancelled: 125k stays selected and in force
    w->cbBaudrate->setCurrentIndex(rowOf(5));
    // Cancels at the first prompt, before a rate has been given.
    kiv::prompt::setScriptedHandler([this](const Request& r) {
        boxes.push_back(r);
        return kiv::prompt::Answer{kiv::prompt::Cancel};
    });
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(5));
    // Cancelling keeps the user code entered earlier, although the 125k row is in force.
    EXPECT_EQ(gPeakBaudRateUser, 0x011C);
}

// Picking the user-defined row while it is already shown changes no index: the list
// reports only the activation, and the user is asked for a new rate all the same.
TEST_F(SystemWindowControls, UserDefinedRowPickedAgainAsksForANewRate)
{
    inputAnswers = {QStringLiteral("250"), QStringLiteral("011C")};
    bool acceptProposal = false;
    kiv::prompt::setScriptedHandler([&](const Request& r) {
        boxes.push_back(r);
        kiv::prompt::Answer a;
        a.button = acceptProposal ? kiv::prompt::Yes : kiv::prompt::No;
        if (r.kind == Request::Kind::Input && !inputAnswers.empty()) {
            a.button = 1;
            a.text = inputAnswers.front();
            inputAnswers.erase(inputAnswers.begin());
        }
        return a;
    });
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    ASSERT_EQ(gPeakBaudRateUser, 0x011C);
    // Lets the first choice finish. An activation that follows an index change directly belongs to
    // it, as the end of this test shows; after the event loop has run, it counts as a new pick.
    QCoreApplication::processEvents();

    boxes.clear();
    inputAnswers = {QStringLiteral("500")};
    acceptProposal = true;
    // Emitted by hand, because setting the index that is already current raises no signal in Qt.
    emit w->cbBaudrate->activated(kCanBaudUserRow);
    EXPECT_TRUE(inputAnswers.empty()) << "asked for the rate";
    // The accepted proposal is not fixed here; it is enough that it replaced the old code and that
    // list, adapter and globals agree on it.
    EXPECT_NE(gPeakBaudRateUser, 0x011C);
    EXPECT_EQ(gPeakBaudRate, gPeakBaudRateUser);
    EXPECT_EQ(gCanBaudCode, gPeakBaudRateUser);
    EXPECT_EQ(w->cbBaudrate->itemText(kCanBaudUserRow), kiv::flasher::userBaudRowText(gPeakBaudRateUser));
    EXPECT_EQ(w->cbBaudrate->toolTip(), QStringLiteral("500k"));

    // a change of row reports its activation too: the rate is asked for once
    w->cbBaudrate->setCurrentIndex(rowOf(5));
    QCoreApplication::processEvents();
    boxes.clear();
    // Two answers are ready although one should be used. A second question would take the other
    // one and leave the list empty.
    inputAnswers = {QStringLiteral("250"), QStringLiteral("250")};
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    emit w->cbBaudrate->activated(kCanBaudUserRow);
    EXPECT_EQ(inputAnswers.size(), 1u);
}

TEST_F(SystemWindowControls, SelectingARowWithTheAdapterClosedOnlySavesTheSetting)
{
    int16_t channel = 0;
    CAN_Interface_Close(channel);
    w->cbBaudrate->setCurrentIndex(rowOf(3));
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(3));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("500k"));
    // Choosing a rate does not open a closed adapter; the setting is saved for later.
    EXPECT_EQ(gCanChannelOpen[0], 0);
    QTest::mouseClick(w->cdCanReset, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("CAN-Schnittstelle ist nicht aktiv!"));
}

TEST_F(SystemWindowControls, TracePaneWidensTheWindowAndShowsTheTrafficOfAScan)
{
    // Two switches matter here: this box sets gTraceActive and is saved, while the pane's button
    // sets gCanTraceActive and the width.
    w->chList1Active->click();
    EXPECT_EQ(gTraceActive, 1);
    EXPECT_EQ(ini("TraceActive"), QStringLiteral("1"));
    QTest::mouseClick(w->cbCanTrace, Qt::LeftButton);
    EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kWideTwips));
    EXPECT_EQ(gCanTraceActive, 1);
    EXPECT_EQ(w->cbCanTrace->text(), QStringLiteral("<<CanTrace"));
    ASSERT_TRUE(scan());
    // The scan's frames reach the list with a delay, so the test waits for the rows instead of
    // counting at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->List1->count() >= 2; }, 2000));
    EXPECT_TRUE(w->List1->item(0)->text().startsWith(QStringLiteral("Tx ID: ")));
    EXPECT_EQ(w->lbMessageTX->text(), QString::number(gTraceTxCount));
    EXPECT_GT(gTraceRxCount, 0);

    // The slider holds the longest allowed list. The loop runs up to and including that value, so
    // with a limit of n it adds n + 1 messages and is sure to pass it.
    w->Slider1->setValue(w->Slider1->minimum());
    for (int i = 0; i <= w->Slider1->value(); ++i)
        CAN_Trace_Msg(CAN_Message{}, 0);
    EXPECT_LE(int(kiv::trace::traceList().lines.size()), w->Slider1->value()) << "overrun clears the list";

    QTest::mouseClick(w->cbClear, Qt::LeftButton);
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->lbMessageRX->text(), QStringLiteral("0"));
    QTest::mouseClick(w->cbCanTrace, Qt::LeftButton);
    EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kNarrowTwips));
    EXPECT_EQ(gCanTraceActive, 0);
    const int before = int(kiv::trace::traceList().lines.size());
    CAN_Trace_Msg(CAN_Message{}, 1);
    EXPECT_EQ(int(kiv::trace::traceList().lines.size()), before) << "a closed pane traces nothing";
}

// One edit of a digit box. Boxes count from the lowest digit, so 2 is the top box of a standard id
// and 7 that of an extended one.
struct DigitCase {
    const char* name;
    bool extended;
    int box;
    QString typed;       // keys typed into the box
    QString set;         // text put in directly (when no keys)
    QString left;        // the box after it lost the focus
};

TEST_F(SystemWindowControls, DigitBoxesTakeHexDigitsAndKeepTheTopDigitInRange)
{
    // Standard ids have 11 bits and end at 7FF, extended ones have 29 and end at 1FFFFFFF. That is
    // why a 9 in the top box comes back as 7 and a 2 as 1.
    const DigitCase cases[] = {
        {"9 in the top box of a standard id", false, 2, QStringLiteral("9"), {}, QStringLiteral("7")},
        {"2 in the top box of an extended id", true, 7, QStringLiteral("2"), {}, QStringLiteral("1")},
        {"lower-case x is the counting digit", false, 1, QStringLiteral("x"), {}, QStringLiteral("X")},
        {"lower-case hex digit", true, 4, QStringLiteral("c"), {}, QStringLiteral("C")},
        {"a typed key replaces the digit", false, 0, QStringLiteral("5"), {}, QStringLiteral("5")},
        {"a lower-case digit put in", false, 0, {}, QStringLiteral("a"), QStringLiteral("A")},
        {"not a hex number", true, 3, {}, QStringLiteral("G"), QStringLiteral("0")},
    };
    for (const DigitCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->obCanEXT[c.extended ? 1 : 0]->click();
        gBlIdChanged = 0;
        QLineEdit* box = w->tbCanID[size_t(c.box)];
        box->setFocus();
        // Text that is set directly skips the key handling, so leaving the box has to correct it:
        // "a" becomes "A" and "G" becomes "0".
        if (c.typed.isEmpty()) {
            box->setText(c.set);
        } else {
            for (QChar ch : c.typed)
                QTest::keyClick(box, ch.toLatin1());
        }
        // Called directly, so that the result does not depend on focus really moving between
        // widgets.
        w->tbCanID_LostFocus(c.box);
        EXPECT_EQ(box->text(), c.left);
        EXPECT_EQ(gBlIdChanged, 1);
    }
}

TEST_F(SystemWindowControls, ScanTakesTheFirstOfTwoCountingDigitsAndRefusesNone)
{
    w->obCanEXT[0]->click();
    // A standard id has three digits, so the fourth box must be hidden.
    EXPECT_FALSE(w->tbCanID[3]->isVisible() && w->isVisible());
    EXPECT_EQ(w->lbTeilnehmer->count(), 0);
    // "7XX": the lower X counts
    w->tbCanID[2]->setText(QStringLiteral("7"));
    w->tbCanID[1]->setText(QStringLiteral("X"));
    w->tbCanID[0]->setText(QStringLiteral("X"));
    w->cbScan_Click();
    // Both lower boxes carry an X. Box 0 wins as nibble 0, the X in box 1 counts as 0, and 7, 0, 0
    // gives 0x700.
    EXPECT_EQ(gBootloaderNibble, 0);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(gBootloaderID, 0x700);
    EXPECT_EQ(gCanState, 1);
    // Returns to the idle state, so the check at the end can tell whether the second attempt
    // started a scan.
    w->cdCancel_Click();
    // no X at all: the editor reports it and no scan starts
    w->tbCanID[1]->setText(QStringLiteral("F"));
    w->tbCanID[0]->setText(QStringLiteral("0"));
    boxes.clear();
    w->cbScan_Click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(gCanState, 0);
}

// One state of the window and what it should enable. The scan value also stands for the download
// button, digit boxes, rate list and module search, and reflash for the button, path and check box
// of flashing again.
struct EnableCase {
    const char* name;
    bool enable;
    QString reflashPath;
    int16_t old;
    bool scan, cancel, reflash;
};

TEST_F(SystemWindowControls, EnableButtonsLeavesCancelAsTheOnlyLiveButtonWhileSomethingRuns)
{
    const EnableCase cases[] = {
        {"idle, no file yet", true, {}, 0, true, false, false},
        {"idle with a file", true, QStringLiteral("/x/a.s19"), 0, true, false, true},
        {"idle with a file, old generation", true, QStringLiteral("/x/a.s19"), 1, true, false, false},
        {"running", false, QStringLiteral("/x/a.s19"), 0, false, true, false},
        {"running, no file", false, {}, 0, false, true, false},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->tbReFlash->setText(c.reflashPath);
        // Flashing again needs three things together: idle controls, a file path and the new
        // generation. The third case takes away just the last one.
        gFlasherOld = c.old;
        w->Enable_Buttons(c.enable);
        EXPECT_EQ(w->cbScan->isEnabled(), c.scan);
        EXPECT_EQ(w->cbDownload->isEnabled(), c.scan);
        EXPECT_EQ(w->tbCanID[0]->isEnabled(), c.scan);
        EXPECT_EQ(w->cbBaudrate->isEnabled(), c.scan);
        EXPECT_EQ(w->cdSearchModule->isEnabled(), c.scan);
        EXPECT_EQ(w->cdCancel->isEnabled(), c.cancel);
        EXPECT_EQ(w->cbReFlash->isEnabled(), c.reflash);
        EXPECT_EQ(w->tbReFlash->isEnabled(), c.reflash);
        EXPECT_EQ(w->ChReflash->isEnabled(), c.reflash);
    }
    gFlasherOld = 0;
}

TEST_F(SystemWindowControls, ServiceButtonsOpenTheirWindowsUnlessTheOtherOneIsOpen)
{
    QTest::mouseClick(w->cdModuldaten, Qt::LeftButton);
    EXPECT_EQ(kiv::service::showCount(QStringLiteral("frmModuldaten")), 1);
    // Set by hand in place of a really open window. The show count must stay at 1 and a message
    // appear instead.
    gWerksdatenOpen = 1;
    QTest::mouseClick(w->cdModuldaten, Qt::LeftButton);
    EXPECT_EQ(kiv::service::showCount(QStringLiteral("frmModuldaten")), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Schließen Sie zuerst das Fenster Werksdaten"));
    gWerksdatenOpen = 0;
    gModuldatenOpen = 1;
    // Called directly, because the button is hidden outside maker mode and cannot be clicked.
    w->cdWerksdaten_Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Schließen Sie zuerst das Fenster Moduldaten"));
    gModuldatenOpen = 0;
    QTest::mouseClick(w->cdStartScripts, Qt::LeftButton);
    EXPECT_EQ(kiv::scripts::scriptWindowShowCount(), 1);
    w->tiScript->start();
    // Two steps show that the timer goes on firing and not just once.
    EXPECT_TRUE(QTest::qWaitFor([] { return kiv::scripts::scriptAutomatonSteps() >= 2; }, 2000));
    w->tiScript->stop();
}

TEST_F(SystemWindowControls, UnloadSavesTheEditedIdentifierAndClosesTheAdapter)
{
    w->obCanEXT[0]->click();   // "7FX"
    w->tbCanID[1]->setFocus();
    // Box 1 is the middle digit, so the typed "a" turns 7FX into 7AX, which is how the id is saved
    // below, with its X.
    QTest::keyClick(w->tbCanID[1], 'a');
    w->tbCanID_LostFocus(1);
    frmSystem_Unload();
    QCoreApplication::processEvents();
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_EQ(gFlasherVisible, 0);
    EXPECT_EQ(ini("BootloaderID"), QStringLiteral("7AX"));
    EXPECT_EQ(ini("BootloaderIDExt"), QStringLiteral("0"));
}

TEST_F(SystemWindowControls, DigitBoxCountsAsLeftOnlyWhenTheFocusMovesToAnotherControl)
{
    struct Case { Qt::FocusReason reason; int16_t changed; };
    // Switching to another program or opening a popup takes the focus for a while, but the user is
    // still in the box. Tab and mouse moves really leave it and mark the id as changed.
    for (const Case c : {Case{Qt::ActiveWindowFocusReason, 0}, Case{Qt::PopupFocusReason, 0},
                         Case{Qt::TabFocusReason, 1}, Case{Qt::MouseFocusReason, 1}}) {
        gBlIdChanged = 0;
        QFocusEvent out(QEvent::FocusOut, c.reason);
        // The event is delivered straight to the box, so no focus change is needed.
        QCoreApplication::sendEvent(w->tbCanID[2], &out);
        EXPECT_EQ(gBlIdChanged, c.changed) << int(c.reason);
    }
}

TEST_F(SystemWindowControls, ActivityBarFadesFromRedToDarkAndBack)
{
    w->lbBlink->show();
    QSet<int> reds;
    // Steps the timer routine by hand instead of waiting. Sixty steps are enough to reach both the
    // brightest red, 254, and the darkest, 6, while green stays 0.
    for (int i = 0; i < 60; ++i) {
        w->Timer1_Timer();
        reds.insert(w->lbBlink->palette().color(QPalette::Window).red());
        EXPECT_EQ(w->lbBlink->palette().color(QPalette::Window).green(), 0);
    }
    EXPECT_TRUE(reds.contains(246));
    EXPECT_TRUE(reds.contains(254));
    EXPECT_TRUE(reds.contains(6));
}

} // namespace

namespace {

TEST_F(SystemWindowControls, TracePaneWidensTheMainWindowOnlyOutsideMakerMode)
{
    QWidget mainWin;
    mainWin.resize(300, 400);
    auto& host = kiv::menu::menuHost();
    // The host is shared by the whole program and the replacement refers to a local widget, so the
    // old function has to be put back before the test ends.
    const auto saved = host.mainWindow;
    host.mainWindow = [&] { return &mainWin; };
    struct Case {
        int16_t kivMode;
        int wide, narrow;
    };
    // In mode 0 the main window follows the pane, wide when it opens and narrow when it closes. In
    // mode 1 it keeps its 300 pixels and just the system window changes.
    for (const Case& c : {Case{0, frmSystemTwips(14600), frmSystemTwips(10100)}, Case{1, 300, 300}}) {
        SCOPED_TRACE(c.kivMode);
        gKivMode = c.kivMode;
        // Undoes the width left by the case before.
        mainWin.resize(300, 400);
        w->cbCanTrace_Click();
        EXPECT_EQ(mainWin.width(), c.wide);
        EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kWideTwips));
        w->cbCanTrace_Click();
        EXPECT_EQ(mainWin.width(), c.narrow);
        EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kNarrowTwips));
        EXPECT_EQ(mainWin.height(), 400);
    }
    gKivMode = 0;
    host.mainWindow = saved;
}

TEST_F(SystemWindowControls, StatusButtonShowsTheAdapterStatusAndDebugReportsTheMissingClient)
{
    QTest::mouseClick(w->cbCAN_Status, Qt::LeftButton);
    EXPECT_TRUE(w->lbStatustext->text().startsWith(QStringLiteral("0x"))) << w->lbStatustext->text().toStdString();
    EXPECT_TRUE(w->lbStatustext->text().contains(QStringLiteral(": ")));
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style & kiv::prompt::Critical, int(kiv::prompt::Critical));
    EXPECT_EQ(gCanChannelOpen[0], -1) << "the main channel stays open";
}

TEST_F(SystemWindowControls, ParticipantTooltipShowsOnlyRowsTooWideForTheList)
{
    w->lbTeilnehmer->addItem(QStringLiteral("short"));
    w->lbTeilnehmer->addItem(QString(400, QLatin1Char('W')));
    const int h = QFontMetrics(w->lbTeilnehmer->font()).height();
    // Rows are about one line of text high. With h = 16 the three calls point at y = 8 in the
    // first row, 24 in the second and 160, below both.
    w->lbTeilnehmer_MouseMove(h / 2);
    EXPECT_EQ(w->lbTeilnehmer->toolTip(), QString());
    w->lbTeilnehmer_MouseMove(h + h / 2);
    EXPECT_EQ(w->lbTeilnehmer->toolTip(), QString(400, QLatin1Char('W')));
    w->lbTeilnehmer_MouseMove(h * 10);
    EXPECT_EQ(w->lbTeilnehmer->toolTip(), QString()) << "below the last row";
}

TEST_F(SystemWindowControls, FlasherOldBoxSetsTheMenuOptionAndSlowBoxTheScanWindow)
{
    w->chFlasherOld->click();
    EXPECT_EQ(gFlasherOldOption, 1);
    w->chFlasherOld->click();
    EXPECT_EQ(gFlasherOldOption, 0);
    w->chSlow->click();
    EXPECT_EQ(gScanSlow, 1);
    w->cbBootup_Start->click();
    EXPECT_EQ(gBootupStartMode, 1);
    // boot-up start mode lets the download button go on without a selection
    EXPECT_EQ(gModSelectFlag, 0);
}

// Windows loaded in other modes than the fixture's.
TEST(SystemWindowModes, OldGenerationShowsItsInstructionsAndHidesWhatItCannotDo)
{
    kivtest::ScratchDir dir;
    kiv::settings::resetSettings();
    kiv::shell::resetShellGlobals();
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::shell::setProgramFolders(dir.path());
    resetAll();
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    // Both modes have to be set before Form_Load, which arranges the controls by them.
    gFlasherOld = 1;
    gKivMode = 1;
    {
        // The window lives in its own block, so it is gone before the mode globals are set back
        // and the bus is destroyed.
        frmSystem w;
        w.Form_Load();
        w.show();
        // The old generation fixes the controller at 2 without a module being selected.
        EXPECT_EQ(gModController, 2);
        EXPECT_TRUE(w.tbHCS08_INFO->isVisible());
        EXPECT_TRUE(w.tbHCS08_INFO->toPlainText().contains(QStringLiteral("*  HCS08_FLASHER    *")));
        EXPECT_TRUE(w.tbHCS08_INFO->toPlainText().contains(LNG_Get_Text(1797)));
        EXPECT_FALSE(w.cdStartScripts->isVisible());
        EXPECT_FALSE(w.cbBootup_Start->isVisible());
        EXPECT_FALSE(w.chSkipScripts->isVisible());
        EXPECT_FALSE(w.cdModuldaten->isEnabled());
        EXPECT_FALSE(w.cdWerksdaten->isEnabled());
        EXPECT_TRUE(w.cdWerksdaten->isVisible()) << "maker mode";
        EXPECT_FALSE(w.cbModultest->isEnabled());
        w.Form_Unload();
    }
    gFlasherOld = 0;
    gKivMode = 0;
}

TEST(SystemWindowModes, FamilyOfTheProjectGivesTheControllerAndAutomaticModeKeepsTheAdapter)
{
    kivtest::ScratchDir dir;
    kiv::settings::resetSettings();
    kiv::shell::resetShellGlobals();
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::shell::setProgramFolders(dir.path());
    resetAll();
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    struct Case {
        int16_t family, controller;
    };
    // Families 2, 3 and 6 pass through unchanged; the others tried here, 4 and 0, end up as 3.
    for (const Case& c : {Case{2, 2}, Case{6, 6}, Case{3, 3}, Case{4, 3}, Case{0, 3}}) {
        SCOPED_TRACE(c.family);
        gMcuFamilyIndex = c.family;
        gSilentMode = 1;
        frmSystem w;
        w.Form_Load();
        EXPECT_EQ(gModController, c.controller);
        w.Form_Unload();
        // In the normal mode unloading closes the channel. Here it stays open from one round to
        // the next.
        EXPECT_EQ(gCanChannelOpen[0], -1) << "automatic mode leaves the adapter open";
    }
    gSilentMode = 0;
    gMcuFamilyIndex = 0;
}

} // namespace

namespace {

TEST_F(SystemWindowControls, ClickOnAParticipantOfTwoSelectsIt)
{
    ASSERT_NO_FATAL_FAILURE(scanTwoModules());
    EXPECT_EQ(gModSelectFlag, 0) << "two modules: none selected by itself";
    const QRect second = w->lbTeilnehmer->visualItemRect(w->lbTeilnehmer->item(1));
    // The click goes to the viewport, since that is the part of a list widget that receives the
    // mouse, and the row's real rectangle gives the point.
    QTest::mouseClick(w->lbTeilnehmer->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(gModSelected, 1);
    EXPECT_EQ(gModSelectFlag, 1);
    EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(1)->text());
    // an arrow key moves the selection like a click: the highlighted row is the module
    w->lbTeilnehmer->setFocus();
    QTest::keyClick(w->lbTeilnehmer, Qt::Key_Up);
    ASSERT_EQ(w->lbTeilnehmer->currentRow(), 0);
    EXPECT_EQ(gModSelected, 0);
    EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(0)->text());
    // a key that moves nothing selects nothing again
    gModSelected = 7;
    QTest::keyClick(w->lbTeilnehmer, Qt::Key_Up);
    EXPECT_EQ(gModSelected, 7);
}

// The download runs on the selected module's address and family: a click or an arrow key
// in the list while it runs must not point it at another module.
TEST_F(SystemWindowControls, ParticipantListKeepsTheSelectionWhileADownloadRuns)
{
    ASSERT_NO_FATAL_FAILURE(scanTwoModules());
    QTest::mouseClick(w->lbTeilnehmer->viewport(), Qt::LeftButton, {},
                      w->lbTeilnehmer->visualItemRect(w->lbTeilnehmer->item(1)).center());
    ASSERT_EQ(gModSelected, 1);
    // Kept to show later that the text of the selected module survived as well as its index.
    const QString selectedLine = gModSelectedLine;

    const QString path = dir.file(QStringLiteral("app.s19"));
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 4096)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    // State 5 is the running download, so the clicks and keys that follow do fall into it.
    ASSERT_EQ(gCanState, 5);
    QTest::mouseClick(w->lbTeilnehmer->viewport(), Qt::LeftButton, {},
                      w->lbTeilnehmer->visualItemRect(w->lbTeilnehmer->item(0)).center());
    // Puts the highlight back on the second row, so that the Up key really moves it and has a
    // change to report.
    w->lbTeilnehmer->setCurrentRow(1);
    w->lbTeilnehmer->setFocus();
    QTest::keyClick(w->lbTeilnehmer, Qt::Key_Up);
    EXPECT_EQ(gModSelected, 1);
    EXPECT_EQ(gModSelectedLine, selectedLine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0; }, 20000));
    EXPECT_EQ(gDownloadResult, 1) << w->tbLog->toPlainText().toStdString();
    std::map<uint32_t, uint8_t> first, second;
    bus->withModule(0, [&](kiv::sim::SimModule& m) { first = m.flash(); });
    bus->withModule(1, [&](kiv::sim::SimModule& m) { second = m.flash(); });
    // The second module must hold the whole file, which proves that the address did not change
    // half way; the first one must not hold the same.
    EXPECT_EQ(second, flashtest::imageOf(kiv::sim::Family::HCS08, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 4096)));
    EXPECT_NE(first, second);
}

struct CancelCase {
    const char* name;
    bool duringTheSend;   // else while the module checks run (no send loop)
};

TEST_F(SystemWindowControls, CancelDuringADownloadEndsItAsFailed)
{
    ASSERT_TRUE(scan());
    const QString path = dir.file(QStringLiteral("big.s19"));
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 16384)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    for (const CancelCase& c : {CancelCase{"during the send", true}, CancelCase{"right after the start", false}}) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> scriptResults;
        // Collects the results handed to the script side, where a cancelled download has to arrive
        // once, as 0.
        kiv::download::downloadServices().scriptSetDownloadResult = [&](int16_t r) { scriptResults.push_back(r); };
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const int v = w->ProgressBar1->value();
            // Clicks between 5 and 90 percent, when blocks are certainly being sent. The clicked
            // flag is set before the click, so a further tick of this timer cannot cancel twice.
            if (!clicked && c.duringTheSend && v > 5 && v < 90 && w->cdCancel->isEnabled()) {
                clicked = true;
                QTest::mouseClick(w->cdCancel, Qt::LeftButton);
            }
        });
        watch.start(2);
        QTest::mouseClick(w->cbDownload, Qt::LeftButton);
        ASSERT_EQ(gCanState, 5);
        // The other case cancels straight after the start, before the event loop has carried the
        // download on.
        if (!c.duringTheSend) {
            clicked = true;
            QTest::mouseClick(w->cdCancel, Qt::LeftButton);
        }
        // Waits for both: -1 means that the result is still open, and an idle state alone would
        // not show that it has been set.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0 && gDownloadResult != -1; }, 10000));
        watch.stop();
        EXPECT_TRUE(clicked);
        EXPECT_EQ(gDownloadResult, 0) << w->tbLog->toPlainText().toStdString();
        EXPECT_EQ(scriptResults, std::vector<int16_t>{0});
        EXPECT_TRUE(w->cbScan->isEnabled());
        EXPECT_FALSE(w->cdCancel->isEnabled());
        // With the 10 ms poll timer this is time for about fifteen ticks, in which a download that
        // was not ended properly would show itself.
        QTest::qWait(150);
        EXPECT_EQ(gCanState, 0) << "nothing picks the download up again";
        EXPECT_EQ(scriptResults.size(), 1u);
    }
}

TEST_F(SystemWindowControls, TraceListDoesNotScrollWhileAScanRuns)
{
    w->chList1Active->click();
    w->cbCanTrace_Click();
    w->tiCanPoll->stop();   // the automaton stays out: the scan state alone counts
    CAN_Message m{};
    m.LEN = 1;
    // Set by hand to look like a running scan, while no frames of a real one disturb the count.
    gCanState = 1;
    for (int i = 0; i < 200; ++i) {
        CAN_Trace_Msg(m, 0);
        // Pauses at messages 0, 20, 40 and so on, ten times in all, so the list is refreshed while
        // it grows and has the chance to scroll.
        if (i % 20 == 0)
            QTest::qWait(110);
    }
    w->refreshTrace();
    EXPECT_EQ(w->List1->count(), 200);
    EXPECT_EQ(w->List1->verticalScrollBar()->value(), 0);
    gCanState = 0;
    QTest::qWait(110);
    CAN_Trace_Msg(m, 1);
    // Rows count from 0, so 200 is the 201st line, the one added after the state went back to
    // idle.
    EXPECT_EQ(w->List1->currentRow(), 200) << "idle: the list follows its last row";
    EXPECT_GT(w->List1->verticalScrollBar()->value(), 0);
}

} // namespace

namespace {

TEST_F(SystemWindowControls, ClosingTheWindowInTheMiddleOfADownloadLeavesNothingBehind)
{
    ASSERT_TRUE(scan());
    const QString path = dir.file(QStringLiteral("big.s19"));
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 16384)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The window is asked for first, because w is no longer valid once it has been unloaded.
        // The closed flag keeps the unloading to a single time.
        if (!closed && kiv::flasher::systemWindow() && w->ProgressBar1->value() > 5) {
            closed = true;
            frmSystem_Unload();
        }
    });
    watch.start(2);
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    // Closing has to stop the automaton and remove the window, so all three are waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed && gCanState == 0 && !kiv::flasher::systemWindow(); }, 15000));
    watch.stop();
    EXPECT_EQ(gFlasherVisible, 0);
    EXPECT_EQ(gCanChannelOpen[0], 0);
    // The result may come after the window is gone, hence a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([] { return gDownloadResult != -1; }, 2000));
    EXPECT_EQ(gDownloadResult, 0) << "the download ended with the window, as failed";
    // Both calls normally reach the window's controls. After the unloading they have to do nothing
    // instead of touching a window that no longer exists.
    Flasher_Write_Log(QStringLiteral("nobody listens"));
    Flasher_Enable_Buttons(-1);
    // The window is destroyed, so the pointer is cleared.
    w = nullptr;
}

} // namespace

namespace {

TEST_F(SystemWindowControls, AutomatonRoutinesReachTheControlsThroughTheWindowPort)
{
    auto& port = kiv::download::flasherWindowPort();
    // The port takes a baud number, not a list row, and it behaves like a choice by the user:
    // list, adapter and settings file all change.
    port.selectBaudNumber(4);   // the module now runs at 250k: the adapter follows
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(4));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(4));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("250k"));
    port.selectBaudNumber(4);   // the same row again still acts
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(4));

    Flasher_Set_Progress(42);
    EXPECT_EQ(w->ProgressBar1->value(), 42);
    Flasher_Status_Text(QStringLiteral("status"));
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("status"));
    // Stands in for a running action, so that locking leaves cancel live. It goes back to 0 before
    // the list is used below, since the list ignores selections while something runs.
    gCanState = 1;
    Flasher_Enable_Buttons(0);
    EXPECT_TRUE(w->cdCancel->isEnabled());
    EXPECT_FALSE(w->cbScan->isEnabled());
    Flasher_Enable_Buttons(-1);
    EXPECT_TRUE(w->cbScan->isEnabled());
    gCanState = 0;
    port.setReFlashText(QStringLiteral("/a/b.s19"));
    EXPECT_EQ(w->tbReFlash->text(), QStringLiteral("/a/b.s19"));

    // False tells the caller that there was no row to select. With a row present the call returns
    // true and selects index 0.
    EXPECT_FALSE(kiv::automaton::automatonHooks().selectFirstListLine()) << "empty list";
    w->lbTeilnehmer->addItem(QStringLiteral("row 0"));
    EXPECT_TRUE(kiv::automaton::automatonHooks().selectFirstListLine());
    EXPECT_EQ(w->labTeilnehmer->text(), QStringLiteral("row 0"));
    EXPECT_EQ(gModSelected, 0);
}

} // namespace

namespace {

TEST(SystemWindowModes, CanApi2OpensNothingAtLoadAndCommandLineFlashingTakesItsAdapter)
{
    kivtest::ScratchDir dir;
    kiv::settings::resetSettings();
    kiv::shell::resetShellGlobals();
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::shell::setProgramFolders(dir.path());
    resetAll();
    std::vector<Request> boxes;
    kiv::prompt::setScriptedHandler([&](const Request& r) {
        boxes.push_back(r);
        return kiv::prompt::Answer{kiv::prompt::Ok};
    });
    // With this interface, loading opens no channel and asks nothing, yet the poll timer already
    // runs.
    gCanInterface = kiv::can::kCanApi2;
    {
        frmSystem w;
        w.Form_Load();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(gCanChannelOpen[0], 0);
        EXPECT_TRUE(w.tiCanPoll->isActive());
        w.Form_Unload();
    }

    // command-line flashing: /INTERFACE, /SH_NETNUMBER and /NETHANDLE take over
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    int16_t channel = 0;
    CAN_Interface_Close(channel);
    int exitCode = -1;
    // Records the exit code instead of ending the process; -1 means that the hook has not been
    // called.
    kiv::automaton::automatonHooks().preExitProcess = [&](int16_t code, const QString&) { exitCode = code; };
    gFlashCmdMode = 1;
    // The interface is cleared, so the value found after loading can only have come from the
    // command line setting.
    gCanInterface = 0;
    gCmdInterface = kiv::can::kPcanBasic;
    gCmdSontheimNet = 7;
    gCmdNetHandle = 0x0152;
    {
        frmSystem w;
        w.Form_Load();
        EXPECT_EQ(gCanInterface, kiv::can::kPcanBasic);
        EXPECT_EQ(gSontheimNetnumber, 7);
        EXPECT_EQ(exitCode, -1) << "the adapter opened";
        EXPECT_EQ(gCanChannelOpen[0], -1);
        EXPECT_FALSE(w.cbScan->isEnabled()) << "user controls locked";
        EXPECT_FALSE(w.cbBaudrate->isEnabled());
        EXPECT_TRUE(boxes.empty());
        w.Form_Unload();
        // Opening the adapter did not call the hook; unloading the window in command-line mode
        // does, here with code 2.
        EXPECT_EQ(exitCode, 2);
    }
    gFlashCmdMode = 0;
    // These two are not among the globals that resetAll sets itself, so they are put back here for
    // the tests that follow.
    gCmdNetHandle = 0;
    gCmdSontheimNet = 21;
    gCanInterface = 0;
    kiv::prompt::clearScriptedHandler();
}

} // namespace
