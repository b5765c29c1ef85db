/*
 * Ties the controls of the drawing-number window to the ZnrUpdate object m, which holds the state
 * and does the work. Most handlers run the same path: toState copies the controls into m, a method
 * of m is called, and fromState paints the result. m_filling is set while the code itself writes
 * to the controls, so that those writes are not taken for user input. During a long run m reports
 * through the callbacks built in ui(), and a close is refused as long as Search_Running is set.
 */
#include "windows/factorydb/frm_update_znr.h"

#include "factorydb/factorydb_globals.h"
#include "factorydb/factorydb_services.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/module_types.h"
#include "shell/prompt/prompt.h"
#include "shell/windows/single_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

using TheWindow = kiv::windows::SingleWindow<frmUpdateZNR>;

} // namespace

frmUpdateZNR::frmUpdateZNR(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUpdateZNR"));
    tiZNRSelected = new QTimer(this);
    tiZNRSelected->setObjectName(QStringLiteral("tiZNRSelected"));
    // Four ticks a second while the timer runs; List1_DblClick starts it and tiZNRSelected_Timer
    // stops it.
    tiZNRSelected->setInterval(250);
    setupUi(this);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    List1->setFont(mono);
    for (QLabel* l : {lbHeading_0, lbHeading_1, lbHeading_2, lbHeading_3, lbHeading_4, lbHeading_5})
        l->setFont(mono);

    // activated comes only from a choice by the user, not from setCurrentIndex, which is why
    // Form_Load calls Combo1_Click itself after selecting an entry.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });
    connect(cdShowDB, &QPushButton::clicked, this, &frmUpdateZNR::cdShowDB_Click);
    connect(cdSearchInfor, &QPushButton::clicked, this, &frmUpdateZNR::cdSearchInfor_Click);
    connect(cdInsertDB, &QPushButton::clicked, this, &frmUpdateZNR::cdInsertDB_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    // itemChanged fires for text, data and check mark alike, also when the code sets them.
    // List1_ItemCheck therefore depends on m_filling to pick out the user's clicks.
    connect(List1, &QListWidget::itemChanged, this, &frmUpdateZNR::List1_ItemCheck);
    connect(chUpdateTNR, &QCheckBox::clicked, this, &frmUpdateZNR::chUpdateTNR_Click);
    connect(chDeleteTNR, &QCheckBox::clicked, this, &frmUpdateZNR::chDeleteTNR_Click);
    connect(tiZNRSelected, &QTimer::timeout, this, &frmUpdateZNR::tiZNRSelected_Timer);
}

// After a normal close this does nothing, as Form_Unload has already cleared m_loaded; it matters
// when the window is destroyed without a close event.
frmUpdateZNR::~frmUpdateZNR() { Form_Unload(); }

// Builds the callbacks handed to m for one call. Two of them capture this, so they must not be
// kept beyond the life of the window.
kiv::factorydb::znr::ZnrUi frmUpdateZNR::ui()
{
    kiv::factorydb::znr::ZnrUi u;
    u.msgBox = [](const QString& text, int style, const QString& title) { return kiv::prompt::msgBox(text, style, title); };
    u.itemChanged = [this](int k) { showItem(k); };
    u.progress = [this](int p) { pbLoad->setValue(p); };
    u.processEvents = [] { QCoreApplication::processEvents(); };
    return u;
}

void frmUpdateZNR::Form_Load()
{
    Read_Product_List(0);
    m_filling = true;
    Combo1->clear();
    // Stops at the shorter of the global count and the list itself: a count of 5 with 3 entries
    // adds 3 names.
    for (int16_t i = 0; i < gProduct_Count && size_t(i) < gProduct_List.size(); ++i)
        Combo1->addItem(gProduct_List[size_t(i)].Product_Name);
    m_filling = false;
    if (Combo1->count() > 0) {
        // An index outside the combo falls back to the first entry, for example 7 with five
        // products selects 0.
        Combo1->setCurrentIndex(gProduct_Index >= 0 && gProduct_Index < Combo1->count() ? gProduct_Index : 0);
        Combo1_Click();
    } else {
        fromState();
    }
    // Reset after Combo1_Click, so an index set during that call does not survive loading.
    m.Standard_Index = -1;
    gUpdateZNROpen = 1;
    m_loaded = true;
}

void frmUpdateZNR::Form_Unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    tiZNRSelected->stop();
    gUpdateZNROpen = 0;
}

