// The CAN monitor window offscreen: its grid and send list from the tables, the refresh
// slider with a fake clock, the manual frame, a live recording and a trace conversion into
// real SQLite log databases, and the send panel's refusals.
#include "moduletest/modtest_receiver.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "windows/service/monitor/frm_modultest_edit.h"
#include "windows/service/monitor/monitor_model.h"
#include "service/monitor/monitor_recorder.h"
#include "windows/service/monitor/monitor_state.h"
#include "windows/service/monitor/monitor_tables.h"
#include "windows/service/monitor/monitor_tra.h"
#include "flasher/s19/s19_readers.h"
#include "records/service_window_flags.h"
#include "service/service_windows.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/service/service_window_rig.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <gtest/gtest.h>

namespace P = kiv::prompt;
using namespace kiv::monitor;

namespace {

CAN_BLOCK_STR block(const char* name, int id, const char* send)
{
    CAN_BLOCK_STR b;
    b.name = name;
    b.can_id = "0x" + QString::number(id, 16);
    b.can_id_num = id;
    b.send = send;
    b.send_num = QString(send).toInt();
    b.can_id_extended = "0";
    b.data_length = "8";
    return b;
}

CAN_DP_STR dp(const char* name, const char* blockName, int start, int length, double factor = 1)
{
    CAN_DP_STR d;
    d.variable_Name = name;
    d.CAN_Block_Name = blockName;
    d.bit_start = QString::number(start);
    d.bit_length = QString::number(length);
    d.unit = "V";
    d.factor = factor;
    return d;
}

class MonitorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a;
            if (r.kind == P::Request::Kind::Input) {
                a.text = inputAnswer;
                return a;
            }
            a.button = r.style & P::YesNo ? P::Yes : P::Ok;
            return a;
        });
        gCAN_Block = {block("RX", 0x181, "1"), block("TX", 0x201, "0")};
        gCAN_Block_Count = 2;
        gCAN_DP = {dp("speed", "RX", 0, 8), dp("temp", "RX", 8, 8, 0.5), dp("setpoint", "TX", 0, 16)};
        gCAN_DP[1].decimal_point = 1;
        gCAN_DP_Count = 3;
        kiv::moduletest::ModuleTestClock c;
        c.tick = [this] { return tick; };
        c.now = [this] { return now; };
        kiv::moduletest::setModuleTestClock(c);
        monitorFilePort().openFile = [this](const QString& title, const QString&, const QString&, const QString& start,
                                            const QString&) -> std::optional<QString> {
            asked << title;
            startFolders << start;
            if (files.isEmpty())
                return std::nullopt;
            return files.takeFirst();
        };
        kiv::wiring::wireMonitorWindow();
    }
    void TearDown() override
    {
        if (frmModultestEdit* w = monitorWindow())
            w->close();
        QApplication::processEvents();
        resetMonitorFilePort();
        P::clearScriptedHandler();
        monitorTables() = MonitorTables{};
        kivtest::resetAllState();
    }
    frmModultestEdit* open()
    {
        frmModultestEdit_Show();
        frmModultestEdit* w = monitorWindow();
        EXPECT_NE(w, nullptr);
        return w;
    }
    void frame(int id, std::initializer_list<int> bytes, int dtMs = 10)
    {
        CAN_Message m;
        m.ID = id;
        m.LEN = uint8_t(bytes.size());
        int k = 0;
        for (int b : bytes)
            m.DATA[k++] = uint8_t(b);
        tick += dtMs;
        Modultest_Forward_Msg(m);
    }
    int countLogRows(const QString& path)
    {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "monitor_check");
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q("SELECT COUNT(*) FROM tbl_Log_Import", db);
                if (q.next())
                    n = q.value(0).toInt();
                rows.clear();
                QSqlQuery r("SELECT Message_number, Time_Stamp, Symbol, Variable, SValue, Einheit FROM tbl_Log_Import "
                            "ORDER BY Message_number",
                            db);
                while (r.next())
                    rows << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                        r.value(3).toString(), r.value(4).toString(), r.value(5).toString()};
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("monitor_check");
        return n;
    }
    QString reference()
    {
        const QString ref = dir.file(kLogReferenceName);
        QString err;
        EXPECT_TRUE(makeLogReference(ref, err)) << err.toStdString();
        return ref;
    }

    kivtest::ScratchDir dir;
    int32_t tick = 100000;
    QDateTime now{QDate(2027, 2, 3), QTime(9, 5, 7)};
    QStringList files, asked, startFolders;
    QString inputAnswer;
    QList<QStringList> rows;
};

