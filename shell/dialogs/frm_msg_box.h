// frmMsgBox: the window of the system's own message box, one object per call. Message and
// icon come from the form frm_msg_box.ui; the button rows and the check box are made per call.
#pragma once

#include "shell/prompt/prompt.h"
#include "ui_frm_msg_box.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;

namespace kiv::dialogs {

class MsgBoxDialog : public QDialog, public Ui::frmMsgBox {
    Q_OBJECT
public:
    explicit MsgBoxDialog(const kiv::prompt::Request& request, QWidget* parent = nullptr);

    // Shows the box modally; button number from 1, 0 when closed; checked as pressed.
    kiv::prompt::Answer run();

    QList<QPushButton*> btnAction;
    QCheckBox* chkDontAsk = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void press(int number);

    kiv::prompt::Answer m_answer;
    int m_icon = 0;
    int m_default = 1;
};

} // namespace kiv::dialogs
