/*
 * Runs the article edit panel at the right side of the production window. build() lays the
 * window's controls and its own out in one scrolling frame and connects the handlers. After the
 * window has displayed an article, afterDisplay() completes the controls from gVA or gFA,
 * depending on the mode; editValues() and applyValues() carry the contents between the controls
 * and ArticleEditValues, which the wizard fills too. While m_applying is set, changes come from
 * code and are not treated as operator input. Handlers of operator actions restart the host's idle
 * timing where it supplies resetIdle.
 */
#include "windows/production/articles/frm_article_edit.h"

#include "can/can_baud_combo.h"
#include "windows/factorydb/frm_moduldaten_db.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "windows/production/articles/article_edit_rules.h"
#include "production/articles/article_file_choice.h"
#include "production/articles/article_pictures.h"
#include "windows/production/articles/frm_picture.h"
#include "production/orders/article_lists.h"
#include "records/production_globals.h"
#include "production/station/installation_settings.h"
#include "windows/production/produktion_rules.h"
#include "shell/helpers/control_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kiv::production {
namespace {

const QString kGreen = QStringLiteral("background-color: #00ff00;");

// The parent is passed last, as Qt's widget constructors expect, and becomes the owner of the new
// control.
template <class T, class... A>
T* make(QWidget* parent, const QString& name, A&&... args)
{
    T* w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(name);
    return w;
}

} // namespace

// The base class takes the window from host before host is moved away; from then on only m_host
// may be used. The window owns this object as its QObject parent.
ArticleEditFrame::ArticleEditFrame(Host host) : QObject(host.window), m_host(std::move(host)), m_c(m_host.form) { build(); }

ArticleEditFrame::~ArticleEditFrame() = default;

