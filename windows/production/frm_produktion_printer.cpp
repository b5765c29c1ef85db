// The label printer controls of the production window: connection kind, serial port, the
// printer switch, reprint, centering cross and the label-count box.
#include "windows/production/frm_produktion.h"

#include "factorydb/operators/label_def.h"
#include "production/printer/label_buttons.h"
#include "production/printer/label_job.h"
#include "production/printer/label_printer.h"
#include "records/production_globals.h"
#include "production/station/production_station.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kiv::production;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Any key pressed in the label-count box marks the counts as edited.
class KeyPressFlag : public QObject {
public:
    // The flag is held by reference, so it must outlive the filter. The parent owns the filter,
    // which therefore goes when the label-count box goes.
    KeyPressFlag(QObject* parent, int16_t& flag) : QObject(parent), m_flag(flag) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_flag = 1;
        // Passing the event on lets the box still receive the key; the filter notes the press and
        // swallows nothing.
        return QObject::eventFilter(watched, event);
    }

private:
    int16_t& m_flag;
};

// A Tag that was never set, or was reset to an empty string, reads as empty text and gives false.
bool tagIsOne(const QObject* o) { return o->property("Tag").toString() == QStringLiteral("1"); }

} // namespace

// The handlers are connected first. The stored connection kind and the port shown in the combo are
// then applied by direct calls, because nothing here is sure to raise a signal for them.
void frmProduktion::connectPrinterControls()
{
    for (int i = 0; i < 2; ++i)
        connect(opPrinter[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Changing from one radio button to the other toggles both. The test drops the one
            // going off, so opPrinter_Click runs once per change.
            if (on)
                opPrinter_Click(int16_t(i));
        });
    connect(cbCOMDrucker, &QComboBox::activated, this, [this](int) { cbCOMDrucker_Click(); });
    connect(chDrucker, &QCheckBox::toggled, this, [this](bool) { chDrucker_Click(); });
    connect(cdPrintRepeat, &QPushButton::clicked, this, [this] { cdPrintRepeat_Click(); });
    connect(cdShoot, &QPushButton::clicked, this, [this] { cdShoot_Click(); });
    tbLabelCount->installEventFilter(new KeyPressFlag(tbLabelCount, Label_Count_Edited));
    cdPrinterSettings->hide();
    opPrinter_Click(gProductionDruckerType);
    labelPrinter().setComPort(cbCOMDrucker->currentData().toInt());
}

// Index 0 is the serial printer and shows the port combo, index 1 the network printer and shows
// the address box. The index becomes the stored setting that chDrucker_Click reads to pick its
// branch.
void frmProduktion::opPrinter_Click(int16_t index)
{
    cbCOMDrucker->setVisible(index == 0);
    tbPrinter->setVisible(index == 1);
    cdPrinterSettings->hide();
    gProductionDruckerType = index;
    Save_Config_INI(QStringLiteral("ProductionDruckerType"), 1);
}

void frmProduktion::cbCOMDrucker_Click() { labelPrinter().setComPort(cbCOMDrucker->currentData().toInt()); }

// Runs on each change of the switch, whether by mouse or by code. A failed start unticks the box
// again, which enters this method a second time through the off branch.
void frmProduktion::chDrucker_Click()
{
    auto& st = productionStation();
    LabelPrinter& printer = labelPrinter();
    const bool network = gProductionDruckerType != 0;
    if (chDrucker->isChecked()) {
        // Starts at a non-zero value, so an init call that leaves the status alone counts as a
        // failure.
        int16_t status = 6;
        if (network) {
            printer.Init_TCP_Interface_Drucker(tbPrinter->text(), status);
        } else {
            printer.setComPort(cbCOMDrucker->currentData().toInt());
            printer.Init_COM_Interface_Drucker(status);
        }
        // Runs only once the connection is open. Its result takes over the status, so an error
        // here ends in the same branch as a failed connection.
        if (status == 0)
            status = DB_ADO_Probatix_Init_Label_Kenner();
        if (status == 0) {
            // The address or port is stored only after success, so a failed attempt leaves the
            // previously stored one in place.
            if (network) {
                gProductionTcpDruckerName = tbPrinter->text();
                Save_Config_INI(QStringLiteral("ProductionTcpDruckerName"), 1);
            } else {
                gProductionComDrucker = int16_t(cbCOMDrucker->currentData().toInt());
                Save_Config_INI(QStringLiteral("ProductionComDrucker"), 1);
            }
            gProductionDruckerActive = 1;
            Save_Config_INI(QStringLiteral("ProductionDruckerActive"), 1);
            setAuthorityMode(false, false);
            printerLine(LNG_Get_Text(5006) + kCrLf, 49152);
        } else {
            QString hint, suffix;
            if (network) {
                const QString host = tbPrinter->text();
                hint = LNG_Get_Text(5008).arg(host) + kCrLf + LNG_Get_Text(5009).arg(host);
            } else {
                hint = LNG_Get_Text(5010).arg(cbCOMDrucker->currentData().toInt());
                // The 16-bit unsigned cast keeps negative codes at four digits: 6 gives " (0x6)"
                // and -1 gives " (0xFFFF)". Code 8002 gets no suffix.
                if (status != 8002)
                    suffix = QStringLiteral(" (0x") + QString::number(uint16_t(status), 16).toUpper() + QStringLiteral(")");
            }
            // A MASTER user gets no error line during the first activation; the switch still goes
            // off below.
            if (!(gUser.Berechtigung == MASTER && (ActivatedOnce == 0 || m_firstActivation)))
                printerLine(LNG_Get_Text(5007).arg(suffix, hint) + kCrLf, 255);
            chDrucker->setChecked(false);   // runs the printer-off steps
            setAuthorityMode(false, false);
        }
    } else {
        if (network)
            printer.closeSocket();
        else
            printer.closeSerial();
        // With Tag at "1" the connection closes but the stored setting stays active, so
        // printerOnForFaMode can switch the printer on again later.
        if (!tagIsOne(chDrucker)) {
            gProductionDruckerActive = 0;
            Save_Config_INI(QStringLiteral("ProductionDruckerActive"), 1);
        }
        setAuthorityMode(false, false);
    }
    // Read from the box, not from the branch taken, since a failed start has unticked it by now.
    st.gPrinterActive = chDrucker->isChecked() ? 1 : 0;
}

