// The system window frmSystem.
#include "windows/system/frm_system.h"
#include "flasher/protocol/tick.h"

#include "can/can_access.h"
#include "can/can_baud_combo.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "can/transport/can_frame.h"
#include "factorydb/factorydb_services.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/can_trace.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "flasher/selection/selection_globals.h"
#include "flasher/search/module_search.h"
#include "windows/system/reflash.h"
#include "windows/system/frm_system_rules.h"
#include "windows/system/frm_system_show.h"
#include "windows/production/manual_baudrate.h"
#include "production/production_log.h"
#include "scripts/script_automaton.h"
#include "scripts/script_window_services.h"
#include "service/service_windows.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/control_helpers.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/fixed_font.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/window_fit.h"
#include "platform/state/reset_registry.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include <cstdlib>
#include <stdexcept>

namespace {
// Limit of tbLog in characters. Write_Log_Local empties the whole log on reaching it instead of
// cutting off old lines.
constexpr int kLogMax = 65536;
// Time between dropping the action and settling the result of an aborted download, which lets a
// running send loop end first.
constexpr int kAbortSettleMs = 100;
constexpr int kScriptTickMs = 100;   // tiScript of a run the script window does not drive
constexpr int px(int twips) { return frmSystemTwips(twips); }

template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QString tx(int id) { return LNG_Get_Text(int16_t(id)); }

// Takes a snapshot of the identifier editor. Index i is the digit position, so digits[0] comes
// from the rightmost box.
BlIdControls idControlsOf(const frmSystem& f)
{
    BlIdControls c;
    for (int i = 0; i < 8; ++i)
        c.digits[i] = f.tbCanID[size_t(i)]->text();
    c.format = {f.obCanEXT[0]->isChecked(), f.obCanEXT[1]->isChecked()};
    return c;
}

// The reverse of idControlsOf, for identifiers set by the program. It does not touch gBlIdChanged,
// so loading an identifier does not count as an edit by the user.
void idControlsTo(frmSystem& f, const BlIdControls& c)
{
    const int ext = c.format[1] ? 1 : 0;
    {
        // Without the blockers, checking the other option would run obCanEXT_Click, which marks
        // the identifier as edited and clears the module list.
        const QSignalBlocker block0(f.obCanEXT[0]);
        const QSignalBlocker block1(f.obCanEXT[1]);
        f.obCanEXT[size_t(ext)]->setChecked(true);
    }
    // A standard identifier has 11 bits and fits in three hex digits (at most 7FF), so boxes 3 to
    // 7 are shown for the 29-bit extended format alone.
    for (int i = 3; i < 8; ++i)
        f.tbCanID[size_t(i)]->setVisible(ext == 1);
    for (QLabel* l : f.Label9)
        l->setVisible(ext == 1);
    for (int i = 0; i < 8 && i < c.digits.size(); ++i)
        f.tbCanID[size_t(i)]->setText(c.digits[i]);
}

int channelInUse() { return 0; }

// The value -1 marks an open channel; any other value counts as closed here.
bool adapterOpen() { return gCanChannelOpen[size_t(channelInUse())] == -1; }

QWidget* mainWindow()
{
    auto& h = kiv::menu::menuPort();
    return h.mainWindow ? h.mainWindow() : nullptr;
}

// Drops the automaton's action. An aborted download counts as failed, so that whoever
// waits for its end stops waiting; a send loop that is running ends it itself, otherwise
// nothing would.
void abortAutomatonAction()
{
    // Has to be read before gCanState is cleared in the next line, or an aborted download could no
    // longer be told from another action.
    const bool downloading = gCanState == 5;
    gCanState = 0;
    if (!downloading)
        return;
    // a command-line run ends right after: the erased program is reported now
    if (gFlashCmdMode == 1)
        Flash_Report_Program_Lost();
    // Bound to qApp and not to the window, so that the result is still settled when Form_Unload
    // started the abort and the window is deleted within the delay.
    QTimer::singleShot(kAbortSettleMs, qApp, [] {
        // A new action has begun during the delay; the download result now belongs to it and is
        // left alone.
        if (gCanState != 0)
            return;
        // aborted while the module erased: a block loop would have reported it itself
        if (!Flash_Blocks_Sending())
            Flash_Report_Program_Lost();
        // A result of -1 is still undecided. It becomes 0 and is passed to the scripts; a result
        // that was already set stays as it is.
        if (gDownloadResult == -1) {
            gDownloadResult = 0;
            kiv::download::downloadPort().scriptSetDownloadResult(0);
        }
    });
}
} // namespace

