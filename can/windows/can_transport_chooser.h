// The bus of a CAN channel, chosen in the adapter windows: the virtual bus or one of the
// machine's CAN interfaces (state and bit rate shown; one the settings name that is not
// there shown as missing). The choice goes into section CanTransport of the settings file.
// The controls come from the form can_transport_chooser.ui.
#pragma once

#include "ui_can_transport_chooser.h"

#include <QWidget>
#include <cstdint>

class CanTransportChooser : public QWidget, public Ui::CanTransportChooser {
    Q_OBJECT
public:
    // labelText: the id of the label's text ("Bus:" unless given).
    CanTransportChooser(int16_t channel, QWidget* parent = nullptr, int labelText = 3882);

    // Lists the buses again and selects the saved choice.
    void refresh();
    void cbbTransport_Click();

private:
    int16_t m_channel;
    int m_labelText;
};
