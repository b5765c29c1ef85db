/*
 * Fills a combo box with the buses one CAN channel can use and saves the entry the user picks. The
 * constructor and the click handler both end in refresh(), so the list is built again after a save
 * whether it worked or not, and a refused choice does not stay selected.
 */
#include "can/windows/can_transport_chooser.h"

#include "can/can_globals.h"
#include "can/can_bus_choice.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QComboBox>
#include <QLabel>

CanTransportChooser::CanTransportChooser(int16_t channel, QWidget* parent, int labelText)
    : QWidget(parent), m_channel(channel), m_labelText(labelText)
{
    setObjectName(QStringLiteral("CanTransportChooser%1").arg(channel));
    setupUi(this);
    // activated is emitted for a choice by the user and not for changes by code, so clear() and
    // setCurrentIndex() in refresh() save nothing.
    connect(cbbTransport, qOverload<int>(&QComboBox::activated), this, [this] { cbbTransport_Click(); });
    refresh();
}

void CanTransportChooser::refresh()
{
    lblTransport->setText(LNG_Get_Text(m_labelText));
    cbbTransport->clear();
    int current = 0;
    for (const kiv::can::BusChoice& c : kiv::can::channelBusChoices(m_channel, current)) {
        cbbTransport->addItem(c.text, c.value);
        // A value the settings hold that names no bus stays in sight with the reason.
        if (!c.refusal.isEmpty())
            cbbTransport->setItemData(cbbTransport->count() - 1, c.refusal, Qt::ToolTipRole);
    }
    cbbTransport->setCurrentIndex(current);
}

void CanTransportChooser::cbbTransport_Click()
{
    QString error;
    // A failure without a text is reported as a failed write of the channel's settings key.
    if (!kiv::can::saveChannelTransport(m_channel, cbbTransport->currentData().toString(), error)) {
        if (error.isEmpty())
            kiv::settings::showWriteFailure(kiv::can::channelTransportKey(m_channel));
        else
            kiv::prompt::msgBox(error, kiv::prompt::Critical | kiv::prompt::OkOnly, gProgramTitle);
    }
    refresh();
}