// Sets up widgets, timers and signal connections. The callbacks that other parts use to reach the
// window are installed later by Form_Load, so a window that was constructed but not loaded
// receives no reports.
frmSystem::frmSystem(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSystem"));
    setupUi(this);
    // Bootloader identifier editor: digit 7 left, digit 0 right.
    tbCanID = {tbCanID_0, tbCanID_1, tbCanID_2, tbCanID_3, tbCanID_4, tbCanID_5, tbCanID_6, tbCanID_7};
    obCanEXT = {obCanEXT_0, obCanEXT_1};
    Label9 = {Label9_0, Label9_1, Label9_2};
    const QFont fixed = kiv::dialogs::fixedPitchFont();
    for (QLineEdit* box : tbCanID) {
        box->setFont(fixed);
        box->installEventFilter(this);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lbTeilnehmer, tbHCS08_INFO, tbLog, List1})
        w->setFont(fixed);
    // Mouse moves arrive at the viewport of the list and key events at the list itself, so
    // eventFilter has to watch both.
    lbTeilnehmer->viewport()->installEventFilter(this);
    lbTeilnehmer->installEventFilter(this);
    {
        // wide enough for the trace line of an eight-byte frame with the longest identifier
        CAN_Message widest;
        widest.ID = 0x1FFFFFFF;
        widest.MSGTYPE = MSGTYPE_EXTENDED;
        widest.LEN = 8;
        std::fill(widest.DATA, widest.DATA + 8, uint8_t(0xFF));
        const QString line = QStringLiteral("Rx ID: ") + CAN_Msg_To_Text(static_cast<const CAN_Message&>(widest));
        const int text = QFontMetrics(List1->font()).horizontalAdvance(line);
        // Besides the text, room is needed for the frame on both sides, the vertical scroll bar
        // and a small reserve.
        List1->setMinimumWidth(text + 2 * List1->frameWidth()
                               + List1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List1) + 16);
    }
    // valueChanged is not emitted for the value the slider already has, so the label gets its
    // first number here.
    lbSlider1Value->setNum(Slider1->value());
    connect(Slider1, &QSlider::valueChanged, lbSlider1Value, [this](int v) { lbSlider1Value->setNum(v); });

    // Timers (only Timer1 runs from the start).
    tiCanPoll = named(new QTimer(this), "tiCanPoll");
    // Each tick runs the CAN automaton once. Form_Load starts the timer and Form_Unload stops it;
    // the module search can switch it too.
    tiCanPoll->setInterval(10);
    tiScript = named(new QTimer(this), "tiScript");
    tiScript->setInterval(kScriptTickMs);
    tiSearchModule = named(new QTimer(this), "tiSearchModule");
    tiSearchModule->setInterval(100);
    TiReFlash = named(new QTimer(this), "TiReFlash");
    TiReFlash->setInterval(500);
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(50);
    connect(tiCanPoll, &QTimer::timeout, this, &frmSystem::TiCanPoll_Timer);
    connect(tiScript, &QTimer::timeout, this, &frmSystem::tiScript_Timer);
    connect(tiSearchModule, &QTimer::timeout, this, &frmSystem::tiSearchModule_Timer);
    connect(TiReFlash, &QTimer::timeout, this, &frmSystem::TiReFlash_Timer);
    connect(Timer1, &QTimer::timeout, this, &frmSystem::Timer1_Timer);
    Timer1->start();

    connect(cbScan, &QPushButton::clicked, this, &frmSystem::cbScan_Click);
    connect(cbDownload, &QPushButton::clicked, this, &frmSystem::cbDownload_Click);
    connect(cdCancel, &QPushButton::clicked, this, &frmSystem::cdCancel_Click);
    connect(cdSearchModule, &QPushButton::clicked, this, [] { kiv::flasher::moduleSearch().cdSearchModule_Click(); });
    connect(cbReFlash, &QPushButton::clicked, this, [] { kiv::flasher::reflash().cbReFlash_Click(); });
    connect(cdModuldaten, &QPushButton::clicked, this, &frmSystem::cdModuldaten_Click);
    connect(cdWerksdaten, &QPushButton::clicked, this, &frmSystem::cdWerksdaten_Click);
    connect(cbModultest, &QPushButton::clicked, this, &frmSystem::cbModultest_Click);
    connect(cdStartScripts, &QPushButton::clicked, this, &frmSystem::cdStartScripts_Click);
    connect(cbCanTrace, &QPushButton::clicked, this, &frmSystem::cbCanTrace_Click);
    connect(cbClear, &QPushButton::clicked, this, &frmSystem::cbClear_Click);
    connect(cdCanReset, &QPushButton::clicked, this, &frmSystem::cdCanReset_Click);
    connect(cbCAN_Status, &QPushButton::clicked, this, &frmSystem::cbCAN_Status_Click);
    connect(Command3, &QPushButton::clicked, this, &frmSystem::Command3_Click);
    connect(chList1Active, &QCheckBox::clicked, this, &frmSystem::chList1Active_Click);
    connect(chFlasherOld, &QCheckBox::clicked, this, &frmSystem::chFlasherOld_Click);
    connect(chSlow, &QCheckBox::clicked, this, &frmSystem::chSlow_Click);
    connect(cbBootup_Start, &QCheckBox::clicked, this, &frmSystem::cbBootup_Start_Click);
    // a change of the format (a click on the option already set keeps the typed id)
    connect(obCanEXT[0], &QRadioButton::toggled, this, [this](bool on) { if (on) obCanEXT_Click(0); });
    connect(obCanEXT[1], &QRadioButton::toggled, this, [this](bool on) { if (on) obCanEXT_Click(1); });
    connect(lbTeilnehmer, &QListWidget::itemClicked, this, [this] { lbTeilnehmer_Click(); });
    connect(cbBaudrate, &QComboBox::currentIndexChanged, this, [this] {
        m_baudIndexChanged = true;
        QTimer::singleShot(0, this, [this] { m_baudIndexChanged = false; });
        cbBaudrate_Click();
    });
    // the user-defined row picked again while shown: a new rate is asked for
    connect(cbBaudrate, &QComboBox::activated, this, [this](int row) {
        if (row == kCanBaudUserRow && !m_baudIndexChanged)
            cbBaudrate_Click();
    });

    setCaptions();
}

frmSystem::~frmSystem()
{
    // Applies when the window is deleted without having been closed. The installed callbacks
    // capture this and must be removed before the object is gone; after Form_Unload m_loaded is
    // false and nothing is left to do.
    if (m_loaded) {
        m_loaded = false;
        tiCanPoll->stop();
        resetPorts();
        gFlasherVisible = 0;
    }
}

namespace kiv::flasher {
namespace {
using TheWindow = kiv::windows::SingleWindow<frmSystem>;
} // namespace

frmSystem* systemWindow() { return TheWindow::instance(); }

// Registers how the system window is shown, closed, logged to and destroyed. The steps look the
// window up when they are called, so they stay valid while windows come and go.
void installSystemWindow()
{
    SystemWindowSteps steps;
    // a new one at the top-left corner of the main window's client area
    steps.show = [] { TheWindow::show(QPoint(0, 0)); };
    steps.close = [] { TheWindow::close(); };
    steps.writeLog = [](const QString& text) {
        if (frmSystem* w = TheWindow::instance())
            w->Write_Log_Local(text);
    };
    steps.destroy = [] { delete TheWindow::instance(); };
    setSystemWindowSteps(std::move(steps));
}
} // namespace kiv::flasher

namespace {
// The window goes with the other windows, before the stores are reset.
void deleteSystemWindow() { delete kiv::flasher::systemWindow(); }
} // namespace
KIV_REGISTER_RESET(Windows, deleteSystemWindow)

void frmSystem::setCaptions()
{
    // Run by the constructor and again by Form_Load, which brings the captions to the texts that
    // apply at load time.
    setWindowTitle(tx(1851));
    frBootloaderID->setTitle(tx(1864));
    obCanEXT[0]->setText(tx(1848));
    obCanEXT[1]->setText(tx(1849));
    cdCancel->setText(tx(1867));
    cdSearchModule->setText(tx(1866));
    chSlow->setToolTip(tx(1870));
    cbReFlash->setText(tx(1853));
    ChReflash->setText(tx(1855));
    cbBootup_Start->setText(tx(1847));
    cbBootup_Start->setToolTip(tx(1846));
    chSkipScripts->setText(tx(1869));
    chSkipScripts->setToolTip(tx(1868));
    frModuleSelect->setTitle(tx(1863));
    cdModuldaten->setText(tx(1872));
    cdWerksdaten->setText(tx(1871));
    cbModultest->setText(tx(1852));
    cdStartScripts->setText(tx(1860));
    cbClear->setText(tx(1850));
    chList1Active->setText(tx(1857));
    chList1Active->setToolTip(tx(1856));
    Slider1->setToolTip(tx(1858));
    Label2->setText(tx(1859));
    chFlasherOld->setText(tx(1862));
    chFlasherOld->setToolTip(tx(1861));
    cdCanReset->setText(tx(1854));
    Command3->setText(tx(1865));
}

void frmSystem::LngPtrn_NewConst_frmSystem()
{
    m_hintCorrupt = tx(1811);
    m_hintCanOpen = tx(1844);
}

