// The production window's switches of the two CAN channels and the programming box, its
// relay buttons and the article's program-baud choice, as plain code over a view.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::production {

// What the handlers need of the window. Setting a box from code runs its handler at once
// when the value changes (as the window's check boxes do).
class ProgBoxView {
public:
    virtual ~ProgBoxView() = default;
    virtual bool canChecked() const = 0;
    virtual void setCanChecked(bool on) = 0;
    virtual bool boxChecked() const = 0;
    virtual void setBoxChecked(bool on) = 0;
    virtual void setCanLook(bool redBold) = 0;
    virtual void setBoxLook(bool greenBold) = 0;
    // Applies the operator's rights unlocked; they also show the relay buttons only while the
    // box is in use and the operator's level allows them.
    virtual void unlockAuthority() = 0;
    virtual void resetLogoutCounter() = 0;
};

void chCANAktiv_Click(ProgBoxView& view);
void chProgBox_Click(ProgBoxView& view);

// The relay buttons: the power action with the mode (RM_CONNECT_ALL or RM_DISCONNECT_ALL),
// a failure as a red line in the log pane. Nothing happens without the box.
void relayButtonClick(int16_t mode, bool hwBootloader);

// The program-baud combo. tag: the combo's Tag; nr: the chosen item's module baud number.
// ask(register, start) asks for a user-defined register; false when cancelled.
struct BaudClick {
    bool ignored = false;
    bool setText = false;    // the item's text becomes text
    QString text;
    bool setToolTip = false; // the combo's tooltip becomes toolTip
    QString toolTip;
};
BaudClick cbBaudrateClick(const QString& tag, int nr, int32_t& userBaudRegister,
                          const std::function<bool(int32_t& reg, int32_t start)>& ask);
// "user-def [1C14h]" of a register.
QString userBaudText(int32_t reg);

} // namespace kiv::production
