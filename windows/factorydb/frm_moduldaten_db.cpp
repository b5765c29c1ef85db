/*
 * Builds the window that shows factory data in two columns, the module's (0) and the database's
 * (1), and passes user actions on to a FactoryDataForm. The field table ties record fields to
 * controls by object name; build() resolves these names once, and column() and showColumn() then
 * carry values between the controls and a FactoryDataColumn. The form calls back through the view
 * methods to fill the product list, show progress and lock controls. A fresh opening runs in a
 * fixed order: Form_Load sets defaults, the window is shown, and a deferred Form_Activate reads
 * and switches the database on. The global gModuldatenDBLoaded and the form's ActivatedOnce and
 * ListShownOnce record how far that has gone, and closeEvent resets them.
 */
#include "windows/factorydb/frm_moduldaten_db.h"

#include "can/can_baud_combo.h"
#include "can/can_baud_table.h"
#include "factorydb/factory_data_fields.h"
#include "flasher/protocol/protocol_globals.h"
#include "graph/graph_globals.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/production_port.h"
#include "shell/helpers/control_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

using namespace kiv::factorydb;
using namespace kiv::factorydb::window;

namespace {

using WD = WERKSDATEN_STR;

// The control of the form with the object name the field table gives.
template <class W>
W* namedControl(QWidget* form, const char* name)
{
    // The lookup needs both the object name and the widget class to match, so renaming a control
    // in the form without changing the field table ends the program while the window is being
    // built, not later through a null pointer.
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("frmModuldatenDB: no control %s of the kind the field table binds", name);
    return w;
}

const char* kRed = "background-color: rgb(255,128,128);";
const char* kBaudRed = "background-color: rgb(255,192,192);";

QString tx(int16_t id) { return LNG_Get_Text(id); }

// Clearing the mark removes the widget's whole style sheet, so a control marked this way cannot
// also keep a style of its own.
void setRed(QWidget* w, bool red, const char* style = kRed) { w->setStyleSheet(red ? QString::fromLatin1(style) : QString()); }

} // namespace

// The form object is made in the initialiser list, before setupUi has run, so none of the controls
// exist yet while its constructor executes. It must exist before build(), whose handlers use
// m_form.
frmModuldatenDB::frmModuldatenDB() : m_form(std::make_unique<FactoryDataForm>(*this))
{
    setObjectName(QStringLiteral("frmModuldatenDB"));
    build();
}

frmModuldatenDB::~frmModuldatenDB() = default;

int16_t frmModuldatenDB::FromProduction() const { return m_form->FromProduction; }
// Form_Load reads this value to decide what is hidden, so it has to be set before the window is
// loaded. closeEvent puts it back to 0.
void frmModuldatenDB::setFromProduction(int16_t v) { m_form->FromProduction = v; }

void frmModuldatenDB::LngPtrn_NewConst_frmModuldatenDB()
{
    txtBusy = tx(1441);
    txtNoCan = tx(1442);
    txtDownload = tx(1443);
}