// Connects the download, search, reflash, automaton and trace parts to this window through
// callbacks. The download and automaton ports are copied, changed and set back, so members that
// are not assigned here keep their current function. As the callbacks capture this, each
// installation must be paired with resetPorts.
void frmSystem::installPorts()
{
    kiv::download::FlasherWindowPort p = kiv::download::flasherWindowPort();
    p.progressMin = ProgressBar1->minimum();
    p.progressMax = ProgressBar1->maximum();
    // The bar repaints inside setValue(); during a download that stalls the block loop,
    // so it takes a few values a second and leaves the paint to the event loop.
    p.setProgress = [this, shown = kiv::download::ProgressThrottle{}](int v) mutable {
        // The throttle state lives in the callback and carries over from one call to the next;
        // installing the ports again starts it afresh.
        if (!kiv::download::progressToShow(shown, v, kiv::protocol::tickMs()))
            return;
        // With updates disabled, setValue cannot paint at once; enabling them again schedules a
        // paint that the event loop carries out.
        ProgressBar1->setUpdatesEnabled(false);
        ProgressBar1->setValue(v);
        ProgressBar1->setUpdatesEnabled(true);
    };
    p.enableButtons = [this](int16_t mode) { Enable_Buttons(mode != 0); };
    p.writeLogLocal = [this](const QString& t) { Write_Log_Local(t); };
    p.clearLog = [this] { tbLog->clear(); };
    p.setStatusPanel = [this](const QString& t) { StatusBar1->showMessage(t); };
    p.listCount = [] { return int(kiv::trace::traceList().lines.size()); };
    p.selectListLine = [this](int i) {
        kiv::trace::traceList().currentLine = i;
        refreshTrace();
    };
    p.moduleListCount = [this] { return lbTeilnehmer->count(); };
    // A row outside the list gives an empty text instead of a null item access.
    p.moduleListLine = [this](int i) { return i >= 0 && i < lbTeilnehmer->count() ? lbTeilnehmer->item(i)->text() : QString(); };
    p.addModuleLine = [this](const QString& t) { lbTeilnehmer->addItem(t); };
    p.setModuleLine = [this](int i, const QString& t) {
        if (i < 0 || i >= lbTeilnehmer->count())
            return;
        lbTeilnehmer->item(i)->setText(t);
        // labTeilnehmer repeats the text of the current row and would otherwise go on showing the
        // old one.
        if (i == lbTeilnehmer->currentRow())
            labTeilnehmer->setText(t);
    };
    p.openFileDialog = [this](const QString& title, const QString& filter, const QString& startDir, QString& path) {
        const auto chosen = kiv::dialogs::chooseOpenFile(this, title.isEmpty() ? tx(1845) : title, filter,
                                                         QStringLiteral("s19"), startDir, QString());
        // A cancelled dialog leaves path empty and makes the callback return false.
        path = chosen.value_or(QString());
        return !path.isEmpty();
    };
    p.setReFlashText = [this](const QString& t) {
        tbReFlash->setText(t);
        // With the cursor at the end, a long path shows its last part, the file name, instead of
        // its beginning.
        tbReFlash->setCursorPosition(int(t.size()));
    };
    p.selectBaudNumber = [this](int nr) {
        const int row = kiv::can::baudRowOfNr(nr);
        if (row >= 0)
            selectBaudRow(row);
    };
    kiv::download::setFlasherWindowPort(std::move(p));

    kiv::flasher::SearchWindowPort s;
    s.baudRow = [this] { return cbBaudrate->currentIndex(); };
    s.selectBaudRow = [this](int row) { selectBaudRow(row); };
    s.writeLog = [this](const QString& t) { Write_Log_Local(t); };
    s.clearLog = [this] { tbLog->clear(); };
    s.idEditor = [this] { return idControlsOf(*this); };
    s.setIdEditor = [this](const BlIdControls& c) { idControlsTo(*this, c); };
    s.setCanPollEnabled = [this](bool on) {
        if (on)
            tiCanPoll->start();
        else
            tiCanPoll->stop();
    };
    s.setSearchTimerEnabled = [this](bool on) {
        if (on)
            tiSearchModule->start();
        else
            tiSearchModule->stop();
    };
    s.scanClick = [this] { cbScan_Click(); };
    kiv::flasher::moduleSearch().setPort(std::move(s));

    kiv::flasher::ReflashWindowPort r;
    r.reFlashText = [this] { return tbReFlash->text(); };
    r.setReFlashText = [this](const QString& t) {
        tbReFlash->setText(t);
        tbReFlash->setCursorPosition(int(t.size()));
    };
    r.scanFirst = [this] { return ChReflash->isChecked(); };
    r.skipScripts = [this] { return chSkipScripts->isChecked(); };
    r.selectedModuleRow = [this] { return lbTeilnehmer->currentRow(); };
    r.clearLog = [this] { tbLog->clear(); };
    r.downloadClick = [this] { cbDownload_Click(); };
    r.scanClick = [this] { cbScan_Click(); };
    r.startScriptsClick = [this] { cdStartScripts_Click(); };
    r.setTimerInterval = [this](int ms) {
        // An interval of 0 or less stops the reflash timer. A positive one restarts it, so the
        // next step comes a full interval from now.
        if (ms <= 0) {
            TiReFlash->stop();
            return;
        }
        TiReFlash->setInterval(ms);
        TiReFlash->start();
    };
    kiv::flasher::reflash().setPort(std::move(r));

    kiv::automaton::AutomatonPort a = kiv::automaton::automatonPort();
    a.selectFirstListLine = [this] {
        // Tells the automaton that there is nothing to select. Otherwise row 0 is selected in the
        // same way as by a click.
        if (lbTeilnehmer->count() == 0)
            return false;
        lbTeilnehmer->setCurrentRow(0);
        Teilnehmer_Select_Module();
        return true;
    };
    kiv::automaton::setAutomatonPort(std::move(a));

    kiv::trace::traceList().listActive = chList1Active->isChecked();
    kiv::trace::setTraceListPort({[this] { Check_List1_Overrun(); }, [this] { refreshTrace(); }});
}

void frmSystem::resetPorts()
{
    // Ports that do nothing (the search and the reflash treat a missing member so): a step
    // still running inside a timer tick may call them on its way out after the window is gone.
    kiv::download::resetFlasherWindowPort();
    kiv::flasher::moduleSearch().resetPort();
    kiv::flasher::reflash().resetPort();
    // Just the member this window had set is replaced; the rest of the automaton port stays in
    // force.
    kiv::automaton::AutomatonPort a = kiv::automaton::automatonPort();
    a.selectFirstListLine = [] { return false; };
    kiv::automaton::setAutomatonPort(std::move(a));
    kiv::trace::resetTraceListPort();
}