void ArticleEditFrame::build()
{
    QGroupBox* fr = m_host.frame;
    // the controls made with the window keep their names; the frame gets its own layout
    delete fr->layout();
    // A widget holds one layout at a time and Qt does not install a second, so the old one had to
    // be deleted before this line.
    auto* outer = new QVBoxLayout(fr);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* scroll = new QScrollArea(fr);
    scroll->setObjectName(QStringLiteral("frEditScroll"));
    // The content follows the width of the frame, and scrolls when the rows need more height than
    // there is.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("frEditContent"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* g = new QGridLayout(content);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(2);
    g->setHorizontalSpacing(4);

    auto line = [content](const char* name) { return make<QLineEdit>(content, QString::fromLatin1(name)); };
    auto check = [content](const char* name, const QString& caption) {
        return make<QCheckBox>(content, QString::fromLatin1(name), caption);
    };
    // The row number is shared by addRow and the rows built by hand below. Each finished row must
    // advance it once, or the next one lands on the same grid cells.
    int row = 0;
    auto addRow = [&](const QString& caption, std::initializer_list<QWidget*> widgets) {
        if (!caption.isEmpty())
            g->addWidget(new QLabel(caption, content), row, 0);
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        for (QWidget* w : widgets) {
            // Controls made by the window have another parent until here; under content they
            // scroll along with the rest.
            w->setParent(content);
            // Text fields and combo boxes take the spare width, while buttons and check boxes keep
            // their size.
            h->addWidget(w, qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ? 1 : 0);
        }
        // A row without caption starts in column 0 and spans both columns.
        g->addLayout(h, row, caption.isEmpty() ? 0 : 1, 1, caption.isEmpty() ? 2 : 1);
        ++row;
    };

    // the window's controls are laid out among the frame's own, made here in tab order
    m_c.tbEditVerkaufNr = line("tbEditVerkaufNr");
    addRow(QStringLiteral("Verkaufsartikel"), {m_c.tbEditVerkaufNr});
    m_c.tbEditBez = line("tbEditBez");
    addRow(QStringLiteral("Bezeichnung"), {m_c.tbEditBez});
    m_c.tbEditZeichnung = line("tbEditZeichnung");
    addRow(QStringLiteral("Zeichnungsnr."), {m_c.tbEditZeichnung});
    m_c.tbEditFertigungsNr = line("tbEditFertigungsNr");
    addRow(QStringLiteral("Fertigungsartikel"), {m_c.tbEditFertigungsNr});
    m_c.tbHWVersion = line("tbHWVersion");
    addRow(QStringLiteral("HW-Version"), {m_c.tbHWVersion});
    m_c.tbBLVersion = line("tbBLVersion");
    addRow(QStringLiteral("BL-Version"), {m_c.tbBLVersion});
    m_c.tbEditKundenNr = line("tbEditKundenNr");
    addRow(QStringLiteral("Endkunden-Nr."), {m_c.tbEditKundenNr});
    addRow(QString(), {m_c.chFlashActive});
    addRow(QStringLiteral("s19-Datei"), {m_c.tbEditPfad, m_c.cdSearchFile});
    addRow(QString(), {m_c.lbS0Info, m_c.lbLib});
    g->addWidget(m_c.lbProgBaud, row, 0);
    m_c.lbProgBaud->setParent(content);
    {
        auto* h = new QHBoxLayout;
        m_c.cbBaudrate->setParent(content);
        h->addWidget(m_c.cbBaudrate, 1);
        m_c.chBaudBL = check("chBaudBL", QStringLiteral("=BL"));
        h->addWidget(m_c.chBaudBL);
        g->addLayout(h, row++, 1);
    }
    m_c.tbSWVersion = line("tbSWVersion");
    m_c.chCANopen = check("chCANopen", QStringLiteral("CANopen"));
    addRow(QStringLiteral("SW-Version"), {m_c.tbSWVersion, m_c.chCANopen});
    Label9 = make<QLabel>(content, QStringLiteral("Label9"), QStringLiteral("0x"));
    {
        auto* h = new QHBoxLayout;
        h->setSpacing(1);
        h->addWidget(Label9);
        // Made from 7 down to 0, so the most significant digit stands at the left and the tab
        // order follows the reading direction. tbCanID[0] is the last digit of the identifier.
        for (int i = 7; i >= 0; --i) {
            tbCanID[i] = make<QLineEdit>(content, QStringLiteral("tbCanID_%1").arg(i));
            tbCanID[i]->setMaxLength(1);
            tbCanID[i]->setFixedWidth(16);
            tbCanID[i]->setAlignment(Qt::AlignCenter);
            h->addWidget(tbCanID[i]);
        }
        obCanEXT[0] = make<QRadioButton>(content, QStringLiteral("obCanEXT_0"), QStringLiteral("11"));
        obCanEXT[1] = make<QRadioButton>(content, QStringLiteral("obCanEXT_1"), QStringLiteral("29"));
        obCanEXT[0]->setChecked(true);
        h->addWidget(obCanEXT[0]);
        h->addWidget(obCanEXT[1]);
        h->addStretch(1);
        g->addWidget(new QLabel(QStringLiteral("Bootloader-ID"), content), row, 0);
        g->addLayout(h, row++, 1);
    }
    m_c.tbEditModulname = line("tbEditModulname");
    addRow(QStringLiteral("Modulname"), {m_c.tbEditModulname, m_c.opModulname[0], m_c.opModulname[1]});
    addRow(QStringLiteral("BL-CAN"), {m_c.cbBLCANNr});
    m_c.tbEditHWPort = line("tbEditHWPort");
    m_c.tbEditHWBit = line("tbEditHWBit");
    addRow(QStringLiteral("HW-BL Port/Bit"), {m_c.tbEditHWPort, m_c.tbEditHWBit});
    m_c.chRM_HWBLChange = check("chRM_HWBLChange", QStringLiteral("RM HW-BL-Pin"));
    m_c.tbRM_HWBLPin = line("tbRM_HWBLPin");
    m_c.chRM_HWBLGND = check("chRM_HWBLGND", QStringLiteral("GND"));
    addRow(QString(), {m_c.chRM_HWBLChange, m_c.tbRM_HWBLPin, m_c.chRM_HWBLGND});
    m_c.lbEraseUserEEPROM = make<QLabel>(content, QStringLiteral("lbEraseUserEEPROM"), QStringLiteral("User EEPROM Daten"));
    g->addWidget(m_c.lbEraseUserEEPROM, row, 0);
    m_c.tbEraseUserEEPROM = line("tbEraseUserEEPROM");
    g->addWidget(m_c.tbEraseUserEEPROM, row++, 1);
    addRow(QStringLiteral("Bilder"), {m_c.tbPictures});
    addRow(QStringLiteral("KIV-Codes"), {m_c.cbKIV_Codes});
    m_c.chKlischee = check("chKlischee", QStringLiteral("Klischee"));
    m_c.lbKlischee = make<QLabel>(content, QStringLiteral("lbKlischee"));
    addRow(QString(), {m_c.chKlischee, m_c.lbKlischee});
    auto* info = make<QLabel>(content, QStringLiteral("lbInfo"), QStringLiteral("n/a: n/a"));
    info->setWordWrap(true);
    g->addWidget(info, row++, 0, 1, 2);
    addRow(QString(), {m_c.cdNew, m_c.cdUpdate, m_c.cdDelete});
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    // A maximum length of 1 marks the identifier boxes. The minimum of 40 would break their fixed
    // width of 16, so they are given 16 again.
    for (QLineEdit* e : content->findChildren<QLineEdit*>())
        e->setMinimumWidth(e->maxLength() == 1 ? 16 : 40);

    // handlers
    auto idle = [this] {
        if (m_host.resetIdle)
            m_host.resetIdle();
    };
    // textChanged also fires when code sets a text, so filling the panel counts as activity. The
    // check boxes, radio buttons and the two combo boxes below use signals that only an operator's
    // action raises.
    for (QLineEdit* e : {m_c.tbBLVersion, m_c.tbEditBez, m_c.tbEditFertigungsNr, m_c.tbEditHWBit, m_c.tbEditHWPort,
                         m_c.tbEditKundenNr, m_c.tbEditModulname, m_c.tbEditPfad, m_c.tbEditVerkaufNr,
                         m_c.tbEditZeichnung, m_c.tbEraseUserEEPROM, m_c.tbHWVersion, m_c.tbPictures, m_c.tbSWVersion,
                         m_c.tbRM_HWBLPin})
        connect(e, &QLineEdit::textChanged, this, idle);
    for (QCheckBox* c : {m_c.chBaudBL, m_c.chCANopen, m_c.chRM_HWBLChange, m_c.chRM_HWBLGND, m_c.chKlischee})
        connect(c, &QCheckBox::clicked, this, idle);
    for (QRadioButton* o : m_c.opModulname)
        connect(o, &QRadioButton::clicked, this, idle);
    connect(m_c.cbBLCANNr, &QComboBox::activated, this, idle);
    connect(m_c.cbBaudrate, &QComboBox::activated, this, idle);
    connect(m_c.chFlashActive, &QCheckBox::clicked, this, [this] { chFlashActive_Click(); });
    // currentIndexChanged also reports changes made by code, hence the test of m_applying;
    // afterDisplay() calls the handler itself once the controls are filled.
    connect(m_c.cbKIV_Codes, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_applying)
            cbKIV_Codes_Click();
    });
    for (int i = 0; i < 2; ++i)
        connect(obCanEXT[i], &QRadioButton::clicked, this, [this, i] { obCanEXT_Click(i); });
    // The check runs when the focus leaves the box or Return is pressed, so it does not interfere
    // with typing.
    for (int i = 0; i < 8; ++i)
        connect(tbCanID[i], &QLineEdit::editingFinished, this, [this, i] { tbCanID_Validate(i); });
    m_c.tbEditVerkaufNr->installEventFilter(this);
    connect(m_c.cdUpdate, &QPushButton::clicked, this, [this] { cdUpdate_Click(*this); });
    connect(m_c.cdDelete, &QPushButton::clicked, this, [this] { cdDelete_Click(*this); });
    connect(m_c.cdSearchFile, &QPushButton::clicked, this, [this] { cdSearchFile_Click(); });
    connect(m_c.cdNew, &QPushButton::clicked, this, [this] { cdNew_Click(); });
    if (m_host.editButton)
        connect(m_host.editButton, &QPushButton::clicked, this, [this] { cdBearbeiten_Click(); });
    if (m_host.picturesButton)
        connect(m_host.picturesButton, &QPushButton::clicked, this, [this] { cdBilder_Click(); });
    m_host.window->installEventFilter(this);
    // The boxes start in the standard format, matching the "11" button checked above. The list is
    // in index order, least significant digit first.
    int32_t ext = 0;
    QList<QLineEdit*> boxes;
    for (auto* b : tbCanID)
        boxes << b;
    Set_BL_ID_Text_Format(ext, boxes, {});
}

