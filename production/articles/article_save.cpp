/*
 * Carries out the update and delete commands of the article editor. Both check the operator's
 * right, ask for confirmation, write through a replaceable save port and then refresh the article
 * list, the product list and the event log. An update first has the form checked and turned into a
 * fresh record; comparing its number with the one loaded in gVA decides between a new row and
 * overwriting the old one. When the store refuses, gVA keeps the loaded article, the list is read
 * again and the error is shown, with no event written.
 */
#include "production/articles/article_save.h"

#include "platform/state/port.h"

#include "factorydb/saves/verkaufsartikel_save.h"
#include "production/articles/article_file_choice.h"
#include "production/articles/article_pictures.h"
#include "production/articles/article_validation.h"
#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

namespace kiv::production {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kUpdate = QStringLiteral("cdUpdate_Click");
const QString kDelete = QStringLiteral("cdDelete");


// Yes/No/Cancel with No preselected; only Yes goes on.
bool confirmed(const QString& text, const QString& title, bool yesFirst = false)
{
    const int style = kiv::prompt::YesNoCancel | (yesFirst ? kiv::prompt::DefaultButton1 : kiv::prompt::DefaultButton2);
    return kiv::prompt::msgBox(text, style, title) == kiv::prompt::Yes;
}

// Types used here are 40 for an insert, 41 for a delete and 42 for an update. Title and text are
// set after logFillOrder, so nothing it fills in can replace them.
void writeEvent(int16_t type, const QString& title, const QString& text)
{
    auto& port = productionPort().shared;
    PRODUCTION_LOG_STR rec;
    port.logFillOrder(rec, 0, 3, type, gFA_Mode);
    rec.log_title = title;
    rec.log_text = text;
    port.logDbStatus(rec, true, false);
}

void reloadList()
{
    // Read into a separate record so that only the list in gVA changes and the loaded article's
    // fields stay. If the read fails, the old list is kept without a message.
    VERKAUFSARTIKEL_STR list;
    QString err;
    if (orderStore().readVaList(list, err) == 0)
        gVA.Liste = list.Liste;
}

// Returns true when the operator was refused and the box has been shown; the caller must then
// stop.
bool refuseWithoutRight(const QString& title)
{
    if (articleEditAllowed())
        return false;
    kiv::prompt::msgBox(QStringLiteral("Sie haben keine Berechtigung, Artikel zu bearbeiten."), kiv::prompt::Critical,
                        title);
    return true;
}

void storeFailed(const QString& title, const QString& err)
{
    kiv::prompt::msgBox(QStringLiteral("Der Datenbankeintrag konnte nicht gespeichert werden") +
                            (err.isEmpty() ? QStringLiteral(".") : QStringLiteral(":") + kCrLf + err),
                        kiv::prompt::Critical, title);
}

// Whether the store wrote the row: 0, or 4 when only the change log's folder was missing (the
// change log has shown its own box).
bool rowWritten(int16_t status) { return status == 0 || status == 4; }

// Saves the record (mode 1 insert, 0 update) with the loaded order and list kept in it, takes it
// into gVA and reloads the list; a refused save leaves gVA as it was and shows the store's error.
bool saveIntoList(ArticleSavePort& port, int16_t mode, VERKAUFSARTIKEL_STR& rec, QString& change, const QString& title)
{
    // Taken before the port runs, so gVA can be put back whatever the save did to it.
    const VERKAUFSARTIKEL_STR before = gVA;
    // The checked record holds only what the form supplies. As gVA is replaced whole after a
    // successful save, the loaded order and list would be lost without these copies.
    rec.Auftrag = gVA.Auftrag;
    rec.Liste = gVA.Liste;
    // The text has two uses: after a refusal it is the store's error, after a success the change
    // text for the event.
    if (!rowWritten(port.save(mode, rec, change))) {
        gVA = before;
        reloadList();  // a failed change-log append comes after the write
        storeFailed(title, change);
        return false;
    }
    gVA = rec;
    reloadList();
    return true;
}

// RAII: the edit buttons are disabled while an operation runs.
struct ButtonsOff {
    explicit ButtonsOff(ArticleEditorView& v) : view(v) { view.enableEditButtons(false); }
    // Runs on every way out of the click handlers, so an early return also gives the buttons back.
    ~ButtonsOff() { view.enableEditButtons(true); }
    ArticleEditorView& view;
};

ArticleSavePort saveDefaults()
{
    ArticleSavePort p;
    p.save = DB_ADO_Produktion_Save_Verkaufsartikel;
    // An empty std::function would throw when called, so the default does nothing until a real one
    // is set.
    p.setSameOrderScans = [](int16_t) {};
    return p;
}
using Slot = kiv::state::PortSlot<ArticleSavePort, saveDefaults>;

} // namespace