// Brings the window into working order. The callbacks come before the adapter is opened, so that
// reports made meanwhile reach the window, and the baud list comes after it, because startAdapter
// may change gPeakBaudRate. The command-line lock is applied last among the button steps.
void frmSystem::Form_Load()
{
    // texts
    setCaptions();
    LngPtrn_NewConst_frmSystem();
    // Set before the ports are installed, so that Form_Unload and the destructor remove them even
    // when a later load step throws.
    m_loaded = true;
    installPorts();
    try {
        // place in the main window, reports go here from now on
        kiv::windows::moveChildWindow(this, QPoint(0, 0));
        gFlasherVisible = 1;

        // controller family of the open project
        gModController = gMcuFamilyIndex == 2 ? 2 : gMcuFamilyIndex == 6 ? 6 : 3;
        gBootupStartMode = 0;

        // the configured bootloader identifier
        BlIdControls ids;
        int32_t msgType = gBlMsgType;
        int32_t nibble = gBootloaderNibble;
        // The identifier is passed as upper-case hex text, for example 0x1ab as "1AB".
        BL_ID_To_Controls(ids, QString::number(uint32_t(gBootloaderID), 16).toUpper(), msgType, nibble);
        idControlsTo(*this, ids);
        SetBootloaderIDs(gBootloaderID, gBlMsgType, gBootloaderNibble);

        // old generation: its instructions, no boot-up wait, no script skipping
        tbHCS08_INFO->setVisible(gFlasherOld == 1);
        cbBootup_Start->setEnabled(gFlasherOld != 1);
        chSkipScripts->setEnabled(gFlasherOld != 1);

        // command-line flashing takes the adapter from the command line
        if (gFlashCmdMode == 1) {
            // These assignments must precede startAdapter, which opens the adapter they choose.
            // The mask keeps the low byte of the handle: 0x0451 becomes 0x51.
            gCanInterface = gCmdInterface;
            gSontheimNetnumber = gCmdSontheimNet;
            gCanApiClients[0].BasicChannel = uint8_t(gCmdNetHandle & 0xFF);
        }

        // the adapter (CAN-API 2 opens through its client window, which is not part of this build)
        int16_t result = 0;
        QString errText;
        if (gCanInterface != kiv::can::kCanApi2 && gCanChannelOpen[0] == 0) {
            // Reached for a closed channel only, so one that an earlier window left open in
            // automatic mode is used further. A result of 0 with a text is a successful start with
            // a remark, shown as information.
            result = startAdapter(errText);
            if (result == 0 && !errText.isEmpty())
                kiv::prompt::msgBox(errText, kiv::prompt::Information);
        }
        if (gFlashCmdMode == 1) {
            if (result != 0) {   // the reason goes with the code, and into a script run's log
                // A failed open ends a command-line run. If the failure could not be written to
                // the script log either, the code of that log error is handed over in place of
                // CMD_EXIT_CAN_INIT.
                QString report = Cmd_Exit_Report(CMD_EXIT_CAN_INIT, errText, QString());
                const int16_t logFailed = kiv::scripts::logCommandLineOpenFailure(report);
                kiv::automaton::automatonPort().preExitProcess(logFailed != 0 ? logFailed : int16_t(CMD_EXIT_CAN_INIT),
                                                               report);
            } else
                Disable_All_Elements(false);
        } else if (result != 0) {
            kiv::prompt::msgBox(errText, kiv::prompt::Critical, QStringLiteral("CAN_Interface_Start"));
        }

        // baud list
        fillBaudList();

        // the CAN automaton runs from now on
        tiCanPoll->start();
        StatusBar1->showMessage(result != 0 ? notOpenText() : Scan_Status_Text());
        Flasher_Enable_Buttons(1);
        // the button enabling must not unlock a command-line run's controls again
        if (gFlashCmdMode == 1 && result == 0)
            Disable_All_Elements(false);

        // reflash group until a file was chosen
        for (QWidget* w : {static_cast<QWidget*>(cbReFlash), static_cast<QWidget*>(lbReFlash),
                           static_cast<QWidget*>(tbReFlash), static_cast<QWidget*>(ChReflash)})
            w->setEnabled(false);
        // factory data only in maker mode
        cdWerksdaten->setVisible(gKivMode == 1);
        // old generation with an HCS08 project
        if (gFlasherOld == 1)
            gModController = 2;
        if (gModController == 2 && gFlasherOld == 1) {
            tbHCS08_INFO->setPlainText(kiv::flasher::oldGenerationInstructions());
            tbHCS08_INFO->setVisible(true);
            cdModuldaten->setEnabled(false);
            cdWerksdaten->setEnabled(false);
            cbModultest->setEnabled(false);
            cdStartScripts->setVisible(false);
            cbBootup_Start->setVisible(false);
            chSkipScripts->setVisible(false);
        } else {
            disableNotBuiltButtons();
            tbHCS08_INFO->setVisible(false);
        }
        // trace pane closed
        setTraceWidth(false);
        // check boxes from the shared values
        if (chFlasherOld->isChecked() != (gFlasherOldOption == 1)) {
            // setChecked does not emit clicked, so the handler has to be called by hand to carry
            // out the effects of the new state. The same holds for chList1Active below.
            chFlasherOld->setChecked(gFlasherOldOption == 1);
            chFlasherOld_Click();
        }
        if (chList1Active->isChecked() != (gTraceActive == 1)) {
            chList1Active->setChecked(gTraceActive == 1);
            chList1Active_Click();
        }
        kiv::trace::traceList().listActive = chList1Active->isChecked();
        Refresh_Main_Caption();
    } catch (const std::exception& e) {
        // With the error handlers switched off the exception goes on to the caller. Otherwise a
        // message box reports it and the window stays, loaded as far as it got.
        if (!gErrorHandlersOn)
            throw;
        kiv::prompt::msgBox(QStringLiteral("ERROR: ") + QString::fromLocal8Bit(e.what()), kiv::prompt::Critical,
                            QStringLiteral("frmSystem Load"));
    }
}

// Fills the list and selects the row of gPeakBaudRate. The rate code is first turned into a table
// number, from which the row is then chosen.
void frmSystem::fillBaudList()
{
    // Clearing and filling change the current index and so call cbBaudrate_Click; the tag "X"
    // marks these changes as made by the program.
    cbBaudrate->setProperty("Tag", QStringLiteral("X"));
    cbBaudrate->clear();
    Combobox_CAN_Fill(cbBaudrate, 1);
    QVariant code = QVariant(int(gPeakBaudRate));
    QString err = QStringLiteral(" ");
    int16_t user = 1;
    int16_t nr = int16_t(Combobox_CAN_Get(CAN_BAUD_REG_TO_NR, code, err, user).toInt());
    int16_t selectMode = 1;
    int32_t userReg = gPeakBaudRateUser;
    // a user-defined code is carried in the tag: the handler takes it as the user code
    Combobox_CAN_Select(cbBaudrate, nr, selectMode, userReg);
    // Written after the selection, so that the user-defined row ends up with the text for the
    // stored user code.
    cbBaudrate->setItemText(kCanBaudUserRow, kiv::flasher::userBaudRowText(gPeakBaudRateUser));
    // From here on a change of row counts as the user's choice.
    cbBaudrate->setProperty("Tag", QString());
}