// Runs once, from the constructor. setupUi comes first because everything after it copies or looks
// up control pointers.
void frmModuldatenDB::build()
{
    setupUi(this);
    // the key handlers search what was typed: no completion puts other text in the box
    cbProducts->setCompleter(nullptr);

    // Controls that come in rows (element 0 module column, 1 database column).
    opFilterRM = {opFilterRM_0, opFilterRM_1, opFilterRM_2};
    tbSN = {tbSN_0, tbSN_1};
    tbFA = {tbFA_0, tbFA_1};
    const auto& fields = factoryDataFields();
    // Fields with no control in a column, or with one that needs special handling, are skipped
    // here. Each binding keeps the table row i, which column() and showColumn() use as the index
    // into the fields of a FactoryDataColumn, so both sides share one numbering even where a
    // column lacks some rows.
    for (int s = 0; s < 2; ++s) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const FactoryDataField& f = fields[i];
            if (!controlIn(f, s) || !plainlyBound(f))
                continue;
            if (f.binding == ControlBinding::Check) {
                m_bound[size_t(s)].push_back({i, nullptr, namedControl<QCheckBox>(this, controlIn(f, s))});
            } else {
                m_bound[size_t(s)].push_back({i, namedControl<QLineEdit>(this, controlIn(f, s)), nullptr});
                // Relay pin boxes are also collected in a list of their own, so that Form_Load can
                // give them a tooltip and setElementsDisabled can lock them together.
                if (f.binding == ControlBinding::RelayPin)
                    tbRM_P.push_back(m_bound[size_t(s)].back().edit);
            }
        }
        // These two combos are not moved by the generic loops of column() and showColumn(): one
        // carries a number in its item data, the other uses its position. They are therefore kept
        // as separate members.
        cbBaudrate[size_t(s)] = namedControl<QComboBox>(this, controlIn(fields[factoryDataFieldRow(&WD::Baudrate)], s));
        cbBLCANBus[size_t(s)] =
            namedControl<QComboBox>(this, controlIn(fields[factoryDataFieldRow(&WD::Bootloader_CAN_Bus)], s));
    }
    tbCanID1 = {tbCanID1_0, tbCanID1_1, tbCanID1_2, tbCanID1_3, tbCanID1_4, tbCanID1_5, tbCanID1_6, tbCanID1_7};
    tbCanID2 = {tbCanID2_0, tbCanID2_1, tbCanID2_2, tbCanID2_3, tbCanID2_4, tbCanID2_5, tbCanID2_6, tbCanID2_7};
    obCanExt1 = {obCanExt1_0, obCanExt1_1};
    obCanExt2 = {obCanExt2_0, obCanExt2_1};
    lbPoint1 = {lbPoint1_0, lbPoint1_1, lbPoint1_2};
    lbPoint2 = {lbPoint2_0, lbPoint2_1, lbPoint2_2};
    tbResetReason = {tbResetReason_0, tbResetReason_1, tbResetReason_2, tbResetReason_3, tbResetReason_4};

    // Captions from the text table.
    const std::pair<QLabel*, int16_t> captions[] = {
        {lbBezeichnung, 1519}, {lbBezeichnung_1, 1519}, {Label1, 1516}, {Label1_1, 1516}, {Label8, 1515},
        {Label8_1, 1515}, {Label9, 1514}, {Label9_1, 1514}, {Label10, 1513}, {Label10_1, 1513},
        {Label11, 1512}, {Label11_1, 1512}, {Label12, 1511}, {Label12_1, 1511}, {Label13, 1510},
        {Label13_1, 1510}, {Label14, 1509}, {Label14_1, 1509}, {Label15, 1508}, {Label15_1, 1508},
        {Label16, 1507}, {Label17, 1506}, {Label18, 1517}, {Label19, 1505}, {Label20, 1504},
        {Label21, 1503}, {Label22, 1502}, {Label23, 1501}, {Label24, 1500}, {lbPEMicroImage, 1499},
        {lbMultiplexType, 1498}, {lbSleepType, 1497}};
    // These captions are read once, when the window is built, while those in Form_Load are read
    // again with each load.
    for (const auto& [label, id] : captions)
        label->setText(tx(id));

    // Choosing a filter mode only stores it; the list changes when applyFilter runs. The clicked
    // signal does not fire on setChecked, which is why Form_Load sets RMFilterMode itself next to
    // checking the first option.
    for (int i = 0; i < 3; ++i)
        connect(opFilterRM[size_t(i)], &QRadioButton::clicked, this, [this, i] { m_form->RMFilterMode = int16_t(i); });
    for (int s = 0; s < 2; ++s) {
        auto& boxes = s == 0 ? tbCanID1 : tbCanID2;
        // textEdited fires for typing but not for setText, so digitChanged can correct a box
        // without calling itself, and showColumn can write digits without setting off the
        // correction.
        for (int i = 0; i < 8; ++i)
            connect(boxes[size_t(i)], &QLineEdit::textEdited, this, [this, s, i] { digitChanged(s, i); });
        auto& opts = s == 0 ? obCanExt1 : obCanExt2;
        for (int o = 0; o < 2; ++o)
            connect(opts[size_t(o)], &QRadioButton::clicked, this, [this, s, o] { extClicked(s, o); });
    }
    tiStat = new QTimer(this);
    tiStat->setObjectName(QStringLiteral("tiStat"));
    tiStat->setSingleShot(true);
    connect(tiStat, &QTimer::timeout, this, [this] { lbStat->hide(); });

    // Select-all on focus; the label and routine boxes keep the cursor where it is clicked.
    QList<QLineEdit*> selectAll;
    // Boxes bound as CheckedText are left out, and so is the editor of cbProducts, which
    // eventFilter excludes as well.
    for (int s = 0; s < 2; ++s) {
        selectAll << tbSN[size_t(s)] << tbFA[size_t(s)];
        for (const BoundControl& b : m_bound[size_t(s)])
            if (b.edit && fields[b.row].binding != ControlBinding::CheckedText)
                selectAll << b.edit;
    }
    for (auto* e : tbCanID1)
        selectAll << e;
    for (auto* e : tbCanID2)
        selectAll << e;
    for (auto* e : tbResetReason)
        selectAll << e;
    selectAll << tbResetCounter << tbProg_State << tbSW_Version << tbBL_Version << tbLibrary_Version << tbuC_Type
              << tbHW_CAN_Active;
    for (auto* e : selectAll)
        e->installEventFilter(this);
    // Enter reaches the combo from the keyboard, its editor when sent there
    cbProducts->installEventFilter(this);
    // lineEdit() is null for a combo that is not editable, so cbProducts must stay editable in the
    // form design.
    cbProducts->lineEdit()->installEventFilter(this);

    // Events.
    connect(chDBActive, &QCheckBox::clicked, this, [this] { dbActiveClicked(); });
    // The item data holds the index in the full product list, which differs from the position in
    // the combo once a filter has shortened it. For example, the entry at position 2 may stand for
    // list index 17, and 17 is what the form gets.
    connect(cbProducts, qOverload<int>(&QComboBox::activated), this, [this](int pos) {
        if (m_loading || pos < 0)
            return;
        m_form->chooseEntry(cbProducts->itemData(pos).toInt());
        updateDeleteEnabled();
    });
    connect(cbProducts, &QComboBox::editTextChanged, this, [this] { updateDeleteEnabled(); });
    connect(cdTBFilter, &QPushButton::clicked, this, [this] { applyFilter(); });
    connect(tbDBFilter, &QLineEdit::returnPressed, this, [this] { applyFilter(); });
    connect(cdClearFilter, &QPushButton::clicked, this, [this] {
        tbDBFilter->clear();
        applyFilter();
    });
    connect(chCaseSensitive, &QCheckBox::toggled, this, [this](bool on) { m_form->caseSensitive = on; });
    // Unlike clicked, this signal also fires when code changes the selection, so the red mark
    // follows showColumn and Form_Load too.
    connect(cbTraceCodes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { traceCodesChanged(); });
    connect(chHW_BL_Active, &QCheckBox::clicked, this, [this] { hwBlClicked(); });
    connect(cdSave, &QPushButton::clicked, this, [this] { guarded(cdSave, [this] { m_form->cdSave(); }); });
    connect(cdDelete, &QPushButton::clicked, this, [this] { guarded(cdDelete, [this] { m_form->cdDelete(); }); });
    // The form works on a copy of the database column, and the controls are rewritten only when it
    // returns true. Otherwise what the user has entered stays as it is.
    connect(cdCopyRMData, &QPushButton::clicked, this, [this] {
        FactoryDataColumn col = column(1);
        if (m_form->cdCopyRMData(col))
            showColumn(1, col);
    });
    connect(cdModuldataRead, &QPushButton::clicked, this,
            [this] { guarded(cdModuldataRead, [this] { m_form->moduleRead(); }); });
    connect(cdModuldataWrite, &QPushButton::clicked, this,
            [this] { guarded(cdModuldataWrite, [this] { m_form->moduleWrite(); }); });
    connect(cdDataToDB, &QPushButton::clicked, this, [this] { m_form->dataToDb(); });
    connect(cdDataToModul, &QPushButton::clicked, this, [this] { m_form->dataToModule(); });
    connect(cdModuleReset, &QPushButton::clicked, this, [this] { m_form->moduleReset(); });
    connect(cdEEPROMData, &QPushButton::clicked, this,
            [] { kiv::windows::showWindow(kiv::windows::Window::frmEEPROMValues); });
    connect(cdInfosPortBit, &QPushButton::clicked, this, [this] { m_form->infoPortBit(gGraphBasePath); });
    connect(cdInfosRMAdapter, &QPushButton::clicked, this, [this] { m_form->infoRmAdapter(cbRM_Adapter->currentText()); });
    const std::pair<QPushButton*, ModuleCommand> cmds[] = {{cdStartKIVProgramm, ModuleCommand::StartKiv},
                                                           {cdStartUserProgramm, ModuleCommand::StartUser},
                                                           {cdStopKIVProgramm, ModuleCommand::StopKiv},
                                                           {cdStopUserProgramm, ModuleCommand::StopUser},
                                                           {cdRestartModule, ModuleCommand::Restart}};
    // The button and command are copied to plain variables because C++17 does not allow a lambda
    // to capture structured bindings.
    for (const auto& [b, c] : cmds) {
        QPushButton* button = b;
        const ModuleCommand cmd = c;
        connect(button, &QPushButton::clicked, this,
                [this, button, cmd] { guarded(button, [this, cmd] { m_form->moduleCommand(cmd); }); });
    }
    connect(cdProgSperre, &QPushButton::clicked, this, [this] { guarded(cdProgSperre, [this] { m_form->releaseLock(); }); });
}