void frmUpdateZNR::closeEvent(QCloseEvent* event)
{
    // The search lets events through while it runs, so a close can arrive in the middle of it.
    // Ignoring the event keeps Form_Unload from running underneath the search.
    if (m.Search_Running) {
        // the pass is still running; the window closes after it
        event->ignore();
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmUpdateZNR::toState()
{
    m.pattern1 = tbSearchPattern->text();
    m.pattern2 = tbSearchPattern2->text();
    m.tnrs = tbTNRs->toPlainText();
    m.chFANr = chFANr->isChecked();
    m.chUpdateTNR = chUpdateTNR->isChecked();
    m.chDeleteTNR = chDeleteTNR->isChecked();
    m.highlighted = List1->currentRow();
    // Qt can keep a current row that is no longer selected, for instance after clearSelection.
    // Such a row counts as no highlight.
    if (List1->currentItem() && !List1->currentItem()->isSelected())
        m.highlighted = -1;
    // Only the check marks are read back; text and data flow from m to the list. Both sizes bound
    // the loop because the list may lag behind m.items during a search.
    for (int i = 0; i < List1->count() && size_t(i) < m.items.size(); ++i)
        m.items[size_t(i)].checked = List1->item(i)->checkState() == Qt::Checked;
}

// Repaints one row without touching the rest. A row that m.items already has but the list does not
// is skipped. m_filling keeps setText and setCheckState from landing in List1_ItemCheck, which
// would start another update.
void frmUpdateZNR::showItem(int k)
{
    if (k < 0 || size_t(k) >= m.items.size() || k >= List1->count())
        return;
    m_filling = true;
    QListWidgetItem* it = List1->item(k);
    it->setText(m.items[size_t(k)].line);
    it->setCheckState(m.items[size_t(k)].checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    tbZNRStandard->setText(m.standardText);
}

void frmUpdateZNR::colourBox(QPlainTextEdit* box, const QColor& colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

void frmUpdateZNR::fromState()
{
    m_filling = true;
    tbSearchPattern->setText(m.pattern1);
    tbSearchPattern2->setText(m.pattern2);
    // Setting the same text again would throw the cursor back to the start and drop the undo
    // history, so it is written only when it differs.
    if (tbTNRs->toPlainText() != m.tnrs)
        tbTNRs->setPlainText(m.tnrs);
    chFANr->setChecked(m.chFANr);
    chDeleteTNR->setChecked(m.chDeleteTNR);
    chDeleteTNR->setEnabled(m.chDeleteTNREnabled);
    tbTNRAdd->setPlainText(m.tnrAdd);
    tbTNRDel->setPlainText(m.tnrDel);
    tbTNRDel->setEnabled(m.tnrDelEnabled);
    colourBox(tbTNRAdd, m.tnrAdd.isEmpty() ? QColor(Qt::white) : QColor(0, 255, 0));
    colourBox(tbTNRDel, m.tnrDelRed ? QColor(255, 0, 0) : QColor(Qt::white));
    tbZNRStandard->setText(m.standardText);
    // Rows are rebuilt only when the counts differ. With equal counts the loop below updates them
    // in place, which keeps the user's selection and scroll position.
    if (List1->count() != int(m.items.size())) {
        List1->clear();
        for (size_t i = 0; i < m.items.size(); ++i) {
            auto* it = new QListWidgetItem(m.items[i].line);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setData(Qt::UserRole, m.items[i].data);
            List1->addItem(it);
        }
    }
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* it = List1->item(i);
        it->setText(m.items[size_t(i)].line);
        it->setData(Qt::UserRole, m.items[size_t(i)].data);
        it->setCheckState(m.items[size_t(i)].checked ? Qt::Checked : Qt::Unchecked);
    }
    // Only the absence of a highlight is carried over; for 0 and above the list keeps the current
    // row it has.
    if (m.highlighted < 0) {
        List1->clearSelection();
        List1->setCurrentRow(-1);
    }
    // Each entry ends with a line break, the last one too: "a" and "b" become "a\r\nb\r\n", and an
    // empty log stays empty.
    tbLog->setPlainText(m.log.isEmpty() ? QString() : m.log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    colourBox(tbLog, m.log.isEmpty() ? palette().color(QPalette::Base) : QColor(Qt::yellow));
    const bool haveDb = Combo1->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cdShowDB, cdSearchInfor, cdInsertDB})
        w->setEnabled(haveDb && !m.Search_Running);
    m_filling = false;
}

// The three database buttons also need at least one product in Combo1, so passing true leaves them
// disabled when the combo is empty. Combo1 itself is not covered here.
void frmUpdateZNR::Enable_Elements(bool flag)
{
    const bool haveDb = Combo1->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cdSearchInfor, cdInsertDB, cdShowDB})
        w->setEnabled(flag && haveDb);
    for (QWidget* w : std::initializer_list<QWidget*>{chFANr, List1, tbLog, tbTNRs})
        w->setEnabled(flag);
}

