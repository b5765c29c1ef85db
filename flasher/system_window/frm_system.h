// The system window frmSystem: the adapter opened at load, the bootloader id editor, the
// scan button, the module list, the log pane and the timer that ticks the CAN automaton.
#pragma once

#include <QWidget>
#include <array>

class QLineEdit;
class QRadioButton;
class QPushButton;
class QListWidget;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTimer;
class QGroupBox;

class frmSystem : public QWidget {
    Q_OBJECT
public:
    explicit frmSystem(QWidget* parent = nullptr);
    ~frmSystem() override;

    // Loading: opens channel 0 unless it is open, installs the window port, starts tiCanPoll.
    void Form_Load();
    // Unloading: closes channel 0 (not in automatic mode) and clears gFlasherVisible.
    void Form_Unload();

    // Enables or disables every control directly inside the four frames.
    void Disable_All_Elements(bool enable);
    void cbScan_Click();
    void TiCanPoll_Timer();
    // Inserts text at the log pane's caret; at 65,536 characters or more the pane is cleared.
    void Write_Log_Local(const QString& text);

    QGroupBox* frBootloaderID = nullptr;
    QGroupBox* frScanButtons = nullptr;
    QGroupBox* frModuleSelect = nullptr;
    QGroupBox* frLog = nullptr;
    std::array<QLineEdit*, 8> tbCanID{};
    std::array<QRadioButton*, 2> obCanEXT{};
    QPushButton* cbScan = nullptr;
    QPushButton* cbDownload = nullptr;
    QPushButton* cdCancel = nullptr;
    QListWidget* lbTeilnehmer = nullptr;
    QLabel* labTeilnehmer = nullptr;
    QPlainTextEdit* tbLog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* tiCanPoll = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_loaded = false;
};
