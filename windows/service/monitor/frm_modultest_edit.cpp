/*
 * Drives the monitor window, which shows received values in a grid, sends single values, records
 * into a log database and converts .tra traces into one. An import fills the shared tables;
 * init_modultest_form then lays out the grid and the send list from them and hands them to the
 * receiver. The receiver answers through the callbacks set in bindReceiver, most of which only
 * leave a note that tiView_Timer shows every 50 ms. A trace conversion feeds its frames into the
 * same receive function as live traffic, with the module test clock replaced by the time of the
 * frame.
 */
#include "windows/service/monitor/frm_modultest_edit.h"

#include "platform/state/port.h"

#include "graph/editors/sym/sym_import.h"
#include "moduletest/modtest_receiver.h"
#include "graph/graph_globals.h"
#include "codegen/shared_conversions.h"
#include "platform/file_lock/file_lock.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/project_load.h"
#include "windows/service/monitor/monitor_model.h"
#include "service/monitor/monitor_recorder.h"
#include "windows/service/monitor/monitor_send.h"
#include "service/monitor/monitor_send_input.h"
#include "windows/service/monitor/monitor_state.h"
#include "windows/service/monitor/monitor_tables.h"
#include "windows/service/monitor/monitor_tra.h"
#include "can/can_globals.h"
#include "can/can_socketcan_words.h"
#include "flasher/s19/s19_readers.h"
#include "records/service_window_flags.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QTimer>

using namespace kiv::monitor;
namespace P = kiv::prompt;

namespace {

// Calls back whenever the watched widget changes its size.
class ResizeWatch : public QObject {
public:
    // The watched widget is also the parent, so the filter is deleted together with it and the
    // creator need not keep a pointer.
    ResizeWatch(QWidget* watched, std::function<void()> resized) : QObject(watched), m_resized(std::move(resized))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && m_resized)
            m_resized();
        // Never consumes the event; the widget still has to handle its own resize.
        return false;
    }

private:
    std::function<void()> m_resized;
};

using TheWindow = kiv::windows::SingleWindow<frmModultestEdit>;

constexpr int kTwips = 15;   // twips per pixel

QString T(int id) { return LNG_Get_Text(int16_t(id)); }

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Integer division gives 26 pixels for index 0, 15 for index 2 and 20 for the rest.
int rowHeightOf(int index) { return (index == 0 ? 400 : index == 2 ? 230 : 300) / kTwips; }

} // namespace

namespace kiv::monitor {
namespace {
MonitorFilePort defaultFilePort()
{
    MonitorFilePort p;
    p.openFile = [](const QString& title, const QString& filter, const QString& ext, const QString& start,
                    const QString& name) {
        return kiv::dialogs::chooseOpenFile(kiv::windows::ownerWindow(), title, filter, ext, start, name);
    };
    return p;
}
using FileSlot = kiv::state::PortSlot<MonitorFilePort, defaultFilePort>;
} // namespace

// Handed out by reference, so openFile can be replaced; chooseFile asks through it for each file
// this window opens.
MonitorFilePort& monitorFilePort() { return FileSlot::get(); }
void resetMonitorFilePort() { FileSlot::reset(); }

} // namespace kiv::monitor