// Undoes Form_Load when the window closes. Timers stop first so that no tick meets a half-closed
// window, the running action ends before the adapter closes, and the callbacks are removed after
// the search and the reflash have been reset. Outside automatic mode the adapter is released; in
// it the channel stays open for the next use.
void frmSystem::Form_Unload()
{
    if (!m_loaded)
        return;
    // Cleared at once, so that a repeated close returns above and does not run the shutdown twice.
    m_loaded = false;
    tiCanPoll->stop();
    tiSearchModule->stop();
    TiReFlash->stop();
    tiScript->stop();
    // outside production nothing ticks the automaton once the window is gone: its action ends here
    if (gCanState != 0 && !gSilentMode)
        abortAutomatonAction();
    // the adapter stays open in automatic mode
    if (!gSilentMode) {
        int16_t channel = 0;
        CAN_Interface_Close(channel);
    }
    // an edited identifier: an edit the scan never took is taken from the editor when it holds a valid id
    if (gBlIdChanged == 1) {
        gBlIdChanged = 0;
        BlIdControls ids = idControlsOf(*this);
        const int last = ids.format[1] ? 7 : 2;
        bool hasX = false;
        for (int i = 0; i <= last; ++i)
            hasX = hasX || ids.digits[i].toUpper() == QStringLiteral("X");
        if (hasX)
            kiv::selection::takeBootloaderId(ids);
        Save_Config_INI(QStringLiteral("BootloaderID"));
        Save_Config_INI(QStringLiteral("BootloaderIDExt"));
    }
    // no reports into the window from here on
    kiv::flasher::moduleSearch().reset();
    kiv::flasher::reflash().reset();
    resetPorts();
    gFlasherVisible = 0;
    Refresh_Main_Caption();
    gCanTraceActive = 0;
    if (gScriptsVisible == 1)
        kiv::windows::unloadWindow(kiv::windows::Window::frmScripts);
    // command-line flashing ends here
    if (gFlashCmdMode == 1)
        kiv::automaton::automatonPort().preExitProcess(2, QString());
    gModSelectFlag = 0;
}

void frmSystem::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmSystem::showEvent(QShowEvent* event)
{
    // Show events also come when a hidden window is shown again. m_activated limits the start-up
    // step to one run, and m_loaded holds it back until Form_Load has begun.
    QWidget::showEvent(event);
    if (m_activated || !m_loaded)
        return;
    m_activated = true;
    // after the show has finished: the command-line start may scan and flash
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmSystem::Form_Activate()
{
    // The call was queued by showEvent; the window may have been closed before it came round.
    if (m_loaded)
        kiv::flasher::reflash().Form_Activate();
}

// Despite the name, the argument is the state to set: false locks the four groups, true releases
// them. The direct children are enough, since Qt disables nested widgets together with their
// parent.
void frmSystem::Disable_All_Elements(bool enable)
{
    for (QGroupBox* frame : {frBootloaderID, frScanButtons, frModuleSelect, frLog})
        Set_Controls_Enabled(frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), frame, enable);
}

void frmSystem::Enable_Buttons(bool enable)
{
    for (QLineEdit* b : tbCanID)
        b->setEnabled(enable);
    obCanEXT[0]->setEnabled(enable);
    obCanEXT[1]->setEnabled(enable);
    cbScan->setEnabled(enable);
    cbDownload->setEnabled(enable);
    // The cancel button runs opposite to the others: it is available while an action has them
    // locked.
    cdCancel->setEnabled(!enable);
    // The reflash group needs more than free buttons: the path in tbReFlash and the flasher
    // generation decide as well.
    const bool reflashGroup = kiv::flasher::reflashGroupEnabled(enable, tbReFlash->text(), gFlasherOld);
    for (QWidget* w : {static_cast<QWidget*>(cbReFlash), static_cast<QWidget*>(lbReFlash),
                       static_cast<QWidget*>(tbReFlash), static_cast<QWidget*>(ChReflash)})
        w->setEnabled(reflashGroup);
    for (QWidget* w : {static_cast<QWidget*>(cdSearchModule), static_cast<QWidget*>(cbBootup_Start),
                       static_cast<QWidget*>(chSkipScripts), static_cast<QWidget*>(lbBaudrate),
                       static_cast<QWidget*>(cbBaudrate), static_cast<QWidget*>(cdModuldaten),
                       static_cast<QWidget*>(cdWerksdaten), static_cast<QWidget*>(cbModultest),
                       static_cast<QWidget*>(cdStartScripts), static_cast<QWidget*>(chSlow)})
        w->setEnabled(enable);
    // Has to come last, because the loop above has just enabled these buttons regardless of
    // whether their windows exist.
    disableNotBuiltButtons();
}

void frmSystem::disableNotBuiltButtons()
{
    // A button whose window is not built yet stays disabled.
    using kiv::windows::Window;
    const std::pair<QPushButton*, Window> buttons[] = {{cdModuldaten, Window::frmModuldaten},
                                                       {cdWerksdaten, Window::frmModuldatenDB},
                                                       {cbModultest, Window::frmModultestEdit},
                                                       {cdStartScripts, Window::frmScripts}};
    // Takes away and does not give back: a button whose window exists keeps the state it has,
    // which lets callers run this after their own enabling.
    for (const auto& [button, window] : buttons)
        if (!kiv::windows::windowBuilt(window))
            button->setEnabled(false);
}

// Makes the current row of the list the selected module and updates the label, its tooltip and the
// status line. With no current row, gModSelected becomes -1 and the rest stays untouched.
void frmSystem::Teilnehmer_Select_Module()
{
    gModSelected = int16_t(lbTeilnehmer->currentRow());
    if (gModSelected < 0)
        return;
    const QString row = lbTeilnehmer->item(gModSelected)->text();
    labTeilnehmer->setText(row);
    // The full text is offered as a tooltip if it does not fit the label less a margin; otherwise
    // the empty string removes an older tooltip.
    const int room = labTeilnehmer->width() - px(100);
    labTeilnehmer->setToolTip(labTeilnehmer->fontMetrics().horizontalAdvance(row) > room ? row : QString());
    lbBlink->hide();
    // Precedes the status line, so that the text is formed after the selection has been made.
    Modul_Select_Found(gModSelected);
    StatusBar1->showMessage(Scan_Status_Text());
}

void frmSystem::lbTeilnehmer_Click()
{
    // a scan fills the list, a download runs on the selected module's address and family
    if (gCanState == 0)
        Teilnehmer_Select_Module();
}