// Runs an action with its button disabled, so that a second click cannot start it again while the
// action lets events through. The same events could destroy the window, hence the QPointer: the
// window is touched afterwards only if the button, its child, still exists.
void frmModuldatenDB::guarded(QPushButton* b, const std::function<void()>& fn)
{
    QPointer<QPushButton> guard(b);
    b->setEnabled(false);
    fn();
    if (guard) {
        guard->setEnabled(true);
        // The delete button may only be enabled while an entry is chosen, and deleting can leave
        // none, so its state is worked out anew.
        if (guard == cdDelete)
            updateDeleteEnabled();
        // Disabling a button that has the focus makes Qt pass it on to another control, so it is
        // handed back here.
        if (guard->isEnabled() && isVisible())
            guard->setFocus();
    }
}

// Puts every load back to the same starting state. showFactoryDataWindow calls it before show()
// when gModuldatenDBLoaded is 0, and FromProduction must already have its value by then.
void frmModuldatenDB::Form_Load()
{
    setWindowTitle(tx(1481));
    cdModuleReset->setText(tx(1518));
    chStopTestprogram->setText(tx(1495));
    cdModuldataWrite->setText(tx(1494));
    cdModuldataRead->setText(tx(1493));
    chDBActive->setText(tx(1492));
    cdDelete->setText(tx(1491));
    cdRestartModule->setText(tx(1490));
    cdRestartModule->setToolTip(tx(1489));
    cdStopUserProgramm->setText(tx(1488));
    cdStartUserProgramm->setText(tx(1487));
    cdProgSperre->setText(tx(1486));
    cdProgSperre->setToolTip(tx(1485));
    cdStopKIVProgramm->setText(tx(1484));
    cdStartKIVProgramm->setText(QStringLiteral("Start KIV"));
    chHW_BL_Active->setText(tx(1483));
    cdEEPROMData->setText(tx(1482));
    lbDBLoad->setText(tx(1496));
    LngPtrn_NewConst_frmModuldatenDB();
    resize(750, 785);
    extClicked(0, 1);
    extClicked(1, 1);
    CAN_Baud_Table_Init();
    for (auto* cb : cbBaudrate) {
        cb->clear();
        Combobox_CAN_Fill(cb, 0);
        // Preselects 125k in two steps: the text is turned into its baud number, and the entry is
        // then selected by that number, so the code does not depend on the position in the list.
        QVariant v = QStringLiteral("125k");
        QString err = QStringLiteral(" ");
        int16_t user = 0;
        int16_t nr = int16_t(Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, v, err, user).toInt());
        int16_t mode = 0;
        int32_t reg = 0;
        Combobox_CAN_Select(cb, nr, mode, reg);
    }
    for (auto* cb : cbBLCANBus) {
        cb->clear();
        for (int i = 0; i < 5; ++i)
            cb->addItem(QStringLiteral("CAN") + QString::number(i));
        cb->setCurrentIndex(0);
    }
    cbCOPTimeout->clear();
    cbCOPTimeout->addItems({QStringLiteral("0 (disabled)"), QStringLiteral("1 (unallowed)"),
                            QStringLiteral("2 (S08 256ms)"), QStringLiteral("3 (S08 1024ms)"),
                            QStringLiteral("4 (S12 131ms)"), QStringLiteral("5 (S12 524ms)"),
                            QStringLiteral("6 (S12 1049ms)"), QStringLiteral("7 (S12 2097ms)")});
    cbCANHWType->clear();
    cbCANHWType->addItems({QStringLiteral("CAN-HS"), QStringLiteral("CAN-LS"), QStringLiteral("CAN-SW")});
    pbProgress->hide();
    lbDBLoad->hide();
    lbStat->hide();
    // When opened from production, the module side, the transfer buttons and the filter are
    // hidden, leaving the database column to work with.
    const bool production = m_form->FromProduction == 1;
    frModule->setVisible(!production);
    frModuleFunctions->setVisible(!production);
    cdDataToDB->setVisible(!production);
    cdDataToModul->setVisible(!production);
    cdEEPROMData->setVisible(!production);
    frDBFilter->setVisible(!production);
    cbProducts->setEnabled(!production);
    cbRM_Adapter->clear();
    cbRM_CAN_Type->clear();
    // A result of 0 means the configuration was read. On anything else both combos stay empty, and
    // showColumn then falls back to writing plain text into them.
    if (productionPort().initAdapterCfg() == 0) {
        cbRM_Adapter->addItems(productionPort().adapterComboEntries());
        cbRM_CAN_Type->addItems(productionPort().canTypeComboEntries());
        cbRM_Adapter->setCurrentIndex(0);
        cbRM_CAN_Type->setCurrentIndex(0);
    }
    for (auto* e : tbRM_P)
        e->setToolTip(QStringLiteral("Tatsächliche Pin-Nr des Steckers, ggf. auflisten mit Komma getrennt. Keine "
                                     "Angabe wenn ohne Funktion"));
    // The entries 0 to 5 are added in order so that the position equals the number. Position 0 is
    // marked red by traceCodesChanged, so the start value is 1.
    cbTraceCodes->clear();
    for (int i = 0; i <= 5; ++i)
        cbTraceCodes->addItem(QString::number(i));
    cbTraceCodes->setCurrentIndex(1);
    // setChecked does not emit clicked, so dbActiveClicked does not run here. The controls that
    // depend on the database are therefore disabled by hand below.
    chDBActive->setChecked(false);
    chCaseSensitive->setChecked(false);
    opFilterRM[0]->setChecked(true);
    m_form->RMFilterMode = 0;
    cbProducts->clear();
    cbProducts->setEnabled(false);
    cdTBFilter->setEnabled(false);
    cdSave->setEnabled(false);
    cdDelete->setEnabled(false);
    // Marks the window as loaded: showFactoryDataWindow will not reset it again, and
    // unloadFactoryDataWindow will close it.
    gModuldatenDBLoaded = 1;
}

