// The CAN monitor frmModultestEdit: decoded values of the module's frames in a grid, the
// imports of a symbol file or a project, recording into log databases, trace conversion,
// manual frames and the send panel. The decoding is the module-test receiver's; the rules
// are the plain units of this folder; the controls come from the form frm_modultest_edit.ui.
#pragma once

#include "ui_frm_modultest_edit.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace kiv::monitor {
class MonitorModel;
}

class frmModultestEdit : public QWidget, public Ui::frmModultestEdit {
    Q_OBJECT
public:
    explicit frmModultestEdit(QWidget* parent = nullptr);
    ~frmModultestEdit() override;

    // Public operations.
    int16_t Modultest_DB_Add_Log();
    int16_t Modultest_DB_Erase_Log();
    void init_modultest_form();

    void Form_Load();
    void cbSymImport_Click();
    void cbProjektImport_Click();
    void cdMore_Click();
    void opSize_Click(int index);
    void cbSend_Click();
    void cdSelectReference_Click();
    void chRecord_Click();
    void cdLoadTRA_Click();
    void pbTRA_Click();
    void comboDP_Click();
    void cdResetDP_Click();
    void Command1_Click();
    void TiRecv_Timer();
    void tiSended_Timer();
    // The view's 50 ms tick: dirty rows reported, the lamp set.
    void tiView_Timer();

    int16_t Modultest_Send_Block(int32_t raw);
    int16_t Modultest_Ask_Start_Date(QString& startText);
    int16_t Read_TRA_Save_DB(const QString& path, const QString& startText);

    kiv::monitor::MonitorModel* model() const { return m_model; }
    const QString& logDbPath() const { return m_logPath; }
    bool extraPanels() const { return m_extra; }
    // View ticks that told the grid of changed rows.
    int repaintTicks() const { return m_repaints; }

    // Controls of the form (frm_modultest_edit.ui); the ones in rows also as arrays.
    std::array<QRadioButton*, 3> opSize{};
    std::array<QLineEdit*, 8> tbMsgData{};   // manual receive
    QTimer* TiRecv = nullptr;
    QTimer* tiView = nullptr;
    QTimer* tiSended = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindReceiver();
    void startRecording();
    void stopRecording();
    void setChecked(bool on);
    void setLamp(bool green);
    // Whether frames can reach the window: the channel is open and its bus did not fail.
    static bool busReceives();
    // The values marked and the window's words when the bus closed, both cleared when it opens.
    void showBusState();
    void fitWindow(int widestName);
    void shareColumns();
    // The width a column needs to show its caption whole.
    int captionWidth(int column) const;
    std::optional<QString> chooseFile(const QString& title, const QString& filter, const QString& ext,
                                      const QString& start, const QString& name = {});
    // Where the symbol file dialog opens: the last symbol folder, else beside the S19 file.
    QString symStartFolder() const;

    kiv::monitor::MonitorModel* m_model = nullptr;
    int m_rowCount = 1;         // grid rows with the header
    bool m_extra = false;
    bool m_lampPending = false;
    bool m_inRecordCheck = false;
    bool m_traCancel = false;
    bool m_converting = false;
    QString m_logPath;
    QString m_counterText;      // the record counter waiting for the next view tick
    int m_repaints = 0;
    QString m_symFolder;        // start folder of the symbol file dialog once used
    QString m_startText;        // remembered trace start
    QDateTime m_traceNow;       // the receiver's time during a conversion
    std::function<QDateTime()> m_wallNow;   // the present time while the receiver runs on trace time
};

namespace kiv::monitor {
void showMonitorWindow();
void unloadMonitorWindow();
frmModultestEdit* monitorWindow();

// The file choices of the window (tests answer them): title, filter, default extension,
// start folder, proposed name; nullopt when cancelled.
struct MonitorFilePort {
    std::function<std::optional<QString>(const QString&, const QString&, const QString&, const QString&,
                                         const QString&)>
        openFile;
};
MonitorFilePort& monitorFilePort();
void resetMonitorFilePort();
} // namespace kiv::monitor
