#include "windows/projects/update/frm_update_dummy.h"

#include "shell/dialogs/twips.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

bool UpdateDummyCounter::tick()
{
    shown = std::min<int>(Progress_Count, 100);
    Progress_Count = int16_t(Progress_Count + 4);
    return Progress_Count <= 100;
}

frmUpdateDummy::frmUpdateDummy(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmUpdateDummy"));
    setWindowTitle(LNG_Get_Text(1890));
    resize(kiv::dialogs::twipsToPx(8985, this), kiv::dialogs::twipsToPx(3165, this));
    auto* layout = new QVBoxLayout(this);
    lbUpdate = new QLabel(QStringLiteral("- Update ") + gProgramTitle + LNG_Get_Text(1889), this);
    lbUpdate->setObjectName(QStringLiteral("lbUpdate"));
    lbOld = new QLabel(this);
    lbOld->setObjectName(QStringLiteral("lbOld"));
    lbNew = new QLabel(this);
    lbNew->setObjectName(QStringLiteral("lbNew"));
    pbUpdate = new QProgressBar(this);
    pbUpdate->setObjectName(QStringLiteral("pbUpdate"));
    pbUpdate->setRange(0, 100);
    pbUpdate->setValue(0);
    for (QWidget* w : {static_cast<QWidget*>(lbUpdate), static_cast<QWidget*>(lbOld), static_cast<QWidget*>(lbNew),
                       static_cast<QWidget*>(pbUpdate)})
        layout->addWidget(w);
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
