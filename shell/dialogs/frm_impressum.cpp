// The about box: controls only; its texts come from impressum_rules.
#include "shell/dialogs/frm_impressum.h"

#include "shell/dialogs/impressum_rules.h"
#include "shell/dialogs/twips.h"
#include "shell/helpers/file_helpers.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace {

using TheWindow = kiv::windows::SingleWindow<frmImpressum>;

} // namespace

// Builds the controls and connections only; Form_Load() fills in texts, icon and links, so a new
// window is incomplete until that has run.
frmImpressum::frmImpressum(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpressum"));
    setupUi(this);
    QFont big = lbVersion->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lbVersion->setFont(big);

    // Closing also deletes the window, as frmImpressum_Show() sets WA_DeleteOnClose.
    connect(cdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(cdReleaseNotes, &QPushButton::clicked, this,
            [] { open_file_with_program(gManualPath + QStringLiteral("/Changelog.txt")); });
    // A QLabel has no clicked signal, so this object filters the labels' events and eventFilter()
    // opens the address.
    for (QLabel* link : {lbHomepage, lbDownloads, lbTutorials})
        link->installEventFilter(this);
}

void frmImpressum::Form_Load()
{
    cdReleaseNotes->setText(LNG_Get_Text(1189));
    cdReleaseNotes->setToolTip(LNG_Get_Text(1188));
    cdOK->setText(LNG_Get_Text(1187));
    setWindowTitle(LNG_Get_Text(1186));
    lbVersion->setText(kiv::dialogs::impressumVersionText(gProgramTitle));
    QString text = kiv::dialogs::impressumBuildText(kiv::shell::programFilePath());
    const QString company = kiv::dialogs::impressumCompanyLine();
    if (!company.isEmpty())
        text += QStringLiteral("\n") + company;
    lbText1->setText(text);
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    Picture1->setPixmap(icon.pixmap(48, 48));
    move(kiv::dialogs::twipsToPx(2000, this), kiv::dialogs::twipsToPx(1000, this));

    const kiv::dialogs::ImpressumLinks links = kiv::dialogs::impressumLinksFromSettings();
    const std::pair<QLabel*, QString> rows[] = {
        {lbHomepage, links.homepage}, {lbDownloads, links.downloads}, {lbTutorials, links.tutorials}};
    for (const auto& [link, address] : rows) {
        // A link the installation does not set is not shown.
        link->setVisible(!address.isEmpty());
        // Escaped because the label reads the text as HTML, where a & or < in the address could be
        // taken as markup.
        link->setText(QStringLiteral("<u>") + address.toHtmlEscaped() + QStringLiteral("</u>"));
        link->setToolTip(address);
        // eventFilter() opens this property, not the shown text; with an empty address it opens
        // nothing.
        link->setProperty("address", address);
        link->setCursor(Qt::PointingHandCursor);
        QPalette p = link->palette();
        // The markup has no anchor, so the label would keep its normal text colour; the palette's
        // link colour is put in its place.
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        link->setPalette(p);
    }
}

// Acts on the release of the left button, and returning true keeps the label from handling it. An
// object without the property gives an empty text, and its event goes on to the base class.
bool frmImpressum::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        const QString address = watched->property("address").toString();
        if (!address.isEmpty() && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            open_file_with_program(address);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Passes on how to make the window and how to fill it. The dialog deletes itself on close, so a
// plain pointer to it must not be kept beyond that.
void frmImpressum_Show()
{
    TheWindow::raise(
        [] {
            auto* w = new frmImpressum(kiv::windows::ownerWindow());
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        },
        &TheWindow::formLoad);
}

frmImpressum* impressumWindow() { return TheWindow::instance(); }