bool ArticleEditFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The frame is placed by hand and not by the window's layout, so it has to be placed again
    // whenever the window changes its size.
    if (watched == m_host.window && event->type() == QEvent::Resize)
        placeFrame();
    // A text set by code raises no key event, so only typing leads to the hint. The filter just
    // watches: the key still reaches the box.
    if (event->type() == QEvent::KeyPress && watched == m_c.tbEditVerkaufNr)
        tbEditVerkaufNr_KeyPress();
    return QObject::eventFilter(watched, event);
}

void ArticleEditFrame::placeFrame()
{
    QWidget* w = m_host.window;
    // In gFA_Mode 1 the open flag stands for the factory data window, so the frame stays hidden
    // although the flag is 1.
    const bool open = m_host.editFrameOpen && *m_host.editFrameOpen == 1 && gFA_Mode == 0;
    const int editWidth = twipsToPixels(kEditFrameOpenTwips - kEditFrameClosedTwips);
    if (QLayout* l = w->layout()) {
        QMargins m = l->contentsMargins();
        // The right margin reserves the panel's strip, so the laid-out controls do not run under
        // the frame. The 6 extra pixels are the gap of 3 on either side of it; closed, the margin
        // is 9.
        m.setRight(open ? editWidth + 6 : 9);
        l->setContentsMargins(m);
    }
    m_host.frame->setVisible(open);
    if (open) {
        m_host.frame->setGeometry(w->width() - editWidth - 3, 3, editWidth, w->height() - 6);
        m_host.frame->raise();
    }
}

