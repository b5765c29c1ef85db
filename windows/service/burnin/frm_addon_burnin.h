// The burn-in station frmAddOnBurnIn: runs over every module on the bus and the error
// memory of the selected one, done by BurnInMachine; the window owns the timer and the log.
#pragma once

#include "windows/service/burnin/burnin_machine.h"

#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;

class frmAddOnBurnIn : public QWidget {
    Q_OBJECT
public:
    explicit frmAddOnBurnIn(QWidget* parent = nullptr);
    ~frmAddOnBurnIn() override;

    void Form_Load();
    void BurnIn_Show_Part_Numbers();
    void cdSearchFile_Click();
    void cdCancel_Click();
    void opExpert_Click();
    void opNormal_Click();
    void tiFlashAll_Timer();

    kiv::burnin::BurnInMachine machine;
    // The file dialog: the chosen path, or "" when cancelled (tests replace it).
    std::function<QString(const QString& folder)> chooseFile;

    QLineEdit* tbs19File = nullptr;
    QPushButton* cdSearchFile = nullptr;
    QLabel* lbTNRs = nullptr;
    QPushButton* cdScanAll = nullptr;
    QPushButton* cdFlashAll = nullptr;
    QPushButton* cdStopAll = nullptr;
    QPushButton* cdStartAll = nullptr;
    QPushButton* cdResetAll = nullptr;
    QPushButton* cdReadErrors = nullptr;
    QPushButton* cdResetModule = nullptr;
    QRadioButton* opNormal = nullptr;
    QRadioButton* opExpert = nullptr;
    QPushButton* cdCancel = nullptr;
    QTextEdit* tbLog = nullptr;
    QProgressBar* pbFlashAll = nullptr;
    QTimer* tiFlashAll = nullptr;

private:
    void setBusy(bool busy);
    void appendLog(const kiv::burnin::LogLine& line);
    void startRun(kiv::burnin::Action action);
};

namespace kiv::burnin {
void showBurnInWindow();
frmAddOnBurnIn* burnInWindow();
} // namespace kiv::burnin
