#include "windows/projects/folders/frm_setup_db.h"

#include "shell/dialogs/twips.h"
#include "shell/settings/settings.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {
using TheWindow = kiv::windows::SingleWindow<frmSetupDB>;

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    return b;
}

QLineEdit* box(QWidget* parent, const char* name, QRect r)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    return e;
}
} // namespace

frmSetupDB::frmSetupDB(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSetupDB"));
    setWindowTitle(QStringLiteral("Setup Datenbanken"));
    const auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(8, y, 80, 22);
    };
    label(QStringLiteral("Pfad MDBs:"), 10);
    tbPath = box(this, "tbPath", {90, 8, 230, 24});
    cdPath = button(this, "cdPath", QStringLiteral("..."), {325, 8, 30, 24});
    label(QStringLiteral("Pfad KIV:"), 40);
    tbPathSetupKIV = box(this, "tbPathSetupKIV", {90, 38, 230, 24});
    cdPathSetupKIV = button(this, "cdPathSetupKIV", QStringLiteral("..."), {325, 38, 30, 24});
    label(QStringLiteral("Pfad JQ:"), 70);
    tbPathSetupJQ = box(this, "tbPathSetupJQ", {90, 68, 230, 24});
    cdPathSetupJQ = button(this, "cdPathSetupJQ", QStringLiteral("..."), {325, 68, 30, 24});
    frMode = new QGroupBox(QStringLiteral("Auswahl Setup"), this);
    frMode->setObjectName(QStringLiteral("frMode"));
    frMode->setGeometry(8, 100, 347, 50);
    opMode[0] = new QRadioButton(QStringLiteral("KIV (DATA_KIV)"), frMode);
    opMode[1] = new QRadioButton(QStringLiteral("Partner (DATA_JQ)"), frMode);
    for (int i = 0; i < 2; ++i) {
        opMode[i]->setObjectName(QStringLiteral("opMode_%1").arg(i));
        opMode[i]->setGeometry(10 + 165 * i, 20, 160, 22);
    }
    frList = new QGroupBox(this);
    frList->setObjectName(QStringLiteral("frList"));
    frList->setGeometry(8, 156, 347, 360);
    List1 = new QListWidget(frList);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(6, 8, 335, 346);
    cdSave = button(this, "cdSave", QString::fromUtf8("Änderungen speichern"), {8, 522, 347, 28});
    cdUpdate = button(this, "cdUpdate", QStringLiteral("Liste neu erstellen"), {8, 556, 347, 28});
    cdUpdate->setToolTip(LNG_Get_Text(1777));
    frSync = new QGroupBox(QStringLiteral("MDBs mit Setup synchronisieren"), this);
    frSync->setObjectName(QStringLiteral("frSync"));
    frSync->setGeometry(8, 590, 347, 56);
    cdSyncSetup = button(frSync, "cdSyncSetup", QStringLiteral("MDBs synchronisieren"), {8, 22, 331, 28});
    resize(kiv::dialogs::twipsToPx(5500, this), kiv::dialogs::twipsToPx(9750, this));

    connect(List1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_showing)
            return;
        const int row = List1->row(item);
        const bool on = item->checkState() == Qt::Checked;
        forward([this, row, on] { m.List1_ItemCheck(row, on); });
    });
    for (int i = 0; i < 2; ++i)
        connect(opMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_showing)
                forward([this, i] { m.opMode_Click(i); });
        });
    connect(cdSave, &QPushButton::clicked, this, [this] { forward([this] { m.cdSave_Click(); }); });
    connect(cdUpdate, &QPushButton::clicked, this, [this] { forward([this] { m.cdUpdate_Click(); }); });
    connect(cdSyncSetup, &QPushButton::clicked, this, [this] { forward([this] { m.cdSyncSetup_Click(); }); });
    connect(cdPath, &QPushButton::clicked, this, [this] { forward([this] { m.folderButton_Click(0); }); });
    connect(cdPathSetupKIV, &QPushButton::clicked, this, [this] { forward([this] { m.folderButton_Click(1); }); });
    connect(cdPathSetupJQ, &QPushButton::clicked, this, [this] { forward([this] { m.folderButton_Click(2); }); });
}

template <typename F> void frmSetupDB::forward(F&& handler)
{
    m.tbPath = tbPath->text();
    m.tbPathSetupKIV = tbPathSetupKIV->text();
    m.tbPathSetupJQ = tbPathSetupJQ->text();
    // the buttons are off while their handler runs
    cdSave->setEnabled(false);
    handler();
    showState();
}

void frmSetupDB::Form_Load()
{
    m.Form_Load(gProductShareRoot);
    showState();
    tbPath->setCursorPosition(tbPath->text().size());
}

void frmSetupDB::showState()
{
    m_showing = true;
    tbPath->setText(m.tbPath);
    tbPathSetupKIV->setText(m.tbPathSetupKIV);
    tbPathSetupJQ->setText(m.tbPathSetupJQ);
    opMode[m.mode == 1 ? 1 : 0]->setChecked(true);
    List1->clear();
    for (const auto& e : m.list) {
        auto* item = new QListWidgetItem(e.name, List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.ticked ? Qt::Checked : Qt::Unchecked);
    }
    cdSave->setEnabled(m.saveEnabled);
    cdUpdate->setEnabled(m.updateEnabled);
    cdSyncSetup->setEnabled(m.syncEnabled);
    m_showing = false;
}

void frmSetupDB::closeEvent(QCloseEvent* event)
{
    if (!m.Form_QueryUnload())
        event->ignore();
    else
        event->accept();
}

void frmSetupDB::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = kiv::dialogs::twipsToPx(565, this);
    if (width() > margin) {
        const int w = width() - margin;
        frList->setFixedWidth(w);
        List1->setFixedWidth(w - 12);
        cdSave->setFixedWidth(w);
    }
}

namespace kiv::setupdb {

void showSetupDbWindow() { TheWindow::show(); }

void unloadSetupDbWindow() { TheWindow::close(); }

frmSetupDB* setupDbWindow() { return TheWindow::instance(); }

} // namespace kiv::setupdb
