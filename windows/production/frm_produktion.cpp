/*
 * Runs the production window, from order entry to the programming run. Order and article events go
 * to OrderIntake and ArticleSelection, which drive the window back through its small setters; the
 * mode in gFA_Mode (0 or 1) decides whether gVA or gFA is shown and which lists are read.
 * Form_Load prepares the state, the first show event leads to Form_Activate, and Form_Unload is
 * the common teardown for a close, an unload and destruction. The start button sets the
 * sequencer's state, and a timer then steps the sequencer until that state returns to 0. Changes
 * made by the program are marked in a control's "Tag" property, so that handlers can tell them
 * from the operator's.
 */
#include "windows/production/frm_produktion.h"
#include "windows/production/frm_produktion_progbox.h"

#include "can/can_access.h"
#include "can/can_baud_combo.h"
#include "can/can_globals.h"
#include "factorydb/verkaufsartikel_read.h"
#include "factorydb/werksdaten_read.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "windows/production/login/frm_login.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/production_port.h"
#include "windows/production/articles/frm_article_edit.h"
#include "production/orders/article_display.h"
#include "production/orders/order_number.h"
#include "production/orders/order_store.h"
#include "production/orders/status_display.h"
#include "production/production_windows.h"
#include "production/scanner/scanner_link.h"
#include "production/screenshot/production_screenshot.h"
#include "production/sequencer/produktion_automatic.h"
#include "flasher/automaton/can_automaton.h"
#include "production/station/article_data.h"
#include "production/station/production_station.h"
#include "windows/production/produktion_rules.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/named_widget.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "platform/state/reset_registry.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace kiv::production;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

using TheWindow = kiv::windows::SingleWindow<frmProduktion>;

using kiv::windows::makeNamed;

// An interval of 0 leaves the timer's period unset; TiChoosen and tiRestzeit are made this way and
// get their period where they are started. The parent matters: Form_Unload finds the timers to
// stop among the window's children.
QTimer* timer(QObject* parent, const char* name, int interval)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    if (interval > 0)
        t->setInterval(interval);
    return t;
}

// The changed copy has to be set again, since font() does not give access to the button's own
// font.
void setBoldCaption(QRadioButton* b, bool bold)
{
    QFont f = b->font();
    f.setBold(bold);
    b->setFont(f);
}
} // namespace

// The order is fixed by dependencies: the intake takes a reference to the article selection, and
// buildControls hands that selection to the edit frame and connects signals to both objects.
frmProduktion::frmProduktion(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProduktion"));
    m_articles = std::make_unique<ArticleSelection>(*this);
    m_intake = std::make_unique<OrderIntake>(*this, *m_articles);
    buildControls();
    connectOperatorRoad();
}

// Form_Unload returns at once when a close has already done the work. The view is cleared only if
// it still points here, so another window registered in the meantime keeps its registration.
frmProduktion::~frmProduktion()
{
    Form_Unload();
    if (productionView() == this)
        setProductionView(nullptr);
}

