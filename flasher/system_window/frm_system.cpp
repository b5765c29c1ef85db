// The system window frmSystem.
#include "flasher/system_window/frm_system.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_hooks.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "production/production_log.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Counted in document characters, not bytes.
constexpr int kLogMax = 65536;

// Returns the pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// digits[i] is the text of tbCanID[i]; format[0] stands for the 11 bit button and format[1] for
// the 29 bit one.
BlIdControls idControlsOf(const frmSystem& f)
{
    BlIdControls c;
    for (int i = 0; i < 8; ++i)
        c.digits[i] = f.tbCanID[size_t(i)]->text();
    c.format = {f.obCanEXT[0]->isChecked(), f.obCanEXT[1]->isChecked()};
    return c;
}

// Checking one radio button unchecks the other, because both share a parent and are
// auto-exclusive. A format with neither flag set therefore ends as 11 bit.
void idControlsTo(frmSystem& f, const BlIdControls& c)
{
    for (int i = 0; i < 8; ++i)
        f.tbCanID[size_t(i)]->setText(c.digits[i]);
    f.obCanEXT[c.format[1] ? 1 : 0]->setChecked(true);
}
} // namespace

// Builds and wires widgets without touching the adapter or the shared variables; that waits for
// Form_Load().
frmSystem::frmSystem(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSystem"));
    setWindowTitle(QStringLiteral("CAN Flasher"));

    frBootloaderID = named(new QGroupBox(QStringLiteral("Bootloader_CAN_ID"), this), "frBootloaderID");
    auto* idRow = new QHBoxLayout;
    // Counts down because the row fills from the left: tbCanID_7 becomes the leftmost box and
    // tbCanID_0 the rightmost, while the array index still equals the number in the name.
    for (int i = 7; i >= 0; --i) {
        auto* box = new QLineEdit(frBootloaderID);
        box->setObjectName(QStringLiteral("tbCanID_%1").arg(i));
        box->setMaxLength(1);
        box->setFixedWidth(24);
        tbCanID[size_t(i)] = box;
        idRow->addWidget(box);
    }
    obCanEXT[0] = named(new QRadioButton(QStringLiteral("11 Bit ID"), frBootloaderID), "obCanEXT_0");
    obCanEXT[1] = named(new QRadioButton(QStringLiteral("29 Bit ID "), frBootloaderID), "obCanEXT_1");
    auto* idLayout = new QVBoxLayout(frBootloaderID);
    idLayout->addLayout(idRow);
    auto* extRow = new QHBoxLayout;
    extRow->addWidget(obCanEXT[0]);
    extRow->addWidget(obCanEXT[1]);
    idLayout->addLayout(extRow);

    frScanButtons = named(new QGroupBox(this), "frScanButtons");
    cbScan = named(new QPushButton(QStringLiteral("&Scan"), frScanButtons), "cbScan");
    cbDownload = named(new QPushButton(QStringLiteral("&Download"), frScanButtons), "cbDownload");
    cdCancel = named(new QPushButton(QStringLiteral("&Abbrechen"), frScanButtons), "cdCancel");
    auto* buttons = new QHBoxLayout(frScanButtons);
    buttons->addWidget(cbScan);
    buttons->addWidget(cbDownload);
    buttons->addWidget(cdCancel);

    frModuleSelect = named(new QGroupBox(QStringLiteral("Select Modul :"), this), "frModuleSelect");
    lbTeilnehmer = named(new QListWidget(frModuleSelect), "lbTeilnehmer");
    labTeilnehmer = named(new QLabel(frModuleSelect), "labTeilnehmer");
    auto* sel = new QVBoxLayout(frModuleSelect);
    sel->addWidget(lbTeilnehmer);
    sel->addWidget(labTeilnehmer);

    frLog = named(new QGroupBox(QStringLiteral("Log"), this), "frLog");
    tbLog = named(new QPlainTextEdit(frLog), "tbLog");
    auto* logLayout = new QVBoxLayout(frLog);
    logLayout->addWidget(tbLog);

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");

    auto* main = new QVBoxLayout(this);
    main->addWidget(frBootloaderID);
    main->addWidget(frScanButtons);
    // The list and the log have the same stretch factor, so they share the spare height.
    main->addWidget(frModuleSelect, 1);
    main->addWidget(frLog, 1);
    main->addWidget(ProgressBar1);
    main->addWidget(StatusBar1);

    tiCanPoll = named(new QTimer(this), "tiCanPoll");
    // In milliseconds. The timer stays idle until Form_Load() starts it.
    tiCanPoll->setInterval(10);
    connect(tiCanPoll, &QTimer::timeout, this, &frmSystem::TiCanPoll_Timer);
    connect(cbScan, &QPushButton::clicked, this, &frmSystem::cbScan_Click);
}

// Covers a window deleted without being closed. The port's callbacks capture this, so they have to
// go before the widgets do; after Form_Unload() m_loaded is false and nothing is left to undo.
frmSystem::~frmSystem()
{
    if (m_loaded) {
        tiCanPoll->stop();
        kiv::download::resetFlasherWindowPort();
        gFlasherVisible = 0;
    }
}

