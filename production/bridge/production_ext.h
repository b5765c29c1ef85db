// The production bridge: what the production logic and other subsystems call to act on the
// production window, the flasher window and the relay matrix.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

// Production_Ext_Log is declared in production/production_log.h.
void Production_Ext_Clear();
// The configured printer kind's status check; 3 while label printing is not available.
int16_t Production_Ext_Printer_Check(QString& errText);
int16_t Production_Ext_Label_Print(const QString& labelType, const QString& partNumber, const QString& hwVersion,
                                   const QString& order, int32_t serialNumber, const QString& labelCount,
                                   QString& errText);
// Without the programming box: the prompt (if any) with OK and Cancel; Cancel gives 6 and
// "Benutzerabbruch". With it: the relay-matrix mode (0 -> 1 and 3 -> 4 with the HW bootloader).
int16_t Production_Ext_Power_Action(int16_t mode, int16_t useHwBootloader, const QString& prompt, QString& errText,
                                    int16_t baudNumber);
int16_t Production_Ext_RelaisMatrix_Init(QString& errText);
void Production_Ext_Set_Progress(int16_t value);
// Remaining download time from the progress so far (gDownloadProgress) after elapsedMs.
void Production_Ext_Restzeit_Start(int32_t elapsedMs);
void Production_Ext_CanPoll_Enable(int16_t enabled);
void Production_Ext_Select_Mode(int16_t mode);
int16_t Production_Ext_Automat_Start(int16_t interval, QString& errText);
void Production_Ext_Automat_End(int16_t success);

namespace kiv::production {
// The remaining seconds of (maximum - current) * elapsedMs / 1000 / current.
double remainingSeconds(int maximum, int current, int32_t elapsedMs);
// The relay-matrix mode the power action runs.
int16_t powerActionMode(int16_t mode, int16_t useHwBootloader);
// The S19 path of the article: path + "\" + name, the separator only when both are set.
QString articleS19Path(const QString& folder, const QString& name);
}

// What the bridge needs of the relay matrix and the label printer (the flasher window's part
// is production_flasher_window.h).
#include <functional>
struct ProductionDevicesPort {
    std::function<int16_t(int16_t mode, int16_t baudNumber, QString& errText)> relayMatrixMode;
    std::function<int16_t(QString& errText)> relayMatrixInit;
    std::function<int16_t(bool network, QString& errText)> printerCheck;
    std::function<int16_t(const QString&, const QString&, const QString&, const QString&, int32_t, const QString&,
                          QString&)>
        labelPrint;
};
ProductionDevicesPort& productionDevicesPort();
void setProductionDevicesPort(ProductionDevicesPort port);
void resetProductionDevicesPort();