void ArticleEditFrame::cdBearbeiten_Click()
{
    QWidget* w = m_host.window;
    // Inside an MDI area the minimized or maximized state belongs to the surrounding child frame,
    // so that is asked first; a free window is asked directly.
    QWidget* state = kiv::windows::childFrame(w) ? static_cast<QWidget*>(kiv::windows::childFrame(w)) : w;
    if (state->isMinimized() || state->isMaximized())
        return;
    // A reference to the host's flag. It is changed before each resize because the resize event
    // runs placeFrame(), which reads it; with the old value the frame would be placed for the
    // wrong state.
    int16_t& open = *m_host.editFrameOpen;
    if (open == 1) {
        open = 0;
        kiv::windows::resizeChildWindow(w, QSize(twipsToPixels(kEditFrameClosedTwips), w->height()));
        m_host.editButton->setText(QStringLiteral("Bearbeiten >>"));
        // In gFA_Mode 1 the factory data window was opened in place of the frame, so closing takes
        // it away, provided it is still loaded.
        if (gFA_Mode == 1 && gModuldatenDBLoaded == 1)
            kiv::windows::unloadWindow(kiv::windows::Window::frmModuldatenDB);
    } else if (gFA_Mode == 0) {
        open = 1;
        kiv::windows::resizeChildWindow(w, QSize(twipsToPixels(kEditFrameOpenTwips), w->height()));
        m_host.editButton->setText(QStringLiteral("Bearbeiten <<"));
    } else {
        // The factory data window takes the place of the frame, so the production window keeps its
        // size. The part number and the production mark are set before the window is shown.
        m_host.editButton->setEnabled(false);
        gWerksdatenTNR = gFA.Teilenummer;
        kiv::factorydb::window::createFactoryDataWindow()->setFromProduction(1);
        kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB);
        open = 1;
        m_host.editButton->setText(QStringLiteral("Bearbeiten <<"));
    }
    // Needed as well as the resize events, since the factory data branch does not resize the
    // window.
    placeFrame();
    if (m_host.resetIdle)
        m_host.resetIdle();
}

void ArticleEditFrame::Enable_Edit_Buttons(bool enable)
{
    for (QPushButton* b : {m_c.cdUpdate, m_c.cdNew, m_c.cdDelete})
        b->setEnabled(enable);
}

void ArticleEditFrame::Enable_Flash_Fields()
{
    // Works from gVA, so Programm_Disable must be up to date before the call.
    const FlashFields f = flashFields(gVA.Programm_Disable);
    for (QWidget* w : std::initializer_list<QWidget*>{m_c.cdSearchFile, m_c.tbEditPfad, m_c.tbSWVersion, m_c.chBaudBL})
        w->setEnabled(f.enabled);
    // The tick is only taken away: switching flashing off and on again leaves chBaudBL unticked.
    if (f.untickBaudBL)
        m_c.chBaudBL->setChecked(false);
}

void ArticleEditFrame::chFlashActive_Click()
{
    // The stored flag has the opposite sense of the box: ticked stores 0, unticked 1.
    gVA.Programm_Disable = m_c.chFlashActive->isChecked() ? 0 : 1;
    Enable_Flash_Fields();
    if (m_host.resetIdle)
        m_host.resetIdle();
}