void frmProduktion::buildControls()
{
    setupUi(this);
    // The arrays make the stored number the index of the button: opProgMode follows gFA_Mode and
    // opPrinter follows gProductionDruckerType, both 0 or 1.
    opProgMode[0] = opProgMode_0;
    opProgMode[1] = opProgMode_1;
    opPrinter[0] = opPrinter_0;
    opPrinter[1] = opPrinter_1;
    // the key handlers search what was typed: no completion puts other text in the box
    cbAuftragNr->setCompleter(nullptr);
    cbVerkaufsartikel->setCompleter(nullptr);
    QFont big(QStringLiteral("Arial"), 24);
    big.setBold(true);
    lbStueckzahl->setFont(big);
    RichTextBox1->setFont(QFont(QStringLiteral("Arial"), 9));

    // The article edit frame lies outside the window's width until it is opened; it lays out
    // the controls made here itself (ArticleEditFrame).
    frEdit = makeNamed<QGroupBox>(this, "frEdit", QStringLiteral("Verkaufsartikel-Daten"));
    auto* edit = new QGridLayout(frEdit);
    lbS0Info = makeNamed<QLabel>(frEdit, "lbS0Info", QStringLiteral("S0-Info:"));
    lbLib = makeNamed<QLabel>(frEdit, "lbLib", QStringLiteral("n/a"));
    // The display colours this label through the Window role of its palette, which a label paints
    // only with auto fill on.
    lbLib->setAutoFillBackground(true);
    lbProgBaud = makeNamed<QLabel>(frEdit, "lbProgBaud", QStringLiteral("Programm-Baudrate"));
    cbBLCANNr = makeNamed<QComboBox>(frEdit, "cbBLCANNr");
    cbKIV_Codes = makeNamed<QComboBox>(frEdit, "cbKIV_Codes");
    tbEditPfad = makeNamed<QLineEdit>(frEdit, "tbEditPfad");
    chFlashActive = makeNamed<QCheckBox>(frEdit, "chFlashActive", QStringLiteral("Programm Flashen aktiv"));
    cdNew = makeNamed<QPushButton>(frEdit, "cdNew", QStringLiteral("Neu"));
    cdUpdate = makeNamed<QPushButton>(frEdit, "cdUpdate", QStringLiteral("Aktualisieren"));
    cdDelete = makeNamed<QPushButton>(frEdit, "cdDelete", QStringLiteral("Entfernen"));
    cdSearchFile = makeNamed<QPushButton>(frEdit, "cdSearchFile", QStringLiteral("Datei suchen..."));
    cbBaudrate = makeNamed<QComboBox>(frEdit, "cbBaudrate");
    tbPictures = makeNamed<QLineEdit>(frEdit, "tbPictures");
    opModulname[0] = makeNamed<QRadioButton>(frEdit, "opModulname_0", QStringLiteral("W"));
    opModulname[1] = makeNamed<QRadioButton>(frEdit, "opModulname_1", QStringLiteral("R"));
    int r = 0;
    // The casts give the braced list one element type, without which the loop would not compile.
    // The 15 controls go into rows 0 to 14 of a single column, in the order listed here.
    for (QWidget* w : {static_cast<QWidget*>(lbS0Info), static_cast<QWidget*>(lbLib),
                       static_cast<QWidget*>(lbProgBaud), static_cast<QWidget*>(cbBLCANNr),
                       static_cast<QWidget*>(cbKIV_Codes), static_cast<QWidget*>(tbEditPfad),
                       static_cast<QWidget*>(chFlashActive), static_cast<QWidget*>(cbBaudrate),
                       static_cast<QWidget*>(tbPictures), static_cast<QWidget*>(opModulname[0]),
                       static_cast<QWidget*>(opModulname[1]), static_cast<QWidget*>(cdNew),
                       static_cast<QWidget*>(cdUpdate), static_cast<QWidget*>(cdDelete),
                       static_cast<QWidget*>(cdSearchFile)})
        edit->addWidget(w, r++, 0);
    frEdit->hide();

    Timer_Programm = timer(this, "Timer_Programm", 100);
    // the sequencer counts its time in these ticks: a coarse timer would move each by up to 5 %
    Timer_Programm->setTimerType(Qt::PreciseTimer);
    tiCanPoll = timer(this, "tiCanPoll", 10);
    tiCOMTimeout = timer(this, "tiCOMTimeout", 100);
    TiScannerTrigger = timer(this, "TiScannerTrigger", 25000);
    tiLogout = timer(this, "tiLogout", 60000);
    tiS0Line = timer(this, "tiS0Line", 6000);
    tiGreen = timer(this, "tiGreen", 3000);
    // Started with 1500 ms by startChosenTimer; the next one gets its 100 ms in
    // startRemainingTime.
    TiChoosen = timer(this, "TiChoosen", 0);
    tiRestzeit = timer(this, "tiRestzeit", 0);
    tiGreen->setSingleShot(true);
    tiS0Line->setSingleShot(true);
    TiChoosen->setSingleShot(true);
    connect(Timer_Programm, &QTimer::timeout, this, [this] { Timer_Programm_Timer(); });
    connect(tiCanPoll, &QTimer::timeout, this, [this] { tiCanPoll_Timer(); });
    connect(cbProg, &QPushButton::clicked, this, [this] { cbProg_Click(); });
    connect(tiGreen, &QTimer::timeout, this, [this] { tiGreen_Timer(); });
    connect(tiS0Line, &QTimer::timeout, this, [this] { tiS0Line_Timer(); });
    {
        kiv::production::ArticleEditFrame::Host host;
        host.window = this;
        host.frame = frEdit;
        host.form.tbEditPfad = tbEditPfad;
        host.form.chFlashActive = chFlashActive;
        host.form.cdNew = cdNew;
        host.form.cdUpdate = cdUpdate;
        host.form.cdDelete = cdDelete;
        host.form.cdSearchFile = cdSearchFile;
        host.form.cbBaudrate = cbBaudrate;
        host.form.tbPictures = tbPictures;
        host.form.lbS0Info = lbS0Info;
        host.form.opModulname[0] = opModulname[0];
        host.form.opModulname[1] = opModulname[1];
        host.form.lbLib = lbLib;
        host.form.lbProgBaud = lbProgBaud;
        host.form.cbBLCANNr = cbBLCANNr;
        host.form.cbKIV_Codes = cbKIV_Codes;
        host.editButton = cdBearbeiten;
        host.picturesButton = cdBilder;
        host.articleCombo = cbVerkaufsartikel;
        host.s0Timer = tiS0Line;
        host.articles = m_articles.get();
        // Addresses, not values: the frame and the window work on the same two variables, so a
        // reset of EditFrameOpen in opProgMode_Click holds for the frame too. The window must
        // therefore outlive the frame's use of them.
        host.editFrameOpen = &EditFrameOpen;
        host.userBaudRegister = &UserBaudRegister;
        host.resetIdle = [this] { resetIdle(); };
        host.redisplay = [this](int16_t keep) { display_mshflexgrid(keep); };
        // Has to exist before the first article display and before Form_Unload, as both call it
        // without a null test.
        m_editFrame = new kiv::production::ArticleEditFrame(host);
        connect(FlexGridDaten, &QTableWidget::cellDoubleClicked, this,
                [this](int row, int) { m_editFrame->FlexGridDaten_DblClick(row); });
    }
    // Ends the green mark on the article box that goes with startChosenTimer.
    connect(TiChoosen, &QTimer::timeout, this, [this] { setArticleGreen(false); });
    // The countdown subtracts the nominal period, not measured time: at 100 ms a tick that comes
    // late still counts as 100 ms. The shown value is thus an estimate and must not steer the run.
    connect(tiRestzeit, &QTimer::timeout, this, [this] {
        if (tiRestzeit->interval() <= 0)
            return;
        RemainingSeconds = restzeitTick(RemainingSeconds, tiRestzeit->interval());
        lbRestzeit->setText(restzeitText(RemainingSeconds));
    });

    // order and article controls
    // Enter goes to the key handlers only (the combo's own Enter handling would also choose an
    // entry); the keyboard delivers it to the combo, which hands it to its editor directly
    cbAuftragNr->installEventFilter(this);
    cbAuftragNr->lineEdit()->installEventFilter(this);
    // textEdited reports typing only. Text placed by setOrderText or Form_Activate does not run
    // the key handler.
    connect(cbAuftragNr->lineEdit(), &QLineEdit::textEdited, this, [this] { m_intake->cbAuftragNr_KeyUp(); });
    // A non-empty Tag means that the program is filling the box at this moment; the intake gets
    // that as a flag, while the article box below drops such an event altogether.
    connect(cbAuftragNr, &QComboBox::activated, this, [this](int) {
        m_intake->cbAuftragNr_Click(!cbAuftragNr->property("Tag").toString().isEmpty());
    });
    connect(cdOK, &QPushButton::clicked, this, [this] { m_intake->cdOK_Click(); });
    connect(cbVerkaufsartikel, &QComboBox::activated, this, [this](int) {
        if (cbVerkaufsartikel->property("Tag").toString().isEmpty())
            m_articles->cbVerkaufsartikel_Click();
    });
    cbVerkaufsartikel->installEventFilter(this);
    cbVerkaufsartikel->lineEdit()->installEventFilter(this);
    connect(cdFilter, &QPushButton::clicked, this, [this] {
        resetIdle();
        m_articles->cdFilter_Click();
    });
    connect(tbFilter, &QLineEdit::returnPressed, this, [this] {
        resetIdle();
        m_articles->cdFilter_Click();
    });
    connect(tbFilter, &QLineEdit::textEdited, this, [this] { resetIdle(); });
    connect(chFilter, &QCheckBox::toggled, this, [this](bool) { chFilter_Click(); });
    // A label has no signal for a double click, so eventFilter catches it and opens the order
    // summary.
    lbStueckzahl->installEventFilter(this);

    // Changing the mode toggles both buttons, one off and one on. Reacting to the one switched on
    // runs the mode change once.
    connect(opProgMode[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            opProgMode_Click(0);
    });
    connect(opProgMode[1], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            opProgMode_Click(1);
    });
    // The CAN and programming-box switches, the relay buttons and the program baud.
    new frmProduktionProgBox(this,
                             {chCANAktiv, chProgBox, cdRelaisMatrixON, cdRelaisMatrixOFF, chRelaisMatrixHWBL,
                              cbBaudrate, frEdit},
                             {[this] { setAuthorityMode(false, false); }, [this] { resetIdle(); },
                              [this]() -> int32_t& { return userBaudRegister(); }});
}

