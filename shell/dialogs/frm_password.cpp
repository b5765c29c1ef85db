// frmPassword: prompt label, OK and Cancel beside it, the starred input line below.
#include "shell/dialogs/frm_password.h"

#include "shell/texts/lng.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>

namespace kiv::dialogs {
namespace {

// Typed characters show as "*" whatever the platform style uses.
class StarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        // Every other hint must reach the base style, or the input line would lose the platform's
        // look and behaviour.
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

} // namespace

PasswordDialog::PasswordDialog(const QString& prompt, const QString& title,
                               const QString& defaultText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmPassword");
    setupUi(this);
    cdOK->setText(LNG_Get_Text(1603));
    cdCancel->setText(LNG_Get_Text(1602));
    auto* star = new StarStyle;
    // setStyle() does not take ownership, so the dialog becomes the parent that deletes the style.
    star->setParent(this);
    tbInput->setStyle(star);

    lbPrompt->setText(QString(prompt).replace("\r\n", "\n"));
    setWindowTitle(title);
    tbInput->setText(defaultText);
    tbInput->setFocus(Qt::OtherFocusReason);

    connect(cdOK, &QPushButton::clicked, this, [this] {
        // run() looks at these two members and not at the dialog's result code, so both are set
        // before accept() ends exec().
        m_ok = true;
        m_text = tbInput->text();
        accept();
    });
    connect(cdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool PasswordDialog::event(QEvent* e)
{
    // Each activation puts the focus back on the input line, even if a button had it before the
    // user switched away.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        tbInput->setFocus(Qt::ActiveWindowFocusReason);
    return QDialog::event(e);
}

void PasswordDialog::keyPressEvent(QKeyEvent* e)
{
    // QDialog would take Escape as a rejection; swallowing it leaves the cancel button and closing
    // the window as the ways to give up.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    // Enter anywhere but on the cancel button confirms, as the OK button does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() != cdCancel) {
        // The click runs the handler that stores the text; a bare accept() would leave m_ok false
        // and run() would return nullopt.
        cdOK->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

std::optional<QString> PasswordDialog::run()
{
    // Clears the result of an earlier run, so that cancelling now cannot return the old text.
    m_ok = false;
    QPointer<PasswordDialog> self(this);
    exec();
    if (!self || !m_ok)
        return std::nullopt;
    return m_text;
}

} // namespace kiv::dialogs