frmModultestEdit::frmModultestEdit(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmModultestEdit"));
    setupUi(this);
    opSize = {opSize_0, opSize_1, opSize_2};
    tbMsgData = {tbMsgData_0, tbMsgData_1, tbMsgData_2, tbMsgData_3, tbMsgData_4, tbMsgData_5, tbMsgData_6, tbMsgData_7};
    for (int i = 0; i < 3; ++i)
        connect(opSize[size_t(i)], &QRadioButton::clicked, this, [this, i] { opSize_Click(i); });

    m_model = new MonitorModel(this);
    MSFlexGrid1->setModel(m_model);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MSFlexGrid1->horizontalHeader()->setStretchLastSection(true);
    // the columns follow the grid's visible width, wherever it changes
    new ResizeWatch(MSFlexGrid1->viewport(), [this] { shareColumns(); });
    // A progress bar has no clicked signal, so eventFilter turns the mouse release into
    // pbTRA_Click.
    pbTRA->installEventFilter(this);

    TiRecv = named(new QTimer(this), "TiRecv");
    TiRecv->setSingleShot(true);
    tiView = named(new QTimer(this), "tiView");
    tiView->setInterval(50);
    tiSended = named(new QTimer(this), "tiSended");
    tiSended->setInterval(500);
    tiSended->setSingleShot(true);

    connect(cbSymImport, &QPushButton::clicked, this, &frmModultestEdit::cbSymImport_Click);
    connect(cbProjektImport, &QPushButton::clicked, this, &frmModultestEdit::cbProjektImport_Click);
    connect(cdMore, &QPushButton::clicked, this, &frmModultestEdit::cdMore_Click);
    connect(cbSend, &QPushButton::clicked, this, &frmModultestEdit::cbSend_Click);
    connect(cdSelectReference, &QPushButton::clicked, this, &frmModultestEdit::cdSelectReference_Click);
    // toggled also fires when the program changes the box, so setChecked() starts and stops a
    // recording just as a click does.
    connect(chRecord, &QCheckBox::toggled, this, [this] { chRecord_Click(); });
    connect(cdLoadTRA, &QPushButton::clicked, this, &frmModultestEdit::cdLoadTRA_Click);
    // activated comes only from the user's choice. Code that selects an entry has to call
    // comboDP_Click itself, as init_modultest_form does.
    connect(comboDP, qOverload<int>(&QComboBox::activated), this, [this] { comboDP_Click(); });
    connect(cdResetDP, &QPushButton::clicked, this, &frmModultestEdit::cdResetDP_Click);
    connect(Command1, &QPushButton::clicked, this, &frmModultestEdit::Command1_Click);
    connect(tbDP, &QLineEdit::returnPressed, this, [this] {
        Command1_Click();
        tbDP->selectAll();
    });
    connect(TiRecv, &QTimer::timeout, this, &frmModultestEdit::TiRecv_Timer);
    connect(tiView, &QTimer::timeout, this, &frmModultestEdit::tiView_Timer);
    connect(tiSended, &QTimer::timeout, this, &frmModultestEdit::tiSended_Timer);

    // captions
    setWindowTitle(T(1554));
    cbSymImport->setText(T(1559));
    cbProjektImport->setText(T(1560));
    chChangeRxTx->setText(T(1568));
    chChangeRxTx->setToolTip(T(1567));
    Label2->setText(T(1574));
    Label1->setText(T(1556));
    lbScale->setText(T(1555));
    opSize[0]->setText(T(1566));
    opSize[1]->setText(T(1565));
    opSize[2]->setText(T(1564));
    Label3->setText(T(1561));
    lbNoReceive->setText(T(4576));
    lbNoReceive->hide();
    frSendDP->setTitle(T(1576));
    lbUnit->setText(T(1558));
    Command1->setText(T(1557));
    cdResetDP->setText(T(1563));
    cdResetDP->setToolTip(T(1562));
    cdMore->setText(T(1575));
    frLogger->setTitle(T(1569));
    Label15->setText(T(1577));
    chRecord->setText(T(1570));
    lbRecordRunning->setText(T(1573));
    Label12->setText(T(1571));
    Label11->setText(T(1572));
}

frmModultestEdit::~frmModultestEdit()
{
    // A window that goes away late must not unbind a newer one: the receiver's view is cleared
    // only if this is the current window or none is loaded.
    if (TheWindow::instance() == this || !TheWindow::loaded()) {
        gModtestActive = 0;
        kiv::moduletest::setModuleTestView({});
    }
}

// The tables have to be taken before init_modultest_form, which builds the grid from them.
// gModtestActive is set near the end, so while it is still 0 the comboDP_Click that may run during
// loading does not take the focus.
void frmModultestEdit::Form_Load()
{
    // 445 by 430 pixels.
    resize(6680 / kTwips, 6450 / kTwips);
    m_extra = false;
    frCanMsgManuell->hide();
    frLogger->hide();
    frTRA->hide();
    lbRecordRunning->hide();
    if (gCAN_DP_Count > 0)
        tbPath->setText(gProjectFolder);
    takeSharedTables(false);
    bindReceiver();
    init_modultest_form();
    setLamp(false);
    cbLogCycle->clear();
    cbLogCycle->addItems({QStringLiteral("s"), QStringLiteral("min")});
    cbLogCycle->setCurrentIndex(0);
    // A remembered reference is offered only while its file still exists.
    if (!gLogDbReference.isEmpty() && QFileInfo(gLogDbReference).isFile())
        tbDbReference->setText(gLogDbReference);
    tiView->start();
    gModtestActive = 1;
    showBusState();
}

// Gives the receiver its way into this window. The callbacks hold a plain this, so the view must
// be replaced before the window is gone; closeEvent and the destructor see to that. The log path
// is read at each write, so rows go to the database of the recording in progress.
void frmModultestEdit::bindReceiver()
{
    kiv::moduletest::ModuleTestView v;
    QPointer<frmModultestEdit> self(this);
    v.setCell = [this](int row, const QString& text) { m_model->setValue(row, text); };
    v.refreshSpeed = [this] { return slSpeed->value(); };
    // the label follows at the view's tick: one relayout per tick, not one per record
    v.setRecordCounter = [this](const QString& text) { m_counterText = text; };
    v.receiveIndicator = [this] { m_lampPending = true; };
    v.clearRecord = [this] { setChecked(false); };
    v.writeLog = [this](const std::vector<Modultest_Log_Row>& rows, int32_t count) {
        return addLogRows(m_logPath, rows, count);
    };
    v.unloadWindow = [self] {
        // Closing is posted, so it does not happen inside the receiver's own call. The window may
        // be gone when the timer fires; the QPointer is null then.
        QTimer::singleShot(0, [self] {
            if (self)
                self->close();
        });
    };
    kiv::moduletest::setModuleTestView(std::move(v));
}

