/*
 * Shows a progress bar driven by a 40 ms timer alone, not by the progress of any work. Each
 * timeout advances the counter and copies its shown value to the bar, until the counter ends the
 * timer.
 */
#include "windows/projects/update/frm_update_dummy.h"

#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

// The first tick shows 0 and the 26th shows 100; that one raises the count to 104 and returns
// false, after 26 * 40 = 1040 ms.
bool UpdateDummyCounter::tick()
{
    shown = std::min<int>(Progress_Count, 100);
    Progress_Count = int16_t(Progress_Count + 4);
    return Progress_Count <= 100;
}

frmUpdateDummy::frmUpdateDummy(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmUpdateDummy"));
    setupUi(this);
    setWindowTitle(LNG_Get_Text(1890));
    lbUpdate->setText(QStringLiteral("- Update ") + gProgramTitle + LNG_Get_Text(1889));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(40);
    connect(Timer1, &QTimer::timeout, this, &frmUpdateDummy::Timer1_Timer);
    Timer1->start();
}

void frmUpdateDummy::setVersions(const QString& oldText, const QString& newText)
{
    lbOld->setText(oldText);
    lbNew->setText(newText);
}

void frmUpdateDummy::Timer1_Timer()
{
    const bool more = m_counter.tick();
    pbUpdate->setValue(m_counter.shown);
    if (!more)
        Timer1->stop();
}
