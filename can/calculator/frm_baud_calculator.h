// frmBaudCalculator: lists every bit timing for a wished rate, sample point, deviation and
// clock, and writes the chosen one into the project's row of the selected bus. The controls
// come from the form frm_baud_calculator.ui.
#pragma once

#include "can/can_bittiming.h"
#include "ui_frm_baud_calculator.h"

#include <QString>
#include <QWidget>
#include <vector>

class frmBaudCalculator : public QWidget, public Ui::frmBaudCalculator {
    Q_OBJECT
public:
    explicit frmBaudCalculator(QWidget* parent = nullptr);

    void Form_Load();
    void cdCalcAllRates_Click();
    void chUseBusClock_Click();
    void cdTakeChoice_Click();

    // Apply is enabled while a project is open and the selected bus has a bit-timing row.
    void refreshApplyEnabled();
    const std::vector<CAN_Bittiming_Result>& results() const { return m_results; }

protected:
    bool event(QEvent* e) override;

private:
    void resetGrid();
    void fitToGrid();
    std::vector<CAN_Bittiming_Result> m_results;
    QString m_savedOsc;
};

// Shows the calculator modeless, creating it on first use.
void frmBaudCalculator_Show();
// The open calculator, or nullptr.
frmBaudCalculator* baudCalculatorWindow();