void frmModultestEdit::init_modultest_form()
{
    comboDP->clear();
    comboDP->setPlaceholderText(T(1533));
    MonitorTables& t = monitorTables();
    const MonitorLayout l = layoutTables(t.blocks, t.dps);
    std::vector<MonitorModel::Row> rows;
    rows.reserve(l.rows.size());
    const QFontMetrics fm(font());
    int widest = 0;
    for (const GridRow& r : l.rows) {
        // Each row starts with 0 until a value is received.
        rows.push_back({r.name, QStringLiteral("0"), r.unit});
        widest = std::max(widest, fm.horizontalAdvance(r.name));
    }
    m_model->setRows(std::move(rows));
    // The item data is the index into t.dps, not the position in the list. Sending reads it back
    // with currentData(), so the list may leave out entries or order them differently.
    for (int j : l.sendList)
        comboDP->addItem(t.dps[size_t(j)].variable_Name, j);
    // One more for the header line, which fitWindow counts as a row.
    m_rowCount = int(l.rows.size()) + 1;
    // Follows setRows, because the receiver addresses the grid by the row numbers in dpRow from
    // now on.
    Modultest_Set_Tables(receiverTables(t.blocks, t.dps), l.dpRow);
    // A single sendable entry is selected at once. With several none is preselected, and an empty
    // list shows another placeholder.
    if (comboDP->count() == 1) {
        comboDP->setCurrentIndex(0);
        comboDP_Click();
    } else {
        comboDP->setCurrentIndex(-1);
        if (comboDP->count() == 0)
            comboDP->setPlaceholderText(T(1553));
    }
    // Applies the chosen row height again, index 1 when neither of the other two is checked.
    // fitWindow needs it to work out the height of all rows.
    opSize_Click(opSize[0]->isChecked() ? 0 : opSize[2]->isChecked() ? 2 : 1);
    fitWindow(widest);
}

void frmModultestEdit::fitWindow(int widestName)
{
    const int col0 = MSFlexGrid1->columnWidth(0);
    int width = this->width();
    // The name column gets half of the grid, so the window needs twice the longest name plus 180
    // pixels, and 333 more while the extra part is open. A name of 200 pixels asks for 580. The
    // window is never made narrower here.
    if (widestName > col0)
        width = std::max(width, 2 * widestName + 2700 / kTwips + (m_extra ? 5000 / kTwips : 0));
    const int need = m_rowCount * m_model->rowHeight();
    int height = this->height();
    if (need > MSFlexGrid1->height()) {
        int grow = need - MSFlexGrid1->height();
        // at most to the main window's height (the screen's without one)
        const QWidget* owner = kiv::windows::ownerWindow();
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int room = owner ? owner->height() : screen ? screen->availableGeometry().height() : 768;
        // Keeps the bottom edge within the available height. With room 900, y 100 and a height of
        // 430, at most 900 - 100 - 430 - 106 = 264 pixels are added; when nothing is left the
        // growth is zero, not negative.
        grow = std::min(grow, std::max(0, room - y() - this->height() - 1600 / kTwips));
        height += grow + 40 / kTwips;
    }
    kiv::windows::resizeChildWindow(this, QSize(width, height));
    shareColumns();
}

void frmModultestEdit::shareColumns()
{
    // one half, one quarter, one quarter
    // but never narrower than a column's caption
    int captions = 2 * MSFlexGrid1->frameWidth() + MSFlexGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MSFlexGrid1);
    for (int c = 0; c < m_model->columnCount(); ++c)
        captions += captionWidth(c);
    // Set only on a change, since a new minimum can resize the grid and so bring ResizeWatch back
    // into this method.
    if (MSFlexGrid1->minimumWidth() != captions)
        MSFlexGrid1->setMinimumWidth(captions);
    // The floor of 100 covers a viewport that has no real size yet. At 400 pixels the columns get
    // 200 and 100, and the last one stretches over the remaining 100.
    const int avail = std::max(100, MSFlexGrid1->viewport()->width());
    MSFlexGrid1->setColumnWidth(0, std::max(avail / 2, captionWidth(0)));
    MSFlexGrid1->setColumnWidth(1, std::max(avail / 4, captionWidth(1)));
}

