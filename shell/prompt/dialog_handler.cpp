// Routing of interactive requests to the dialogs.
#include "shell/prompt/dialog_handler.h"

#include "shell/dialogs/frm_msg_box.h"
#include "shell/dialogs/frm_password.h"
#include "shell/dialogs/plain_boxes.h"

#include <QApplication>
#include <QPointer>

namespace kiv::prompt {

Answer showDialog(const Request& r)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    Answer a;
    switch (r.kind) {
    case Request::Kind::MessageBox:
        a.button = kiv::dialogs::showPlainBox(r, owner);
        break;
    case Request::Kind::Custom: {
        // Each call owns its box, so a box asked from a timer leaves an open one intact.
        QPointer<kiv::dialogs::MsgBoxDialog> box = new kiv::dialogs::MsgBoxDialog(r, owner);
        a = box->run();
        delete box;
        break;
    }
    case Request::Kind::Input:
        if (r.password) {
            QPointer<kiv::dialogs::PasswordDialog> box =
                new kiv::dialogs::PasswordDialog(r.text, r.title, r.defaultText, owner);
            a.text = box->run();
            delete box;
        } else {
            a.text = kiv::dialogs::showInputBox(r, owner);
        }
        break;
    }
    return a;
}

void installDialogs() { setInteractiveHandler(showDialog); }

} // namespace kiv::prompt