ArticleSavePort& articleSavePort() { return Slot::get(); }
void setArticleSavePort(ArticleSavePort port) { Slot::set(std::move(port)); }
void resetArticleSavePort() { Slot::reset(); }

bool articleEditAllowed()
{
    // Read at each call, so a change of operator counts from the next click.
    const int16_t level = gUser.Berechtigung;
    return level == NONE || level == DEVELOPER || level == MASTER;
}

void cdUpdate_Click(ArticleEditorView& view)
{
    ButtonsOff off(view);
    if (refuseWithoutRight(kUpdate))
        return;
    const ArticleEditValues values = view.editValues();
    ArticleCheckResult checked = VerkaufsdatenToStruct(values, view.userBaudRegister());
    // Nothing is shown here, because the check has already displayed its error or the operator has
    // just declined its question.
    if (checked.status != 0)
        return;
    VERKAUFSARTIKEL_STR rec = checked.record;

    // Filled only when both numbers are set: port 3 and bit 2 give "Portpin 3 - 2". It is used in
    // the insert question alone, whereas swPiece goes into the insert and the update question.
    const QString pinPiece = rec.Port_nr >= 1 && rec.Bit_nr >= 1
                                 ? QStringLiteral("wie den HW-Bootloader mit Portpin ") + QString::number(rec.Port_nr) +
                                       QStringLiteral(" - ") + QString::number(rec.Bit_nr) + QStringLiteral(" ")
                                 : QString();
    const QString swPiece = rec.Programm_SW_Version.isEmpty()
                                ? QStringLiteral(" Ist es richtig, dass die SW-Version nicht überprüft werden soll?")
                                : QString();
    auto& port = articleSavePort();
    const QString who = gUser.Name;

    // gVA still holds the article as loaded, so a different number means a new row. A number
    // already in the list is refused, which keeps an insert from touching another article.
    if (rec.VA_Artikelnummer != gVA.VA_Artikelnummer) {
        if (view.findArticleIndex(rec.VA_Artikelnummer) >= 0) {
            kiv::prompt::msgBox(QStringLiteral("Sie haben einen neuen Verkaufsartikel eingegeben, dieser existert aber "
                                               "bereits. Geben Sie einen noch nicht vorhandenen Verkaufsartikel ein!"),
                                kiv::prompt::Critical, kUpdate);
            return;
        }
        if (!confirmed(QStringLiteral("Sie haben einen neuen Verkaufsartikel eingegeben. Soll ein neuer Eintrag "
                                      "angelegt werden?"),
                       kUpdate))
            return;
        // Both questions need a Yes; this second one has Yes preselected, unlike the others.
        if (!confirmed(LNG_Get_Text(1646) + pinPiece + QStringLiteral("überprüft?") + swPiece +
                           QStringLiteral(" Fahren Sie nur fort, wenn alles stimmt!"),
                       kUpdate, true))
            return;
        QString change;
        if (!saveIntoList(port, 1, rec, change, kUpdate))
            return;
        QString none;
        productionPort().shared.updateProductList(1, 0, none);
        writeEvent(40,
                   who + QStringLiteral(" hat einen neuen Eintrag ") + rec.VA_Artikelnummer + QStringLiteral(" ") +
                       rec.Artikelbezeichnung + QStringLiteral(" angelegt:"),
                   change);
        return;
    }

    // Reached only with an unchanged number; the insert branch returns in every case.
    if (!confirmed(QStringLiteral("Wollen Sie wirklich den Datenbankeintrag ") + values.listText + LNG_Get_Text(1634) +
                       swPiece + kCrLf + QStringLiteral("Sie können die Änderung nicht rückgängig machen!"),
                   kUpdate))
        return;
    QString change;
    if (!saveIntoList(port, 0, rec, change, kUpdate))
        return;
    QString none;
    productionPort().shared.updateProductList(0, 1, none);
    productionPort().shared.setAuthorityMode(false, 0);
    writeEvent(42,
               who + QStringLiteral(" hat den Eintrag ") + rec.VA_Artikelnummer + QStringLiteral(" ") +
                   rec.Artikelbezeichnung + QStringLiteral(" aktualisiert:"),
               change);
    // Set after a successful update only; an insert leaves the scan evaluation as it is.
    port.setSameOrderScans(3);
}