// Does the work of the first activation after a load: the form's own read, then switching the
// database on. ListShownOnce keeps the second part from running twice.
void frmModuldatenDB::Form_Activate()
{
    m_form->activationRead();
    m_form->ActivatedOnce = 1;
    if (m_form->ListShownOnce == 0) {
        // Checking the box from code emits no clicked signal, so its handler is called directly.
        chDBActive->setChecked(true);
        dbActiveClicked();
        Disable_All_Elements(false);
        if (cbProducts->isEnabled())
            cbProducts->setFocus();
        if (gSilentMode == 1 && m_form->FromProduction == 1)
            kiv::windows::showWindow(kiv::windows::Window::frmProduktion);
    }
    m_form->ListShownOnce = 1;
}

// A zero timer puts the activation off until control is back in the event loop, after show() has
// finished. The conditions are tested again when it fires, because the window may have been
// hidden, or activated by an earlier timer, in the meantime.
void frmModuldatenDB::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_form->ActivatedOnce == 0)
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && m_form->ActivatedOnce == 0)
                Form_Activate();
        });
}

void frmModuldatenDB::closeEvent(QCloseEvent* e)
{
    // While the module is busy the user has to confirm. Any answer but Yes leaves the window open
    // with all its flags unchanged.
    if (m_form->ModuleBusy == 1 &&
        kiv::prompt::msgBox(tx(1477), kiv::prompt::YesNo, QStringLiteral("QueryUnload")) != kiv::prompt::Yes) {
        e->ignore();
        return;
    }
    // Clearing these flags makes the next showing go through Form_Load and Form_Activate again.
    m_form->ActivatedOnce = 0;
    m_form->ListShownOnce = 0;
    gModuldatenDBLoaded = 0;
    if (m_form->FromProduction == 1) {
        // FromProduction is cleared before control goes back to the production side, so that
        // whatever editClick starts finds this window already marked as unloaded.
        m_form->FromProduction = 0;
        if (gSilentMode == 1 && gFA_Mode == 1)
            productionPort().editClick();
    }
    e->accept();
}