void frmProduktion::Form_Load()
{
    // Replaces the fixed captions given in buildControls by those of the text table.
    lbS0Info->setText(LNG_Get_Text(1657));
    cdDelete->setText(LNG_Get_Text(1656));
    chFlashActive->setText(LNG_Get_Text(1655));
    opModulname[0]->setToolTip(LNG_Get_Text(1654));
    opModulname[1]->setToolTip(LNG_Get_Text(1653));
    cdSearchFile->setText(LNG_Get_Text(1652));

    resize(twipsToPixels(8300), twipsToPixels(10005));
    move(twipsToPixels(100), 0);
    EditFrameOpen = 0;
    gFlasherOld = 0;
    // Kept before the first mode change, because modeCaptions overwrites both captions in FA mode
    // and needs these to restore them in mode 0.
    SavedCaptionArticle = lbVerkaufsartikel->text();
    SavedCaptionProg = cbProg->text();

    // gVA is global and can still hold the order of an earlier window; the close guard would then
    // ask about that order's quantity.
    gVA.Auftrag = AUFTRAG_STR{};
    Combobox_CAN_Fill(cbBaudrate, 0);
    // Families 3 and 6 keep their own number and any other falls back to 2: an index of 6 gives 6,
    // an index of 4 gives 2.
    gModController = (gMcuFamilyIndex == 3 || gMcuFamilyIndex == 6) ? gMcuFamilyIndex : int16_t(2);
    lbRestzeit->clear();
    m_intake->Order_Server_Failed = 0;
    m_intake->AE_As_FA_Order = 0;

    auto& st = productionStation();
    chLogOFF->setChecked(gProductionLogOff != 0);
    st.gScannerActive = 0;
    Reset_Logout_Counter();
    chLogoutLong->setChecked(gProductionLogoutLong != 0);
    st.gScanStep = 0;

    Fill_COM_Port_Lists();

    // The setting indexes a two-element array on the next step, so a value other than 0 or 1 is
    // put back to 0 first.
    if (gProductionDruckerType != 0 && gProductionDruckerType != 1)
        gProductionDruckerType = 0;
    opPrinter[gProductionDruckerType]->setChecked(true);
    tbPrinter->setText(gProductionTcpDruckerName);

    // The adapter configuration is read in either case, as the call stands first in the condition.
    // A failure is reported only when the programming box is switched on in the settings.
    if (productionPort().initAdapterCfg() != 0 && gProductionProgBoxActive == 1)
        kiv::prompt::msgBox(
            QStringLiteral("Es trat ein Fehler beim Initialisieren der RelaisMatrix-Adapter Konfiguration auf."),
            kiv::prompt::Critical, QStringLiteral("Form_Load"));

    SavedCaptionWindow = windowTitle();
    // Leaves one element with the value 0, not an empty list.
    st.gProgrammedList.assign(1, 0);
    cdBilder->hide();  // shown by the display for an article with pictures

    connectPrinterControls();
    Production_Disable_Elements(true);

    // Registered after the controls are filled, so code that reaches the window through
    // productionView() finds it loaded. Form_Unload takes back both this and gSilentMode.
    setProductionView(this);
    gSilentMode = 1;
}

// Qt sends a show event for each show, so Form_Activate guards itself against a second run. It is
// queued so that the event handler finishes first, and with this window as context the call is
// dropped if the window is destroyed before.
void frmProduktion::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmProduktion::Form_Activate()
{
    if (ActivatedOnce != 0 || m_unloaded)
        return;
    // Set before any further step, because opProgMode_Click lets events run and another show could
    // otherwise start a second activation inside this one.
    ActivatedOnce = 1;
    setProperty("activating", true);
    if (Init_Authority_Matrix() != 0) {
        // Queued, since an unload from here would tear the window down while its own method is
        // still running.
        QTimer::singleShot(0, [] { frmProduktion_Unload(); });
        return;
    }
    m_firstActivation = true;
    setAuthorityMode(false, false);
    if (gUser.Berechtigung != NONE)
        chCANAktiv->setChecked(true);
    if (gCanChannelOpen[1] != 0 && gProductionProgBoxActive == 1)
        chProgBox->setChecked(true);
    // Checking button 1 reaches opProgMode_Click through its toggled signal. For mode 0 the
    // handler is called directly, because setChecked emits nothing on a button that is already
    // checked.
    if (gProductionType != 0)
        opProgMode[1]->setChecked(true);
    else
        opProgMode_Click(0);
    Clear_Text_And_Graphics();
    // The rights level indexes AuthorityMatrix, so its range 0 to 4 is tested before the access.
    // The scanner is switched on only if the level has the right in column 0 and the selected port
    // is the configured one.
    if (cbCOMScanner->count() > 0 && gUser.Berechtigung >= 0 && gUser.Berechtigung <= 4
        && AuthorityMatrix[size_t(gUser.Berechtigung)][0] && cbCOMScanner->currentData().toInt() == gProductionComScanner)
        chScanner->setChecked(true);
    setProperty("activating", false);
    // An order handed over for the start is loaded once. The text is cleared before the save,
    // which gets just the key's name, so that the next start does not load it again. closeEvent
    // and Form_Unload also base decisions on this text, another reason not to leave it set.
    if (!gProductionAutoLoginAuftrag.isEmpty()) {
        cbAuftragNr->setEditText(gProductionAutoLoginAuftrag);
        m_intake->Load_Auftrag(gProductionAutoLoginAuftrag, false);
        gProductionAutoLoginAuftrag.clear();
        Save_Config_INI(QStringLiteral("ProductionAutoLoginAuftrag"), 1);
        scannerPromptNext();
    }
    m_firstActivation = false;
    screenshot();
}

// With gWerksdatenOnly at 1 the caption of the start button is left alone in both modes, so a
// caption set through setProgCaption survives the mode change.
void frmProduktion::modeCaptions(bool fa)
{
    setBoldCaption(opProgMode[0], !fa);
    setBoldCaption(opProgMode[1], fa);
    auto& st = productionStation();
    if (fa) {
        lbVerkaufsartikel->setText(LNG_Get_Text(5000));
        if (st.gWerksdatenOnly != 1)
            cbProg->setText(LNG_Get_Text(5001));
        cbAuftragNr->setToolTip(LNG_Get_Text(5002));
    } else {
        lbVerkaufsartikel->setText(SavedCaptionArticle);
        if (st.gWerksdatenOnly != 1)
            cbProg->setText(SavedCaptionProg);
        cbAuftragNr->setToolTip(LNG_Get_Text(5003));
    }
}