void frmUpdateZNR::Combo1_Click()
{
    if (m_filling)
        return;
    toState();
    m.Combo1_Click(Combo1->currentIndex());
    fromState();
}

void frmUpdateZNR::cdShowDB_Click()
{
    Enable_Elements(false);
    toState();
    m.cdShowDB_Click();
    fromState();
    Enable_Elements(true);
}

void frmUpdateZNR::cdSearchInfor_Click()
{
    Enable_Elements(false);
    // Enable_Elements leaves Combo1 alone, so the search locks and releases it itself; a product
    // change during the run would call into m while it is working.
    Combo1->setEnabled(false);
    toState();
    // Cleared after toState has read the old rows, and together with List1, so that the count
    // comparison below starts from zero on both sides.
    m.items.clear();
    m_filling = true;
    List1->clear();
    m_filling = false;
    kiv::factorydb::znr::ZnrUi u = ui();
    // the list is shown before the part-number pass refreshes it line by line
    u.processEvents = [this] {
        // With 40 items in m and an empty list, the counts differ and fromState builds the rows;
        // showItem can only refresh rows that exist. Once the counts match, this costs just the
        // comparison.
        if (List1->count() != int(m.items.size()))
            fromState();
        QCoreApplication::processEvents();
    };
    m.cdSearchInfor_Click(u);
    Combo1->setEnabled(true);
    fromState();
    pbLoad->setValue(0);
    Enable_Elements(true);
    // A disabled button loses the focus, so it is given back only after Enable_Elements(true).
    cdSearchInfor->setFocus();
}

void frmUpdateZNR::cdInsertDB_Click()
{
    Enable_Elements(false);
    toState();
    m.cdInsertDB_Click(ui());
    fromState();
    Enable_Elements(true);
    cdInsertDB->setFocus();
}

void frmUpdateZNR::List1_DblClick()
{
    toState();
    // False means that the double click changed nothing to show, so neither the text nor the
    // blinking is touched.
    if (!m.List1_DblClick())
        return;
    tbZNRStandard->setText(m.standardText);
    tiZNRSelected->stop();
    tiZNRSelected->start();
}

void frmUpdateZNR::List1_ItemCheck(QListWidgetItem*)
{
    if (m_filling || m.Search_Running)
        return;
    toState();
    m.Update_TNR_Nr_List(ui());
    fromState();
}

// Passes on just the two check boxes and paints back what depends on them. m may untick or lock
// the delete box in response, hence the write to chDeleteTNR.
void frmUpdateZNR::chUpdateTNR_Click()
{
    m.chUpdateTNR = chUpdateTNR->isChecked();
    m.chDeleteTNR = chDeleteTNR->isChecked();
    m.chUpdateTNR_Click();
    m_filling = true;
    chDeleteTNR->setEnabled(m.chDeleteTNREnabled);
    chDeleteTNR->setChecked(m.chDeleteTNR);
    tbTNRDel->setEnabled(m.tnrDelEnabled);
    colourBox(tbTNRDel, m.tnrDelRed ? QColor(255, 0, 0) : QColor(Qt::white));
    m_filling = false;
}

void frmUpdateZNR::chDeleteTNR_Click()
{
    m.chUpdateTNR = chUpdateTNR->isChecked();
    m.chDeleteTNR = chDeleteTNR->isChecked();
    m.chDeleteTNR_Click();
    tbTNRDel->setEnabled(m.tnrDelEnabled);
    colourBox(tbTNRDel, m.tnrDelRed ? QColor(255, 0, 0) : QColor(Qt::white));
}

void frmUpdateZNR::tiZNRSelected_Timer()
{
    bool stop = false;
    // blinkTick returns the colour phase for this tick and sets stop through its reference
    // argument when the blinking is over. The colours are applied before the timer stops, so the
    // last phase is the one that stays.
    const bool red = m.blinkTick(stop);
    QPalette p = tbZNRStandard->palette();
    p.setColor(QPalette::Base, red ? QColor(Qt::red) : palette().color(QPalette::Base));
    p.setColor(QPalette::Text, red ? QColor(Qt::white) : QColor(Qt::black));
    tbZNRStandard->setPalette(p);
    if (stop)
        tiZNRSelected->stop();
}

namespace kiv::factorydb {

void showUpdateZnrWindow() { TheWindow::raise(); }

void unloadUpdateZnrWindow() { TheWindow::close(); }

frmUpdateZNR* updateZnrWindow() { return TheWindow::instance(); }

} // namespace kiv::factorydb

void frmUpdateZNR_Show() { kiv::factorydb::showUpdateZnrWindow(); }
void frmUpdateZNR_Unload() { kiv::factorydb::unloadUpdateZnrWindow(); }
