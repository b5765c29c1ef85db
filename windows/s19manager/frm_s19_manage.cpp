/*
 * Offers three tools in one window: the checksum of a single record, the S0 texts of a file, and
 * texts generated from a product's database. The last two meet in tbPath and tbLines. cdPath_Click
 * fills both from a chosen file, cdSetS0Info_Click replaces the lines, and cdSave_Click writes the
 * lines to the file named in the path field. Generating texts therefore changes no file until they
 * are saved. The calculations lie in functions outside the window, which moves values between them
 * and its fields and shows their errors.
 */
#include "windows/s19manager/frm_s19_manage.h"

#include "can/can_baud_combo.h"
#include "can/can_baud_table.h"
#include "flasher/s19/s0_header.h"
#include "windows/s19manager/s0_info.h"
#include "flasher/s19tools/s19_manage_rules.h"
#include "flasher/s19tools/s19_tools_port.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

namespace P = kiv::prompt;
using namespace kiv::s19manage;

using TheWindow = kiv::windows::SingleWindow<frmS19Manage>;

} // namespace

// Creates the controls and connects the buttons. Captions and both selection lists stay unfilled
// until Form_Load has run.
frmS19Manage::frmS19Manage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmS19Manage"));
    setupUi(this);
    tbChecksum->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    connect(cdChecksum, &QPushButton::clicked, this, &frmS19Manage::cdChecksum_Click);
    connect(cdPath, &QPushButton::clicked, this, &frmS19Manage::cdPath_Click);
    connect(cdSave, &QPushButton::clicked, this, &frmS19Manage::cdSave_Click);
    connect(cdSetS0Info, &QPushButton::clicked, this, &frmS19Manage::cdSetS0Info_Click);
}

void frmS19Manage::Form_Load()
{
    setWindowTitle(LNG_Get_Text(1728));
    Frame2->setTitle(LNG_Get_Text(1731));
    Label1->setText(LNG_Get_Text(1733));
    cdChecksum->setText(LNG_Get_Text(1732));
    tbChecksum->setText(QStringLiteral("0"));
    Frame1->setTitle(LNG_Get_Text(1734));
    cdPath->setText(LNG_Get_Text(1730));
    cdSave->setText(LNG_Get_Text(1729));
    Frame4->setTitle(LNG_Get_Text(1739));
    Label2->setText(LNG_Get_Text(1738));
    lbxx->setText(LNG_Get_Text(1737));
    Label3->setText(LNG_Get_Text(1736));
    cdSetS0Info->setText(LNG_Get_Text(1735));

    // Both lists are cleared before filling, so a repeated load does not double their entries.
    cbBaudrate->clear();
    Combobox_CAN_Fill(cbBaudrate, 1);
    // Preselects 125k: the name is looked up as a number first, and that number is what the
    // selection takes.
    QVariant name(QStringLiteral("125k"));
    QString err;
    int16_t user = 0;
    int16_t nr = int16_t(Combobox_CAN_Get(4, name, err, user).toInt());
    int16_t selectMode = 0;
    int32_t userReg = 0;
    Combobox_CAN_Select(cbBaudrate, nr, selectMode, userReg);

    cbProdukte->clear();
    for (const PRODUCT_STR& p : gProduct_List)
        cbProdukte->addItem(p.Product_Name);
    // This corrects the shared index itself, not a copy, so other users of gProduct_Index see the
    // 0 too.
    if (gProduct_Index < 0 || gProduct_Index >= gProduct_Count)
        gProduct_Index = 0;
    // The entries come from gProduct_List while the index was checked against gProduct_Count. The
    // minimum keeps it inside the box: index 5 with 4 entries selects 3.
    if (cbProdukte->count() > 0 && gProduct_Count > 0)
        cbProdukte->setCurrentIndex(std::min<int>(gProduct_Index, cbProdukte->count() - 1));
    else {
        // A box without entries can show a text only when it is editable. cdSetS0Info_Click then
        // receives "n/a", or what the user types, as the product.
        cbProdukte->setEditable(true);
        cbProdukte->setEditText(QStringLiteral("n/a"));
    }
}

