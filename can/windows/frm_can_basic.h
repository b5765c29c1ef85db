// frmCanBasic: chooses the PCAN-Basic channel of the main CAN channel, opens and closes it;
// the bus of the main channel and of the programming box's channel (the box runs on PCAN-Basic).
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CanTransportChooser;

class frmCanBasic : public QWidget {
    Q_OBJECT
public:
    explicit frmCanBasic(QWidget* parent = nullptr);

    void Form_Load();
    void Refresh_Channel_List();
    void cbbChannel_Click();
    void cdInitialize_Click();
    void cdRelease_Click();
    void cdRefresh_Click() { Refresh_Channel_List(); }

    QLabel* Label1;
    QComboBox* cbbChannel;
    QLineEdit* tbBaud;
    QPushButton* cdInitialize;
    QPushButton* cdRelease;
    QPushButton* cdRefresh;
    CanTransportChooser* transportChooser;   // the bus of the main channel
    CanTransportChooser* progBoxChooser;     // the bus of the programming box's channel

private:
    void setEnableStates();
};

void frmCanBasic_Show();
void frmCanBasic_Unload();
frmCanBasic* canBasicWindow();
