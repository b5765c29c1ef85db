// The plain boxes, built on Qt's message and input dialogs.
#include "shell/dialogs/plain_boxes.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kiv::dialogs {

using namespace kiv::prompt;

// Shows a request in Qt's stock dialogs and waits for the answer. The message box takes its
// buttons, icon and default button from separate bit groups of r.style and turns the clicked Qt
// button back into a prompt result. The input box ignores the style and returns the entered text.
// Both use the program title when the request has none.
int showPlainBox(const Request& r, QWidget* parent)
{
    static const QMessageBox::StandardButton sets[6][3] = {
        {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton},
        {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::NoButton},
        {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
        {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
        {QMessageBox::Yes, QMessageBox::No, QMessageBox::NoButton},
        {QMessageBox::Retry, QMessageBox::Cancel, QMessageBox::NoButton},
    };
    // The low four bits pick a row of the table; values from 6 to 15 lie outside it and fall back
    // to OK alone.
    int set = r.style & 0x0F;
    if (set > 5)
        set = 0;
    QMessageBox box(parent);
    box.setObjectName("plainMessageBox");
    box.setWindowTitle(r.title.isEmpty() ? programTitle() : r.title);
    box.setText(QString(r.text).replace("\r\n", "\n"));
    // Plain text keeps Qt from reading markup in a message as formatting.
    box.setTextFormat(Qt::PlainText);
    switch (r.style & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // This list keeps the table's order, which the default index counts in; Qt arranges the
    // visible buttons by platform.
    QList<QMessageBox::StandardButton> buttons;
    for (QMessageBox::StandardButton b : sets[set])
        if (b != QMessageBox::NoButton) {
            box.addButton(b);
            buttons << b;
        }
    // Two bits give the default button from 0: 0x100 gives 1, which is No in a Yes/No box. An
    // index beyond the set, such as 3, falls back to the first button.
    int index = (r.style & 0x300) >> 8;
    if (index >= buttons.size())
        index = 0;
    box.setDefaultButton(buttons[index]);

    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Cancel: return Cancel;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Ignore: return Ignore;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    default: break;
    }
    // Closed without a button: the answer of the box's escape button, else its default.
    return defaultAnswer(r).button;
}

std::optional<QString> showInputBox(const Request& r, QWidget* parent)
{
    QInputDialog dlg(parent);
    dlg.setObjectName("plainInputBox");
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(r.title.isEmpty() ? programTitle() : r.title);
    dlg.setLabelText(QString(r.text).replace("\r\n", "\n"));
    dlg.setTextValue(r.defaultText);
    if (r.password)
        dlg.setTextEchoMode(QLineEdit::Password);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

} // namespace kiv::dialogs
