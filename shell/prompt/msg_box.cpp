// The system's own message box, asked through the prompt service.
#include "shell/prompt/msg_box.h"

#include "shell/prompt/prompt.h"

#include <algorithm>

namespace frmMsgBox {

int32_t MsgResult = 0;
bool MsgDontAsk = false;

namespace {
int gOpenBoxes = 0; // boxes being asked (a box open can let events ask another)
}

bool Visible() { return gOpenBoxes > 0; }

int32_t MsgCstm(const QString& Prompt, const QString& Title, int32_t IconType, int32_t& DefaultButton,
                bool ShowCheckBox, bool CheckBoxValue, const QString& CheckBoxCaption,
                bool SameButtonWidth, const QStringList& ButtonCaptions)
{
    // Cleared before asking, so that closing the box without a button does not leave the previous
    // box's answer behind.
    MsgResult = 0;
    MsgDontAsk = false;
    // A box without captions still needs one button to be answered.
    QStringList captions = ButtonCaptions.isEmpty() ? buttonSet(0) : ButtonCaptions;
    // With three captions, 0 becomes 1 and 7 becomes 3. The clamp needs an upper bound of at least
    // 1, which the fallback caption guarantees.
    DefaultButton = std::clamp<int32_t>(DefaultButton, 1, int32_t(captions.size()));

    kiv::prompt::Request r;
    r.kind = kiv::prompt::Request::Kind::Custom;
    r.text = Prompt;
    r.title = Title;
    r.icon = IconType;
    r.defaultButton = DefaultButton;
    r.hasCheckBox = ShowCheckBox;
    r.checkBoxValue = CheckBoxValue;
    r.checkBoxCaption = CheckBoxCaption;
    r.sameButtonWidth = SameButtonWidth;
    r.buttons = captions;
    // A count rather than a flag: when a nested box ends, the count drops from 2 to 1 and
    // Visible() stays true for the outer one.
    ++gOpenBoxes;
    kiv::prompt::Answer a = kiv::prompt::ask(r);
    --gOpenBoxes;

    // The check box state is taken over only together with a valid button number.
    if (a.button >= 1 && a.button <= captions.size()) {
        MsgResult = a.button;
        MsgDontAsk = a.checked;
    }
    return MsgResult;
}

QStringList buttonSet(int32_t ButtonStyle)
{
    static const char* const sets[] = {"Ok", "Ok|Cancel", "Abort|Retry|Ignore",
                                       "Yes|No|Cancel", "Yes|No", "Retry|Cancel"};
    // The style is compared whole, without masking: 4 gives "Yes" and "No", but 0x104 is out of
    // range and gives "Ok".
    const char* set = ButtonStyle >= 0 && ButtonStyle <= 5 ? sets[ButtonStyle] : sets[0];
    return QString::fromLatin1(set).split('|');
}

// DefaultButton is a copy here, so the clamped value does not reach the caller.
int32_t Msg(const QString& Prompt, int32_t ButtonStyle, const QString& Title, int32_t IconType,
            int32_t DefaultButton, bool ShowCheckBox, bool SameButtonWidth)
{
    return MsgCstm(Prompt, Title, IconType, DefaultButton, ShowCheckBox, false,
                   QStringLiteral("Don't ask me again"), SameButtonWidth, buttonSet(ButtonStyle));
}

} // namespace frmMsgBox