// The list is read into a local copy and taken over only on result 0. After a failed read the
// global list and the entries in the box both stay as they were, so the indices stored in the box
// still match the list.
void frmProduktion::fillArticleCombo(bool fa, int16_t loadMode)
{
    QString err;
    // Any non-empty Tag keeps the activated handler of the article box quiet while the list is
    // exchanged.
    cbVerkaufsartikel->setProperty("Tag", QStringLiteral("X"));
    int16_t r = 0;
    if (fa) {
        WERKSDATEN_STR list;
        r = orderStore().readFaList(list, err);
        if (r == 0) {
            gFA.Fertigungsauftrag = cbAuftragNr->currentText();
            gFA.Liste = list.Liste;
        }
    } else {
        VERKAUFSARTIKEL_STR list;
        r = orderStore().readVaList(list, err);
        if (r == 0)
            gVA.Liste = list.Liste;
    }
    cbVerkaufsartikel->setProperty("Tag", QString());
    if (r == 0)
        m_articles->create_list_va_teilenummer(fa ? gProductionFAIndex : gProductionVAIndex, loadMode);
}

// Reached by the operator's click, by selectMode and by selectModeByProgram. The last sets Tag to
// "1", and then the pane, the order box and the loaded order are left as they are; otherwise the
// switch counts as a new start and loads the order in the box again.
void frmProduktion::opProgMode_Click(int16_t index)
{
    auto& st = productionStation();
    const bool programmatic = opProgMode[index]->property("Tag").toString() == QStringLiteral("1");
    // Has to come first: the grid titles and the filter handler called below read gFA_Mode, not
    // the index.
    gFA_Mode = index;
    if (!programmatic) {
        Clear_Text_And_Graphics();
        m_intake->Fill_Order_Combo();
    }
    // The controls stay locked until the last line. This matters because processEvents below also
    // delivers clicks and keys that are waiting.
    setAuthorityMode(true, true);
    cbAuftragNr->setStyleSheet(QStringLiteral("background-color: palette(midlight)"));
    gProductionType = gFA_Mode;
    Save_Config_INI(QStringLiteral("ProductionType"), 1);
    produktion_richtext(LNG_Get_Text(5004) + kCrLf, 0, false, 16, false);
    if (chFilter->isChecked()) {
        // The Tag tells chFilter_Click to hide the filter frame without filtering again, since the
        // article list is rebuilt further down anyway.
        chFilter->setProperty("Tag", QStringLiteral("1"));
        chFilter->setChecked(false);
        chFilter->setProperty("Tag", QString());
    }
    // Lets the locked controls and the grey order box be painted before the list is read, which
    // blocks the window.
    processEvents();
    Init_Grid_Titles();
    const bool fa = index == 1;
    modeCaptions(fa);
    // labels are printed in the FA mode only (the flash phase of an FA item included)
    if (fa)
        printerOnForFaMode();
    else if (st.gWerksdatenOnly != 1)
        printerOffKeepingTheChoice();
    processEvents();
    // Load mode by case: mode 0 gives 1, and so does FA mode with gWerksdatenOnly at 1; otherwise
    // FA mode gives 2 for a switch by the program and 0 for the operator's.
    fillArticleCombo(fa, !fa || st.gWerksdatenOnly == 1 ? int16_t(1) : programmatic ? int16_t(2) : int16_t(0));
    // Filling the order box above may have changed its text; the saved order is put back before it
    // is loaded below.
    if (!programmatic && st.gWerksdatenOnly == 1)
        cbAuftragNr->setEditText(st.gFA_SavedOrder);
    if (!fa && gModuldatenDBLoaded == 1)
        kiv::windows::unloadWindow(kiv::windows::Window::frmModuldatenDB);
    // The edit frame belongs to mode 0. The open flag is cleared before placeFrame, because the
    // frame shares it, and the width goes back to the one set in Form_Load so that the frame's
    // area is outside the window again.
    if (fa && EditFrameOpen != 0) {
        EditFrameOpen = 0;
        resize(twipsToPixels(8300), height());
        cdBearbeiten->setText(LNG_Get_Text(5005));
        m_editFrame->placeFrame();
    }
    if (!programmatic) {
        if (!cbAuftragNr->currentText().isEmpty())
            m_intake->Load_Auftrag(cbAuftragNr->currentText(), false);
        else
            Clear_Text_And_Graphics();
    }
    cbAuftragNr->setStyleSheet(QString());
    setAuthorityMode(false, false);
}

// Mind the parameter: true enables the controls and false disables them, against the sense of the
// name.
void frmProduktion::Production_Disable_Elements(bool enable)
{
    const QList<QWidget*> controls{cbAuftragNr, cdOK,     cdAEAuftrag,   cbVerkaufsartikel, cdBearbeiten, chFilter,
                                   FlexGridDaten, cbProg, RichTextBox1,  cdBilder,          chLogOFF,     chScanBGCheck,
                                   chLogoutLong, cdFilter, chFilterCANopen, chFilterCase,   tbFilter,     Frame1,
                                   frEdit,       frOpProgMode, chCANAktiv, chScanner,       cbCOMScanner, chProgBox,
                                   cdRelaisMatrixON, cdRelaisMatrixOFF, chRelaisMatrixHWBL, frFilter};
    // The scanner is switched off while its check box is still enabled, so its handler runs before
    // the rest is disabled.
    if (!enable && chScanner->isChecked())
        chScanner->setChecked(false);
    // at the load the first activation decides on the scanner (the operator's rights)
    if (enable && ActivatedOnce != 0 && cbCOMScanner->count() > 0
        && cbCOMScanner->currentData().toInt() == gProductionComScanner && !chScanner->isChecked()) {
        // Marks the check as made by the program and not by the operator. The article is then
        // shown again with its pictures kept.
        chScanner->setProperty("Tag", QStringLiteral("1"));
        chScanner->setChecked(true);
        chScanner->setProperty("Tag", QString());
        display_mshflexgrid(1);
    }
    for (QWidget* w : controls)
        w->setEnabled(enable);
    cdRefreshCOM->setEnabled(enable);
    if (enable) {
        tiLogout->start();
        // Must follow the loop above, which enables each listed control without regard to rights;
        // this call then takes back what the operator may not use.
        setAuthorityMode(false, false);
    } else {
        tiLogout->stop();
        TiScannerTrigger->stop();
    }
}