int frmModultestEdit::captionWidth(int column) const
{
    const QHeaderView* h = MSFlexGrid1->horizontalHeader();
    const QString text = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return QFontMetrics(h->font()).horizontalAdvance(text) + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
}

void frmModultestEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    shareColumns();
}

void frmModultestEdit::opSize_Click(int index)
{
    const int px = rowHeightOf(index);
    // The height goes to the model, from which fitWindow calculates, and to the header, which sets
    // the rows on screen; both have to agree.
    m_model->setRowHeight(px);
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(px);
    MSFlexGrid1->verticalHeader()->setMinimumSectionSize(std::min(px, 10));
}

// Shows or hides the three extra frames and changes the width by the same 333 pixels each way, so
// opening and closing returns to the former width. m_extra also tells fitWindow whether this part
// needs room.
void frmModultestEdit::cdMore_Click()
{
    if (m_extra) {
        frCanMsgManuell->hide();
        frLogger->hide();
        frTRA->hide();
        if (width() > 5000 / kTwips)
            kiv::windows::resizeChildWindow(this, QSize(width() - 5000 / kTwips, height()));
        cdMore->setText(T(1543));
        m_extra = false;
    } else {
        frLogger->show();
        frTRA->show();
        frCanMsgManuell->show();
        kiv::windows::resizeChildWindow(this, QSize(width() + 5000 / kTwips, height()));
        cdMore->setText(T(1542));
        m_extra = true;
    }
}

void frmModultestEdit::setLamp(bool green)
{
    QPalette p = pbRecv->palette();
    p.setColor(QPalette::Window, green ? QColor(0, 255, 0) : QApplication::palette().color(QPalette::Button));
    pbRecv->setPalette(p);
    // Keeps the lamp's state readable as a property, apart from the colour.
    pbRecv->setProperty("lampGreen", green);
}

// An open channel alone is not enough: the last failure of the interface must not be one of the
// two that silence it.
bool frmModultestEdit::busReceives()
{
    if (gCanChannelOpen[0] == 0)
        return false;
    // an interface set down or removed while open leaves the channel open but silent
    const kiv::can::SocketCanFault f = kiv::can::lastSocketCanFailure(gCanInterface).kind;
    return f != kiv::can::SocketCanFault::WentDown && f != kiv::can::SocketCanFault::Removed;
}

void frmModultestEdit::showBusState()
{
    const bool closed = !busReceives();
    // Runs at each tick, so it leaves early when grid and label already agree with the bus.
    // isHidden() is used because isVisible() is also false for a label whose window has not been
    // shown yet, as in Form_Load.
    if (closed == m_model->stale() && closed == !lbNoReceive->isHidden())
        return;
    m_model->setStale(closed);
    lbNoReceive->setVisible(closed);
    if (closed) {
        // A lamp request from before the bus went silent is dropped, and the lamp is put out at
        // once instead of waiting for its timer.
        m_lampPending = false;
        TiRecv_Timer();
    }
}

// Shows what the receiver has left since the last tick. The bus state comes first, because it may
// cancel the pending lamp. An empty m_counterText means that there is no new count. However many
// frames arrive in one tick, there is one flush and one lamp request.
void frmModultestEdit::tiView_Timer()
{
    showBusState();
    if (!m_counterText.isEmpty()) {
        lbDatensaetze->setText(m_counterText);
        m_counterText.clear();
    }
    if (m_model->flush() > 0)
        ++m_repaints;
    if (m_lampPending) {
        m_lampPending = false;
        setLamp(true);
        // Restarts the 50 ms, so the lamp goes out only after a pause in the traffic.
        TiRecv->start(50);
    }
}

void frmModultestEdit::TiRecv_Timer()
{
    setLamp(false);
    TiRecv->stop();
}

std::optional<QString> frmModultestEdit::chooseFile(const QString& title, const QString& filter, const QString& ext,
                                                    const QString& start, const QString& name)
{
    return monitorFilePort().openFile(title, filter, ext, start, name);
}

// ---- imports ------------------------------------------------------------------

QString frmModultestEdit::symStartFolder() const
{
    // The first match wins. m_symFolder holds the folder of the last import, or the trace folder
    // if cdLoadTRA_Click has put it there.
    if (!m_symFolder.isEmpty())
        return m_symFolder;
    // a module's symbol file lies beside its S19 file: the last one opened, else the S19 folder
    if (!gS19FileName.isEmpty() && QFileInfo(Get_Path_Folder(gS19FileName)).isDir())
        return Get_Path_Folder(gS19FileName);
    if (!gS19Path.isEmpty() && QFileInfo(gS19Path).isDir())
        return gS19Path;
    return gProjectFolder;
}

