/*
 * Leads the operator through two questions and turns the answers into prefilled editor values. The
 * first loop settles a sales number that is not in use yet, the second a factory number that must
 * already exist; then the factory part is loaded and its data copied from gFA into the result.
 * Cancelling, a refused retry or a failed read ends the run with nullopt. The last answers stay in
 * the caller's WizardMemory even then.
 */
#include "windows/production/articles/article_wizard.h"

#include "flasher/selection/module_selection.h"
#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"

#include <QDir>

namespace kiv::production {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool retry(const QString& text) { return kiv::prompt::msgBox(text, kiv::prompt::RetryCancel) == kiv::prompt::Retry; }

bool isNumber(const QString& t)
{
    bool ok = false;
    t.trimmed().toDouble(&ok);
    return ok && !t.trimmed().isEmpty();
}

// The factory part-number list, read once when it is empty: false when the read failed.
bool ensureFaList(bool& read)
{
    // The flag belongs to one wizard run. It also covers a read that succeeded with an empty list,
    // which would otherwise be fetched again at the next check.
    if (read)
        return true;
    if (!gFA.Liste.empty()) {
        read = true;
        return true;
    }
    WERKSDATEN_STR list;
    QString err;
    if (orderStore().readFaList(list, err) != 0) {
        kiv::prompt::msgBox(QStringLiteral("Fehler beim Lesen der Fertigungsartikel aus der Datenbank"),
                            kiv::prompt::Critical);
        return false;
    }
    // Only the list is taken over, so the rest of gFA keeps its content until the chosen part is
    // loaded.
    gFA.Liste = list.Liste;
    read = true;
    return true;
}

bool inFaList(const QString& number)
{
    for (const auto& e : gFA.Liste)
        if (e.Teilenummer == number)
            return true;
    return false;
}

} // namespace

QString docFolderEntry(const QString& docFolder, const QString& number)
{
    // The slash change and the path resolution serve the directory lookup alone. The result is
    // built from docFolder as it was passed in, which therefore has to end with a separator:
    // "docs/" and the entry "123456_A" give "docs/123456_A".
    QString folder = docFolder;
    folder.replace(u'\\', u'/');
    const QDir dir(kiv::helpers::resolveStoredPath(folder));
    // An empty number is kept out because every name starts with an empty text, so the first entry
    // of the folder would be taken.
    if (!number.isEmpty() && dir.exists())
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            if (name.startsWith(number))
                return docFolder + name;
    return docFolder;
}