// The text goes in at the pane's current cursor, which is then moved to the end so that the next
// call continues there. A size of 0 or less means 9 points. A request to clear is honoured only if
// clearAllowed permits it in the sequencer's present state, so a message during a run need not
// wipe the earlier lines.
void frmProduktion::produktion_richtext(const QString& text, int32_t colour, bool bold, int16_t size, bool clear)
{
    if (clear && clearAllowed(productionStation().gAutomatState))
        RichTextBox1->clear();
    QTextCursor cursor = RichTextBox1->textCursor();
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(size > 0 ? size : 9);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setForeground(windowsColour(colour));
    QString t = text;
    t.replace(kCrLf, QStringLiteral("\n"));
    cursor.insertText(t, f);
    cursor.movePosition(QTextCursor::End);
    RichTextBox1->setTextCursor(cursor);
    RichTextBox1->ensureCursorVisible();
}

void frmProduktion::Clear_Text_And_Graphics()
{
    // In this phase the lines and the result picture already shown have to stay visible, so
    // requests to clear do nothing.
    if (productionStation().gWerksdatenOnly == 1)
        return;
    RichTextBox1->clear();
    pbYES->hide();
    pbNO->hide();
}

// Works like the operator's click: the toggled signal runs opProgMode_Click without a Tag, so the
// order is loaded again. To change the mode without that, use selectModeByProgram. A mode other
// than 0 or 1 is ignored, as it indexes the button array.
void frmProduktion::selectMode(int16_t mode)
{
    if (mode != 0 && mode != 1)
        return;
    if (opProgMode[mode]->isChecked())
        return;
    opProgMode[mode]->setChecked(true);
}

// QProgressBar ignores a value beyond its range and would stay at the old one. Clamped, 120 at a
// maximum of 100 shows a full bar.
void frmProduktion::setProgress(int value) { pbProduktion->setValue(std::clamp(value, 0, pbProduktion->maximum())); }
int frmProduktion::progressMaximum() const { return pbProduktion->maximum(); }

void frmProduktion::startRemainingTime(double seconds)
{
    RemainingSeconds = seconds;
    // The timer is created without a period, and its handler does nothing at an interval of 0.
    // Calling this during a countdown restarts it with the new time.
    tiRestzeit->setInterval(100);
    tiRestzeit->start();
}

void frmProduktion::setCanPollEnabled(bool enabled)
{
    if (enabled)
        tiCanPoll->start();
    else
        tiCanPoll->stop();
}

void frmProduktion::setProgCaption(const QString& caption) { cbProg->setText(caption); }
QString frmProduktion::editPath() const { return tbEditPfad->text(); }
bool frmProduktion::flashActiveChecked() const { return chFlashActive->isChecked(); }
void frmProduktion::setProgramTimerInterval(int ms)
{
    // a new interval restarts a running timer: the same one keeps the ticks' period
    if (Timer_Programm->interval() != ms)
        Timer_Programm->setInterval(ms);
}

// Called inside a sequencer step, this also ends the loop in Timer_Programm_Timer, which goes on
// only while Timer_Programm is active.
void frmProduktion::stopRunTimers()
{
    lbRestzeit->clear();
    Timer_Programm->stop();
    tiRestzeit->stop();
}

// The lock state is kept in m_locked as well as applied. While m_matrixBuilt is false, the printer
// controls get their rights from here too.
void frmProduktion::setAuthorityMode(bool allControls, bool startButton)
{
    m_locked = allControls;
    Set_Authority_Mode(allControls, startButton);
    if (!m_matrixBuilt)
        printerAuthority(allControls);
}

// closeEvent passes this number to closeAsksNothing, so it has a say in whether the operator is
// asked before the window closes.
void frmProduktion::setIdleMinutes(int16_t minutes) { IdleMinutes = minutes; }

// One of the two pictures is shown at a time. Success disappears after the 3 seconds of tiGreen,
// whereas a failure stays until the pane is cleared or a success follows.
void frmProduktion::showResult(bool success)
{
    pbYES->setVisible(success);
    pbNO->setVisible(!success);
    if (success)
        tiGreen->start();
}

// Passes 1 so that the pictures are kept; displayArticle passes 0 for an article that is newly
// shown.
void frmProduktion::redisplayArticle() { display_mshflexgrid(1); }

int16_t frmProduktion::checkStueckzahl()
{
    // Refreshed before the check, so that the operator sees the present count whatever the check
    // returns.
    lbStueckzahl->setText(stueckzahlText());
    return Check_Stueckzahl(*this);
}

int16_t frmProduktion::checkLabelCount(QString& errText) { return printerCheckLabelCount(errText); }

void frmProduktion::updateProgrammedModules(int32_t serial) { Update_Programmed_Modules(*this, serial); }

void frmProduktion::scannerTrigger(bool on)
{
    int16_t delayed = 0;
    Produktion_Scanner_Trigger(on ? 1 : 0, delayed);
}
void frmProduktion::screenshot() { Production_Log_Screenshot(this); }
void frmProduktion::processEvents() { QCoreApplication::processEvents(); }

// Returns 0 if the window may close; any other value makes closeEvent refuse. The order number,
// the quantity and the finished count come from gFA or gVA according to the mode, and if
// closeGuardQuestion finds nothing to ask about them, no message appears.
int16_t frmProduktion::frmProduktion_QueryUnload()
{
    CloseGuardOrder o;
    if (gFA_Mode == 1) {
        o = {gFA.Fertigungsauftrag, gFA.Stueck, gFA.Stueck_Geloggt};
    } else {
        o = {gVA.VA_Artikelnummer, gVA.Auftrag.MENG, gVA.Programmed_Count};
    }
    const auto question = closeGuardQuestion(o);
    if (!question)
        return 0;
    const int button = kiv::prompt::msgBox(*question, kiv::prompt::YesNoCancel | kiv::prompt::Question,
                                           QStringLiteral("frmProduktion_QueryUnload"));
    return closeGuardAnswer(button);
}

void frmProduktion::closeEvent(QCloseEvent* e)
{
    // The tests run from left to right, so the question comes last and is put only if the window
    // is still loaded and closeAsksNothing does not rule it out.
    if (!m_unloaded
        && !closeAsksNothing(gProductionAutoLoginAuftrag, gProductionAutoLoginUserId, IdleMinutes)
        && frmProduktion_QueryUnload() != 0) {
        e->ignore();
        return;
    }
    Form_Unload();
    e->accept();
    // The window is still inside its own event handler, so deletion has to wait for the event
    // loop. WA_DeleteOnClose is off, which leaves the deletion to this line.
    deleteLater();
}