void ArticleEditFrame::cbKIV_Codes_Click()
{
    auto* c = m_c.cbKIV_Codes;
    const auto colour = kivCodesColour(c->currentIndex());
    // Without a colour the style sheet is emptied, which brings the system's look back.
    c->setStyleSheet(colour ? QStringLiteral("QComboBox { background-color: %1; }")
                                  .arg(windowsColour(*colour).name())
                            : QString());
    if (m_host.resetIdle)
        m_host.resetIdle();
}

void ArticleEditFrame::obCanEXT_Click(int index)
{
    int32_t ext = index == 1 ? 1 : 0;
    QList<QLineEdit*> boxes;
    for (auto* b : tbCanID)
        boxes << b;
    Set_BL_ID_Text_Format(ext, boxes, {});
    if (m_host.resetIdle)
        m_host.resetIdle();
}

void ArticleEditFrame::tbCanID_Validate(int index)
{
    if (index < 0 || index > 7)
        return;
    // The format is read at this moment, so the limit fits the button checked now and not the one
    // checked when the digit was typed.
    tbCanID[index]->setText(blIdDigit(tbCanID[index]->text(), index, obCanEXT[1]->isChecked()));
    if (m_host.resetIdle)
        m_host.resetIdle();
}

void ArticleEditFrame::tbEditVerkaufNr_KeyPress()
{
    // One hint is shown until cdNew_Click() has filled the panel from the wizard and sets the flag
    // back to 0.
    if (New_Article_Hint_Shown != 0 || m_applying)
        return;
    // Set before the box opens, so a key arriving while it is open does not bring up a second one.
    New_Article_Hint_Shown = 1;
    kiv::prompt::msgBox(newArticleHint(), kiv::prompt::Information);
}

void ArticleEditFrame::FlexGridDaten_DblClick(int row)
{
    // Only the first grid row in gFA_Mode 1 holds the serial number that can be changed here.
    if (gFA_Mode != 1 || row != 0)
        return;
    if (m_host.resetIdle)
        m_host.resetIdle();
    for (;;) {
        const auto answer =
            kiv::prompt::inputBox(serialEntryPrompt(), QStringLiteral("S/N"), QString::number(gFA.Seriennummer));
        if (!answer)
            return;
        const SerialEntry e = parseSerialEntry(*answer);
        if (e.kind == SerialEntry::Kind::Valid) {
            // The old number has to be saved before the next line replaces it. With 480 loaded,
            // "N500" gives Seriennummer_Alt 480 and Seriennummer 500, while "500" gives 0 and 500.
            gFA.Seriennummer_Alt = e.rewrite ? gFA.Seriennummer : 0;
            gFA.Seriennummer = e.serial;
            if (m_host.redisplay)
                m_host.redisplay(1);
            return;
        }
        // An empty answer also leads to this question. Declining it leaves gFA as it was.
        if (kiv::prompt::msgBox(serialEntryQuestion(e.kind), kiv::prompt::RetryCancel) != kiv::prompt::Retry)
            return;
    }
}

void ArticleEditFrame::setGreen(QWidget* w, bool green)
{
    if (w)
        w->setStyleSheet(green ? kGreen : QString());
}