void frmS19Manage::cdChecksum_Click()
{
    const ChecksumResult r = checksumTool(tbs19->text());
    tbChecksum->setText(r.checksum);
    tbLog->setPlainText(r.log);
    // The record field is overwritten with the record from the result, so the input may look
    // different after the click.
    tbs19->setText(r.record);
}

void frmS19Manage::cdPath_Click()
{
    kiv::s19tools::FileQuestion q;
    q.title = LNG_Get_Text(1713);
    q.filter = QStringLiteral("s19-Datei (*.s19) | *.s19");
    q.defaultExt = QStringLiteral("s19");
    q.startFolder = gProjectFolder;
    const auto& port = kiv::s19tools::s19ToolsPort();
    // An unset openFile counts as a cancelled dialog, since calling an empty std::function would
    // throw.
    const std::optional<QString> chosen = port.openFile ? port.openFile(q) : std::nullopt;
    if (!chosen)
        return;
    tbPath->setText(*chosen);
    tbLines->clear();
    const S0Listing l = s0TextsOfFile(*chosen);
    // Texts that came back are shown even with an error; the message follows them.
    tbLines->setPlainText(l.texts.join(QStringLiteral("\n")));
    if (!l.error.isEmpty())
        P::msgBox(l.error, P::OkOnly | P::Critical);
    tbLines->moveCursor(QTextCursor::Start);
}

void frmS19Manage::cdSave_Click()
{
    const QString path = tbPath->text();
    // The path field may hold any text, so the file is checked before anything is prepared for it.
    if (!File_Exists(path)) {
        P::msgBox(LNG_Get_Text(1720) + path, P::OkOnly | P::Critical, QStringLiteral("cdSave"));
        return;
    }
    // With no text entered, the file's own path becomes the S0 text. It is put into the field, so
    // the user sees what gets written.
    if (tbLines->toPlainText().isEmpty())
        tbLines->setPlainText(path);
    // The records are built and judged before the file is touched, so a refused text leaves it
    // unchanged.
    const SaveRecords s = s0RecordsForSave(tbLines->toPlainText());
    if (!s.error.isEmpty()) {
        P::msgBox(s.error, P::OkOnly | P::Critical, QStringLiteral("cdSave"));
        return;
    }
    QString out;
    // On failure out supplies the detail that is appended to the message.
    if (s19_Write_S0(path, s.records, out, 0) != 0)
        P::msgBox(LNG_Get_Text(1717) + out, P::OkOnly | P::Critical);
    else
        P::msgBox(LNG_Get_Text(1718), P::OkOnly | P::Information);
}

void frmS19Manage::cdSetS0Info_Click()
{
    S0InfoRequest r;
    r.product = cbProdukte->currentText();
    r.baud = cbBaudrate->currentText();
    r.version = tbSWVersion->text();
    r.moduleName = tbModulename->text();
    r.drawingNumber = tbZeichnungsnr->text();
    QStringList lines;
    QString message, libraryError;
    const int16_t result = buildS0Info(r, lines, message, libraryError);
    // Result 1 is shown as an error and other non-zero results as a plain message. In both cases
    // the lines in the window stay as they were.
    if (result == 1) {
        P::msgBox(message, P::OkOnly | P::Critical, QStringLiteral("cdSetS0Info"));
        return;
    }
    if (result != 0) {
        P::msgBox(message, P::OkOnly);
        return;
    }
    // A library version that was not found does not stop the work: the user is told, and the lines
    // are still taken over.
    if (!libraryError.isEmpty())
        P::msgBox(libraryError, P::OkOnly);
    tbLines->setPlainText(lines.join(QStringLiteral("\n")));
    P::msgBox(LNG_Get_Text(1727), P::OkOnly | P::Information, QStringLiteral("cdSetS0Info"));
}

void frmS19Manage_Show() { TheWindow::raise(false); }

void frmS19Manage_Unload() { TheWindow::close(); }

frmS19Manage* s19ManageWindow() { return TheWindow::instance(); }
