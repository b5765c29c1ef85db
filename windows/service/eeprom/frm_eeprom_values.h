// The EEPROM values window frmEEPROMValues: typed reads, listings, dumps and writes of the
// selected module's EEPROM, done by EepromValuesService.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

class frmEEPROMValues : public QWidget {
    Q_OBJECT
public:
    explicit frmEEPROMValues(QWidget* parent = nullptr);

    void Form_Load();
    void EEPROM_Enable_Controls(bool enable);
    void cdRead_Click();
    void cdReadByte_Click();
    void cdWrite_Click();
    void cdWriteAll_Click();
    void Timer1_Timer();

    std::array<QRadioButton*, 2> opMode{};
    std::array<QRadioButton*, 3> opType{};
    std::array<QRadioButton*, 2> opFormat{};
    std::array<QRadioButton*, 2> opLog{};
    QLineEdit* tbAddress = nullptr;
    QLineEdit* tbLength = nullptr;
    QLineEdit* tbValue = nullptr;
    QLineEdit* tbLogFile = nullptr;
    QCheckBox* chSigned = nullptr;
    QCheckBox* chLogActive = nullptr;
    QPushButton* cdRead = nullptr;
    QPushButton* cdReadByte = nullptr;
    QPushButton* cdWrite = nullptr;
    QPushButton* cdWriteAll = nullptr;
    QPlainTextEdit* tbValues = nullptr;
    QProgressBar* pbar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QWidget* PictureUniversal = nullptr;
    QWidget* PictureLog = nullptr;
    QWidget* PictureEndian = nullptr;
    QWidget* PictureAddress = nullptr;
    bool PastePending = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls into the service's state, and back.
    void toState();
    void fromState();
    // One action of the service between the two.
    void act(const std::function<void()>& op);
};

namespace kiv::eeprom {
void showEepromValuesWindow();
frmEEPROMValues* eepromValuesWindow();
} // namespace kiv::eeprom