TEST_F(MonitorWindow, OpensWithTheRowsOfSendingBlocksAndTheOtherDataPointChosen)
{
    frmModultestEdit* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(gModtestActive, 1);
    EXPECT_TRUE(kiv::windows::windowBuilt(kiv::windows::Window::frmModultestEdit));
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1554));
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), LNG_Get_Text(1521));
    ASSERT_EQ(w->model()->rowCount(), 2);
    EXPECT_EQ(w->model()->data(w->model()->index(0, 0), Qt::DisplayRole).toString(), "speed");
    EXPECT_EQ(w->model()->value(1), "0");
    EXPECT_EQ(w->model()->data(w->model()->index(1, 2), Qt::DisplayRole).toString(), "V");
    EXPECT_EQ(w->comboDP->count(), 1);
    EXPECT_EQ(w->comboDP->currentText(), "setpoint");
    EXPECT_EQ(w->tbDP->text(), "0");
    EXPECT_FALSE(w->frLogger->isVisibleTo(w));
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(gModtestActive, 0);
}

TEST_F(MonitorWindow, AnEmptyTableSetShowsOnlyTheHeaderAndNoDataPoints)
{
    gCAN_Block.clear();
    gCAN_DP.clear();
    gCAN_Block_Count = gCAN_DP_Count = 0;
    frmModultestEdit* w = open();
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_EQ(w->comboDP->count(), 0);
    EXPECT_EQ(w->comboDP->placeholderText(), LNG_Get_Text(1553));
}

TEST_F(MonitorWindow, SliderZeroGivesOneUpdatePerRowAndSecondAndTheViewIsToldOncePerTick)
{
    frmModultestEdit* w = open();
    w->slSpeed->setValue(0);
    QSignalSpy changed(w->model(), &QAbstractItemModel::dataChanged);
    int updates = 0;
    QString last = w->model()->value(1);
    for (int i = 1; i <= 300; ++i) {   // 3 s of frames every 10 ms
        frame(0x181, {i, i});
        if (w->model()->value(1) != last) {
            ++updates;
            last = w->model()->value(1);
        }
    }
    EXPECT_EQ(updates, 3);
    w->tiView_Timer();
    EXPECT_EQ(changed.count(), 1) << "the two rows form one dirty range";
    EXPECT_EQ(w->pbRecv->property("lampGreen").toBool(), true);
    w->TiRecv_Timer();
    EXPECT_EQ(w->pbRecv->property("lampGreen").toBool(), false);
    w->tiView_Timer();
    EXPECT_EQ(changed.count(), 1) << "nothing dirty, nothing told";
}

TEST_F(MonitorWindow, AManualFrameIsDecodedAndBadFieldsAreRefused)
{
    frmModultestEdit* w = open();
    w->cdMore_Click();
    EXPECT_TRUE(w->frCanMsgManuell->isVisibleTo(w));
    w->tbMsgID->setText("181");
    w->tbMsgLen->setText("2");
    w->tbMsgData[0]->setText("2A");
    w->tbMsgData[1]->setText("14");
    w->cbSend_Click();
    EXPECT_EQ(w->model()->value(1), "42");
    EXPECT_EQ(w->model()->value(2), QLocale::system().toString(10.0, 'f', 1));
    struct Bad { const char* len; const char* byte0; } bad[] = {{"2", "1G"}, {"9", "1"}, {"x", "1"}};
    for (const Bad& b : bad) {
        kivtest::clearPromptHistory();
        w->tbMsgLen->setText(b.len);
        w->tbMsgData[0]->setText(b.byte0);
        w->cbSend_Click();
        ASSERT_EQ(kivtest::promptHistory().size(), 1u) << b.len << " " << b.byte0;
        EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(1541));
        EXPECT_EQ(kivtest::promptHistory()[0].title, "cbSend");
    }
    EXPECT_EQ(w->model()->value(1), "42");
}

