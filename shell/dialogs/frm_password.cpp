// frmPassword: prompt label, OK and Cancel beside it, the starred input line below.
#include "shell/dialogs/frm_password.h"

#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"

#include <QGridLayout>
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
    setModal(true);
    auto px = [this](int twips) { return twipsToPx(twips, this); };

    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName("lbPrompt");
    lbPrompt->setTextFormat(Qt::PlainText);
    lbPrompt->setWordWrap(true);
    lbPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPrompt->setMinimumSize(px(3855), px(855));
    lbPrompt->setMaximumWidth(px(3855));

    cdOK = new QPushButton(LNG_Get_Text(1603), this);
    cdOK->setObjectName("cdOK");
    cdOK->setMinimumSize(px(1455), px(375));
    cdOK->setDefault(true);
    cdCancel = new QPushButton(LNG_Get_Text(1602), this);
    cdCancel->setObjectName("cdCancel");
    cdCancel->setMinimumSize(px(1455), px(375));

    tbInput = new QLineEdit(this);
    tbInput->setObjectName("tbInput");
    auto* star = new StarStyle;
    star->setParent(this);
    tbInput->setStyle(star);
    tbInput->setEchoMode(QLineEdit::Password);
    tbInput->setMinimumSize(px(5415), px(285));

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(px(120), px(120), px(105), px(75));
    grid->setHorizontalSpacing(px(105));
    grid->setVerticalSpacing(px(105));
    grid->addWidget(lbPrompt, 0, 0, 2, 1);
    grid->addWidget(cdOK, 0, 1, Qt::AlignTop);
    grid->addWidget(cdCancel, 1, 1, Qt::AlignTop);
    grid->addWidget(tbInput, 2, 0, 1, 2);
    setTabOrder(cdOK, cdCancel);
    setTabOrder(cdCancel, tbInput);

    lbPrompt->setText(QString(prompt).replace("\r\n", "\n"));
    setWindowTitle(title);
    tbInput->setText(defaultText);
    tbInput->setFocus(Qt::OtherFocusReason);

    connect(cdOK, &QPushButton::clicked, this, [this] {
        m_ok = true;
        m_text = tbInput->text();
        accept();
    });
    connect(cdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool PasswordDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        tbInput->setFocus(Qt::ActiveWindowFocusReason);
    return QDialog::event(e);
}

void PasswordDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    // Enter anywhere but on the cancel button confirms, as the OK button does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() != cdCancel) {
        cdOK->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

std::optional<QString> PasswordDialog::run()
{
    m_ok = false;
    QPointer<PasswordDialog> self(this);
    exec();
    if (!self || !m_ok)
        return std::nullopt;
    return m_text;
}

} // namespace kiv::dialogs