bool frmModuldatenDB::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        // The selection is delayed because the mouse press that brings the focus is handled after
        // FocusIn and would place the cursor, dropping the selection. With the box as context
        // object, the timer does nothing if the box is gone.
        if (auto* le = qobject_cast<QLineEdit*>(o); le && le != cbProducts->lineEdit())
            QTimer::singleShot(0, le, [le] { le->setSelection(0, int(le->text().size())); });
    } else if (e->type() == QEvent::KeyPress && (o == cbProducts || o == cbProducts->lineEdit())) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_form->typedSearch(cbProducts->currentText());
            updateDeleteEnabled();
            // Enter is consumed here, so the combo's own handling, which can add the typed text as
            // a new entry, does not run.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Brings the controls in line with the database box. If switching on fails, the box is unchecked
// and the method calls itself once, which takes the other branch and disables everything, so the
// recursion ends at depth one.
void frmModuldatenDB::dbActiveClicked()
{
    if (chDBActive->isChecked()) {
        if (!m_form->switchDatabaseOn()) {
            chDBActive->setChecked(false);
            dbActiveClicked();
            return;
        }
        const bool prod = m_form->FromProduction == 1;
        cbProducts->setEnabled(!prod);
        cdTBFilter->setEnabled(!prod);
        cdSave->setEnabled(true);
        updateDeleteEnabled();
    } else {
        cbProducts->setEnabled(false);
        cdSave->setEnabled(false);
        cdDelete->setEnabled(false);
        cdTBFilter->setEnabled(false);
    }
}

void frmModuldatenDB::applyFilter()
{
    // The filter box and the clear button stay usable while the database is off, so the check has
    // to be here. Case sensitivity is not passed on, as its checkbox already stored it in the
    // form.
    if (!chDBActive->isChecked())
        return;
    m_form->Load_Werksdaten_List(gWerksdatenTNR, -1, tbDBFilter->text(), m_form->RMFilterMode);
    updateDeleteEnabled();
}