void frmProduktion::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the teardown, because steps below can call other windows and let events run. It
    // also stops a queued Form_Activate and the loop in Timer_Programm_Timer.
    m_unloaded = true;
    if (gProductionProgBoxActive == 1) {
        int16_t box = 1;
        CAN_Interface_Close(box);
    }
    // Channel 0 stays open while the flasher is visible; closing it here would take the connection
    // away from that window.
    if (gFlasherVisible == 0) {
        int16_t channel = 0;
        CAN_Interface_Close(channel);
    }
    if (gFA_Mode == 1 && EditFrameOpen == 1 && gModuldatenDBLoaded == 1)
        kiv::windows::unloadWindow(kiv::windows::Window::frmModuldatenDB);
    // The trigger is switched off before the check box, while the scanner still counts as active.
    if (chScanner->isChecked()) {
        int16_t delayed = 0;
        Produktion_Scanner_Trigger(0, delayed);
        chScanner->setChecked(false);
    }
    m_editFrame->windowUnloading();
    // The search covers nested children as well, so timers owned by objects below the window stop
    // too. The window may live on for a while until it is deleted, and no tick must reach it by
    // then.
    for (QTimer* t : findChildren<QTimer*>())
        t->stop();
    printerOffKeepingTheChoice();
    ActivatedOnce = 0;
    gSilentMode = 0;
    if (productionView() == this)
        setProductionView(nullptr);
    // A close for a restart is no logout: neither the log entry nor the login window follows. In
    // the normal case the login appears even when logging is off, as gProductionLogOff guards the
    // record alone.
    if (!closingForRestart(gProductionAutoLoginAuftrag, gProductionAutoLoginUserId)) {
        if (gProductionLogOff == 0) {
            PRODUCTION_LOG_STR rec;
            Production_Log_Fill_Order(rec, 0, 2, 12, gFA_Mode);
            rec.log_title = gUser.Name + QStringLiteral(" hat sich soeben ausgeloggt!") + kCrLf;
            rec.log_text = kiv::production::logoutEventText();
            int16_t writeRow = -1;
            int16_t silent = 0;
            Production_Log_DB_Status(rec, writeRow, silent);
        }
        kiv::production::showLoginAfterLogout();
    }
}

frmProduktion* frmProduktion_Instance() { return TheWindow::instance(); }

void frmProduktion_Show()
{
    TheWindow::raise(
        [] {
            auto* w = new frmProduktion;
            // closeEvent already deletes the window through deleteLater, so Qt's own deletion on
            // close is kept off.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            return w;
        },
        &TheWindow::formLoad);
}

void frmProduktion_Unload()
{
    // no close guard: an unload is not the operator's close
    TheWindow::unload([](frmProduktion* p) {
        p->Form_Unload();
        p->hide();
    });
}

namespace {
// The production window first, then the login (whose unload may close the production window).
void unloadProductionWindows()
{
    frmProduktion_Unload();
    frmLogin_Unload();
}
} // namespace
KIV_REGISTER_RESET(Windows, unloadProductionWindows)

// ---- article lists, order intake and status display ----

void frmProduktion::setArticleEntries(const std::vector<ArticleComboEntry>& entries)
{
    // Each entry carries its index in the article list as item data, because a filter makes the
    // position in the box differ from it. If entries 4 and 9 pass the filter, they stand at
    // positions 0 and 1, and articleIndexAt(1) returns 9.
    cbVerkaufsartikel->setProperty("Tag", QStringLiteral("X"));
    cbVerkaufsartikel->clear();
    for (const auto& e : entries)
        cbVerkaufsartikel->addItem(e.text, e.index);
    cbVerkaufsartikel->setProperty("Tag", QString());
}

void frmProduktion::selectArticlePosition(int position)
{
    // The handler of this box takes no action while a Tag is set, so a selection made here does
    // not count as the operator's choice. Position -1 leaves the box without a selection.
    cbVerkaufsartikel->setProperty("Tag", QStringLiteral("1"));
    cbVerkaufsartikel->setCurrentIndex(position);
    cbVerkaufsartikel->setProperty("Tag", QString());
}

void frmProduktion::setArticleText(const QString& text) { cbVerkaufsartikel->setEditText(text); }
QString frmProduktion::articleText() const { return cbVerkaufsartikel->currentText(); }
int frmProduktion::articlePosition() const { return cbVerkaufsartikel->currentIndex(); }

// Turns a position in the box into the article's index in the list. It gives -1 for a position
// outside the box, which includes the -1 of an empty selection, and for item data that is not a
// number.
int frmProduktion::articleIndexAt(int position) const
{
    if (position < 0 || position >= cbVerkaufsartikel->count())
        return -1;
    bool ok = false;
    const int i = cbVerkaufsartikel->itemData(position).toInt(&ok);
    return ok ? i : -1;
}

int frmProduktion::articleCount() const { return cbVerkaufsartikel->count(); }

void frmProduktion::setArticleGreen(bool green)
{
    cbVerkaufsartikel->setStyleSheet(green ? QStringLiteral("QComboBox { background-color: #00ff00; }")
                                           : QStringLiteral("QComboBox { background-color: #ffffff; }"));
}

void frmProduktion::startChosenTimer()
{
    // Starting a running timer begins its period anew, so a second choice within the 1.5 seconds
    // keeps the box green for the full time again.
    TiChoosen->setInterval(1500);
    TiChoosen->start();
}

// The text and the two options are handed over even when the filter is switched off; the receiver
// has to look at the first field before using them.
ArticleFilter frmProduktion::articleFilter() const
{
    return {chFilter->isChecked(), tbFilter->text(), chFilterCase->isChecked(), chFilterCANopen->isChecked()};
}

QString frmProduktion::orderText() const { return cbAuftragNr->currentText(); }
void frmProduktion::setOrderText(const QString& text) { cbAuftragNr->setEditText(text); }

void frmProduktion::setOrderEntries(const QStringList& entries)
{
    // Marks the refill as the program's own, which the activated handler passes on to the intake.
    // A list with entries ends with its first one selected, an empty list with no selection.
    cbAuftragNr->setProperty("Tag", QStringLiteral("1"));
    cbAuftragNr->clear();
    cbAuftragNr->addItems(entries);
    if (!entries.isEmpty())
        cbAuftragNr->setCurrentIndex(0);
    cbAuftragNr->setProperty("Tag", QString());
}

void frmProduktion::selectOrderTextForCorrection()
{
    cbAuftragNr->setFocus();
    cbAuftragNr->lineEdit()->selectAll();
}

void frmProduktion::setOrderBackgroundNormal() { cbAuftragNr->setStyleSheet(QString()); }

void frmProduktion::paneLine(const QString& text, int32_t colour, bool bold, int16_t size, bool clear)
{
    produktion_richtext(text, colour, bold, size, clear);
}