void ArticleEditFrame::cdSearchFile_Click()
{
    if (m_host.resetIdle)
        m_host.resetIdle();
    auto* path = m_c.tbEditPfad;
    const S19FileChoice choice = s19DialogChoice(path->text(), productionDocFolder(), m_rememberedFile);
    // The suggested name is remembered even if the dialog is cancelled; a real choice replaces it
    // below.
    m_rememberedFile = choice.fileName;
    const auto& port = articleFilePort();
    // A port without a file dialog counts as cancelled.
    const std::optional<QString> chosen = port.chooseFile ? port.chooseFile(choice) : std::nullopt;
    if (!chosen)
        return;
    m_rememberedFile = *chosen;
    path->setText(*chosen);
    path->setToolTip(*chosen);
    auto* lib = m_c.lbLib;
    // Set before the file is read, so after a failed read the label does not go on showing the
    // previous file's details.
    lib->setText(QStringLiteral("n/a"));
    lib->setStyleSheet(QStringLiteral("background-color: %1;").arg(windowsColour(0x8080FF).name()));
    const S19FileOutcome o =
        readS19FileInfo(*chosen, m_c.tbEraseUserEEPROM->text(), m_c.chCANopen->isChecked());
    if (o.readFailed)
        return;
    lib->setText(o.libText);
    if (o.libGreen)
        lib->setStyleSheet(kGreen);
    if (o.baudChanged) {
        auto* baud = m_c.cbBaudrate;
        // The outcome is copied into locals for the call, so its own number and register are still
        // intact for the test of 99 below.
        int16_t nr = o.baudNumber, sw = o.baudUserSwitch;
        int32_t reg = o.baudRegister;
        Combobox_CAN_Select(baud, nr, sw, reg);
        // With number 99 the register itself matters, so it is also kept at the host, where
        // userBaudRegister() reads it.
        if (o.baudNumber == 99 && m_host.userBaudRegister)
            *m_host.userBaudRegister = o.baudRegister;
        if (o.baudGreen)
            setGreen(baud, true);
    }
    // Fields for which the file gives no value keep their text; green marks those that were filled
    // from it.
    if (o.swVersion) {
        m_c.tbSWVersion->setText(*o.swVersion);
        setGreen(m_c.tbSWVersion, true);
    }
    if (o.modulname) {
        m_c.tbEditModulname->setText(*o.modulname);
        // A name read from the file also selects option 1, the one afterDisplay() uses when
        // Modulname_Readonly is set.
        m_c.opModulname[1]->setChecked(true);
        setGreen(m_c.tbEditModulname, true);
    }
    if (o.progData && m_host.s0Timer)
        m_host.s0Timer->start();
}

void ArticleEditFrame::cdNew_Click()
{
    // The buttons are blocked while the wizard asks, so no second wizard, save or delete can be
    // started from them. They are enabled again after a cancelled run too.
    Enable_Edit_Buttons(false);
    const auto prefill = runNewArticleWizard(wizardMemory, productionDocFolder());
    if (prefill) {
        // Keeps the new-article hint away while the values are put in; the 0 afterwards lets the
        // next typed key show it again.
        New_Article_Hint_Shown = 1;
        applyValues(prefill->values);
        New_Article_Hint_Shown = 0;
        setGreen(m_c.tbEditHWPort, prefill->hwPinsGreen);
        setGreen(m_c.tbEditHWBit, prefill->hwPinsGreen);
    }
    Enable_Edit_Buttons(true);
}

void ArticleEditFrame::cdBilder_Click()
{
    // The button works as a toggle, with gPictureVisible telling which way it goes.
    if (gPictureVisible == 1) {
        kiv::windows::unloadWindow(kiv::windows::Window::frmPicture);
        m_host.picturesButton->setText(QStringLiteral("Bilder >>"));
        return;
    }
    kiv::windows::showWindow(kiv::windows::Window::frmPicture);
    if (frmPicture* v = frmPicture_Instance()) {
        // The picture window can also be closed by other means, and its callback then puts the
        // caption back. The QPointer turns null if the button is destroyed first.
        v->setOnUnload([b = QPointer<QPushButton>(m_host.picturesButton)] {
            if (b && b->isVisible())
                b->setText(QStringLiteral("Bilder >>"));
        });
        v->Picture_Initialize_New(PictureFiles);
        m_host.picturesButton->setText(QStringLiteral("Bilder <<"));
    }
}

void ArticleEditFrame::windowUnloading()
{
    // The picture window is separate and would otherwise stay open after the production window has
    // gone.
    if (gPictureVisible == 1)
        kiv::windows::unloadWindow(kiv::windows::Window::frmPicture);
}

