// The ORN parameter window frmAddOnORN: 49 parameters of the selected module in two
// columns, read and written (with a read-back check) by OrnService. The controls come from
// the form frm_addon_orn.ui; the parameter rows are made at the load, one for each parameter.
#pragma once

#include "ui_frm_addon_orn.h"
#include "windows/service/orn/orn_service.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

class frmAddOnORN : public QWidget, public Ui::frmAddOnORN {
    Q_OBJECT
public:
    explicit frmAddOnORN(QWidget* parent = nullptr);
    ~frmAddOnORN() override;

    void Form_Load();
    void cdRead_Click();
    void cdWrite_Click();
    void Timer1_Timer();
    void ORN_Enable_Value_Boxes();

    kiv::orn::OrnService& service() { return m_service; }
    // The parameters-read flag of this window.
    int16_t& ValuesRead() { return m_service.ValuesRead; }
    QString statusText() const;

    std::vector<QLabel*> lbName;
    std::vector<QLineEdit*> tbVal;
    std::vector<QCheckBox*> chVal;
    std::vector<QLabel*> lbUnit;
    QLabel* statusPanel = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showValues();
    void setStatus(int16_t textId);
    void setButtons(bool enabled);

    kiv::orn::OrnService m_service;
    bool m_running = false;
    bool m_closePending = false;
};

namespace kiv::orn {
void showOrnWindow();
frmAddOnORN* ornWindow();
}