void frmModultestEdit::cbSymImport_Click()
{
    if (gProjectOpen) {
        P::msgBox(T(1535), P::OkOnly | P::Critical, QStringLiteral("cbSymImport"));
        return;
    }
    const std::optional<QString> file =
        chooseFile(T(1534), QStringLiteral("sym-Datei (*.sym) | *.sym"), QStringLiteral("sym"), symStartFolder());
    if (!file)
        return;
    m_symFolder = Get_Path_Folder(*file);
    // Has to run before takeSharedTables replaces the tables to which the waiting records belong.
    Modultest_Write_Waiting();
    loadSymFile(*file);   // its result is not examined: the grid shows what it left
    tbPath->setText(Get_Path_Folder(*file));
    takeSharedTables(true);
    // Swapped before init_modultest_form, which derives the rows and the send list from these
    // blocks.
    if (chChangeRxTx->isChecked())
        swapSendDirection(monitorTables().blocks);
    init_modultest_form();
}

void frmModultestEdit::cbProjektImport_Click()
{
    if (gProjectOpen) {
        P::msgBox(T(1538), P::OkOnly | P::Critical, QStringLiteral("cbProjektImport"));
        return;
    }
    const std::optional<QString> file =
        chooseFile(T(1536), QStringLiteral("sch-Datei (*.sch) | *.sch"), QStringLiteral("sch"), gProjectFolder);
    if (!file)
        return;
    const QString folder = Get_Path_Folder(*file);
    // A failed load ends here, before the monitor has taken over anything, so the grid keeps its
    // former tables.
    if (DB_ADO_Load_Project_DB(folder) != 0) {
        P::msgBox(T(1537), P::OkOnly | P::Critical, QStringLiteral("cbProjektImport"));
        return;
    }
    Modultest_Write_Waiting();
    tbPath->setText(folder);
    takeSharedTables(true);
    init_modultest_form();
}

// ---- manual receive -------------------------------------------------------------

void frmModultestEdit::cbSend_Click()
{
    // Despite its name nothing goes onto the bus: the frame typed in is given to the receive
    // function as if it had arrived.
    CAN_Message m;
    bool ok = true;
    m.ID = int32_t(std::nearbyint(Hex_To_Double(tbMsgID->text().trimmed(), &ok)));
    for (int i = 0; i < 8 && ok; ++i) {
        // All eight bytes must be valid, even when the length is shorter. 1F gives 31, while 100
        // gives 256 and is refused, as is an empty box. The loop ends at the first bad one.
        bool good = false;
        const QString t = tbMsgData[size_t(i)]->text().trimmed();
        const uint v = t.toUInt(&good, 16);
        if (!good || t.isEmpty() || v > 255)
            ok = false;
        else
            m.DATA[i] = uint8_t(v);
    }
    double len = 0;
    if (ok && (!readDecimal(tbMsgLen->text(), len) || len < 0 || len > 8))
        ok = false;
    if (!ok) {
        P::msgBox(T(1541), P::OkOnly | P::Critical, QStringLiteral("cbSend"));
        return;
    }
    // The length may be typed with decimals and is rounded after the range check, so 7.6 becomes 8
    // and can never exceed it.
    m.LEN = uint8_t(std::nearbyint(len));
    m.MSGTYPE = chMsgExtended->isChecked() ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
    CAN_Extern_Modultest_CAN_Receive(m, QString(), 0);
}

// ---- recording --------------------------------------------------------------------

void frmModultestEdit::setChecked(bool on)
{
    if (chRecord->isChecked() != on)
        chRecord->setChecked(on);   // runs chRecord_Click
}

void frmModultestEdit::cdSelectReference_Click()
{
    // Starts beside the present reference if that folder exists, else in the program's folder.
    const QString folder = Get_Path_Folder(tbDbReference->text());
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QCoreApplication::applicationDirPath();
    const std::optional<QString> file = chooseFile(T(1551), QStringLiteral("mdb-Datei (*.mdb) | *.mdb"),
                                                   QStringLiteral("mdb"), start, QString::fromLatin1(kLogReferenceName));
    if (file)
        tbDbReference->setText(*file);
}

void frmModultestEdit::chRecord_Click()
{
    // Set while startRecording runs. Unchecking the box there fires toggled again, which must not
    // lead back into this method.
    if (m_inRecordCheck)
        return;
    if (chRecord->isChecked())
        startRecording();
    else
        stopRecording();
}

