// The EEPROM values window frmEEPROMValues: typed reads, listings, dumps and writes of the
// selected module's EEPROM, done by EepromValuesService. The controls come from the form
// frm_eeprom_values.ui.
#pragma once

#include "ui_frm_eeprom_values.h"

#include <QWidget>
#include <array>
#include <functional>

class QTimer;

class frmEEPROMValues : public QWidget, public Ui::frmEEPROMValues {
    Q_OBJECT
public:
    explicit frmEEPROMValues(QWidget* parent = nullptr);

    void Form_Load();
    void EEPROM_Enable_Controls(bool enable);
    void cdRead_Click();
    void cdReadByte_Click();
    void cdWrite_Click();
    void cdWriteAll_Click();
    void Timer1_Timer();

    // The option rows of the form as arrays.
    std::array<QRadioButton*, 2> opMode{};
    std::array<QRadioButton*, 3> opType{};
    std::array<QRadioButton*, 2> opFormat{};
    std::array<QRadioButton*, 2> opLog{};
    QTimer* Timer1 = nullptr;
    bool PastePending = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls into the service's state, and back.
    void toState();
    void fromState();
    // One action of the service between the two.
    void act(const std::function<void()>& op);
};

namespace kiv::eeprom {
void showEepromValuesWindow();
frmEEPROMValues* eepromValuesWindow();
} // namespace kiv::eeprom