std::optional<WizardPrefill> runNewArticleWizard(WizardMemory& memory, const QString& docFolder)
{
    bool listRead = false;
    QString va;
    for (;;) {
        const auto answer = kiv::prompt::inputBox(QStringLiteral("Geben Sie den Verkaufsartikel ein:"),
                                                  QStringLiteral("Verkaufsartikel"), memory.lastVa);
        // No value means the question was cancelled; an empty text is an answer and gets the retry
        // question below.
        if (!answer)
            return std::nullopt;
        // Stored before the checks, so a refused entry comes back as the default and can be
        // corrected instead of typed again.
        memory.lastVa = *answer;
        va = *answer;
        QString refusal;
        if (va.isEmpty()) {
            refusal = QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?");
        } else if (va.size() < 6) {
            refusal = QStringLiteral("Der eingegebene Verkaufsartikel muss mindestens 6 Zeichen haben!  Nochmals versuchen?");
        } else {
            if (!isNumber(va)) {
                // Yes takes the number as it is
                if (kiv::prompt::msgBox(QStringLiteral("Der eingegebene Verkaufsartikel ist keine Zahl! Trotzdem fortfahren?"),
                                        kiv::prompt::YesNo | kiv::prompt::DefaultButton2) != kiv::prompt::Yes)
                    return std::nullopt;
                break;
            }
            bool exists = false;
            for (const auto& e : gVA.Liste)
                if (e.VA_Artikelnummer == va)
                    exists = true;
            if (exists) {
                refusal = QStringLiteral("Dieser Verkaufsartikel existiert bereits. Sie können ihn laden, editieren und "
                                         "die Änderungen speichern. Eingabe wiederholen?");
            } else {
                // Without the factory list the number cannot be checked against it, so the wizard
                // ends; ensureFaList() has already shown the error.
                if (!ensureFaList(listRead))
                    return std::nullopt;
                if (inFaList(va))
                    refusal = QStringLiteral("Dieser Verkaufsartikel existiert bereits als Fertigungsartikel. "
                                             "Wiederholen und neu eingeben?");
            }
        }
        // An empty refusal text is the sign that the entry passed; a new check only has to set the
        // text to get the retry question.
        if (refusal.isEmpty())
            break;
        if (!retry(refusal))
            return std::nullopt;
    }

    QString fa;
    for (;;) {
        const auto answer = kiv::prompt::inputBox(QStringLiteral("Geben Sie den Fertigungsartikel ein:"),
                                                  QStringLiteral("Fertigungsartikel"), memory.lastFa);
        if (!answer)
            return std::nullopt;
        memory.lastFa = *answer;
        fa = *answer;
        QString refusal;
        if (fa.isEmpty()) {
            refusal = QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?");
        } else if (fa.size() < 6) {
            refusal = QStringLiteral("Der eingegebene Fertigungsartikel muss mindestens 6 Zeichen haben!  Nochmals versuchen?");
        } else if (fa == va) {
            // This comes before the list lookup so that the operator reads the more exact reason.
            refusal = QStringLiteral("Der eingegebene Fertigungsartikel ist gleich wie der Verkaufsartikel. Nochmals versuchen?");
        } else {
            if (!ensureFaList(listRead))
                return std::nullopt;
            // The test is the reverse of the one for the sales number: the factory number must be
            // in the list, because its data is read next.
            if (!inFaList(fa))
                refusal = QStringLiteral("Der eingegebene Fertigungsartikel wurde nicht gefunden. Nochmal eingeben?");
        }
        if (refusal.isEmpty())
            break;
        if (!retry(refusal))
            return std::nullopt;
    }

    QString err;
    // This load has to succeed before the prefill, which takes the part's data from gFA.
    if (orderStore().loadArticle(fa, 1, err) != 0) {
        kiv::prompt::msgBox(QStringLiteral("Fehler beim Lesen der Daten des Fertigungsartikels ") + fa +
                                QStringLiteral(" aus der Datenbank:") + kCrLf + err,
                            kiv::prompt::Critical, QStringLiteral("cdNew"));
        return std::nullopt;
    }

    WizardPrefill p;
    ArticleEditValues& v = p.values;
    v.verkaufNr = va;
    v.fertigungsNr = fa;
    v.bez = gFA.Bezeichnung;
    v.zeichnung = gFA.Zeichnungsnummer;
    // Only the leading digit changes: "2.1234" becomes "1.1234", and a number with another
    // beginning stays as it is.
    if (v.zeichnung.startsWith(QStringLiteral("2.")))
        v.zeichnung = QStringLiteral("1.") + v.zeichnung.mid(2);
    v.hwVersion = gFA.HW_Version;
    v.blVersion = QStringLiteral("42-");
    v.kundenNr.clear();
    v.flashActive = true;
    v.pfad = docFolderEntry(docFolder, va);
    v.baudNumber = -2;  // the entry of "125k"
    v.baudBL = false;
    v.canOpen = false;
    BlIdControls c;
    // Copies go into the call, so the values in gFA stay untouched whatever it does with its
    // arguments.
    int32_t ext = gFA.Bootloader_ID_ext;
    int32_t nibble = gFA.Bootloader_ID_NIBBLE;
    // The cast to unsigned keeps the hexadecimal text free of a minus sign: a value of -1 gives
    // "FFFFFFFF".
    BL_ID_To_Controls(c, QString::number(uint32_t(gFA.Bootloader_ID), 16).toUpper(), ext, nibble);
    v.canId = c.digits;
    v.canExt = c.format[1] ? 1 : 0;
    v.modulnameOption = 0;
    v.modulname = QStringLiteral("Modulname");
    // Port and bit are taken from the part only when its HW_BL_active is 1, and only then does the
    // editor show them in green.
    if (gFA.HW_BL_active == 1) {
        v.hwPort = QString::number(gFA.Port_nr);
        v.hwBit = QString::number(gFA.Bit_nr);
        p.hwPinsGreen = true;
    } else {
        v.hwPort = QStringLiteral("0");
        v.hwBit = QStringLiteral("0");
    }
    v.swVersion.clear();
    v.blCanBus = gFA.Bootloader_CAN_Bus;
    v.eraseUserEeprom = QStringLiteral("0");
    v.pictures.clear();
    // Position 1 keeps the normal back colour; kivCodesColour() colours position 0.
    v.kivCodesPosition = 1;
    kiv::prompt::msgBox(QStringLiteral("Editieren Sie jetzt die Felder, die noch nicht stimmen, und wählen Sie die "
                                       "s19-Datei aus. Anschließend mit 'Speichern' den Artikel anlegen."),
                        kiv::prompt::Information);
    return p;
}

} // namespace kiv::production
