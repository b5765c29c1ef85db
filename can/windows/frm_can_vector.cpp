/*
 * Fills a combo box with the channels that Vector_XL_Config reports and, on cdSet, makes the
 * chosen one the program's Vector channel. Each item carries its position in m_list as item data,
 * so both buttons go from the selected item through m_list to a ChannelIndex. Combo box and m_list
 * therefore have to be refilled together, which Refresh_Channel_List does. The free functions at
 * the end reach the window through SingleWindow.
 */
#include "can/windows/frm_can_vector.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/windows/can_transport_chooser.h"
#include "can/windows/can_window_rules.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace P = kiv::prompt;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmCanVector>;
}

frmCanVector::frmCanVector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCanVector"));
    setupUi(this);
    // layMain and the buttons exist only after setupUi, so the chooser is placed and the signals
    // are connected after it.
    transportChooser = new CanTransportChooser(0, this);
    layMain->addWidget(transportChooser, 2, 0, 1, 3);
    connect(cdSet, &QPushButton::clicked, this, [this] { cdSet_Click(); });
    connect(cdRefresh, &QPushButton::clicked, this, [this] { cdRefresh_Click(); });
}

void frmCanVector::Form_Load()
{
    setWindowTitle(LNG_Get_Text(808));
    Label1->setText(LNG_Get_Text(810));
    cdSet->setText(LNG_Get_Text(809));
    Refresh_Channel_List(gVectorChannelIndex);
}

// indexToSelect is a ChannelIndex, not a row of the list. If no channel has it, the first row is
// selected.
void frmCanVector::Refresh_Channel_List(int16_t indexToSelect)
{
    transportChooser->refresh();
    // Disabled up front so that both early returns leave it disabled; it is enabled again once
    // real channels are listed.
    cdSet->setEnabled(false);
    Combo1->clear();
    QString errText;
    if (Vector_XL_Config(m_list, errText) != 0) {
        m_list.Count = 0;
        P::msgBox(LNG_Get_Text(801) + QStringLiteral("\r\n") + errText, P::Critical | P::OkOnly,
                  QStringLiteral("Form_Load"));
        return;
    }
    if (m_list.Count == 0) {
        // This item has no data, so currentData() is invalid and the click handlers don't take it
        // for a channel.
        Combo1->addItem(LNG_Get_Text(807));
        return;
    }
    int selected = -1;
    for (int i = 0; i < m_list.Count; ++i) {
        const XL_Channel_Info& c = m_list.Channels[size_t(i)];
        Combo1->addItem(kiv::can::vectorChannelItem(c), i);
        if (c.ChannelIndex == indexToSelect)
            selected = i;
    }
    cdSet->setEnabled(true);
    Combo1->setCurrentIndex(selected >= 0 ? selected : 0);
}

void frmCanVector::cdRefresh_Click()
{
    // The position is turned into a ChannelIndex before the refresh replaces m_list, so a choice
    // not yet set survives even if the channel moves to another row.
    const int pos = Combo1->currentData().isValid() ? Combo1->currentData().toInt() : -1;
    Refresh_Channel_List(pos >= 0 && pos < m_list.Count ? int16_t(m_list.Channels[size_t(pos)].ChannelIndex)
                                                        : gVectorChannelIndex);
}

void frmCanVector::cdSet_Click()
{
    const QVariant data = Combo1->currentData();
    if (!data.isValid() || data.toInt() < 0 || data.toInt() >= m_list.Count)
        return;
    const XL_Channel_Info& c = m_list.Channels[size_t(data.toInt())];
    if (!(c.BusCapabilities & kiv::can::vectorxl::kCanCapability)) {
        P::msgBox(LNG_Get_Text(806), P::Critical | P::OkOnly, QStringLiteral("cdSet"));
        return;
    }
    // Choosing the current channel again neither writes the setting nor interrupts an open
    // connection.
    if (c.ChannelIndex == gVectorChannelIndex) {
        P::msgBox(LNG_Get_Text(804) + QString::number(c.ChannelIndex) + LNG_Get_Text(805), P::Information | P::OkOnly,
                  QStringLiteral("cdSet"));
        return;
    }
    // The save call gets only the setting's name, so the global must hold the new index before it.
    gVectorChannelIndex = int16_t(c.ChannelIndex);
    Save_Config_INI(QStringLiteral("VectorChannelIndex"));
    if (gCanChannelOpen[0]) {
        int16_t ch = 0;
        QString errText;
        CAN_Interface_Reset_Complete(ch, errText);
    }
    P::msgBox(LNG_Get_Text(802) + QString::number(c.ChannelIndex) + LNG_Get_Text(803), P::Information | P::OkOnly,
              QStringLiteral("cdSet"));
}

void frmCanVector_Show() { TheWindow::raise(false); }

void frmCanVector_Unload() { TheWindow::close(); }

frmCanVector* canVectorWindow() { return TheWindow::instance(); }