void frmModultestEdit::startRecording()
{
    // Clears the flag on every way out of startRecording, the early returns included.
    struct Guard {
        bool& f;
        Guard(bool& b) : f(b) { f = true; }
        ~Guard() { f = false; }
    };
    // Takes the check mark back. Because chRecord_Click is blocked at this time, stopRecording has
    // to be called directly. An empty text means that no message is shown.
    auto refuse = [this](const QString& text) {
        if (!text.isEmpty())
            P::msgBox(text, P::OkOnly | P::Critical, QStringLiteral("chRecord"));
        chRecord->setChecked(false);
        stopRecording();
    };
    Guard g(m_inRecordCheck);
    QString reference = tbDbReference->text();
    // A missing reference gives one chance to choose another file. If there is still none, the
    // start is refused without a second message.
    if (!QFileInfo(reference).isFile()) {
        P::msgBox(T(1544) + QStringLiteral("\r\n") + reference + QStringLiteral("\r\n") + T(1552), P::OkCancel,
                  QStringLiteral("chRecord"));
        cdSelectReference_Click();
        reference = tbDbReference->text();
        if (!QFileInfo(reference).isFile()) {
            refuse({});
            return;
        }
    }
    RecordStart in;
    in.reference = reference;
    in.folder = tbPath->text();
    in.cycleText = tbLogCycle->text();
    in.minutes = cbLogCycle->currentText() == QLatin1String("min");
    in.dpCount = int(monitorTables().dps.size());
    // The lock test is passed in as a function, so the check itself needs no knowledge of the file
    // system.
    const RecordCheck c = checkRecordStart(in, [](const QString& p) { return Check_File_Unlocked(p); });
    if (!c.ok) {
        refuse(c.message);
        return;
    }
    gLogDbReference = reference;
    Save_Config_INI(QStringLiteral("LogDbReference"));
    // During a trace conversion the module test clock shows the time of the trace, so m_wallNow
    // supplies the present time for the file name.
    const QString path = newLogDbPath(in.folder, m_wallNow ? m_wallNow() : kiv::moduletest::moduleTestClock().now());
    QString err;
    if (!copyReference(reference, path, err)) {
        refuse(err);
        return;
    }
    // Set only after the copy has succeeded, and before the erase below, which works on this path.
    // A failed erase is reported, but the recording still starts.
    m_logPath = path;
    if (Modultest_DB_Erase_Log() != 0)
        P::msgBox(T(1550), P::OkOnly | P::Critical, QStringLiteral("chRecord"));
    slSpeed->setValue(0);
    Modultest_Start_Recording(c.cycleSeconds);
    lbDBName->setText(QFileInfo(path).fileName());
    // Drops a count left by an earlier recording; the next tick would otherwise write it over the
    // 0 / 0.
    m_counterText.clear();
    lbDatensaetze->setText(QStringLiteral("0 / 0"));
    lbRecordRunning->show();
}

void frmModultestEdit::stopRecording()
{
    Modultest_Stop_Recording();
    lbRecordRunning->hide();
}

int16_t frmModultestEdit::Modultest_DB_Add_Log()
{
    // Writes like the writeLog callback, but from the shared buffer. Read_TRA_Save_DB uses it for
    // the rows left at the end.
    return addLogRows(m_logPath, gModtestLogBuffer, gModtestLogCount);
}

int16_t frmModultestEdit::Modultest_DB_Erase_Log()
{
    return eraseLogRows(m_logPath);
}

// ---- trace conversion -----------------------------------------------------------------

int16_t frmModultestEdit::Modultest_Ask_Start_Date(QString& startText)
{
    // Proposes the present time the first time and afterwards the last valid answer, for as long
    // as the window lives.
    if (m_startText.isEmpty())
        m_startText = kiv::moduletest::moduleTestClock().now().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    for (;;) {
        const std::optional<QString> in = P::inputBox(
            QStringLiteral("Geben Sie das Startdatum im Format 'dd.mm.yyyy hh:mm' ein:"), QStringLiteral("Startdatum"),
            m_startText);
        // 5 tells the caller that no date was given, either by cancelling or by declining another
        // try.
        if (!in)
            return 5;
        if (in->trimmed().isEmpty()) {
            if (P::msgBox(QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"),
                          P::RetryCancel | P::Question, QStringLiteral("Startdatum")) == P::Retry)
                continue;
            return 5;
        }
        const std::optional<QDateTime> d = parseStartDate(*in);
        if (!d) {
            if (P::msgBox(QStringLiteral("Eingegebener Text ist kein Datum, nochmals versuchen?"),
                          P::RetryCancel | P::Question, QStringLiteral("Startdatum")) == P::Retry)
                continue;
            return 5;
        }
        // The date is written out again from its parsed value, so the caller gets one fixed form
        // with minutes, however it was typed.
        m_startText = d->toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        startText = m_startText;
        return 0;
    }
}