TEST_F(MonitorWindow, ALiveRecordingWritesTheRowsOfItsDatabase)
{
    frmModultestEdit* w = open();
    w->cdMore_Click();
    w->tbDbReference->setText(reference());
    w->tbPath->setText(dir.path());
    w->chRecord->setChecked(true);
    ASSERT_EQ(gModtestRecording, 1) << (kivtest::promptHistory().empty() ? "" : kivtest::promptHistory().back().text.toStdString());
    gModtestLogFlushTick = tick;   // the last write just now
    EXPECT_EQ(w->slSpeed->value(), 0);
    EXPECT_EQ(w->lbDBName->text(), "CAN_TRACE_Auswertung_20270302_090507.mdb");
    EXPECT_TRUE(w->lbRecordRunning->isVisibleTo(w));
    EXPECT_EQ(gLogDbReference, w->tbDbReference->text());
    const QString path = dir.file("CAN_TRACE_Auswertung_20270302_090507.mdb");
    ASSERT_TRUE(QFileInfo::exists(path));
    frame(0x181, {1, 20}, 2000);   // speed 1, temp 10.0
    now = now.addSecs(2);
    frame(0x181, {2, 20}, 2000);   // speed changes, temp does not
    w->tiView_Timer();
    EXPECT_EQ(w->lbDatensaetze->text(), "0 / 3");
    EXPECT_EQ(countLogRows(path), 0);
    frame(0x181, {2, 20}, 10001);  // nothing changed, but the batch is due
    w->tiView_Timer();
    EXPECT_EQ(w->lbDatensaetze->text(), "3 / 3");
    ASSERT_EQ(countLogRows(path), 3);
    EXPECT_EQ(rows[0], (QStringList{"0", "03.02.2027 09:05:07", "RX", "speed", "1", "V"}));
    EXPECT_EQ(rows[2], (QStringList{"2", "03.02.2027 09:05:09", "RX", "speed", "2", "V"}));
    // a waiting record is written at the stop
    frame(0x181, {3, 20}, 2000);
    w->chRecord->setChecked(false);
    EXPECT_EQ(countLogRows(path), 4);
    EXPECT_FALSE(w->lbRecordRunning->isVisibleTo(w));
    // a second start in the same second makes a new file
    now = now.addSecs(-2);
    w->chRecord->setChecked(true);
    EXPECT_EQ(w->lbDBName->text(), "CAN_TRACE_Auswertung_20270302_090507_2.mdb");
    EXPECT_EQ(countLogRows(path), 4);
}

TEST_F(MonitorWindow, RefusedStartsLeaveTheBoxUncheckedAndNoFile)
{
    frmModultestEdit* w = open();
    w->cdMore_Click();
    w->tbPath->setText(dir.path());
    // reference missing: the box, then the dialog (cancelled)
    w->tbDbReference->setText(dir.file("none.mdb"));
    w->chRecord->setChecked(true);
    EXPECT_FALSE(w->chRecord->isChecked());
    EXPECT_EQ(gModtestRecording, 0);
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(LNG_Get_Text(1544)));
    EXPECT_EQ(asked, QStringList{LNG_Get_Text(1551)});
    // a bad cycle
    kivtest::clearPromptHistory();
    w->tbDbReference->setText(reference());
    w->tbLogCycle->setText("abc");
    w->chRecord->setChecked(true);
    EXPECT_FALSE(w->chRecord->isChecked());
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "chRecord");
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("Keine numerische Angabe"));
    EXPECT_EQ(QDir(dir.path()).entryList({"CAN_TRACE_Auswertung_2*"}, QDir::Files).size(), 0);
}

TEST_F(MonitorWindow, ATraceConversionLogsByTheFramesOwnTime)
{
    frmModultestEdit* w = open();
    w->cdMore_Click();
    w->tbDbReference->setText(reference());
    w->tbPath->setText(dir.path());
    w->tbLogCycle->setText("5");
    std::vector<TraFrame> frames;
    for (int i = 0; i < 20; ++i) {   // a new speed every second of trace time
        TraFrame f;
        f.msg.ID = 0x181;
        f.msg.LEN = 2;
        f.msg.DATA[0] = uint8_t(i);
        f.msg.DATA[1] = 20;
        f.timeUs = i * 1e6;
        frames.push_back(f);
    }
    const QString tra = dir.file("trace.tra");
    ASSERT_TRUE(writeTraFile(tra, 19, frames));
    files = {tra};
    inputAnswer = "01.01.2020 12:00";
    w->cdLoadTRA_Click();
    EXPECT_EQ(gModtestRecording, 0);
    EXPECT_EQ(gTraPath, dir.path());
    const QString path = dir.file("CAN_TRACE_Auswertung_20270302_090507.mdb");
    // speed at 0, 6, 12, 18 s (more than 5 whole seconds apart); temp once
    ASSERT_EQ(countLogRows(path), 5);
    EXPECT_EQ(rows[0][1], "01.01.2020 12:00:00");
    QStringList speeds;
    for (const QStringList& r : rows)
        if (r[3] == "speed")
            speeds << r[4];
    EXPECT_EQ(speeds, (QStringList{"0", "6", "12", "18"}));
    EXPECT_EQ(w->lbDatensaetze->text(), "5 / 5");
}

