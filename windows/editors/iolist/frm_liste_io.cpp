/*
 * Fills the name list window from the loaded project and switches three of its lists between a
 * short and a detailed text. Form_Load builds both forms into m_lists; later a button click only
 * picks a stored form through toggle, the UpdateTheList method and showForm, which may also resize
 * the window. Each Detail_Text method must therefore run before the UpdateTheList method that
 * shows its list. While gEagleActive is set, the load minimises the main window and puts this one
 * on top, and closeEvent brings the main window back.
 */
#include "windows/editors/iolist/frm_liste_io.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <cmath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using kiv::dialogs::twipsToPx;

namespace {

using TheWindow = kiv::windows::SingleWindow<frmListeIO>;

// Minimised is tested first because Qt can report a window as minimised and maximised at the same
// time. No window counts as normal.
int16_t stateOf(const QWidget* w)
{
    if (!w)
        return 0;
    if (w->isMinimized())
        return 1;
    if (w->isMaximized())
        return 2;
    return 0;
}

// The box shows lines ended by CR LF as lines.
void setBoxText(QPlainTextEdit* box, const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(t);
}

} // namespace

frmListeIO::frmListeIO(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmListeIO"));
    // An accepted close deletes the object along with its stored lists, so a pointer to it must
    // not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    connect(cbDetails_DigIO, &QPushButton::clicked, this, [this] { cbDetails_DigIO_Click(); });
    connect(cbDetails_Alg, &QPushButton::clicked, this, [this] { cbDetails_Alg_Click(); });
    connect(cbDetails_Pwm, &QPushButton::clicked, this, [this] { cbDetails_Pwm_Click(); });
    // The font of this one box measures all three lists. A measure set by setWidthMeasure counts
    // only for lists built afterwards, so it has to be in place before Form_Load.
    m_measure = kiv::iolist::widgetWidthMeasure(tbDigIO);
}