void frmModuldatenDB::updateDeleteEnabled()
{
    if (cdDelete)
        cdDelete->setEnabled(chDBActive->isChecked() && chosenListIndex() >= 0);
}

void frmModuldatenDB::digitChanged(int column, int box)
{
    auto& boxes = column == 0 ? tbCanID1 : tbCanID2;
    auto& opts = column == 0 ? obCanExt1 : obCanExt2;
    QLineEdit* e = boxes[size_t(box)];
    const QString t = digitBoxText(e->text(), box, opts[0]->isChecked());
    // Text is written back only when it was changed, because setText moves the cursor to the end
    // and would disturb typing in the middle of a box.
    if (t != e->text())
        e->setText(t);
}

// Switches one column between the two CAN identifier formats. It checks the radio button itself,
// so it works alike for a click and for calls from Form_Load and showColumn.
void frmModuldatenDB::extClicked(int column, int index)
{
    auto& boxes = column == 0 ? tbCanID1 : tbCanID2;
    auto& labels = column == 0 ? lbPoint1 : lbPoint2;
    auto& opts = column == 0 ? obCanExt1 : obCanExt2;
    opts[size_t(index)]->setChecked(true);
    int32_t ext = index;
    QList<QLineEdit*> b;
    for (auto* e : boxes)
        b << e;
    QList<QLabel*> l;
    for (auto* x : labels)
        l << x;
    Set_BL_ID_Text_Format(ext, b, l);
}

void frmModuldatenDB::traceCodesChanged() { setRed(cbTraceCodes, cbTraceCodes->currentIndex() == 0); }

void frmModuldatenDB::hwBlClicked()
{
    const QString s = chHW_BL_Active->isChecked() ? QStringLiteral("background-color: rgb(0,255,0);")
                                                  : QStringLiteral("background-color: white;");
    tbPortNr_1->setStyleSheet(s);
    tbBitNr_1->setStyleSheet(s);
}

void frmModuldatenDB::Disable_All_Elements(bool disable) { setElementsDisabled(disable); }

// Values outside 0 to 100 are pulled to the nearer end: 130 shows as 100, and -5 as 0.
void frmModuldatenDB::SetPB(int value) { pbProgress->setValue(std::clamp(value, 0, 100)); }

// ---- view -------------------------------------------------------------------------------

FactoryDataColumn frmModuldatenDB::column(int side) const
{
    // Collects what the user can enter in one column. Rows without a control on this side keep
    // their default values, and the display-only parts, such as the version texts, lbInfo and the
    // colour cues, are not read back.
    const size_t s = size_t(side);
    FactoryDataColumn c;
    for (const BoundControl& b : m_bound[s]) {
        if (b.box)
            c.fields[b.row].checked = b.box->isChecked();
        else
            c.fields[b.row].text = b.edit->text();
    }
    c.tbSN = tbSN[s]->text();
    c.tbFA = tbFA[s]->text();
    // The number comes from the item data, not from the position. With nothing selected the data
    // is empty and the result is 0.
    c.baudNumber = int16_t(cbBaudrate[s]->currentData().toInt());
    c.cbBLCANBus = cbBLCANBus[s]->currentIndex();
    const auto& boxes = side == 0 ? tbCanID1 : tbCanID2;
    const auto& opts = side == 0 ? obCanExt1 : obCanExt2;
    for (int i = 0; i < 8; ++i)
        c.canId.digits[i] = boxes[size_t(i)]->text();
    c.canId.format = {opts[0]->isChecked(), opts[1]->isChecked()};
    // The reset values and the COP timeout belong to the module column, the remaining combos to
    // the database column, so each side fills only its own part.
    if (side == 0) {
        c.tbResetCounter = tbResetCounter->text();
        for (size_t i = 0; i < 5; ++i)
            c.tbResetReason[i] = tbResetReason[i]->text();
        c.cbCOPTimeout = cbCOPTimeout->currentIndex();
        return c;
    }
    c.cbCANHWType = cbCANHWType->currentIndex();
    c.cbRM_Adapter = cbRM_Adapter->currentText();
    c.cbRM_CAN_Type = cbRM_CAN_Type->currentText();
    c.cbTraceCodes = cbTraceCodes->currentIndex();
    return c;
}