// A failed adapter start does not end the load: the port is still installed and the timer still
// started.
void frmSystem::Form_Load()
{
    gFlasherVisible = 1;
    gModController = 3;   // the open project's family is not known here: HCS12
    gBootupStartMode = 0;

    BlIdControls ids;
    int32_t msgType = gBlMsgType;
    int32_t nibble = gBootloaderNibble;
    // The cast to uint32_t keeps an id with its top bit set free of a minus sign: -1 becomes
    // FFFFFFFF. The two locals are there because the call takes variables of another width than
    // the shared ones.
    BL_ID_To_Controls(ids, QString::number(uint32_t(gBootloaderID), 16).toUpper(), msgType, nibble);
    idControlsTo(*this, ids);
    SetBootloaderIDs(gBootloaderID, gBlMsgType, gBootloaderNibble);

    // Stays 0 when the channel is already open, so the checks below treat that case as a success.
    int16_t result = 0;
    QString errText;
    if (gCanChannelOpen[0] == 0) {
        int16_t channel = 0;
        int32_t actual = 0;
        result = CAN_Interface_Start(gPeakBaudRate, channel, errText, actual);
        if (result == 0) {
            // Takes over the rate the call reports when it differs from the one asked for; zero or
            // a negative value leaves the shared rate alone.
            if (actual > 0 && actual != gPeakBaudRate)
                gPeakBaudRate = actual;
            // Text that comes with result 0 is a notice; with any other result it is the error
            // text shown further down.
            if (!errText.isEmpty())
                kiv::prompt::msgBox(errText, kiv::prompt::Information);
        }
    }
    // In command mode a failure goes to the exit hook with code 21 instead of a box, and a success
    // locks the controls against the user.
    if (gFlashCmdMode == 1) {
        if (result != 0)
            kiv::automaton::automatonHooks().preExitProcess(21, QString());
        else
            Disable_All_Elements(false);
    } else if (result != 0) {
        kiv::prompt::msgBox(errText, kiv::prompt::Critical, QStringLiteral("CAN_Interface_Start"));
    }

    // These callbacks let other code drive the window without knowing its class. They capture
    // this, so Form_Unload() and the destructor must reset the port before the window is gone.
    auto& p = kiv::download::flasherWindowPort();
    p.progressMin = ProgressBar1->minimum();
    p.progressMax = ProgressBar1->maximum();
    p.setProgress = [this](int v) { ProgressBar1->setValue(v); };
    p.writeLogLocal = [this](const QString& t) { Write_Log_Local(t); };
    p.clearLog = [this] { tbLog->clear(); };
    p.setStatusPanel = [this](const QString& t) { StatusBar1->showMessage(t); };
    p.moduleListCount = [this] { return lbTeilnehmer->count(); };
    // item() gives null for a row outside the list, so the range is checked first and such a row
    // reads as an empty string.
    p.moduleListLine = [this](int i) { return i >= 0 && i < lbTeilnehmer->count() ? lbTeilnehmer->item(i)->text() : QString(); };
    p.addModuleLine = [this](const QString& t) { lbTeilnehmer->addItem(t); };
    p.setModuleLine = [this](int i, const QString& t) {
        if (i >= 0 && i < lbTeilnehmer->count())
            lbTeilnehmer->item(i)->setText(t);
    };

    // Set once the port is in place; Form_Unload() and the destructor take this flag as the sign
    // that there is something to undo.
    m_loaded = true;
    tiCanPoll->start();
    StatusBar1->showMessage(Scan_Status_Text());
}

// Runs once per load: the flag is cleared first, so a second close or the later destructor finds
// nothing to do.
void frmSystem::Form_Unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    // The timer stops before the channel closes, so that no tick runs the receive automaton on a
    // closed channel.
    tiCanPoll->stop();
    if (!gSilentMode) {
        int16_t channel = 0;
        CAN_Interface_Close(channel);
    }
    kiv::download::resetFlasherWindowPort();
    gFlasherVisible = 0;
    gCanTraceActive = 0;
    // The hook is called after the port is reset and gFlasherVisible is cleared, so it must not
    // count on reaching the window.
    if (gFlashCmdMode == 1)
        kiv::automaton::automatonHooks().preExitProcess(2, QString());
    gModSelectFlag = 0;
}

void frmSystem::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

// Works on the children, not the frames, so the frames themselves, the progress bar and the status
// bar keep their state. Widgets nested deeper follow their parent.
void frmSystem::Disable_All_Elements(bool enable)
{
    for (QGroupBox* frame : {frBootloaderID, frScanButtons, frModuleSelect, frLog})
        for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setEnabled(enable);
}

// Works on local copies until the id has been accepted. If the conversion fails, the shared id
// values and the module list stay as they were.
void frmSystem::cbScan_Click()
{
    BlIdControls ids = idControlsOf(*this);
    QString idText;
    int32_t msgType = gBlMsgType;
    int32_t nibble = gBootloaderNibble;
    if (BL_ID_From_Controls(ids, idText, msgType, nibble) != 0)
        return;
    gBlMsgType = int16_t(msgType);
    gBootloaderNibble = int16_t(nibble);
    // Mirrors the cast in Form_Load(): FFFFFFFF is parsed as unsigned and stored as -1.
    gBootloaderID = int32_t(idText.toUInt(nullptr, 16));
    // Emptied before the scan is requested, so lines of an earlier scan do not mix with the new
    // ones.
    labTeilnehmer->clear();
    lbTeilnehmer->clear();
    SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
}

void frmSystem::TiCanPoll_Timer()
{
    CAN_Empfangsautomat();
}

// The caret is moved to the end after an insertion, so the next text is appended unless the user
// has placed the caret elsewhere meanwhile.
void frmSystem::Write_Log_Local(const QString& text)
{
    tbLog->textCursor().insertText(text);
    // characterCount() includes the final paragraph mark, so an empty pane counts 1 - 1 = 0. A
    // text of 65,535 characters stays; one more empties the pane, and the text just inserted goes
    // with it.
    if (tbLog->document()->characterCount() - 1 >= kLogMax) {
        tbLog->clear();
        return;
    }
    tbLog->moveCursor(QTextCursor::End);
    tbLog->ensureCursorVisible();
}