void frmSystem::lbTeilnehmer_MouseMove(int y)
{
    const int height = std::max(1, QFontMetrics(lbTeilnehmer->font()).height());
    // The item near the top edge is the first visible row; together with y and the row height it
    // gives the row under the mouse. An empty list has no such item and starts from 0.
    const QListWidgetItem* top = lbTeilnehmer->itemAt(2, 2);
    const int topIndex = top ? lbTeilnehmer->row(top) : 0;
    const int row = kiv::flasher::rowUnderMouse(topIndex, y, height);
    QString tip;
    if (row >= 0 && row < lbTeilnehmer->count()) {
        const QString text = lbTeilnehmer->item(row)->text();
        if (kiv::flasher::rowNeedsToolTip(fontMetrics().horizontalAdvance(text), lbTeilnehmer->width()))
            tip = text;
    }
    // Set on each move, so that a tooltip from another row disappears over rows that need none.
    lbTeilnehmer->setToolTip(tip);
}

// Keeps the trace within the limit set on Slider1 by dropping everything, counters included. With
// the slider at 500, 500 lines are kept; once there are 501, the list starts over from nothing.
void frmSystem::Check_List1_Overrun()
{
    kiv::trace::TraceList& t = kiv::trace::traceList();
    if (t.lines.size() <= Slider1->value())
        return;
    t.lines.clear();
    t.currentLine = -1;
    gTraceTxCount = 0;
    gTraceRxCount = 0;
    t.txCaption = QStringLiteral("0");
    t.rxCaption = QStringLiteral("0");
    List1->clear();
    m_traceShown = 0;
    lbMessageTX->setText(QStringLiteral("0"));
    lbMessageRX->setText(QStringLiteral("0"));
}

void frmSystem::refreshTrace()
{
    kiv::trace::TraceList& t = kiv::trace::traceList();
    const int n = int(t.lines.size());
    if (n < m_traceShown) {
        List1->clear();
        m_traceShown = 0;
    }
    if (n > m_traceShown) {
        List1->setUpdatesEnabled(false);
        List1->addItems(t.lines.mid(m_traceShown));
        List1->setUpdatesEnabled(true);
        m_traceShown = n;
    }
    lbMessageTX->setText(QString::number(gTraceTxCount));
    lbMessageRX->setText(QString::number(gTraceRxCount));
    // A currentLine of -1 selects nothing. Skipping the row that is already current avoids
    // needless scrolling.
    if (t.currentLine >= 0 && t.currentLine < List1->count() && t.currentLine != List1->currentRow()) {
        List1->setCurrentRow(t.currentLine);
        List1->scrollToItem(List1->item(t.currentLine));
    }
}

void frmSystem::Write_Log_Local(const QString& text)
{
    QTextCursor at = tbLog->textCursor();
    const bool atEnd = !at.hasSelection() && at.atEnd();
    at.insertText(text);
    // characterCount includes the closing paragraph mark, hence the 1 subtracted. On reaching the
    // limit the text just added goes as well.
    if (tbLog->document()->characterCount() - 1 >= kLogMax) {
        tbLog->clear();
        return;
    }
    if (!atEnd) {
        tbLog->moveCursor(QTextCursor::End);
        tbLog->ensureCursorVisible();
        return;
    }
    // The caret moved on with the text; the scroll to the last line is done once for
    // every line appended before the window's events run again.
    if (m_logScrollPending)
        return;
    // One queued scroll serves a whole burst of lines. The flag falls before the scroll is done,
    // so the next line can queue a new one.
    m_logScrollPending = true;
    QTimer::singleShot(0, this, [this] {
        m_logScrollPending = false;
        tbLog->ensureCursorVisible();
    });
}

// Opens the adapter at gPeakBaudRate and returns 0 or the error code. A failure is remembered in
// m_openFailure, which notOpenText displays and reopenClosedAdapter needs as its permission to try
// again.
int16_t frmSystem::startAdapter(QString& errText)
{
    int16_t channel = 0;
    int32_t actual = 0;
    const int16_t result = CAN_Interface_Start(gPeakBaudRate, channel, errText, actual);
    if (result != 0) {
        // The first line alone is kept, to fit the status line: "A\r\nB" leaves "A". The caller
        // still gets the full text.
        m_openFailure = errText.section(QStringLiteral("\r\n"), 0, 0).trimmed();
        return result;
    }
    m_openFailure.clear();
    // a free PCAN-Basic channel was chosen: kept for the next start (a flashing run leaves
    // the settings file alone)
    if (gCanApiClients[0].BasicChannelChosen == -1) {
        // The mark is taken back so that the chosen channel is saved once and not again at each
        // later start.
        gCanApiClients[0].BasicChannelChosen = 0;
        if (gFlashCmdMode != 1)
            Save_Config_INI(QStringLiteral("PcanBasicHandle"));
    }
    // The rate the adapter really runs at replaces the configured one; 0 means that none was
    // reported.
    if (actual > 0 && actual != gPeakBaudRate)
        gPeakBaudRate = actual;
    return 0;
}

// Returns true when the channel is open, whether it was so before or has just been opened. If
// false comes back without an attempt, errText is left as the caller passed it, so callers must
// cope with an empty text.
bool frmSystem::reopenClosedAdapter(QString& errText)
{
    if (adapterOpen())
        return true;
    // only a channel whose open failed here: one released in the adapter window stays
    // released; the CAN-API 2 client opens through its own window
    if (m_openFailure.isEmpty() || gCanInterface == kiv::can::kCanApi2 || startAdapter(errText) != 0)
        return false;
    StatusBar1->showMessage(Scan_Status_Text());
    return true;
}

void frmSystem::cbScan_Click()
{
    BlIdControls ids = idControlsOf(*this);
    // An identifier that is not accepted ends the click here, with the module list and the last
    // results still in place.
    if (kiv::selection::takeBootloaderId(ids) != 0)
        return;
    // a channel left closed by a failed open takes the bus chosen since; one that stays
    // closed gets no scan: the status line and the log say why
    QString errText;
    if (!reopenClosedAdapter(errText)) {
        lbBlink->hide();
        StatusBar1->showMessage(notOpenText());
        Write_Log_Local(notOpenText() + QStringLiteral("\r\n"));
        return;
    }
    lbBlink->show();
    labTeilnehmer->clear();
    // Emptied before the scan starts, because found modules are appended to the list.
    lbTeilnehmer->clear();
    SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
}

void frmSystem::TiCanPoll_Timer()
{
    CAN_Empfangsautomat();
}

void frmSystem::cbDownload_Click()
{
    // A download needs one of three things: the old flasher generation, the boot-up start mode or
    // a selected module. Without any of them there is no target, and a message says so.
    if (!(gFlasherOld == 1 || gBootupStartMode == 1 || gModSelectFlag == 1)) {
        kiv::prompt::msgBox(tx(1793), kiv::prompt::Exclamation, QStringLiteral("cbDownload_Click"));
        return;
    }
    // 1 lets scripts take part. The variable is tested again after Flash_Start_File: if it is
    // still 1, this method neither clears the log nor locks the buttons.
    int16_t scriptFlag = chSkipScripts->isChecked() ? 0 : 1;
    QString file;
    QString errText;
    QString s0Text;
    const int16_t result = Flash_Start_File(file, scriptFlag, errText, 0, s0Text);
    if (result != 0) {
        // The start failed, so the controls are released for another attempt.
        Flasher_Enable_Buttons(1);
        return;
    }
    if (scriptFlag == 1)
        return;
    tbLog->clear();
    if (!s0Text.isEmpty())
        Write_Log_Local(tx(1843) + s0Text + QStringLiteral("\r\n"));
    Flasher_Enable_Buttons(0);
}