// Saved as HTML and not as plain text, so that colours, sizes and bold lines come back with
// restorePane.
QString frmProduktion::savePane() const { return RichTextBox1->toHtml(); }

void frmProduktion::restorePane(const QString& saved)
{
    RichTextBox1->setHtml(saved);
    // Replacing the document does not leave the cursor at its end; without this the next message
    // would be inserted before the restored lines.
    RichTextBox1->moveCursor(QTextCursor::End);
}

void frmProduktion::paneToTop()
{
    RichTextBox1->moveCursor(QTextCursor::Start);
    RichTextBox1->ensureCursorVisible();
}

void frmProduktion::clearTextAndGraphics() { Clear_Text_And_Graphics(); }
void frmProduktion::displayArticle() { display_mshflexgrid(0); }
void frmProduktion::lockControls(bool locked) { setAuthorityMode(locked, locked); }

// setChecked emits toggled before it returns, so opProgMode_Click sees the Tag, and it is cleared
// straight afterwards for the operator's next click. The return value is the mode now in force; an
// invalid request changes nothing and returns the present mode.
int16_t frmProduktion::selectModeByProgram(int16_t mode)
{
    if (mode != 0 && mode != 1)
        return gFA_Mode;
    if (!opProgMode[mode]->isChecked()) {
        opProgMode[mode]->setProperty("Tag", QStringLiteral("1"));
        opProgMode[mode]->setChecked(true);
        opProgMode[mode]->setProperty("Tag", QString());
    }
    return gFA_Mode;
}

void frmProduktion::focusProgButton()
{
    if (cbProg->isEnabled())
        cbProg->setFocus();
}

void frmProduktion::setModulesProgrammed(int count) { lbModulesProgrammed->setText(QString::number(count)); }
void frmProduktion::resetIdle() { Reset_Logout_Counter(); }

void frmProduktion::factoryWindowSelect(int index)
{
    // the factory data window's product list follows the production window's choice
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The factory data window can be a top-level window itself or be embedded in one, so both
        // are tried. The first one found ends the search, and an index outside its product list is
        // ignored.
        QWidget* w = top->objectName() == QLatin1String("frmModuldatenDB")
                         ? top
                         : top->findChild<QWidget*>(QStringLiteral("frmModuldatenDB"));
        if (!w)
            continue;
        if (auto* products = w->findChild<QComboBox*>(QStringLiteral("cbProducts")))
            if (index >= 0 && index < products->count())
                products->setCurrentIndex(index);
        return;
    }
}

// The number of titles sets the number of rows, which display_mshflexgrid compares with its data
// to notice that the grid still has the other mode's layout. The value column starts with empty
// items.
void frmProduktion::Init_Grid_Titles()
{
    const bool fa = gFA_Mode == 1;
    const QStringList titles = gridTitles(fa);
    FlexGridDaten->clear();
    FlexGridDaten->setColumnCount(2);
    FlexGridDaten->setRowCount(int(titles.size()));
    // the title column fits its longest title ("Nächste Seriennummer")
    const QFontMetrics fm(FlexGridDaten->font());
    // Text margin on both sides of a cell, from the style. With a metric of 2 this gives 2 * (2 +
    // 1) = 6, so a title 150 pixels wide asks for 150 + 6 + 6 = 162. The column never gets
    // narrower than 2200 twips.
    const int margin = 2 * (FlexGridDaten->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FlexGridDaten) + 1);
    int titleWidth = twipsToPixels(2200);
    for (const QString& t : titles)
        titleWidth = std::max(titleWidth, fm.horizontalAdvance(t) + margin + 6);
    FlexGridDaten->setColumnWidth(0, titleWidth);
    FlexGridDaten->setColumnWidth(1, twipsToPixels(5600));
    for (int r = 0; r < titles.size(); ++r) {
        FlexGridDaten->setItem(r, 0, new QTableWidgetItem(titles[r]));
        FlexGridDaten->setItem(r, 1, new QTableWidgetItem(QString()));
    }
    if (!fa) {
        cbBLCANNr->clear();
        for (int i = 0; i <= 4; ++i)
            cbBLCANNr->addItem(QStringLiteral("CAN%1").arg(i));
        cbBLCANNr->setCurrentIndex(0);
        cbKIV_Codes->clear();
        // The codes start at -1, so the position is the code plus 1, and position 1 below selects
        // code 0.
        for (int i = -1; i <= 5; ++i)
            cbKIV_Codes->addItem(QString::number(i));
        cbKIV_Codes->setCurrentIndex(1);
    }
}

// Collects what is to be shown in one structure first, then spreads it over the grid, the edit
// controls and the labels. The grid is rebuilt only if the row count differs, as after a change of
// mode. keepPictures is passed on to the edit frame.
void frmProduktion::display_mshflexgrid(int16_t keepPictures)
{
    const bool fa = gFA_Mode == 1;
    const ArticleDisplay d = buildArticleDisplay(fa);
    if (FlexGridDaten->rowCount() != int(d.rows.size()))
        Init_Grid_Titles();
    for (int r = 0; r < int(d.rows.size()); ++r) {
        const GridRow& row = d.rows[size_t(r)];
        // setItem hands the new items to the table, which deletes the ones they replace.
        auto* title = new QTableWidgetItem(row.title);
        auto* value = new QTableWidgetItem(row.value);
        value->setForeground(windowsColour(row.colour));
        QFont f = value->font();
        f.setBold(row.bold);
        value->setFont(f);
        // Row 3 of the mode 0 grid shows the full path as its tooltip.
        if (!fa && r == 3)
            value->setToolTip(d.s19Path);
        FlexGridDaten->setItem(r, 0, title);
        FlexGridDaten->setItem(r, 1, value);
    }
    // Without a chosen article the message is left out, so that an empty display does not stop the
    // operator with a dialog.
    if (!d.warning.isEmpty() && cbVerkaufsartikel->currentIndex() >= 0)
        kiv::prompt::msgBox(d.warning, kiv::prompt::Critical, QStringLiteral("display_mshflexgrid"));
    // The texts come with control names and are placed by searching the window's children, edit
    // frame included. A line edit is tried before a label, and a name that matches neither is
    // skipped; renaming a control therefore silently cuts it off from its text.
    for (const auto& [name, text] : d.texts) {
        if (auto* e = findChild<QLineEdit*>(name))
            e->setText(text);
        else if (auto* l = findChild<QLabel*>(name))
            l->setText(text);
    }
    for (const auto& [name, on] : d.checks)
        if (auto* c = findChild<QCheckBox*>(name))
            c->setChecked(on);
    int16_t nr = d.baudNumber;
    // 1 if a user-defined baud register is to be selected, which needs mode 0 and a register above
    // 0. In FA mode it is 0 whatever the register holds.
    int16_t selectMode = fa ? int16_t(0) : int16_t(d.userBaudRegister > 0 ? 1 : 0);
    int32_t reg = d.userBaudRegister;
    Combobox_CAN_Select(cbBaudrate, nr, selectMode, reg);
    UserBaudRegister = d.userBaudRegister;
    if (!fa) {
        lbLib->setText(d.libText);
        QPalette p = lbLib->palette();
        p.setColor(QPalette::Window, windowsColour(d.libBack));
        lbLib->setPalette(p);
        // Gives the colour just set 6 seconds; tiS0Line_Timer then resets it. A new display within
        // that time starts the period again.
        tiS0Line->start();
        lbProgBaud->setText(d.progBaudCaption);
        // A position beyond the list would clear the selection, so the present one is kept
        // instead.
        if (d.blCanPosition < cbBLCANNr->count())
            cbBLCANNr->setCurrentIndex(d.blCanPosition);
        if (d.kivCodesPosition < cbKIV_Codes->count())
            cbKIV_Codes->setCurrentIndex(d.kivCodesPosition);
    } else {
        tbLabelCount->setText(d.labelCount);
        tbLabelCount->setToolTip(d.labelTooltip);
        // Reset after the text is set: the count shown now comes from the order's data and no
        // longer from the operator.
        Label_Count_Edited = 0;
    }
    // Comes after the controls are filled, as the frame shares them. Its finding about pictures is
    // then copied to the window's own field.
    m_editFrame->afterDisplay(fa, keepPictures);
    PicturesAvailable = m_editFrame->PicturesAvailable;
    lbStueckzahl->setText(d.stueckzahl);
}

