// frmMsgBox: message, icon, rows of centred buttons and the optional check box.
#include "shell/dialogs/frm_msg_box.h"

#include "shell/dialogs/msg_box_layout.h"
#include "shell/dialogs/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kiv::dialogs {
namespace {

// Builds one message box from a Request and runs it modally. The constructor measures the texts in
// twips, lets planMsgBox() choose the widths and button rows, and turns that plan into pixels and
// Qt layouts. A click goes to press(), which stores the answer and ends the exec() inside run().
// The default button found by the constructor is kept, because showEvent() needs it again for the
// focus.
QStyle::StandardPixmap iconPixmap(int type, bool& known)
{
    known = true;
    switch (type) {
    case 1: return QStyle::SP_MessageBoxWarning;
    case 2: return QStyle::SP_MessageBoxInformation;
    case 3: return QStyle::SP_MessageBoxCritical;
    case 4: return QStyle::SP_MessageBoxQuestion;
    default: known = false; return QStyle::SP_MessageBoxInformation;
    }
}

// With no screen to ask, 19200 twips stand in, which is 1280 pixels at 15 twips each.
int screenWidthTwips(const QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? pxToTwips(screen->availableGeometry().width(), w) : 19200;
}

} // namespace

MsgBoxDialog::MsgBoxDialog(const kiv::prompt::Request& r, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmMsgBox");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setupUi(this);
    setWindowTitle(r.title.isEmpty() ? kiv::prompt::programTitle() : r.title);
    m_icon = r.icon;

    auto px = [this](int twips) { return twipsToPx(twips, this); };
    QString prompt = r.text;
    // The pair is replaced first; the other way round "\r\n" would become two line breaks. The
    // width measurement splits at "\n" alone.
    prompt.replace("\r\n", "\n").replace('\r', '\n');

    // Plan in twips from the measured texts.
    MsgBoxLayoutInput in;
    in.promptWidth = textWidthTwips(prompt, this);
    in.hasIcon = r.icon != 0;
    in.sameButtonWidth = r.sameButtonWidth;
    in.screenWidth = screenWidthTwips(this);
    // The "WW" is only measured, never shown: it gives the button room around its caption.
    for (const QString& caption : r.buttons)
        in.captionWidths.push_back(textWidthTwips(caption + "WW", this));
    MsgBoxLayoutPlan plan = planMsgBox(in);

    spWidth->changeSize(px(plan.windowWidth), 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Qt does not notice a changed spacer that is already in a layout, so the layout must be told
    // to compute again.
    layMain->invalidate();

    if (r.icon != 0) {
        bool known = false;
        QStyle::StandardPixmap sp = iconPixmap(r.icon, known);
        // A non-zero type outside 1 to 4 gets no picture here, yet its place stays reserved, as
        // hasIcon is set for it too.
        if (known) {
            int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            imgIcon->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(side, side));
        }
    } else {
        // A box without an icon has no place for one.
        delete imgIcon;
        imgIcon = nullptr;
    }
    lblMsg->setText(prompt);
    if (plan.labelWraps) {
        lblMsg->setWordWrap(true);
        lblMsg->setFixedWidth(px(plan.labelWidth));
        // The height is fixed from the wrapped width, so that the layout cannot squeeze the label
        // below its last line.
        lblMsg->setMinimumHeight(lblMsg->heightForWidth(px(plan.labelWidth)));
    }
    auto* rows = new QVBoxLayout;
    rows->setSpacing(px(120));
    for (size_t row = 0; row < plan.rows.size(); ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(px(120));
        line->addStretch(1);
        for (int index : plan.rows[row]) {
            auto* b = new QPushButton(r.buttons.value(index), this);
            b->setObjectName("btnAction");
            b->setProperty("Index", index);
            b->setAutoDefault(true);
            b->setFixedWidth(px(plan.buttonWidths[size_t(index)]));
            b->setMinimumHeight(px(375));
            // The answer counts from 1, which leaves 0 for a box closed without a button.
            connect(b, &QPushButton::clicked, this, [this, index] { press(index + 1); });
            // btnAction is indexed by the button's place in the request, so the list grows before
            // the slot is filled.
            while (btnAction.size() <= index)
                btnAction.append(nullptr);
            btnAction[index] = b;
            line->addWidget(b);
        }
        line->addStretch(1);
        rows->addLayout(line);
    }
    // With an icon the first button row stands at least 900 twips below the top.
    int gap = px(120);
    if (r.icon != 0) {
        // Example: a label 20 pixels high ends at 16 + 20 = 36, and 900 twips are 60 pixels, so
        // the gap grows from 8 to 24.
        int labelBottom = px(240) + std::max(lblMsg->sizeHint().height(), lblMsg->minimumHeight());
        gap = std::max(gap, px(900) - labelBottom);
    }
    layMain->addSpacing(gap);

    layMain->addLayout(rows);

    // The check box is made even when it stays hidden, because press() reads it for every answer.
    chkDontAsk = new QCheckBox(r.checkBoxCaption, this);
    chkDontAsk->setObjectName("chkDontAsk");
    chkDontAsk->setChecked(r.checkBoxValue);
    chkDontAsk->setMinimumSize(px(textWidthTwips(r.checkBoxCaption, this) + 500), px(195));
    chkDontAsk->setVisible(r.hasCheckBox);
    if (r.hasCheckBox) {
        auto* chkLine = new QHBoxLayout;
        chkLine->setContentsMargins(px(360), 0, px(240), 0);
        chkLine->addWidget(chkDontAsk);
        chkLine->addStretch(1);
        layMain->addSpacing(px(120));
        layMain->addLayout(chkLine);
    }

    // The request counts buttons from 1: with three buttons, 0 becomes 1 and 5 becomes 3. The
    // inner max keeps the upper bound at 1 without buttons, since std::clamp needs a valid range.
    m_default = std::clamp(r.defaultButton, 1, int(std::max<qsizetype>(btnAction.size(), 1)));
    if (!btnAction.isEmpty()) {
        QPushButton* first = btnAction[m_default - 1];
        QWidget* prev = first;
        // Tab starts at the default button and then takes the others in order: with button 2 of 3
        // as default the order is 2, 1, 3, then the check box.
        for (QPushButton* b : btnAction)
            if (b != first) {
                setTabOrder(prev, b);
                prev = b;
            }
        if (r.hasCheckBox)
            setTabOrder(prev, chkDontAsk);
        first->setFocus(Qt::OtherFocusReason);
    }
}

void MsgBoxDialog::showEvent(QShowEvent* event)
{
    // The base class goes first, so that the focus set below is the later choice.
    QDialog::showEvent(event);
    if (!btnAction.isEmpty())
        btnAction[m_default - 1]->setFocus(Qt::OtherFocusReason);
}

void MsgBoxDialog::keyPressEvent(QKeyEvent* event)
{
    // No button is the cancel button: Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MsgBoxDialog::press(int number)
{
    m_answer.button = number;
    m_answer.checked = chkDontAsk->isChecked();
    accept();
}

kiv::prompt::Answer MsgBoxDialog::run()
{
    // Closing the window does not pass through press(), so this reset is what such a box returns.
    m_answer = {};
    if (m_icon >= 1 && m_icon <= 3)
        QApplication::beep();
    // exec() runs an event loop in which the box may be destroyed, for instance with its parent;
    // m_answer may be read only while this pointer is still set.
    QPointer<MsgBoxDialog> self(this);
    exec();
    return self ? m_answer : kiv::prompt::Answer{};
}

} // namespace kiv::dialogs
