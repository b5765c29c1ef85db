// The Velk parameter window frmAddOnVelk: the layout version and six parameters of the
// selected module, read and written by VelkService. The controls come from the form
// frm_addon_velk.ui.
#pragma once

#include "ui_frm_addon_velk.h"

#include <QWidget>
#include <array>
#include <functional>

class frmAddOnVelk : public QWidget, public Ui::frmAddOnVelk {
    Q_OBJECT
public:
    explicit frmAddOnVelk(QWidget* parent = nullptr);

    void Form_Load();
    void cdRead_Click();
    void cdWrite_Click();

    std::array<QLineEdit*, 6> tbParameter{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setLastEditable(bool editable);
    // Runs an operation with both buttons disabled.
    void run(const std::function<void()>& op);
    bool m_running = false;
    bool m_closePending = false;
};

namespace kiv::velk {
void showVelkWindow();
frmAddOnVelk* velkWindow();
}
