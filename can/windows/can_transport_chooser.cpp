#include "can/windows/can_transport_chooser.h"

#include "can/can_globals.h"
#include "can/can_interfaces.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {
const QString kSocketCan = QStringLiteral("socketcan:");

QString itemText(const kiv::can::CanInterfaceEntry& e)
{
    if (!e.present)
        return e.name + QStringLiteral(" (") + LNG_Get_Text(3884) + QLatin1Char(')');
    QString t = e.name + QStringLiteral(" (") + LNG_Get_Text(e.up ? 3885 : 3886);
    if (e.bitrate)
        t += QStringLiteral(", ") + QString::number(e.bitrate) + QStringLiteral(" bit/s");
    return t + QLatin1Char(')');
}
} // namespace

CanTransportChooser::CanTransportChooser(int16_t channel, QWidget* parent) : QWidget(parent), m_channel(channel)
{
    setObjectName(QStringLiteral("CanTransportChooser%1").arg(channel));
    lblTransport = new QLabel(this);
    lblTransport->setObjectName(QStringLiteral("lblTransport"));
    cbbTransport = new QComboBox(this);
    cbbTransport->setObjectName(QStringLiteral("cbbTransport"));
    cbbTransport->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(lblTransport);
    h->addWidget(cbbTransport, 1);
    connect(cbbTransport, qOverload<int>(&QComboBox::activated), this, [this] { cbbTransport_Click(); });
    refresh();
}

void CanTransportChooser::refresh()
{
    lblTransport->setText(LNG_Get_Text(3882));
    cbbTransport->clear();
    cbbTransport->addItem(LNG_Get_Text(3883), QString());
    QString chosen, error;
    const bool valid = kiv::can::channelTransportSetting(m_channel, chosen, error);
    const QString wanted = chosen.startsWith(kSocketCan) ? chosen.mid(kSocketCan.size()) : QString();
    for (const kiv::can::CanInterfaceEntry& e :
         kiv::can::listCanInterfaces(kiv::can::canInterfaceSource(), QStringList{wanted}))
        cbbTransport->addItem(itemText(e), kSocketCan + e.name);
    if (!valid) {
        // A value the settings hold that names no bus stays in sight with the reason.
        const QString raw = INI_Read_Key(QStringLiteral("CanTransport"), kiv::can::channelTransportKey(m_channel), QString());
        cbbTransport->addItem(raw, raw);
        cbbTransport->setItemData(cbbTransport->count() - 1, error, Qt::ToolTipRole);
        cbbTransport->setCurrentIndex(cbbTransport->count() - 1);
        return;
    }
    const int i = cbbTransport->findData(chosen);
    cbbTransport->setCurrentIndex(i < 0 ? 0 : i);
}

void CanTransportChooser::cbbTransport_Click()
{
    QString error;
    if (!kiv::can::saveChannelTransport(m_channel, cbbTransport->currentData().toString(), error)) {
        if (error.isEmpty())
            kiv::settings::showWriteFailure(kiv::can::channelTransportKey(m_channel));
        else
            kiv::prompt::msgBox(error, kiv::prompt::Critical | kiv::prompt::OkOnly, gProgramTitle);
    }
    refresh();
}