TEST_F(MonitorWindow, TheSendPanelRefusesAndReportsAClosedChannel)
{
    frmModultestEdit* w = open();
    w->comboDP->setCurrentIndex(-1);
    w->Command1_Click();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(1532));
    EXPECT_EQ(kivtest::promptHistory()[0].title, "CheckComboBox");
    w->comboDP->setCurrentIndex(0);
    w->comboDP_Click();
    kivtest::clearPromptHistory();
    w->tbDP->setText("0x1F");
    w->Command1_Click();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Modultest_Send_Block");
    EXPECT_FALSE(w->tbDP->property("sentFlash").toBool());
    EXPECT_EQ(monitorTables().dps[2].default_num, 31);
    EXPECT_EQ(monitorTables().dps[2].default_text, "0x1F");
    EXPECT_EQ(gCAN_DP[2].default_text, "") << "the shared tables keep their values";
    w->cdResetDP_Click();
    EXPECT_EQ(monitorTables().dps[2].default_num, 0);
    EXPECT_EQ(w->tbDP->text(), "0");
}

TEST_F(MonitorWindow, ImportsAreRefusedWhileAProjectIsOpenAndAProjectFailureKeepsTheGrid)
{
    frmModultestEdit* w = open();
    gProjectOpen = true;
    w->cbProjektImport_Click();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(1538));
    gProjectOpen = false;
    kivtest::clearPromptHistory();
    files = {dir.file("proj/none.sch")};
    w->cbProjektImport_Click();
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(1537));
    EXPECT_EQ(kivtest::promptHistory().back().title, "cbProjektImport");
    EXPECT_EQ(w->model()->rowCount(), 2);
}

TEST_F(MonitorWindow, ASymbolFileIsImportedWithAndWithoutTheSwap)
{
    const QString sym = dir.file("mod.sym");
    {
        QFile f(sym);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("FormatVersion=5.0 // Do not edit!\r\nUniqueVariables=True\r\nTitle=\"m\"\r\n\r\n"
                "{SEND}\r\n\r\n[Status]\r\nID=123h\r\nDLC=8\r\nVar=Speed unsigned 0,8\r\n\r\n"
                "{RECEIVE}\r\n\r\n[Cmd]\r\nID=200h\r\nDLC=2\r\nVar=Set unsigned 0,8\r\n");
    }
    frmModultestEdit* w = open();
    gProjectOpen = true;
    w->cbSymImport_Click();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(1535));
    EXPECT_EQ(kivtest::promptHistory()[0].title, "cbSymImport");
    gProjectOpen = false;
    files = {sym};
    w->cbSymImport_Click();
    EXPECT_EQ(asked.last(), LNG_Get_Text(1534));
    EXPECT_EQ(w->tbPath->text(), dir.path());
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->data(w->model()->index(0, 0), Qt::DisplayRole).toString(), "Speed");
    ASSERT_EQ(w->comboDP->count(), 1);
    EXPECT_EQ(w->comboDP->itemText(0), "Set");
    frame(0x123, {7});
    EXPECT_EQ(w->model()->value(1), "7");

    w->chChangeRxTx->setChecked(true);
    files = {sym};
    w->cbSymImport_Click();
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->data(w->model()->index(0, 0), Qt::DisplayRole).toString(), "Set");
    ASSERT_EQ(w->comboDP->count(), 1);
    EXPECT_EQ(w->comboDP->itemText(0), "Speed");
    EXPECT_EQ(gCAN_Block[0].send, "1") << "the shared tables stay as read";
    frame(0x123, {8});
    EXPECT_EQ(w->model()->value(1), "0") << "a block the module now receives is not shown";
    frame(0x200, {9, 0});
    EXPECT_EQ(w->model()->value(1), "9");
}

// The symbol file dialog opens beside the S19 file last opened, where a module's .sym lies,
// then where the last symbol file came from.
TEST_F(MonitorWindow, TheSymbolFileDialogOpensBesideTheS19File)
{
    const QString software = dir.file("Software");
    ASSERT_TRUE(QDir().mkpath(software));
    const QString savedS19 = gS19FileName;
    gS19FileName = software + "/DEMO.s19";
    gProjectOpen = false;
    frmModultestEdit* w = open();
    w->cbSymImport_Click();
    ASSERT_FALSE(startFolders.isEmpty());
    EXPECT_EQ(startFolders.last(), software);
    gS19FileName = savedS19;
}

TEST_F(MonitorWindow, TheUnloaderClosesTheMonitorOnlyWhileActive)
{
    open();
    frmModultestEdit_Unload();
    QApplication::processEvents();
    EXPECT_EQ(monitorWindow(), nullptr);
    EXPECT_EQ(gModtestActive, 0);
    frmModultestEdit_Unload();   // nothing loaded: nothing happens
}

TEST_F(MonitorWindow, ScreenshotWithTheExtraPanels)
{
    frmModultestEdit* w = open();
    w->cdMore_Click();
    frame(0x181, {33, 44});
    w->tiView_Timer();
    w->show();
    QApplication::processEvents();
    EXPECT_FALSE(servicetest::screenshot(w, "can_monitor.png").isEmpty());
}

} // namespace
