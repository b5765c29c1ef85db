// The system's own message box: captions of the caller's choosing, an icon and an
// optional check box. Answers come from the prompt service (window, batch default or script).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace frmMsgBox {

// Number of the pressed button counted from 1; 0 when the box was closed without a button.
extern int32_t MsgResult;
// State of the check box when a button was pressed; false when closed without a button.
extern bool MsgDontAsk;

// Whether the box is on screen (callers that must not stack boxes test it first).
bool Visible();

// Icon types: 0 none, 1 exclamation, 2 asterisk, 3 hand (error), 4 question.
// DefaultButton is clamped into 1..number of buttons and written back.
// Returns the pressed button counted from 1, or 0 for the close box.
int32_t MsgCstm(const QString& Prompt, const QString& Title, int32_t IconType, int32_t& DefaultButton,
                bool ShowCheckBox, bool CheckBoxValue, const QString& CheckBoxCaption,
                bool SameButtonWidth, const QStringList& ButtonCaptions);

// The same box with a fixed button set: 0 "Ok", 1 "Ok|Cancel", 2 "Abort|Retry|Ignore",
// 3 "Yes|No|Cancel", 4 "Yes|No", 5 "Retry|Cancel", other "Ok". Result as MsgCstm.
int32_t Msg(const QString& Prompt, int32_t ButtonStyle, const QString& Title, int32_t IconType,
            int32_t DefaultButton, bool ShowCheckBox, bool SameButtonWidth);

// The fixed button set of Msg.
QStringList buttonSet(int32_t ButtonStyle);

} // namespace frmMsgBox