void frmListeIO::Form_Load()
{
    cbDetails_Pwm->setText(LNG_Get_Text(1318));
    cbDetails_DigIO->setText(LNG_Get_Text(1317));
    cbDetails_Alg->setText(LNG_Get_Text(1316));
    // Pages 0 to 4 take the texts 1311 to 1315. The run of numbers cannot be extended, as 1316 to
    // 1318 are the button captions above.
    for (int page = 4; page >= 0; --page)
        SSTab1->setTabText(page, LNG_Get_Text(int16_t(1311 + page)));
    setWindowTitle(LNG_Get_Text(1310));

    if (gEagleActive != 0) {
        QWidget* main = kiv::windows::ownerWindow();
        // Saved before the window is minimised, otherwise the state would always read 1.
        MainWindowState = stateOf(main);
        if (main)
            main->showMinimized();
        // Changing window flags hides a visible widget in Qt, so this belongs in the load, before
        // frmListeIO_Show shows the window.
        setWindowFlags(windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
        m_topmost = true;
    }

    // 0 asks for the short form. The update methods take a reference, so a variable is needed
    // here.
    int16_t mode = 0;
    UpdateTheList_CAN_DP();
    Detail_Text_DigIO();
    UpdateTheList_DigIO(mode);
    Detail_Text_Alg();
    UpdateTheList_Alg(mode);
    Detail_Text_PWM();
    UpdateTheList_PWM(mode);
    UpdateTheList_EEPROM();
    UpdateTheList_USERVAR();

    // At version 7, for example, tabs 4 and 5 are off and the PWM button is disabled with a
    // tooltip explaining it; from version 23 on nothing is disabled.
    const int version = kiv::iolist::ioListVersion();
    if (version < 9) {
        SSTab1->setTabEnabled(4, false);
        SSTab1->setTabEnabled(5, false);
    }
    if (version < 6)
        SSTab1->setTabEnabled(3, false);
    if (version < 2) {
        cbDetails_DigIO->setEnabled(false);
        cbDetails_Alg->setEnabled(false);
    } else if (version < 23) {
        cbDetails_Pwm->setEnabled(false);
        cbDetails_Pwm->setToolTip(LNG_Get_Text(1307));
    }
    m_details[0] = m_details[1] = m_details[2] = 0;
    setMinimumSize(minimumSizeHint());
}

void frmListeIO::UpdateTheList_CAN_DP() { setBoxText(tbCANDP, kiv::iolist::canDpListText()); }

QString frmListeIO::make_Text_len_3rd(const QString& text, int16_t width) const
{
    return kiv::iolist::make_Text_len_3rd(text, width, m_measure);
}

void frmListeIO::Detail_Text_DigIO() { m_lists[0] = kiv::iolist::detailTextDigIO(m_measure); }
void frmListeIO::Detail_Text_Alg() { m_lists[1] = kiv::iolist::detailTextAlg(m_measure); }
void frmListeIO::Detail_Text_PWM() { m_lists[2] = kiv::iolist::detailTextPWM(m_measure); }

// gate is the version from which the detailed form may be shown; below it shownForm falls back to
// the short one even in mode 1. Only a window that is neither minimised nor maximised gets a new
// width.
void frmListeIO::showForm(QPlainTextEdit* box, const kiv::iolist::TwoFormList& list, int16_t mode, int gate)
{
    const bool normal = !isMinimized() && !isMaximized();
    const auto f = kiv::iolist::shownForm(list, mode, kiv::iolist::ioListVersion(), gate, normal);
    setBoxText(box, list.entry[f.detailed ? 1 : 0].text);
    // 0 means the width stays as it is. The value is in twips and has to be converted for this
    // widget's screen.
    if (f.windowWidth > 0) {
        const int px = twipsToPx(f.windowWidth, this);
        // Inside a child frame the frame has to follow the new size; without one the widget is
        // resized directly. The height is kept in both cases.
        if (kiv::windows::childFrame(this))
            kiv::windows::resizeChildWindow(this, QSize(px, height()));
        else
            resize(px, height());
    }
}

// The gates 23, 2 and 2 are the versions from which the detailText functions add their details, so
// both places must change together. mode is only read.
void frmListeIO::UpdateTheList_PWM(int16_t& mode) { showForm(tbPWM, m_lists[2], mode, 23); }
void frmListeIO::UpdateTheList_Alg(int16_t& mode) { showForm(tbAlg, m_lists[1], mode, 2); }
void frmListeIO::UpdateTheList_DigIO(int16_t& mode) { showForm(tbDigIO, m_lists[0], mode, 2); }

void frmListeIO::UpdateTheList_EEPROM()
{
    const auto list = kiv::iolist::indexListText(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count);
    setBoxText(tbEEPROM, list.text);
    // Each clashing name raises its own box, and this happens during the load, after the text was
    // set.
    for (const QString& name : list.clashes)
        kiv::prompt::msgBox(LNG_Get_Text(1297) + name, kiv::prompt::OkOnly | kiv::prompt::Critical,
                            QStringLiteral("UpdateTheList_EEPROM"));
}

void frmListeIO::UpdateTheList_USERVAR()
{
    const auto list = kiv::iolist::indexListText(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count);
    setBoxText(tbUSERVAR, list.text);
    for (const QString& name : list.clashes)
        kiv::prompt::msgBox(LNG_Get_Text(1298) + name, kiv::prompt::OkOnly | kiv::prompt::Critical,
                            QStringLiteral("UpdateTheList_USERVAR"));
}

// which indexes the buttons, m_details and m_lists alike, in the order digital, analog, PWM. The
// caption offers the opposite of what is shown: the first click on the analog button sets mode 1
// and text 1301, the next one mode 0 and text 1302.
void frmListeIO::toggle(int which)
{
    static const int16_t kMore[3] = {1304, 1302, 1306};
    static const int16_t kLess[3] = {1303, 1301, 1305};
    QPushButton* buttons[3] = {cbDetails_DigIO, cbDetails_Alg, cbDetails_Pwm};
    int16_t mode = m_details[which] ? 0 : 1;
    if (which == 0)
        UpdateTheList_DigIO(mode);
    else if (which == 1)
        UpdateTheList_Alg(mode);
    else
        UpdateTheList_PWM(mode);
    m_details[which] = uint8_t(mode);
    buttons[which]->setText(LNG_Get_Text(mode ? kLess[which] : kMore[which]));
}

void frmListeIO::cbDetails_DigIO_Click() { toggle(0); }
void frmListeIO::cbDetails_Alg_Click() { toggle(1); }
void frmListeIO::cbDetails_Pwm_Click() { toggle(2); }

void frmListeIO::closeEvent(QCloseEvent* e)
{
    // A main window that is not minimised is left alone. A saved state of 2 returns maximised; 0
    // and 1 both return normal.
    if (QWidget* main = kiv::windows::ownerWindow(); main && main->isMinimized()) {
        if (MainWindowState == 2)
            main->showMaximized();
        else
            main->showNormal();
    }
    e->accept();
}

kiv::iolist::WidthMeasure kiv::iolist::widgetWidthMeasure(const QWidget* w)
{
    const QFontMetrics fm(w->font());
    const double perTwip = kiv::dialogs::pixelsPerTwip(w);
    // Font metrics and scale are captured by value, so the function stays usable after the widget
    // is gone, but it does not notice a later font change. With 1/15 pixel per twip, a text 7
    // pixels wide measures 105 twips.
    return [fm, perTwip](const QString& text) { return int(std::lround(fm.horizontalAdvance(text) / perTwip)); };
}

frmListeIO* frmListeIO_Show()
{
    frmListeIO* w = TheWindow::create([] { return new frmListeIO; }, &TheWindow::formLoad);
    // topmost was decided at the load, so an already open window keeps its kind even if
    // gEagleActive has changed since. raise brings such a window to the front again.
    if (w->topmost()) {
        w->show();
        w->raise();
    } else {
        kiv::windows::showChildWindow(w);
    }
    return w;
}

frmListeIO* frmListeIO_Instance() { return TheWindow::instance(); }

void frmListeIO_Unload() { TheWindow::unload(); }
