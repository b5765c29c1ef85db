// frmCanBasic: chooses the PCAN-Basic channel of the main CAN channel, opens and closes it;
// the bus of the main channel and of the programming box's channel (the box runs on PCAN-Basic).
// The controls come from the form frm_can_basic.ui.
#pragma once

#include "ui_frm_can_basic.h"

#include <QWidget>

class CanTransportChooser;

class frmCanBasic : public QWidget, public Ui::frmCanBasic {
    Q_OBJECT
public:
    explicit frmCanBasic(QWidget* parent = nullptr);

    void Form_Load();
    void Refresh_Channel_List();
    void cbbChannel_Click();
    void cdInitialize_Click();
    void cdRelease_Click();
    void cdRefresh_Click() { Refresh_Channel_List(); }

    CanTransportChooser* transportChooser;   // the bus of the main channel
    CanTransportChooser* progBoxChooser;     // the bus of the programming box's channel

private:
    void setEnableStates();
};

void frmCanBasic_Show();
void frmCanBasic_Unload();
frmCanBasic* canBasicWindow();
