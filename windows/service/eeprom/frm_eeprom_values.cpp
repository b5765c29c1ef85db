#include "windows/service/eeprom/frm_eeprom_values.h"

#include "windows/service/eeprom/eeprom_values.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using kiv::eeprom::eepromValuesService;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmEEPROMValues>;

QString toBox(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QString fromBox(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

template <size_t N>
QButtonGroup* group(QWidget* owner, std::array<QRadioButton*, N>& buttons, const char* name, QLayout* into,
                    const QStringList& captions)
{
    auto* g = new QButtonGroup(owner);
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(captions.value(int(i)), owner);
        buttons[i]->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        g->addButton(buttons[i], int(i));
        into->addWidget(buttons[i]);
    }
    return g;
}
} // namespace

frmEEPROMValues::frmEEPROMValues(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEEPROMValues"));
    auto* v = new QVBoxLayout(this);
    auto* frUniversal = new QGroupBox(this);
    frUniversal->setObjectName(QStringLiteral("frUniversal"));
    auto* fu = new QVBoxLayout(frUniversal);

    PictureAddress = new QWidget(frUniversal);
    PictureAddress->setObjectName(QStringLiteral("PictureAddress"));
    auto* pa = new QHBoxLayout(PictureAddress);
    pa->setContentsMargins(0, 0, 0, 0);
    auto* modeGroup = group(this, opMode, "opMode", pa, {QStringLiteral("Normal"), QString()});
    pa->addStretch();
    fu->addWidget(PictureAddress);

    PictureUniversal = new QWidget(frUniversal);
    PictureUniversal->setObjectName(QStringLiteral("PictureUniversal"));
    auto* pu = new QGridLayout(PictureUniversal);
    pu->setContentsMargins(0, 0, 0, 0);
    Label3 = new QLabel(PictureUniversal);
    Label4 = new QLabel(PictureUniversal);
    Label6 = new QLabel(PictureUniversal);
    Label7 = new QLabel(QStringLiteral("Typ:"), PictureUniversal);
    tbAddress = new QLineEdit(PictureUniversal);
    tbAddress->setObjectName(QStringLiteral("tbAddress"));
    tbLength = new QLineEdit(QStringLiteral("50"), PictureUniversal);
    tbLength->setObjectName(QStringLiteral("tbLength"));
    tbValue = new QLineEdit(QStringLiteral("0"), PictureUniversal);
    tbValue->setObjectName(QStringLiteral("tbValue"));
    chSigned = new QCheckBox(QStringLiteral("signed"), PictureUniversal);
    chSigned->setObjectName(QStringLiteral("chSigned"));
    pu->addWidget(Label3, 0, 0);
    pu->addWidget(tbAddress, 0, 1);
    pu->addWidget(Label4, 1, 0);
    pu->addWidget(tbLength, 1, 1);
    pu->addWidget(Label6, 2, 0);
    pu->addWidget(tbValue, 2, 1);
    pu->addWidget(Label7, 3, 0);
    auto* types = new QHBoxLayout();
    auto* typeGroup = group(PictureUniversal, opType, "opType", types,
                            {QStringLiteral("uint8"), QStringLiteral("uint16"), QStringLiteral("uint32")});
    types->addWidget(chSigned);
    pu->addLayout(types, 3, 1);
    cdRead = new QPushButton(PictureUniversal);
    cdRead->setObjectName(QStringLiteral("cdRead"));
    cdReadByte = new QPushButton(PictureUniversal);
    cdReadByte->setObjectName(QStringLiteral("cdReadByte"));
    cdWrite = new QPushButton(PictureUniversal);
    cdWrite->setObjectName(QStringLiteral("cdWrite"));
    cdWriteAll = new QPushButton(PictureUniversal);
    cdWriteAll->setObjectName(QStringLiteral("cdWriteAll"));
    auto* buttons = new QHBoxLayout();
    for (QPushButton* b : {cdRead, cdReadByte, cdWrite, cdWriteAll})
        buttons->addWidget(b);
    pu->addLayout(buttons, 4, 0, 1, 2);
    fu->addWidget(PictureUniversal);

    PictureEndian = new QWidget(frUniversal);
    PictureEndian->setObjectName(QStringLiteral("PictureEndian"));
    auto* pe = new QHBoxLayout(PictureEndian);
    pe->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(PictureEndian);
    pe->addWidget(Label2);
    group(PictureEndian, opFormat, "opFormat", pe,
          {QStringLiteral("Motorola, big endian"), QStringLiteral("Intel, little endian")});
    pe->addStretch();
    fu->addWidget(PictureEndian);

    PictureLog = new QWidget(frUniversal);
    PictureLog->setObjectName(QStringLiteral("PictureLog"));
    auto* pl = new QHBoxLayout(PictureLog);
    pl->setContentsMargins(0, 0, 0, 0);
    chLogActive = new QCheckBox(PictureLog);
    chLogActive->setObjectName(QStringLiteral("chLogActive"));
    Label1 = new QLabel(PictureLog);
    tbLogFile = new QLineEdit(QStringLiteral("log1.txt"), PictureLog);
    tbLogFile->setObjectName(QStringLiteral("tbLogFile"));
    pl->addWidget(chLogActive);
    pl->addWidget(Label1);
    pl->addWidget(tbLogFile);
    group(PictureLog, opLog, "opLog", pl, {QString(), QStringLiteral("Text")});
    fu->addWidget(PictureLog);
    v->addWidget(frUniversal);

    tbValues = new QPlainTextEdit(this);
    tbValues->setObjectName(QStringLiteral("tbValues"));
    tbValues->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbValues->setLineWrapMode(QPlainTextEdit::NoWrap);
    tbValues->installEventFilter(this);
    tbValues->viewport()->installEventFilter(this);
    v->addWidget(tbValues, 1);
    pbar1 = new QProgressBar(this);
    pbar1->setObjectName(QStringLiteral("pbar1"));
    pbar1->setMaximum(100);
    pbar1->setTextVisible(false);
    pbar1->hide();
    v->addWidget(pbar1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(20);

    connect(Timer1, &QTimer::timeout, this, &frmEEPROMValues::Timer1_Timer);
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
    fromState();
    resize(560, 560);
}

void frmEEPROMValues::toState()
{
    auto& c = eepromValuesService().c;
    c.mode = opMode[1]->isChecked() ? 1 : 0;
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
    if (tbValues->toPlainText() != shown)
        tbValues->setPlainText(shown);
}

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
    QCoreApplication::processEvents();
}

void frmEEPROMValues::Timer1_Timer()
{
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
    QTextCursor end = tbValues->textCursor();
    end.movePosition(QTextCursor::End);
    tbValues->setTextCursor(end);
}

bool frmEEPROMValues::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbValues->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        act([] { eepromValuesService().tbValues_DblClick(); });
        return true;
    }
    if (watched == tbValues && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_V) {
                PastePending = true;
            } else if (k->key() == Qt::Key_A) {
                tbValues->selectAll();
                return true;
            }
        }
    }
    if (watched == tbValues && event->type() == QEvent::KeyRelease && PastePending) {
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
        QObject::connect(w, &QObject::destroyed, [] { eepromValuesService().enableControls = {}; });
        w->Form_Load();
    });
}

frmEEPROMValues* eepromValuesWindow() { return TheWindow::instance(); }

} // namespace kiv::eeprom