void frmModultestEdit::cdLoadTRA_Click()
{
    if (monitorTables().dps.empty()) {
        // A trace needs the tables to be decoded. If there are none, a symbol import is offered
        // first, starting in the trace folder unless another folder was used before.
        if (m_symFolder.isEmpty())
            m_symFolder = gTraPath;
        cbSymImport_Click();
    }
    if (monitorTables().dps.empty()) {
        P::msgBox(QStringLiteral("Keine Symboldatei geladen!"), P::OkOnly | P::Critical, QStringLiteral("cdLoadTRA"));
        return;
    }
    const std::optional<QString> file = chooseFile(QStringLiteral("Wählen Sie eine tra - Datei:"),
                                                   QStringLiteral("tra-Datei (*.tra) | *.tra"), QStringLiteral("tra"),
                                                   gTraPath);
    if (!file)
        return;
    gTraPath = Get_Path_Folder(*file);
    Save_Config_INI(QStringLiteral("TraPath"));
    QString start;
    if (Modultest_Ask_Start_Date(start) != 0)
        return;
    const std::optional<QDateTime> startDate = parseStartDate(start);
    // changes are judged by the frames' own times during the conversion; the log database
    // is named by the present time
    const kiv::moduletest::ModuleTestClock saved = kiv::moduletest::moduleTestClock();
    m_wallNow = saved.now;
    // Set before the clock is replaced, because the new clock reads it. From there to the restore
    // below no path may return early, or the program would keep running on the trace's time.
    m_traceNow = startDate ? *startDate : saved.now();
    kiv::moduletest::ModuleTestClock traceClock = saved;
    traceClock.now = [this] { return m_traceNow; };
    kiv::moduletest::setModuleTestClock(traceClock);
    setChecked(true);
    // Checking the box has run startRecording to its end, and it may have refused. This flag tells
    // whether a recording is really on.
    if (gModtestRecording != 0) {
        Read_TRA_Save_DB(*file, start);
        setChecked(false);
    }
    kiv::moduletest::setModuleTestClock(saved);
    m_wallNow = {};
}

// Returns 4, after a message, when the file is missing, the date is invalid or the reader cannot
// open it. A conversion stopped by the user returns 0 and keeps the rows read so far.
int16_t frmModultestEdit::Read_TRA_Save_DB(const QString& path, const QString& startText)
{
    const QString title = QStringLiteral("Read_TRA_Save_DB");
    pbTRA->setValue(0);
    m_traCancel = false;
    if (!QFileInfo(path).isFile()) {
        P::msgBox(QStringLiteral("tra-Datei nicht gefunden: ") + path, P::OkOnly | P::Critical, title);
        return 4;
    }
    const std::optional<QDateTime> start = parseStartDate(startText);
    if (!start) {
        P::msgBox(QStringLiteral("Datum ist ungültig: ") + startText, P::OkOnly | P::Critical, title);
        return 4;
    }
    TraReader reader;
    QString err;
    if (!reader.open(path, err)) {
        P::msgBox(err, P::OkOnly | P::Critical, title);
        return 4;
    }
    // From here on closeEvent only cancels, since the event processing in the loop can deliver a
    // close while this method is still at work.
    m_converting = true;
    TraFrame f;
    QElapsedTimer events;
    events.start();
    while (reader.next(f)) {
        // Must precede the receive call, which judges changes by this clock. With a start at 12:00
        // a frame ten seconds into the trace is taken as 12:00:10.
        m_traceNow = start->addSecs(traSeconds(f.timeUs));
        CAN_Extern_Modultest_CAN_Receive(f.msg, m_traceNow.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), 1);
        const int p = reader.progress();
        if (p > pbTRA->value())
            pbTRA->setValue(p);
        // Lets the window react every 20 ms, and at the latest when the index reaches a multiple
        // of 1024, without paying for event processing at each frame.
        if (events.elapsed() >= 20 || (reader.index() & 1023) == 0) {
            QCoreApplication::processEvents();
            events.restart();
        }
        if (m_traCancel)
            break;
    }
    m_converting = false;
    // Writes the rows that did not fill a whole buffer. It is emptied only after a successful
    // write, so that stopping the recording finds nothing to write a second time. The pending
    // counter text is dropped, or the next tick would replace the final count.
    if (gModtestLogCount > 0 && gModtestRecording != 0 && Modultest_DB_Add_Log() == 0) {
        gModtestLogWritten += gModtestLogCount;
        gModtestLogBuffer.clear();
        gModtestLogCount = 0;
        m_counterText.clear();
        lbDatensaetze->setText(QString::number(gModtestLogWritten) + QStringLiteral(" / ") +
                               QString::number(gModtestLogWritten));
    }
    pbTRA->setValue(0);
    return 0;
}