// Writes a column into the controls, the counterpart of column(). It uses the same bindings, so a
// field newly bound in the table needs no change in either method.
void frmModuldatenDB::showColumn(int side, const FactoryDataColumn& c)
{
    const size_t s = size_t(side);
    for (const BoundControl& b : m_bound[s]) {
        if (b.box)
            b.box->setChecked(c.fields[b.row].checked);
        else
            b.edit->setText(c.fields[b.row].text);
    }
    tbSN[s]->setText(c.tbSN);
    tbFA[s]->setText(c.tbFA);
    const int baudPos = cbBaudrate[s]->findData(c.baudNumber);
    // A number that is not in the list gives position -1 and falls back to the first entry. Only
    // the baudUnknown cue adds the red colour and the tooltip.
    cbBaudrate[s]->setCurrentIndex(c.cues.baudUnknown || baudPos < 0 ? 0 : baudPos);
    setRed(cbBaudrate[s], c.cues.baudUnknown, kBaudRed);
    cbBaudrate[s]->setToolTip(c.cues.baudUnknown ? QStringLiteral("Baudrate nicht gefunden") : QString());
    cbBLCANBus[s]->setCurrentIndex(c.cbBLCANBus);
    auto& opts = side == 0 ? obCanExt1 : obCanExt2;
    const int ext = c.canId.format[1] ? 1 : 0;
    // The format is switched before the digits are written, so the digits from the column are what
    // finally stands in the boxes, whatever the format change does to them.
    if (!opts[size_t(ext)]->isChecked())
        extClicked(side, ext);
    auto& boxes = side == 0 ? tbCanID1 : tbCanID2;
    // value(i) gives an empty text beyond the end of the list, so a short identifier leaves the
    // remaining boxes empty.
    for (int i = 0; i < 8; ++i)
        boxes[size_t(i)]->setText(c.canId.digits.value(i));
    if (side == 0) {
        tbResetCounter->setText(c.tbResetCounter);
        for (size_t i = 0; i < 5; ++i)
            tbResetReason[i]->setText(c.tbResetReason[i]);
        cbCOPTimeout->setCurrentIndex(c.cbCOPTimeout);
        tbProg_State->setText(c.tbProg_State);
        tbSW_Version->setText(c.tbSW_Version);
        tbBL_Version->setText(c.tbBL_Version);
        tbLibrary_Version->setText(c.tbLibrary_Version);
        tbuC_Type->setText(c.tbuC_Type);
        tbHW_CAN_Active->setText(c.tbHW_CAN_Active);
        return;
    }
    cbCANHWType->setCurrentIndex(c.cbCANHWType);
    cbTraceCodes->setCurrentIndex(c.cbTraceCodes);
    // This must follow the line above: changing the index runs traceCodesChanged, which sets the
    // colour from the position alone, and the cue then has the last word.
    setRed(cbTraceCodes, c.cues.traceCodesRed);
    setRed(tbLabelAnzahl, c.cues.labelCountRed);
    // An item number inside the list selects that entry. With 3 entries, -1 or 3 is outside, and
    // the stored text is shown as typed text instead, so a value unknown to the configuration
    // stays visible.
    if (c.rmAdapterItem >= 0 && c.rmAdapterItem < cbRM_Adapter->count())
        cbRM_Adapter->setCurrentIndex(c.rmAdapterItem);
    else
        cbRM_Adapter->setEditText(c.cbRM_Adapter);
    setRed(cbRM_Adapter, c.cues.rmAdapterRed);
    if (c.rmCanTypeItem >= 0 && c.rmCanTypeItem < cbRM_CAN_Type->count())
        cbRM_CAN_Type->setCurrentIndex(c.rmCanTypeItem);
    else
        cbRM_CAN_Type->setEditText(c.cbRM_CAN_Type);
    setRed(cbRM_CAN_Type, c.cues.rmCanTypeRed);
    lbInfo->setText(c.lbInfo);
}

// Rebuilds the combo from the list. Here chosen is a position in items, not a list index; a
// negative value leaves nothing chosen and an empty editor. Filling can also trigger
// updateDeleteEnabled through the changing text, so the call at the end settles the final state.
void frmModuldatenDB::fillProducts(const std::vector<ListItem>& items, int chosen)
{
    m_loading = true;
    cbProducts->clear();
    for (const auto& it : items)
        cbProducts->addItem(it.text, it.listIndex);
    cbProducts->setCurrentIndex(chosen);
    if (chosen < 0)
        cbProducts->setEditText(QString());
    m_loading = false;
    updateDeleteEnabled();
}

int frmModuldatenDB::chosenListIndex() const
{
    const int pos = cbProducts->currentIndex();
    // Typing in an editable combo changes the text but not the current index, so the two are
    // compared. If the entry ABC was chosen and the text now reads ABCD, the index still points to
    // ABC, but the result is -1 and deleting is disabled.
    if (pos < 0 || cbProducts->itemText(pos) != cbProducts->currentText())
        return -1;
    return cbProducts->itemData(pos).toInt();
}