void frmSystem::cdModuldaten_Click()
{
    // The module data window and the factory data window exclude each other; cdWerksdaten_Click
    // makes the opposite check.
    if (gModuldatenDBLoaded == 1) {
        kiv::prompt::msgBox(tx(1826), kiv::prompt::Critical, QStringLiteral("cdModuldaten_Click"));
        return;
    }
    kiv::windows::showWindow(kiv::windows::Window::frmModuldaten);
}

void frmSystem::cdWerksdaten_Click()
{
    if (gModuldatenOpen == 1) {
        kiv::prompt::msgBox(tx(1827), kiv::prompt::Critical, QStringLiteral("cdWerksdaten_Click"));
        return;
    }
    kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB);
}

void frmSystem::cbModultest_Click()
{
    kiv::menu::mModultest_Click();
}

void frmSystem::cdStartScripts_Click()
{
    kiv::windows::showWindow(kiv::windows::Window::frmScripts);
}

void frmSystem::cdCancel_Click()
{
    // Ends the current CAN action first, then the search that could start a new one, and releases
    // the buttons last. The result of an aborted download follows after kAbortSettleMs.
    abortAutomatonAction();
    kiv::flasher::moduleSearch().cancel();
    Flasher_Enable_Buttons(1);
}

void frmSystem::cbBootup_Start_Click()
{
    // cbDownload_Click reads this value: with 1, a download may start without a selected module.
    gBootupStartMode = cbBootup_Start->isChecked() ? 1 : 0;
}

void frmSystem::tiScript_Timer()
{
    // Asked on each tick, so the driver follows the kind of run even when the timer was started
    // for the other kind.
    if (kiv::scripts::runsDrivenFast())
        kiv::scripts::driveScriptTick();
    else
        Script_Automat();
}

void frmSystem::setScriptTimer(bool on)
{
    if (!on) {
        tiScript->stop();
        return;
    }
    // The interval is chosen when the timer starts. A change between the two kinds of run takes
    // effect on the tick rate at the next call with true.
    tiScript->setInterval(kiv::scripts::runsDrivenFast() ? kiv::scripts::kScriptDriveTickMs : kScriptTickMs);
    tiScript->start();
}

void frmSystem::tiSearchModule_Timer()
{
    kiv::flasher::moduleSearch().Search_Modul_Routine();
}

void frmSystem::TiReFlash_Timer()
{
    kiv::flasher::reflash().reflash_automatic_machine();
}

void frmSystem::Timer1_Timer()
{
    // Advances while the lamp is hidden too; just the colouring below depends on its being
    // visible.
    m_blinkLevel = kiv::flasher::nextBlinkLevel(m_blinkLevel);
    if (lbBlink->isVisible()) {
        QPalette pal = lbBlink->palette();
        pal.setColor(QPalette::Window, QColor(kiv::flasher::blinkRed(m_blinkLevel), 0, 0));
        lbBlink->setPalette(pal);
    }
    // lines the trace writer added since its last refresh
    if (gCanTraceActive == 1 && int(kiv::trace::traceList().lines.size()) != m_traceShown)
        refreshTrace();
}

// ---- baud, adapter, identifier editor and trace controls

void frmSystem::selectBaudRow(int row)
{
    if (row < 0 || row >= cbBaudrate->count())
        return;
    // A program choosing the user-defined row passes the user code, so nobody is asked.
    const QVariant tag = cbBaudrate->property("Tag");
    // The handler finds the code in the tag. An ordinary row leaves the tag as it is.
    if (row == kCanBaudUserRow)
        cbBaudrate->setProperty("Tag", QString::number(gPeakBaudRateUser));
    // setCurrentIndex emits nothing for the row already selected, so the handler is called
    // directly in that case.
    if (row == cbBaudrate->currentIndex())
        cbBaudrate_Click();
    else
        cbBaudrate->setCurrentIndex(row);
    // The signal runs the handler before setCurrentIndex returns, so the tag has served its
    // purpose. Restoring the old value instead of clearing it keeps an outer "X" in force.
    cbBaudrate->setProperty("Tag", tag);
}

// Changes the row under the tag "X", which marks the change as the program's own. It is used from
// within the click handling to put the selection right.
void frmSystem::selectBaudRowQuietly(int row)
{
    const QVariant tag = cbBaudrate->property("Tag");
    cbBaudrate->setProperty("Tag", QStringLiteral("X"));
    cbBaudrate->setCurrentIndex(row);
    cbBaudrate->setProperty("Tag", tag);
}

void frmSystem::cbBaudrate_Click()
{
    // An emptied list reports index -1, which is no choice of a rate.
    if (cbBaudrate->currentIndex() < 0)
        return;
    // Wraps the widgets, the dialog, the adapter and the settings in callbacks; baudListClick
    // decides which of them to use and in what order. It runs before this method returns, so p may
    // be local.
    kiv::flasher::BaudClickPort p;
    p.tag = [this] { return cbBaudrate->property("Tag").toString(); };
    p.selectedCode = [this] { return int32_t(cbBaudrate->currentData().toInt()); };
    p.askManualCode = [](int32_t& code) { return Get_Manual_Baudrate(code, gPeakBaudRateUser) == 0; };
    p.selectRowQuietly = [this](int row) { selectBaudRowQuietly(row); };
    p.setUserRowText = [this](const QString& t) { cbBaudrate->setItemText(kCanBaudUserRow, t); };
    p.setToolTip = [this](const QString& t) { cbBaudrate->setToolTip(t); };
    p.adapterOpen = [] { return adapterOpen(); };
    p.changeBaud = [](int32_t code, QString& errText) {
        // 0 asks for the change even when the channel already has this rate.
        int16_t onlyIfDifferent = 0;
        return CAN_Interface_Baudrate_Change(code, onlyIfDifferent, int16_t(channelInUse()), errText);
    };
    p.showError = [this](const QString& t) {
        m_baudRefusal = t;
        kiv::prompt::msgBox(t, kiv::prompt::Critical, QStringLiteral("cbBaudrate_Click"));
    };
    p.save = [](const QString& key) { Save_Config_INI(key); };
    kiv::flasher::baudListClick(p);
}

void frmSystem::cdCanReset_Click()
{
    // a closed channel opens on the bus chosen since, which is what the reset would give it
    if (!adapterOpen()) {
        QString errText;
        // A successful reopening is silent and replaces the reset. errText stays empty when no
        // attempt was made, and the message then consists of the general text alone.
        if (!reopenClosedAdapter(errText))
            kiv::prompt::msgBox(tx(1823) + (errText.isEmpty() ? QString() : QStringLiteral("\r\n") + errText),
                                kiv::prompt::Critical, QStringLiteral("cdCanReset_Click"));
        return;
    }
    int16_t channel = int16_t(channelInUse());
    QString errText;
    CAN_Interface_Reset_Complete(channel, errText);
}