// Only sets a flag, which the loop looks at after each frame. The question opens inside the loop's
// event processing, so the conversion stands still until it is answered. A flag set while nothing
// is converting is cleared at the next start.
void frmModultestEdit::pbTRA_Click()
{
    if (P::msgBox(QStringLiteral("Wirklich abbrechen?"), P::YesNo | P::Question | P::DefaultButton2,
                  QStringLiteral("Konvertierung stoppen")) == P::Yes)
        m_traCancel = true;
}

bool frmModultestEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pbTRA && event->type() == QEvent::MouseButtonRelease) {
        pbTRA_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- sending ----------------------------------------------------------------------------

void frmModultestEdit::comboDP_Click()
{
    const int j = comboDP->currentData().toInt();
    MonitorTables& t = monitorTables();
    // The index needs its own check: without a selection currentData() is invalid and converts to
    // 0, which would pass as the first entry.
    if (comboDP->currentIndex() < 0 || j < 0 || j >= int(t.dps.size()))
        return;
    CAN_DP_STR& dp = t.dps[size_t(j)];
    lbUnit->setText(dp.unit);
    // default_text keeps the last text sent for this entry, so choosing it again brings that value
    // back.
    if (dp.default_text.isEmpty())
        dp.default_text = QStringLiteral("0");
    tbDP->setText(dp.default_text);
    if (gModtestActive == 1)
        tbDP->setFocus();
    tbDP->selectAll();
}

// Resets the remembered values only; nothing is sent.
void frmModultestEdit::cdResetDP_Click()
{
    for (CAN_DP_STR& dp : monitorTables().dps) {
        dp.default_num = 0;
        dp.default_text = QStringLiteral("0");
    }
    tbDP->setText(QStringLiteral("0"));
}

void frmModultestEdit::Command1_Click()
{
    if (comboDP->currentIndex() < 0) {
        P::msgBox(T(1532), P::OkOnly | P::Information, QStringLiteral("CheckComboBox"));
        return;
    }
    const int j = comboDP->currentData().toInt();
    MonitorTables& t = monitorTables();
    if (j < 0 || j >= int(t.dps.size()))
        return;
    const QString text = tbDP->text();
    const SendInput in = checkSendInput(text, t.dps[size_t(j)]);
    if (!in.ok) {
        P::msgBox(in.message, in.style, in.title);
        return;
    }
    // Stored only after the input has passed its check, but before sending, so the text also
    // survives a failed send.
    t.dps[size_t(j)].default_text = text;
    Modultest_Send_Block(in.raw);
}

// Returns 6 without a valid selection, when no frame can be built or when sending fails; only the
// last of these shows a message.
int16_t frmModultestEdit::Modultest_Send_Block(int32_t raw)
{
    const int j = comboDP->currentData().toInt();
    MonitorTables& t = monitorTables();
    if (comboDP->currentIndex() < 0 || j < 0 || j >= int(t.dps.size()))
        return 6;
    CAN_DP_STR& dp = t.dps[size_t(j)];
    // The value goes into the table first, because buildSendFrame takes its values from there.
    dp.default_num = foldSigned(dp, raw);
    CAN_Message frame;
    if (!buildSendFrame(t.blocks, t.dps, j, frame))
        return 6;
    QString err;
    if (sendMonitorFrame(frame, err) != 0) {
        P::msgBox(err, P::OkOnly | P::Critical, QStringLiteral("Modultest_Send_Block"));
        return 6;
    }
    // Green for 500 ms as a sign of success; another send within that time starts it anew.
    tbDP->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
    tbDP->setProperty("sentFlash", true);
    tiSended->start();
    return 0;
}

void frmModultestEdit::tiSended_Timer()
{
    tbDP->setStyleSheet(QStringLiteral("background-color: white;"));
    tbDP->setProperty("sentFlash", false);
    tiSended->stop();
}

// ---- unload -------------------------------------------------------------------------------

void frmModultestEdit::closeEvent(QCloseEvent* event)
{
    // The conversion loop is still on the stack, so the close is refused and posted again. If it
    // arrives while the loop is still running, the same happens once more, until the loop has seen
    // m_traCancel and ended.
    if (m_converting) {
        m_traCancel = true;
        event->ignore();
        QPointer<frmModultestEdit> self(this);
        QTimer::singleShot(0, [self] {
            if (self)
                self->close();
        });
        return;
    }
    // the waiting records are written, then the monitor is off
    Modultest_Stop_Recording();
    gModtestRecording = 0;
    gModtestActive = 0;
    tiView->stop();
    // Comes after the recording has stopped, because its last rows are written through the view's
    // writeLog callback.
    kiv::moduletest::setModuleTestView({});
    event->accept();
}

namespace kiv::monitor {

void showMonitorWindow() { TheWindow::show(); }

void unloadMonitorWindow() { TheWindow::close(); }

frmModultestEdit* monitorWindow() { return TheWindow::instance(); }

} // namespace kiv::monitor