void frmProduktion::printerLine(const QString& text, int32_t colour)
{
    produktion_richtext(text, colour, false, 9, false);
    if (m_keepLoadNotes)
        m_loadNotes.push_back({text, colour});
}

// Starts a recording: until showLoadNotes ends it, printerLine keeps a copy of each line it
// writes.
void frmProduktion::beginLoadNotes()
{
    m_loadNotes.clear();
    m_keepLoadNotes = true;
}

void frmProduktion::showLoadNotes(bool again)
{
    m_keepLoadNotes = false;
    // The notes are moved to a local list and the member is cleared, so the next recording starts
    // empty whether or not they are shown again.
    const std::vector<LoadNote> notes = std::move(m_loadNotes);
    m_loadNotes.clear();
    if (again)
        for (const LoadNote& n : notes)
            produktion_richtext(n.text, n.colour, false, 9, false);
}

// The connection settings can be changed only in FA mode with the printer off, so the kind and
// address stay fixed while a connection is open. lockAll overrides everything else.
void frmProduktion::printerAuthority(bool lockAll)
{
    const bool fa = gFA_Mode == 1;
    const bool on = chDrucker->isChecked();
    chDrucker->setEnabled(fa && !lockAll);
    cbCOMDrucker->setEnabled(fa && !on && !lockAll);
    for (QWidget* w : std::initializer_list<QWidget*>{cdShoot, tbLabelCount, cdPrintRepeat})
        w->setEnabled(on && !lockAll);
    for (QWidget* w : std::initializer_list<QWidget*>{opPrinter[0], opPrinter[1], tbPrinter, cdPrinterSettings})
        w->setEnabled(fa && !on && !lockAll);
}

void frmProduktion::printerOnForFaMode()
{
    if (gProductionDruckerActive != 1 || chDrucker->isChecked())
        return;
    const bool network = gProductionDruckerType != 0;
    // A network printer needs an address in the box. A serial one needs the stored port to be the
    // one selected in the combo, so another port is not opened in its place.
    if (network ? !tbPrinter->text().isEmpty()
                : cbCOMDrucker->count() > 0 && cbCOMDrucker->currentData().toInt() == gProductionComDrucker)
        chDrucker->setChecked(true);
}

void frmProduktion::printerOffKeepingTheChoice()
{
    if (!chDrucker->isChecked())
        return;
    // The Tag must be set before the box is unticked, because the handler runs inside setChecked.
    // It is emptied afterwards so that a later switch-off by the user is stored again.
    chDrucker->setProperty("Tag", QStringLiteral("1"));
    chDrucker->setChecked(false);
    chDrucker->setProperty("Tag", QString());
}

int16_t frmProduktion::printerCheckLabelCount(QString& errText)
{
    int16_t status = 0;
    Check_Label_Count(Label_Count_Edited, tbLabelCount->text(), errText, status);
    return status;
}

void frmProduktion::cdPrintRepeat_Click() { Label_Reprint(m_reprint, Label_Count_Edited, tbLabelCount->text()); }

void frmProduktion::cdShoot_Click() { Label_Centering_Cross(); }