void ArticleEditFrame::afterDisplay(bool faMode, int16_t keepPictures)
{
    m_applying = true;
    BlIdControls c;
    int32_t ext = faMode ? gFA.Bootloader_ID_ext : gVA.Bootloader_ID_ext;
    int32_t nibble = faMode ? gFA.Bootloader_ID_NIBBLE : gVA.Bootloader_ID_NIBBLE;
    // gFA holds the identifier as a number and gVA as text, so only the first is converted to
    // upper-case hexadecimal; 2047 becomes "7FF".
    const QString id = faMode ? QString::number(uint32_t(gFA.Bootloader_ID), 16).toUpper() : gVA.Bootloader_ID;
    BL_ID_To_Controls(c, id, ext, nibble);
    // Starts from what the controls show, so everything not replaced below goes back unchanged
    // through applyValues().
    ArticleEditValues v = editValues();
    v.baudNumber = -1;  // the display selected the rate with its register
    v.canId = c.digits;
    v.canExt = c.format[1] ? 1 : 0;
    if (!faMode) {
        v.modulnameOption = gVA.Modulname_Readonly != 0 ? 1 : 0;
        // Both numbers must be at least 1; port 3 with bit 0 leaves the two fields plain.
        const bool green = gVA.Port_nr >= 1 && gVA.Bit_nr >= 1;
        setGreen(m_c.tbEditHWPort, green);
        setGreen(m_c.tbEditHWBit, green);
        m_c.tbRM_HWBLPin->setToolTip(QStringLiteral("Original Pin: ") + gVA.RM_HWBLPin_Orig);
        m_c.chRM_HWBLGND->setToolTip(QStringLiteral("Original GND-Active: ") +
                                                     QString::number(gVA.RM_HWBLGND_Orig));
    }
    applyValues(v);
    m_applying = false;
    if (!faMode) {
        // Filling the controls did not run these handlers: setChecked() raises no clicked signal,
        // and m_applying held back the combo box. Their effects are therefore applied here, after
        // the flag is cleared.
        Enable_Flash_Fields();
        cbKIV_Codes_Click();
    }
    QString err;
    // A factory part is searched by its number alone; a sales article also passes the picture name
    // stored with it.
    const PictureSearch s = faMode ? Show_Article_Picture(QString(), gFA.Teilenummer, err)
                                   : Show_Article_Picture(gVA.Bildname, gVA.VA_Artikelnummer, err);
    PictureFiles = s.files;
    PicturesAvailable = s.available;
    QPushButton* b = m_host.picturesButton;
    // Without pictures the button and an open picture window go away. With pictures, a non-zero
    // keepPictures leaves both as they are, and 0 shows the new article's pictures at once.
    if (PicturesAvailable == 0) {
        b->hide();
        if (gPictureVisible == 1)
            kiv::windows::unloadWindow(kiv::windows::Window::frmPicture);
    } else if (keepPictures == 0) {
        b->show();
        // cdBilder_Click() is a toggle, so an open window is closed first; the call below then
        // opens it again with the new files.
        if (gPictureVisible == 1) {
            kiv::windows::unloadWindow(kiv::windows::Window::frmPicture);
            b->setText(QStringLiteral("Bilder >>"));
        }
        cdBilder_Click();
    }
}

ArticleEditValues ArticleEditFrame::editValues() const
{
    ArticleEditValues v;
    auto text = [](const QLineEdit* e) { return e->text(); };
    auto checked = [](const QCheckBox* c) { return c->isChecked(); };
    v.verkaufNr = text(m_c.tbEditVerkaufNr);
    v.bez = text(m_c.tbEditBez);
    v.zeichnung = text(m_c.tbEditZeichnung);
    v.fertigungsNr = text(m_c.tbEditFertigungsNr);
    v.kundenNr = text(m_c.tbEditKundenNr);
    v.hwVersion = text(m_c.tbHWVersion);
    v.blVersion = text(m_c.tbBLVersion);
    v.flashActive = checked(m_c.chFlashActive);
    v.pfad = text(m_c.tbEditPfad);
    auto* baud = m_c.cbBaudrate;
    bool ok = false;
    const int nr = baud->currentIndex() >= 0 ? baud->currentData().toInt(&ok) : -1;
    // No selection, or an entry whose data is not a number, gives -1, which makes applyValues()
    // leave the combo box alone.
    v.baudNumber = ok ? nr : -1;
    for (int i = 0; i < 8; ++i)
        v.canId[i] = tbCanID[i]->text();
    v.canExt = obCanEXT[1]->isChecked() ? 1 : 0;
    v.baudBL = checked(m_c.chBaudBL);
    v.canOpen = checked(m_c.chCANopen);
    v.swVersion = text(m_c.tbSWVersion);
    v.modulname = text(m_c.tbEditModulname);
    v.modulnameOption = m_c.opModulname[1]->isChecked() ? 1 : 0;
    v.blCanBus = m_c.cbBLCANNr->currentIndex();
    v.hwPort = text(m_c.tbEditHWPort);
    v.hwBit = text(m_c.tbEditHWBit);
    v.rmChange = checked(m_c.chRM_HWBLChange);
    v.rmPin = text(m_c.tbRM_HWBLPin);
    v.rmGnd = checked(m_c.chRM_HWBLGND);
    v.eraseUserEeprom = text(m_c.tbEraseUserEEPROM);
    // This caption and listText below go one way only: applyValues() does not write them back.
    v.eraseUserEepromCaption = m_c.lbEraseUserEEPROM->text();
    v.pictures = text(m_c.tbPictures);
    v.kivCodesPosition = m_c.cbKIV_Codes->currentIndex();
    v.klischee = checked(m_c.chKlischee);
    v.klischeeTxt = m_c.lbKlischee->text();
    v.listText = m_host.articleCombo ? m_host.articleCombo->currentText() : QString();
    return v;
}