void frmProduktion::cdBearbeiten_Click() { m_editFrame->cdBearbeiten_Click(); }
void frmProduktion::vaArticleLoaded() { m_editFrame->articleLoaded(); }
void frmProduktion::cdBilder_Click() { m_editFrame->cdBilder_Click(); }

// Switching the filter on only opens its fields; filtering starts with the button or Enter.
// Switching it off runs cdFilter_Click at once to bring the list back in line, unless the Tag says
// that the mode change is doing so. The CANopen option is not offered in FA mode.
void frmProduktion::chFilter_Click()
{
    resetIdle();
    const bool on = chFilter->isChecked();
    frFilter->setVisible(on);
    if (on) {
        chFilterCANopen->setVisible(gFA_Mode != 1);
        tbFilter->setFocus();
        return;
    }
    if (chFilter->property("Tag").toString() != QStringLiteral("1"))
        m_articles->cdFilter_Click();
}

void frmProduktion::tiGreen_Timer()
{
    if (pbYES->isVisible())
        pbYES->hide();
    const QString text = RichTextBox1->toPlainText();
    // Offsets in the plain text serve as document positions, since a paragraph break counts as one
    // character in both. An empty range leaves the text untouched.
    const auto [from, to] = successLinesRange(text, gFA_Mode == 1);
    if (to > from) {
        QTextCursor c(RichTextBox1->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(windowsColour(0));
        // Merging changes the text colour alone, so size and bold remain. The separate cursor
        // keeps the marked range out of the pane's own selection.
        c.mergeCharFormat(f);
        RichTextBox1->moveCursor(QTextCursor::End);
    }
    tiGreen->stop();
}

void frmProduktion::tiS0Line_Timer()
{
    tiS0Line->stop();
    const auto& edit = m_editFrame->controls();
    // An empty style sheet removes the highlight and gives the controls their normal look again.
    for (QWidget* w : std::initializer_list<QWidget*>{cbBaudrate, edit.tbSWVersion, edit.tbEditModulname})
        w->setStyleSheet(QString());
    lbLib->setPalette(QPalette());
}

bool frmProduktion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter reaches the combo first and its editor after that, and both are watched. Returning
        // true at the first stop keeps the handler from running twice and the combo from choosing
        // an entry by itself. The handlers get 13, the character code of Enter.
        if (enter && (watched == cbAuftragNr || watched == cbAuftragNr->lineEdit())) {
            m_intake->cbAuftragNr_KeyPress(13);
            return true;
        }
        if (enter && (watched == cbVerkaufsartikel || watched == cbVerkaufsartikel->lineEdit())) {
            m_articles->cbVerkaufsartikel_KeyPress(13);
            return true;
        }
    }
    if (watched == lbStueckzahl && event->type() == QEvent::MouseButtonDblClick) {
        resetIdle();
        Show_Order_Summary(*this, false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Both tests are needed: a step can stop the timer and still be running, for instance while it
// waits for an answer, and a new start must not begin inside it.
bool frmProduktion::runActive() const
{
    return Timer_Programm->isActive() || kiv::production::produktionAutomatic().inTick();
}

void frmProduktion::cbProg_Click()
{
    auto& seq = kiv::production::produktionAutomatic();
    if (!runActive()) {
        // The state is set before the timer starts, because a tick that finds state 0 after its
        // step stops the timer. The interval is set again since a former run may have changed it
        // through setProgramTimerInterval.
        productionStation().gAutomatState = PA_START;
        Timer_Programm->setInterval(100);
        Timer_Programm->start();
    } else {
        // Just a request: the timer runs on so that the sequencer can bring the run to its end
        // itself.
        seq.requestStop();
    }
}

void frmProduktion::Timer_Programm_Timer()
{
    // The timer keeps its 100 ms period while a step runs. Qt swallows the ticks that come due
    // inside a step (its waits and questions let events run): a step that outlasted the period
    // is followed at once by the next, as by the tick that came due meanwhile.
    auto& seq = kiv::production::produktionAutomatic();
    // Events processed inside a step can deliver this timeout again; entering the sequencer a
    // second time would run a step within a step.
    if (seq.inTick())
        return;
    QElapsedTimer step;
    // At an interval of 100 ms, a step of 250 ms is followed at once by the next, while after one
    // of 40 ms the loop ends and the next tick is awaited. The interval is read after the step, so
    // a change made in it counts immediately. A stopped timer, state 0 or an unloaded window also
    // ends the loop.
    do {
        step.start();
        produktion_automatic();
    } while (step.elapsed() >= Timer_Programm->interval() && Timer_Programm->isActive() &&
             productionStation().gAutomatState != 0 && !m_unloaded);
    // the end of a run stops the timer for good (state 0)
    if (productionStation().gAutomatState == 0 || m_unloaded)
        Timer_Programm->stop();
}

void frmProduktion::tiCanPoll_Timer() { CAN_Empfangsautomat(); }