bool frmModuldatenDB::selectListIndex(int listIndex)
{
    // Searches by list index, as stored in the item data. An entry missing from the filtered combo
    // gives false and leaves the selection alone.
    const int pos = cbProducts->findData(listIndex);
    if (pos < 0)
        return false;
    m_loading = true;
    cbProducts->setCurrentIndex(pos);
    m_loading = false;
    return true;
}

QString frmModuldatenDB::filterText() const { return tbDBFilter->text(); }
bool frmModuldatenDB::dbActive() const { return chDBActive->isChecked(); }
bool frmModuldatenDB::hwBlActive() const { return chHW_BL_Active->isChecked(); }
void frmModuldatenDB::setDbLoadVisible(bool on) { lbDBLoad->setVisible(on); }
void frmModuldatenDB::setProgressVisible(bool on) { pbProgress->setVisible(on); }
void frmModuldatenDB::setProgress(int value) { SetPB(value); }

void frmModuldatenDB::showStatus(bool failed, const QString& text)
{
    lbStat->setStyleSheet(failed ? QStringLiteral("background-color: rgb(255,128,128);")
                                 : QStringLiteral("background-color: rgb(0,255,0);"));
    lbStat->setText(text);
    lbStat->show();
    // Starting a running timer begins its time again, so a second message is shown for its full
    // two seconds rather than being hidden by the first one's timeout.
    tiStat->start(2000);
}

// Locks or unlocks the controls around longer work. cbProducts is not in the list, so it keeps the
// state that dbActiveClicked gave it.
void frmModuldatenDB::setElementsDisabled(bool disabled)
{
    const bool on = !disabled;
    QList<QWidget*> dbSide{tbDBFilter, cdTBFilter, cdClearFilter, chCaseSensitive, cdCopyRMData, cdInfosRMAdapter,
                           cbTraceCodes, chHW_BL_Active, cbCANHWType, tbIO_DEF, tbPEMicroImage, tbMultiplexType,
                           tbSleepType, chStopTestprogram, chFlashActive, tbFlashTNR, cbRM_Adapter, cbRM_CAN_Type,
                           chHWBLGND, tbLabelTyp, tbLabelAnzahl, chSpecialRoutine, tbSpecialRoutine,
                           tbSN_1, tbGTN_1, tbTNR_1, tbDNR_1, tbBezeichnung_1, tbFA_1, tbDatum_1, tbHW_1,
                           tbModulename_1, tbPortNr_1, tbBitNr_1, cbBaudrate_1, cbBLCANBus_1, cdEEPROMData,
                           cdInfosPortBit};
    for (auto* o : opFilterRM)
        dbSide << o;
    for (auto* e : tbRM_P)
        dbSide << e;
    for (auto* e : tbCanID2)
        dbSide << e;
    for (auto* w : dbSide)
        w->setEnabled(on);
    // Unlocking does not simply enable these two buttons: saving also needs the database to be on,
    // and deleting needs a chosen entry as well.
    cdSave->setEnabled(on && chDBActive->isChecked());
    if (on)
        updateDeleteEnabled();
    else
        cdDelete->setEnabled(false);
    if (m_form->FromProduction == 0) {
        QList<QWidget*> mod{cdDataToDB, cdDataToModul, cdModuleReset, frModule, frModuleFunctions};
        for (auto* w : mod)
            w->setEnabled(on);
    }
    // Lets the changed state be drawn before the caller goes on. It also delivers other waiting
    // events, so handlers, even closeEvent, may run inside this call.
    QApplication::processEvents();
}

void frmModuldatenDB::processEvents() { QApplication::processEvents(); }

// ---- the one instance -------------------------------------------------------------------

namespace kiv::factorydb::window {

namespace {
using TheWindow = kiv::windows::SingleWindow<frmModuldatenDB>;
} // namespace

frmModuldatenDB* factoryDataWindow() { return TheWindow::instance(); }

frmModuldatenDB* createFactoryDataWindow()
{
    return TheWindow::create([] { return new frmModuldatenDB; });
}

// Loads only when needed and before show(), so that the activation queued by showEvent finds the
// combos filled. For an already loaded window it just brings it to the front with its contents
// kept.
void showFactoryDataWindow()
{
    frmModuldatenDB* w = createFactoryDataWindow();
    if (gModuldatenDBLoaded == 0)
        w->Form_Load();
    w->show();
    w->raise();
    w->activateWindow();
}

void unloadFactoryDataWindow()
{
    // close() goes through closeEvent, so with a busy module the user can refuse, and the window
    // may still be open when this returns.
    if (frmModuldatenDB* w = TheWindow::instance(); w && gModuldatenDBLoaded == 1)
        w->close();
}

} // namespace kiv::factorydb::window