void ArticleEditFrame::applyValues(const ArticleEditValues& v)
{
    // The earlier state is restored at the end instead of false, because afterDisplay() calls this
    // with the flag already set and clears it itself.
    const bool was = m_applying;
    m_applying = true;
    auto set = [](QLineEdit* e, const QString& t) { e->setText(t); };
    set(m_c.tbEditVerkaufNr, v.verkaufNr);
    set(m_c.tbEditBez, v.bez);
    set(m_c.tbEditZeichnung, v.zeichnung);
    set(m_c.tbEditFertigungsNr, v.fertigungsNr);
    set(m_c.tbEditKundenNr, v.kundenNr);
    set(m_c.tbHWVersion, v.hwVersion);
    set(m_c.tbBLVersion, v.blVersion);
    m_c.chFlashActive->setChecked(v.flashActive);
    set(m_c.tbEditPfad, v.pfad);
    auto* baud = m_c.cbBaudrate;
    // The entry is looked up by its text; if the list has no "125k", the present selection stays.
    // Other negative numbers change nothing.
    if (v.baudNumber == -2) {
        const int i = baud->findText(QStringLiteral("125k"));
        if (i >= 0)
            baud->setCurrentIndex(i);
    } else if (v.baudNumber >= 0) {
        int16_t nr = int16_t(v.baudNumber), sw = 0;
        int32_t reg = 0;
        Combobox_CAN_Select(baud, nr, sw, reg);
    }
    // value() gives an empty text for a digit that is not there, so a shorter list clears the
    // remaining boxes.
    for (int i = 0; i < 8; ++i)
        tbCanID[i]->setText(v.canId.value(i));
    obCanEXT[v.canExt == 1 ? 1 : 0]->setChecked(true);
    // Three hexadecimal digits cover the 11 bits of a standard identifier, so boxes 3 to 7 appear
    // only for the extended one. This is done here because setChecked() does not raise the clicked
    // signal that runs obCanEXT_Click().
    for (int i = 3; i < 8; ++i)
        tbCanID[i]->setVisible(v.canExt == 1);
    m_c.chBaudBL->setChecked(v.baudBL);
    m_c.chCANopen->setChecked(v.canOpen);
    set(m_c.tbSWVersion, v.swVersion);
    set(m_c.tbEditModulname, v.modulname);
    m_c.opModulname[v.modulnameOption == 1 ? 1 : 0]->setChecked(true);
    auto* bus = m_c.cbBLCANNr;
    // A bus number outside the list keeps the current selection, where Qt would clear it.
    if (v.blCanBus >= 0 && v.blCanBus < bus->count())
        bus->setCurrentIndex(v.blCanBus);
    set(m_c.tbEditHWPort, v.hwPort);
    set(m_c.tbEditHWBit, v.hwBit);
    m_c.chRM_HWBLChange->setChecked(v.rmChange);
    set(m_c.tbRM_HWBLPin, v.rmPin);
    m_c.chRM_HWBLGND->setChecked(v.rmGnd);
    set(m_c.tbEraseUserEEPROM, v.eraseUserEeprom);
    set(m_c.tbPictures, v.pictures);
    auto* codes = m_c.cbKIV_Codes;
    // A position of -1 is let through and clears the selection, which matches what editValues()
    // reports for an empty one.
    if (v.kivCodesPosition < codes->count())
        codes->setCurrentIndex(v.kivCodesPosition);
    m_c.chKlischee->setChecked(v.klischee);
    m_c.lbKlischee->setText(v.klischeeTxt);
    m_applying = was;
}

int ArticleEditFrame::findArticleIndex(const QString& number) const
{
    // Without an article list the answer is -1.
    return m_host.articles ? m_host.articles->Find_Article_Index(number) : -1;
}

// 0 stands for a host that supplies no register.
int32_t ArticleEditFrame::userBaudRegister() const { return m_host.userBaudRegister ? *m_host.userBaudRegister : 0; }

} // namespace kiv::production