// Deletes the article loaded in gVA and never reads the form, so edits not yet saved play no part.
// The mode, the list entry and two questions must all pass before the store is called.
void cdDelete_Click(ArticleEditorView& view)
{
    ButtonsOff off(view);
    if (refuseWithoutRight(kDelete))
        return;
    if (gFA_Mode != 0) {
        kiv::prompt::msgBox(QStringLiteral("Es muss der Modus VA,AE ausgewählt sein!"), kiv::prompt::Critical, kDelete);
        return;
    }
    if (view.findArticleIndex(gVA.VA_Artikelnummer) < 0) {
        kiv::prompt::msgBox(QStringLiteral("Die angegebene Verkaufsartikel-Nr existiert nicht!"), kiv::prompt::Critical,
                            kDelete);
        return;
    }
    if (!confirmed(QStringLiteral("Wollen Sie diesen Datenbankeintrag ") + gVA.VA_Artikelnummer + QStringLiteral("  ") +
                       gVA.Artikelbezeichnung +
                       QStringLiteral(" WIRKLICH löschen? Das Löschen kann nicht rückgängig gemacht werden!"),
                   QStringLiteral("Datenbankeintrag entfernen")))
        return;
    if (!confirmed(LNG_Get_Text(1645), kDelete))
        return;
    // Built before the save call, while gVA is certain to describe the row being deleted.
    const QString title = gUser.Name + QStringLiteral(" hat den Eintrag ") + gVA.VA_Artikelnummer + QStringLiteral(" ") +
                          gVA.Artikelbezeichnung + QStringLiteral(" gelöscht!") + kCrLf;
    VERKAUFSARTIKEL_STR rec = gVA;
    QString change;
    // Mode 2 deletes. Status 4 counts as done, so a missing change log folder does not suppress
    // the event or the refresh.
    if (!rowWritten(articleSavePort().save(2, rec, change))) {
        reloadList();
        kiv::prompt::msgBox(QStringLiteral("Der Datenbankeintrag konnte nicht gelöscht werden") +
                                (change.isEmpty() ? QStringLiteral(".") : QStringLiteral(":") + kCrLf + change),
                            kiv::prompt::Critical, kDelete);
        return;
    }
    // the row is recorded once it is gone
    writeEvent(41, title, QString());
    // Renews the list only; the other fields of gVA still show the deleted article.
    reloadList();
    QString none;
    productionPort().shared.updateProductList(0, 0, none);
}

// The check and save ports return to their defaults, but the file port becomes an empty one, so
// its dialog function must be set before it is called again.
void resetArticleEditor()
{
    gPictureVisible = 0;
    resetArticleCheckPort();
    resetArticleSavePort();
    setArticleFilePort({});
}

KIV_REGISTER_RESET(Stores, resetArticleEditor)

} // namespace kiv::production
