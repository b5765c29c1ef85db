// The burn-in station frmAddOnBurnIn: runs over every module on the bus and the error
// memory of the selected one, done by BurnInMachine; the window owns the timer and the log.
// The controls come from the form frm_addon_burnin.ui.
#pragma once

#include "service/burnin/burnin_machine.h"
#include "ui_frm_addon_burnin.h"

#include <QWidget>
#include <functional>

class QTimer;

class frmAddOnBurnIn : public QWidget, public Ui::frmAddOnBurnIn {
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
