// The production window's programming-box controls: the CAN and box switches, the relay
// buttons, the bootloader-pin boxes of the article and the program-baud combo. Forwards
// their events to production/relaymatrix/progbox_switch.h.
#pragma once

#include "production/relaymatrix/progbox_switch.h"

#include <QObject>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// What the panel calls of the production window, handed in by it.
struct ProgBoxWindowPort {
    std::function<void()> unlockAuthority;        // every control usable again
    std::function<void()> resetLogoutCounter;
    std::function<int32_t&()> userBaudRegister;   // the user-defined program baud
};

// The production window's controls the panel drives.
struct ProgBoxControls {
    QCheckBox* chCANAktiv;
    QCheckBox* chProgBox;
    QPushButton* cdRelaisMatrixON;
    QPushButton* cdRelaisMatrixOFF;
    QCheckBox* chRelaisMatrixHWBL;
    QComboBox* cbBaudrate;
    QWidget* edit;   // the article's edit frame
};

class frmProduktionProgBox : public QObject, public kiv::production::ProgBoxView {
public:
    // Takes the window's controls (the article's bootloader-pin boxes are added to its
    // edit frame when it has none) and replaces any earlier handlers of the two switches.
    frmProduktionProgBox(QWidget* window, const ProgBoxControls& controls, ProgBoxWindowPort port);

    bool canChecked() const override;
    void setCanChecked(bool on) override;
    bool boxChecked() const override;
    void setBoxChecked(bool on) override;
    void setCanLook(bool redBold) override;
    void setBoxLook(bool greenBold) override;
    void unlockAuthority() override;
    void resetLogoutCounter() override;

    void cbBaudrate_Click();
    // The panel of a window (nullptr when none).
    static frmProduktionProgBox* of(QObject* window);

private:
    ProgBoxWindowPort m_port;
    QCheckBox* chCANAktiv = nullptr;
    QCheckBox* chProgBox = nullptr;
    QPushButton* cdRelaisMatrixON = nullptr;
    QPushButton* cdRelaisMatrixOFF = nullptr;
    QCheckBox* chRelaisMatrixHWBL = nullptr;
    QCheckBox* chRM_HWBLChange = nullptr;
    QLineEdit* tbRM_HWBLPin = nullptr;
    QCheckBox* chRM_HWBLGND = nullptr;
    QComboBox* cbBaudrate = nullptr;
};