QString frmSystem::notOpenText() const
{
    return tx(4015) + (m_openFailure.isEmpty() ? QString() : QStringLiteral(": ") + m_openFailure);
}

void frmSystem::cbCAN_Status_Click()
{
    QString text;
    // The number is shown as unsigned hex, so a status of 28 appears as "0x1C" and a negative one
    // as eight digits without a sign.
    const int32_t status = CAN_Interface_Status(text, int16_t(channelInUse()));
    // a closed channel has no status number: "0x0" would read as "no error"
    if (!adapterOpen())
        lbStatustext->setText(notOpenText());
    else
        lbStatustext->setText(QStringLiteral("0x") + QString::number(uint32_t(status), 16).toUpper() + QStringLiteral(": ") + text);
}

void frmSystem::Command3_Click()
{
    // the CAN-API 2 client is not part of this build: the connect reports it unavailable
    kiv::prompt::msgBox(QStringLiteral("CanApi2") + tx(113), kiv::prompt::Critical, QStringLiteral("Command3_Click"));
    // This button deals with channel 1, while the rest of the window works on channel 0 from
    // channelInUse().
    int16_t channel = 1;
    if (gCanChannelOpen[1] != 0)
        CAN_Interface_Close(channel);
}

void frmSystem::setTraceWidth(bool open)
{
    m_traceOpen = open;
    frTrace->setVisible(open);
    // Recalculates the layout for the shown or hidden trace frame before the new window size is
    // set from it.
    layout()->activate();
    kiv::windows::resizeChildWindow(this, QSize(px(open ? kWideTwips : kNarrowTwips), px(kHeightTwips)));
    kiv::windows::fitToContents(this);
    cbCanTrace->setText(open ? QStringLiteral("<<CanTrace") : QStringLiteral("CanTrace>>"));
}

void frmSystem::cbCanTrace_Click()
{
    const bool open = !m_traceOpen;
    setTraceWidth(open);
    QWidget* m = mainWindow();
    // The main window follows in width if it has its normal state; a maximised, minimised or
    // full-screen one is left alone, as is maker mode. The height does not change.
    if (m && gKivMode != 1 && !m->isMaximized() && !m->isMinimized() && !m->isFullScreen())
        m->resize(px(open ? 14600 : 10100), m->height());
    // Timer1_Timer refreshes the trace while this is 1. Lines already in the list when the pane
    // opens are shown by the call that follows.
    gCanTraceActive = open ? 1 : 0;
    if (open)
        refreshTrace();
}

void frmSystem::cbClear_Click()
{
    kiv::trace::TraceList& t = kiv::trace::traceList();
    t.lines.clear();
    t.currentLine = -1;
    gTraceTxCount = 0;
    gTraceRxCount = 0;
    List1->clear();
    m_traceShown = 0;
    lbMessageRX->setText(QStringLiteral("0"));
    lbMessageTX->setText(QStringLiteral("0"));
}

void frmSystem::chList1Active_Click()
{
    gTraceActive = chList1Active->isChecked() ? 1 : 0;
    // The trace list holds its own copy of the switch, which must change together with
    // gTraceActive.
    kiv::trace::traceList().listActive = gTraceActive == 1;
    Save_Config_INI(QStringLiteral("TraceActive"));
}

void frmSystem::chFlasherOld_Click()
{
    // Sets the option alone. The buttons and instructions of this window go by gFlasherOld, which
    // is not assigned here, and unlike the trace switch the choice is not saved in this handler.
    gFlasherOldOption = chFlasherOld->isChecked() ? 1 : 0;
    Refresh_Main_Caption();
}

void frmSystem::chSlow_Click()
{
    gScanSlow = chSlow->isChecked() ? 1 : 0;
}

void frmSystem::obCanEXT_Click(int index)
{
    int32_t ext = index;
    QList<QLineEdit*> boxes;
    for (QLineEdit* b : tbCanID)
        boxes << b;
    QList<QLabel*> labels;
    for (QLabel* l : Label9)
        labels << l;
    // Switches the boxes and labels over to the chosen format; index 1 is the extended one.
    Set_BL_ID_Text_Format(ext, boxes, labels);
    // Marks the identifier as edited, which makes Form_Unload save it.
    gBlIdChanged = 1;
    // The listed modules were found under the former identifier, so the list stays empty until the
    // next scan.
    lbTeilnehmer->clear();
    labTeilnehmer->clear();
}

void frmSystem::tbCanID_LostFocus(int index)
{
    QLineEdit* box = tbCanID[size_t(index)];
    // The text is brought into the form permitted for this position and format when the box is
    // left, which also covers pasted text.
    box->setText(kiv::flasher::digitBoxText(box->text(), index, obCanEXT[1]->isChecked()));
    gBlIdChanged = 1;
}

bool frmSystem::tbCanID_KeyDown(int index, int key, const QString& text)
{
    Q_UNUSED(key);
    const std::optional<QChar> c = kiv::flasher::digitBoxKey(text);
    // Not a character for a digit box; the key goes on to the box, which handles it in the usual
    // way.
    if (!c)
        return false;
    // The typed character replaces the whole content, so a box holds one digit without the old one
    // being deleted first. Returning true keeps the box from inserting the character a second
    // time.
    tbCanID[size_t(index)]->setText(QString(*c));
    return true;
}

bool frmSystem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbTeilnehmer->viewport() && event->type() == QEvent::MouseMove) {
        lbTeilnehmer_MouseMove(int(static_cast<QMouseEvent*>(event)->position().y()));
        return false;
    }
    // a row chosen with the keyboard counts as a click on it
    if (watched == lbTeilnehmer) {
        if (event->type() == QEvent::KeyPress) {
            // The filter sees the key before the list does, so this is still the old row. The
            // release compares it with the new one and selects the module if the row has moved.
            m_rowBeforeKey = lbTeilnehmer->currentRow();
        } else if (event->type() == QEvent::KeyRelease && m_rowBeforeKey != -2) {
            const bool moved = lbTeilnehmer->currentRow() != m_rowBeforeKey;
            // -2 means that no key press is pending; -1 would not do, as currentRow returns it
            // when no row is selected.
            m_rowBeforeKey = -2;
            if (moved)
                lbTeilnehmer_Click();
        }
        // The list itself still has to handle the event, or the keys would no longer move the row.
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (watched != tbCanID[size_t(i)])
            continue;
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (tbCanID_KeyDown(i, k->key(), k->text()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // a box or another window taking the focus is no move to another control
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                tbCanID_LostFocus(i);
        }
        // The box has been found; events that were not consumed go on to the base class.
        break;
    }
    return QWidget::eventFilter(watched, event);
}
