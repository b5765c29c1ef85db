// frmCanClientConfig: the PEAK driver and CAN-API 2 net of the main channel's client, the
// net's bit rate, connect and disconnect, and PEAK's net configuration and status tools.
// The controls of a row are arrays by row number (the channel slot); only row 0 is used.
// The controls come from the form frm_can_client_config.ui; a row's controls share their
// names with the other rows'.
#pragma once

#include "ui_frm_can_client_config.h"

#include <QString>
#include <QWidget>
#include <array>

class CanTransportChooser;

class frmCanClientConfig : public QWidget, public Ui::frmCanClientConfig {
    Q_OBJECT
public:
    static constexpr int kRows = 3;
    explicit frmCanClientConfig(QWidget* parent = nullptr);
    ~frmCanClientConfig() override;

    void Form_Load();
    void set_cbBaudrate_content(int row, QString& errText, int16_t& result);
    void set_cbCanHW_color(int row);
    void set_cbNetName_content(int row);
    void cbConnect_Click(int row);
    void cbConnectAll_Click() { Connect_Client_Row(0); }
    void cbDisconnectAll_Click() { Disconnect_Client_Row(0); }
    void cbBaudrate_Click(int row);
    void cbCanHW_Click(int row);
    void cbNetName_Click(int row);
    void cbReConnect_Click(int row);
    void cbNetconfig_Click();
    void cbNetStat_Click();

    std::array<QGroupBox*, kRows> fraRow{};
    std::array<QPushButton*, kRows> cbConnect{};
    std::array<QComboBox*, kRows> cbCanHW{};
    std::array<QLabel*, kRows> Label1{};
    std::array<QComboBox*, kRows> cbNetName{};
    std::array<QComboBox*, kRows> cbBaudrate{};
    std::array<QCheckBox*, kRows> cbReConnect{};
    CanTransportChooser* transportChooser;   // the bus of the main channel

private:
    void Connect_Client_Row(int row);
    void Disconnect_Client_Row(int row);
    // Mirrors the bit-rate choice into the system window's list.
    void mirrorToSystem(int row, bool quietly);
};

void frmCanClientConfig_Show();
void frmCanClientConfig_Unload();
frmCanClientConfig* canClientConfigWindow();
// The system window changed the bus rate: the open window shows the net's rate again.
void frmCanClientConfig_RefreshBaudrate();
