// The small progress window the production station's self-update shows while it replaces
// the program file; its counter fills the bar in about one second. The controls come from
// the form frm_update_dummy.ui.
#pragma once

#include "ui_frm_update_dummy.h"

#include <QWidget>
#include <cstdint>

class QTimer;

// The counter of the window: each tick shows the count (at most 100) and adds 4; false once
// the count is above 100 (the timer stops then).
struct UpdateDummyCounter {
    int16_t Progress_Count = 0;
    int shown = 0;
    bool tick();
};

class frmUpdateDummy : public QWidget, public Ui::frmUpdateDummy {
    Q_OBJECT
public:
    explicit frmUpdateDummy(QWidget* parent = nullptr);

    int16_t Progress_Count() const { return m_counter.Progress_Count; }
    void setVersions(const QString& oldText, const QString& newText);
    void Timer1_Timer();

    QTimer* Timer1 = nullptr;

private:
    UpdateDummyCounter m_counter;
};
