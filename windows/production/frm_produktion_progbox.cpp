/*
 * Ties the production window's CAN switch, box switch, relay buttons, bootloader-pin boxes and
 * baud combo to the functions in kiv::production. The constructor takes the window's controls,
 * finds or creates the pin boxes and connects the signals. The two switch handlers are given the
 * panel itself, so they can read and set the boxes through its view methods. Calls back to the
 * window, such as the logout counter and the user baud register, go through m_port. The controls
 * are borrowed pointers and must live as long as the panel.
 */
#include "windows/production/frm_produktion_progbox.h"

#include "windows/production/manual_baudrate.h"
#include "production/relaymatrix/relay_matrix_modes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <type_traits>

namespace {

// A null colour clears the style sheet, which brings back the normal look.
void look(QCheckBox* box, const char* colour, bool bold)
{
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
    box->setStyleSheet(colour ? QStringLiteral("QCheckBox { color: %1; }").arg(QLatin1String(colour)) : QString());
}

// Returns the named child if the parent already has one, leaving its text alone; otherwise creates
// it under that name, so a second panel on the same frame finds it again.
template <typename T>
T* childOrNew(QWidget* parent, const char* name, const QString& text = {})
{
    if (T* found = parent->findChild<T*>(QLatin1String(name)))
        return found;
    T* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    if constexpr (std::is_same_v<T, QCheckBox>)
        w->setText(text);
    // In a grid the new control gets a row of its own: with rows 0 to 2 in use, rowCount() is 3
    // and the control goes to row 3.
    if (auto* grid = qobject_cast<QGridLayout*>(parent->layout()))
        grid->addWidget(w, grid->rowCount(), 0);
    else if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

} // namespace

frmProduktionProgBox::frmProduktionProgBox(QWidget* window, const ProgBoxControls& c, ProgBoxWindowPort port)
    : QObject(window), m_port(std::move(port)), chCANAktiv(c.chCANAktiv), chProgBox(c.chProgBox),
      cdRelaisMatrixON(c.cdRelaisMatrixON), cdRelaisMatrixOFF(c.cdRelaisMatrixOFF),
      chRelaisMatrixHWBL(c.chRelaisMatrixHWBL), cbBaudrate(c.cbBaudrate)
{
    setObjectName(QStringLiteral("frmProduktionProgBox"));
    QWidget* edit = c.edit ? c.edit : window;
    chRM_HWBLChange = childOrNew<QCheckBox>(edit, "chRM_HWBLChange", QStringLiteral("HW-BL Pin ändern"));
    tbRM_HWBLPin = childOrNew<QLineEdit>(edit, "tbRM_HWBLPin");
    chRM_HWBLGND = childOrNew<QCheckBox>(edit, "chRM_HWBLGND", QStringLiteral("HW-BL GND"));
    // toggled fires only on a change, so the starting state of the two dependent controls is set
    // by hand.
    tbRM_HWBLPin->setEnabled(chRM_HWBLChange->isChecked());
    chRM_HWBLGND->setEnabled(chRM_HWBLChange->isChecked());

    // A null receiver drops each connection made to this signal, so these two lines must come
    // before the connects below. Otherwise an earlier handler would run beside the new one.
    disconnect(chCANAktiv, &QCheckBox::toggled, nullptr, nullptr);
    disconnect(chProgBox, &QCheckBox::toggled, nullptr, nullptr);
    connect(chCANAktiv, &QCheckBox::toggled, this, [this](bool) { kiv::production::chCANAktiv_Click(*this); });
    connect(chProgBox, &QCheckBox::toggled, this, [this](bool) { kiv::production::chProgBox_Click(*this); });
    connect(cdRelaisMatrixON, &QPushButton::clicked, this, [this] {
        kiv::production::relayButtonClick(RM_CONNECT_ALL, chRelaisMatrixHWBL->isChecked());
        resetLogoutCounter();
    });
    connect(cdRelaisMatrixOFF, &QPushButton::clicked, this, [this] {
        kiv::production::relayButtonClick(RM_DISCONNECT_ALL, chRelaisMatrixHWBL->isChecked());
        resetLogoutCounter();
    });
    connect(chRM_HWBLChange, &QCheckBox::toggled, this, [this](bool on) {
        tbRM_HWBLPin->setEnabled(on);
        chRM_HWBLGND->setEnabled(on);
        resetLogoutCounter();
    });
    connect(chRelaisMatrixHWBL, &QCheckBox::toggled, this, [this] { resetLogoutCounter(); });
    connect(chRM_HWBLGND, &QCheckBox::toggled, this, [this] { resetLogoutCounter(); });
    connect(tbRM_HWBLPin, &QLineEdit::textChanged, this, [this] { resetLogoutCounter(); });
    connect(cbBaudrate, &QComboBox::currentIndexChanged, this, [this](int) { cbBaudrate_Click(); });

    // The two looks work in opposite ways: CAN is red and bold while switched off, the box green
    // and bold while switched on.
    setCanLook(!chCANAktiv->isChecked());
    setBoxLook(chProgBox->isChecked());
    // Hidden until the operator's rights are applied at the first activation.
    for (QWidget* w : std::initializer_list<QWidget*>{cdRelaisMatrixON, cdRelaisMatrixOFF, chRelaisMatrixHWBL})
        w->setVisible(false);
}

// Finds the panel by the object name set in the constructor, so the two texts must stay the same.
frmProduktionProgBox* frmProduktionProgBox::of(QObject* window)
{
    return window ? window->findChild<frmProduktionProgBox*>(QStringLiteral("frmProduktionProgBox")) : nullptr;
}

bool frmProduktionProgBox::canChecked() const { return chCANAktiv->isChecked(); }
void frmProduktionProgBox::setCanChecked(bool on) { chCANAktiv->setChecked(on); }
bool frmProduktionProgBox::boxChecked() const { return chProgBox->isChecked(); }
void frmProduktionProgBox::setBoxChecked(bool on) { chProgBox->setChecked(on); }
void frmProduktionProgBox::setCanLook(bool redBold) { look(chCANAktiv, redBold ? "#ff0000" : nullptr, redBold); }
void frmProduktionProgBox::setBoxLook(bool greenBold) { look(chProgBox, greenBold ? "#008000" : nullptr, greenBold); }
void frmProduktionProgBox::unlockAuthority() { m_port.unlockAuthority(); }
void frmProduktionProgBox::resetLogoutCounter() { m_port.resetLogoutCounter(); }

void frmProduktionProgBox::cbBaudrate_Click()
{
    const int index = cbBaudrate->currentIndex();
    // The index is -1 when the combo is emptied or its selection removed, and there is no item to
    // work on.
    if (index < 0)
        return;
    // The register is passed by reference, so a manually entered rate can land in the window's own
    // value. The lambda turns the 0 that Get_Manual_Baudrate returns on success into true.
    const kiv::production::BaudClick c = kiv::production::cbBaudrateClick(
        cbBaudrate->property("Tag").toString(), cbBaudrate->itemData(index).toInt(), m_port.userBaudRegister(),
        [](int32_t& reg, int32_t start) { return Get_Manual_Baudrate(reg, start) == 0; });
    // An ignored change also leaves the logout counter alone, so it does not count as operator
    // activity.
    if (c.ignored)
        return;
    if (c.setText)
        cbBaudrate->setItemText(index, c.text);
    if (c.setToolTip)
        cbBaudrate->setToolTip(c.toolTip);
    resetLogoutCounter();
}
