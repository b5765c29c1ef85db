/*
 * Connects the form's controls to the EEPROM service, which does the actual work. A user action
 * goes through act, which copies the controls into the service's state, runs one service method
 * and copies the state back. While a read or write runs, the service calls back into
 * EEPROM_Enable_Controls to lock the controls and move the progress bar. An event filter on the
 * list box adds the double click, select all and the parsing of pasted text.
 */
#include "windows/service/eeprom/frm_eeprom_values.h"

#include "windows/service/eeprom/eeprom_values.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

using kiv::eeprom::eepromValuesService;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmEEPROMValues>;

// The edit control hands out plain LF lines, so the state's CR LF text has to be reduced before
// fromState can compare the two.
QString toBox(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// Expects text with LF only, as toPlainText returns it; a CR LF already present would become CR CR
// LF.
QString fromBox(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

// One group over a row of option buttons, the buttons' ids their indexes.
template <size_t N>
QButtonGroup* group(QWidget* owner, const std::array<QRadioButton*, N>& buttons)
{
    // The owner widget deletes the group, so callers may ignore the returned pointer.
    auto* g = new QButtonGroup(owner);
    for (size_t i = 0; i < N; ++i)
        g->addButton(buttons[i], int(i));
    return g;
}
} // namespace

frmEEPROMValues::frmEEPROMValues(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEEPROMValues"));
    setupUi(this);
    // The button pointers are set by setupUi, so the arrays can only be filled after it.
    opMode = {opMode_0, opMode_1};
    opType = {opType_0, opType_1, opType_2};
    opFormat = {opFormat_0, opFormat_1};
    opLog = {opLog_0, opLog_1};
    auto* modeGroup = group(this, opMode);
    auto* typeGroup = group(PictureUniversal, opType);
    // Format and log kind need no click handler, because toState reads them before each action.
    group(PictureEndian, opFormat);
    group(PictureLog, opLog);
    // Key events arrive at the edit itself but mouse events at its viewport, so the filter has to
    // watch both.
    tbValues->installEventFilter(this);
    tbValues->viewport()->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(20);

    connect(Timer1, &QTimer::timeout, this, &frmEEPROMValues::Timer1_Timer);
    // idClicked reports user clicks only. The setChecked calls in fromState do not raise it, so
    // copying the state back starts no further action.
    connect(modeGroup, &QButtonGroup::idClicked, this,
            [this](int i) { act([i] { eepromValuesService().opMode_Click(i); }); });
    connect(typeGroup, &QButtonGroup::idClicked, this,
            [this](int i) { act([i] { eepromValuesService().opType_Click(i); }); });
    connect(chSigned, &QCheckBox::clicked, this, [this] { act([] { eepromValuesService().chSigned_Click(); }); });
    connect(cdRead, &QPushButton::clicked, this, &frmEEPROMValues::cdRead_Click);
    connect(cdReadByte, &QPushButton::clicked, this, &frmEEPROMValues::cdReadByte_Click);
    connect(cdWrite, &QPushButton::clicked, this, &frmEEPROMValues::cdWrite_Click);
    connect(cdWriteAll, &QPushButton::clicked, this, &frmEEPROMValues::cdWriteAll_Click);
    connect(tbLength, &QLineEdit::returnPressed, this, &frmEEPROMValues::cdRead_Click);
    connect(tbAddress, &QLineEdit::returnPressed, this, &frmEEPROMValues::cdReadByte_Click);
}

void frmEEPROMValues::Form_Load()
{
    setWindowTitle(LNG_Get_Text(991));
    opMode[1]->setText(LNG_Get_Text(998));
    for (QRadioButton* b : opMode)
        b->setToolTip(LNG_Get_Text(939));
    Label2->setText(LNG_Get_Text(1007));
    chLogActive->setText(LNG_Get_Text(1004));
    Label1->setText(LNG_Get_Text(1005));
    opLog[0]->setText(LNG_Get_Text(1002));
    opLog[0]->setToolTip(LNG_Get_Text(1001));
    opLog[1]->setToolTip(LNG_Get_Text(1003));
    Label6->setText(LNG_Get_Text(999));
    tbValue->setToolTip(LNG_Get_Text(1006));
    cdRead->setText(LNG_Get_Text(992));
    cdReadByte->setText(LNG_Get_Text(996));
    cdWrite->setText(LNG_Get_Text(995));
    cdWrite->setToolTip(LNG_Get_Text(997));
    cdWriteAll->setText(LNG_Get_Text(1000));
    Label3->setText(LNG_Get_Text(994));
    Label4->setText(LNG_Get_Text(993));
    auto& s = eepromValuesService();
    s.enableControls = [this](bool enable) { EEPROM_Enable_Controls(enable); };
    s.Form_Load();
    // The fresh state goes to the controls with no toState before it, which would overwrite that
    // state with what the form holds.
    fromState();
    resize(560, 560);
}

// Copies raw control contents only. The element size and address mapping are not derived here;
// they change through the service's click methods.
void frmEEPROMValues::toState()
{
    auto& c = eepromValuesService().c;
    c.mode = opMode[1]->isChecked() ? 1 : 0;
    // With no type button checked, the index keeps its earlier value.
    for (int i = 0; i < 3; ++i)
        if (opType[size_t(i)]->isChecked())
            c.typeIndex = i;
    c.signedBox = chSigned->isChecked();
    c.format = opFormat[1]->isChecked() ? 1 : 0;
    c.logActive = chLogActive->isChecked();
    c.logFile = tbLogFile->text();
    c.logFormat = opLog[0]->isChecked() ? 0 : 1;
    c.address = tbAddress->text();
    c.length = tbLength->text();
    c.value = tbValue->text();
    c.values = fromBox(tbValues->toPlainText());
}

void frmEEPROMValues::fromState()
{
    const auto& c = eepromValuesService().c;
    // The state's numbers index the arrays unchecked, so mode and format must stay 0 or 1 and the
    // type 0 to 2; the service's click methods keep mode and type within that.
    opMode[size_t(c.mode)]->setChecked(true);
    opType[size_t(c.typeIndex)]->setChecked(true);
    for (QRadioButton* b : opType)
        b->setEnabled(c.typeEnabled);
    chSigned->setChecked(c.signedBox);
    opFormat[size_t(c.format)]->setChecked(true);
    chLogActive->setChecked(c.logActive);
    tbLogFile->setText(c.logFile);
    opLog[size_t(c.logFormat)]->setChecked(true);
    tbAddress->setText(c.address);
    tbLength->setText(c.length);
    tbValue->setText(c.value);
    const QString shown = toBox(c.values);
    // Setting the text resets the cursor, scroll position and undo history, so unchanged text is
    // left alone.
    if (tbValues->toPlainText() != shown)
        tbValues->setPlainText(shown);
}

// The copy back happens after refused actions too, and it overwrites whatever the controls held in
// the meantime.
void frmEEPROMValues::act(const std::function<void()>& op)
{
    toState();
    op();
    fromState();
}

void frmEEPROMValues::EEPROM_Enable_Controls(bool enable)
{
    for (QWidget* picture : {PictureUniversal, PictureLog, PictureEndian, PictureAddress})
        for (QWidget* w : picture->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->setEnabled(enable);
    if (enable) {
        // The loop above enables whatever it finds, so the type buttons must then return to their
        // own state, which is locked in EEPROM-User mode.
        const bool typeEnabled = eepromValuesService().c.typeEnabled;
        for (QRadioButton* b : opType)
            b->setEnabled(typeEnabled);
    }
    tbValues->setEnabled(enable);
    pbar1->setValue(0);
    pbar1->setVisible(!enable);
    if (enable)
        Timer1->stop();
    else
        Timer1->start();
    // The action blocks the event loop once it starts, so pending events run now to let the locked
    // controls and the bar appear.
    QCoreApplication::processEvents();
}

void frmEEPROMValues::Timer1_Timer()
{
    // Runs up to one below the maximum and then wraps: with a maximum of 100, 98 goes to 99 and 99
    // goes to 0.
    if (pbar1->maximum() - 1 > pbar1->value())
        pbar1->setValue(pbar1->value() + 1);
    else
        pbar1->setValue(0);
}

void frmEEPROMValues::cdRead_Click()
{
    act([] { eepromValuesService().cdRead_Click(); });
}

void frmEEPROMValues::cdReadByte_Click()
{
    act([] { eepromValuesService().cdReadByte_Click(); });
}

void frmEEPROMValues::cdWrite_Click()
{
    act([] { eepromValuesService().cdWrite_Click(); });
}

void frmEEPROMValues::cdWriteAll_Click()
{
    act([] { eepromValuesService().cdWriteAll_Click(); });
    // Done after act, since new text puts the cursor back at the start; moving it to the end
    // scrolls the last report lines into view.
    QTextCursor end = tbValues->textCursor();
    end.movePosition(QTextCursor::End);
    tbValues->setTextCursor(end);
}

bool frmEEPROMValues::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbValues->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        act([] { eepromValuesService().tbValues_DblClick(); });
        // Consumed, so the edit does not also select a word in the restored info text.
        return true;
    }
    if (watched == tbValues && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_V) {
                // Only noted here, because the edit inserts the text after this filter returns.
                // The parser needs the complete text and so waits for the key release.
                PastePending = true;
            } else if (k->key() == Qt::Key_A) {
                tbValues->selectAll();
                return true;
            }
        }
    }
    if (watched == tbValues && event->type() == QEvent::KeyRelease && PastePending) {
        // Cleared before the action, because a refusal opens a message box that runs events, and
        // another key release must not start the parser again.
        PastePending = false;
        int16_t result = 6;
        act([&result] { eepromValuesService().Auto_Settings_Paste(result); });
    }
    return QWidget::eventFilter(watched, event);
}

namespace kiv::eeprom {

void showEepromValuesWindow()
{
    TheWindow::raise(&TheWindow::newDeletedOnClose, [](frmEEPROMValues* w) {
        // The service outlives the window, and its callback holds a pointer to it. Clearing the
        // callback on destruction keeps later actions from calling a deleted window.
        QObject::connect(w, &QObject::destroyed, [] { eepromValuesService().enableControls = {}; });
        w->Form_Load();
    });
}

frmEEPROMValues* eepromValuesWindow() { return TheWindow::instance(); }

} // namespace kiv::eeprom
