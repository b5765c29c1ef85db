/*
 * Drives the window that compares the ERP's drawing numbers with those stored in a product's
 * IO_DEF database and writes the chosen ones back. Combo1_Click picks the product and checks its
 * version; a search fills Infor_Rows, filters and cleans them and builds items, whose data field
 * points back into Infor_Rows. From the ticked items Update_TNR_Nr_List derives the part numbers
 * to add and delete, and cdInsertDB_Click saves the rows. Inserting needs searched rows, chFANr
 * set and a chosen Standard_Index. The globals gZNR_TNR and gMCU_HW_DEF carry the records to and
 * from the database.
 */
#include "factorydb/znr/znr_update.h"

#include "projectdb/left_align_text.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/index_tables.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/module_types.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"

namespace kiv::factorydb::znr {

namespace {

// Order matters, because Clean_Text removes the words one after the other: a longer form has to
// stand before its own beginning. If "kompl.-b" came before "kompl.-best", the letters "est" would
// be left in the text.
const char* const kFixedWords[] = {"kompl. bestückt", "kompl.-best", "kplbest", "kompl. best", "kompl.best", "kompl-best",
                                   "kompl.-b",        "kpl-b",       "k.-best", "k.best",      "k.b",        "k.-b",
                                   "kompl.",          "kpb",         "smd best", "smd-best"};

QString blank() { return QStringLiteral(" "); }

// "a,b" split at ","; an empty text gives no entries.
QStringList commaEntries(const QString& text)
{
    // Splitting an empty text would return one empty entry, which would then count as a listed
    // part number.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

void appendEntry(QString& box, const QString& entry)
{
    if (!box.isEmpty())
        box += QLatin1Char(',');
    box += entry;
}

// Compares with the numbers as they are now, so rows that filterRows has already shortened or
// ignored count as well.
bool otherRowHas(const ZnrInforList& rows, int count, int self, const QString& znr)
{
    for (int j = 0; j < count; ++j)
        if (j != self && rows[size_t(j)].ZNR == znr)
            return true;
    return false;
}

const QString kInsertTitle = QStringLiteral("cdInsertDB");
const QString kSearchTitle = QStringLiteral("cdSearchInfor");

} // namespace

// The configured words come first, then the fixed ones. Empty pieces between two "|" must not get
// through: Clean_Text finds an empty word in any text and would then strip every full stop.
QStringList cleanWords()
{
    QStringList words;
    if (!gZnrCleanWords.isEmpty())
        for (const QString& w : gZnrCleanWords.split(QLatin1Char('|')))
            if (!w.isEmpty())
                words << w;
    for (const char* w : kFixedWords)
        words << QString::fromUtf8(w);
    return words;
}

// Removes the words regardless of case, then a leading number. "12 Platine kplbest." first becomes
// "12 Platine" and then "Platine".
void Clean_Text(QString& text, const QStringList& words)
{
    for (const QString& w : words) {
        if (text.contains(w, Qt::CaseInsensitive)) {
            // The form with a full stop goes first; otherwise the stop would stay behind once the
            // word is gone.
            text.remove(w + QLatin1Char('.'), Qt::CaseInsensitive);
            text.remove(w, Qt::CaseInsensitive);
        }
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
            text = text.trimmed();
    }
    if (!text.isEmpty() && text.at(0).isDigit()) {
        int i = 0;
        while (i < text.size() && text.at(i).isDigit())
            ++i;
        // The one character after the digits is dropped whatever it is, so "3D-Teil" becomes
        // "-Teil". A text of digits only is kept.
        if (i < text.size())
            text = text.mid(i + 1).trimmed();
        else
            text = text.trimmed();
    }
}

void Get_List_Line(const ZNR_INFOR_STR& row, QString& line)
{
    const QChar tab(u'\t');
    line = row.ZNR + tab;
    // Numbers under 17 characters get a second tab to make up for their shorter width; the
    // description below does the same under 21 characters.
    if (row.ZNR.size() < 17)
        line += tab;
    line += row.VA_Nr + tab + row.TNR + tab;
    if (row.Vorhanden)
        line += QLatin1Char('x');
    line += tab;
    int16_t excess = 0;
    // the blanks go after the text (the table writers' alignment)
    line += Left_Align_Text(row.Bezeichnung, 42, excess);
    if (!row.Bezeichnung_TNR.isEmpty()) {
        if (row.Bezeichnung.size() < 21)
            line += tab;
        line += tab + row.Bezeichnung_TNR;
    }
}

// Marks each of the first count rows as kept (Aktiv -1) or ignored (Aktiv 0), shortens drawing
// numbers in place and returns how many are kept. The rows are handled in list order, and each one
// sees the numbers its predecessors were shortened to.
int filterRows(ZnrInforList& rows, int count, QStringList& log)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        ZNR_INFOR_STR& r = rows[size_t(i)];
        bool ignored = false;
        const QString upper = r.Bezeichnung.toUpper();
        if (upper.contains(QLatin1String("GESPERRT")) || upper.contains(QLatin1String("ABGEK")))
            ignored = true;
        if (r.ZNR.endsWith(QLatin1Char('.'))) {
            log << QStringLiteral("Ignoriert, da Punkt am Ende bei ") + r.ZNR + blank() + r.VA_Nr + blank() + r.Bezeichnung;
            ignored = true;
        }
        if (r.Bemerkung.toUpper().contains(QLatin1String("ERSETZT"))) {
            log << r.VA_Nr + QStringLiteral(" ignoriert, da in Bemerkung '") + r.Bemerkung + QStringLiteral("' steht bei ") +
                       r.ZNR + blank() + r.VA_Nr + blank() + r.Bezeichnung;
            ignored = true;
        }
        if (!ignored) {
            int p = int(r.ZNR.indexOf(QLatin1Char('-')));
            if (p < 0 && r.ZNR.count(QLatin1Char('.')) > 3) {
                log << QStringLiteral("ZNR am Ende als Kundennummer interpretiert, da > 3 Punkte: ") + r.ZNR + blank() +
                           r.VA_Nr + blank() + r.Bezeichnung;
                p = int(r.ZNR.lastIndexOf(QLatin1Char('.')));
            }
            // A hyphen in first place is left alone, as cutting there would leave no number. With
            // "123.45-01" and "123.45-02", the first becomes "123.45", and the second is then
            // ignored because its base is taken. An ignored row can hold the base too.
            if (p >= 1) {
                const QString base = r.ZNR.left(p);
                if (otherRowHas(rows, count, i, base))
                    ignored = true;
                else
                    r.ZNR = base;
            }
        }
        // Works on the number as shortened above, so "100.20E-1" has become "100.20E" and now ends
        // as "100.20", unless another row already has that number.
        if (!ignored && r.ZNR.endsWith(QLatin1Char('E'))) {
            const QString base = r.ZNR.left(r.ZNR.size() - 1);
            if (otherRowHas(rows, count, i, base))
                ignored = true;
            else
                r.ZNR = base;
        }
        r.Aktiv = ignored ? 0 : -1;
        if (!ignored)
            ++kept;
    }
    return kept;
}

// The entry is filled before the checks, so it holds the row's values even when 5 is returned. The
// first empty field decides the message; on success message is left as it was.
int16_t Check_ZNR_Rows(const ZNR_INFOR_STR& row, ZNR_TNR_DEF_STR& e, QString& message)
{
    e.ZNR = row.ZNR;
    e.TNR = row.TNR;
    e.Description = row.Bezeichnung;
    e.Description_TNR = row.Bezeichnung_TNR;
    if (e.ZNR.isEmpty())
        message = QStringLiteral("Keine Zeichnungsnummer eingtragen bei ") + e.TNR + blank() + e.Description;
    else if (e.TNR.isEmpty())
        message = QStringLiteral("Keine Teilenummer eingtragen bei ") + e.ZNR + blank() + e.Description +
                  QStringLiteral("\r\nHaben Sie noch nicht die TNRs aus Infor gelesen?");
    else if (e.Description.isEmpty())
        message = QStringLiteral("Keine Beschreibung eingtragen bei ") + e.ZNR + blank() + e.TNR;
    else if (e.Description_TNR.isEmpty())
        message = QStringLiteral("Keine Beschreibung TNR eingtragen bei ") + e.ZNR + blank() + e.TNR;
    else
        return 0;
    return 5;
}

// Follows the table's order, which puts the standard part number first when cdInsertDB_Click built
// the table. A number already listed is not repeated.
QString rebuildPartNumbers(const std::vector<ZNR_TNR_DEF_STR>& table)
{
    QString field;
    for (const ZNR_TNR_DEF_STR& e : table)
        if (!kiv::projectdb::partNumberListed(field, e.TNR))
            appendEntry(field, e.TNR);
    return field;
}

// Joins without looking for duplicates; cdInsertDB_Click passes tnrAdd, which holds only the
// numbers not matched in the known list.
QString appendPartNumbers(const QString& old, const QString& added)
{
    if (old.isEmpty())
        return added;
    if (added.isEmpty())
        return old;
    return old + QLatin1Char(',') + added;
}

ZnrUpdate::ZnrUpdate() : loadMnr(DB_ADO_ZNR_Load_MNR) {}

QString ZnrUpdate::dbPath() const { return kiv::projectdb::joinPath(gDataPath, productFile); }

// Guards each use of an item's data as an index. It refuses the -1 of items listed from the
// database and, after a failed search, any index at all.
bool ZnrUpdate::knownSearchRow(int data) const { return searched && data >= 0 && size_t(data) < Infor_Rows.size(); }

// Everything tied to the previous product is reset first, so an invalid index leaves no file, no
// items and versionOk false.
void ZnrUpdate::Combo1_Click(int productIndex)
{
    items.clear();
    highlighted = -1;
    productFile.clear();
    versionOk = false;
    if (productIndex >= 0 && productIndex < gProduct_Count && size_t(productIndex) < gProduct_List.size()) {
        gProduct_Index = int16_t(productIndex);
        Save_Config_INI(QStringLiteral("Product"), 0);
        productFile = gProduct_List[size_t(productIndex)].File_Name;
    }
    if (productFile.isEmpty()) {
        Clear_Log();
        return;
    }
    // Cleared so that the version of the product before cannot pass the check: if the database
    // does not open, the text stays empty, the conversion fails and the version message appears.
    gMCU_HW_DEF.DB_Version.clear();
    if (DB_ADO_Open_IODEF(dbPath()) == 0)
        DB_ADO_Read_MCU_HW_def();
    DB_ADO_Close_CANDP_IODEF();
    bool ok = false;
    const double version = gMCU_HW_DEF.DB_Version.trimmed().toDouble(&ok);
    if (!ok || version < 30) {
        kiv::prompt::msgBox(QStringLiteral("Die IO_DEF-Datenbank ") + productFile +
                                QStringLiteral(" muss mindestens in der Version 30 vorliegen!"),
                            kiv::prompt::Critical, QStringLiteral("Combo1"));
    } else {
        versionOk = true;
        if (!gMCU_HW_DEF.Infor_Zeichnungsnummer.isEmpty()) {
            // Only the first two comma-separated patterns are used; further ones are ignored.
            const QStringList parts = gMCU_HW_DEF.Infor_Zeichnungsnummer.split(QLatin1Char(','));
            pattern1 = parts.value(0);
            pattern2 = parts.size() > 1 ? parts.value(1) : QString();
        } else {
            // An empty first pattern would match every drawing number, so a text stands in for it.
            pattern1 = QStringLiteral("n/a");
            pattern2.clear();
        }
        tnrs = gMCU_HW_DEF.Infor_Teilenummer;
        chFANr = false;
        cdShowDB_Click();
    }
    Clear_Log();
}

void ZnrUpdate::cdShowDB_Click()
{
    Clear_Log();
    // The call refills gZNR_TNR, from which the list is then built. On failure the list on show
    // stays.
    if (productFile.isEmpty() || DB_ADO_Get_IO_DEF_ZNR_TNR(dbPath()) != 0)
        return;
    items.clear();
    for (int16_t s = 0; s < gZNR_TNR_Count && size_t(s) < gZNR_TNR.size(); ++s) {
        const ZNR_TNR_DEF_STR& e = gZNR_TNR[size_t(s)];
        ZNR_INFOR_STR r;
        r.ZNR = e.ZNR;
        r.TNR = e.TNR;
        r.Bezeichnung = e.Description;
        r.Bezeichnung_TNR = e.Description_TNR;
        r.Vorhanden = -1;
        ZnrItem item;
        Get_List_Line(r, item.line);
        item.checked = true;
        item.data = -1;  // no search row behind it
        items.push_back(item);
    }
    highlighted = -1;
}

void ZnrUpdate::cdSearchInfor_Click(const ZnrUi& ui)
{
    // While this is set, Update_TNR_Nr_List returns at once, so handlers run by processEvents
    // cannot work on a half-filled list.
    Search_Running = true;
    Clear_Log();
    const auto finish = [&] {
        if (ui.progress)
            ui.progress(0);
        Search_Running = false;
    };
    if (!versionOk) {
        ui.msgBox(QStringLiteral("Die IO_DEF-Datenbank ") + productFile + QStringLiteral(" muss mindestens in der Version 30 vorliegen!"),
                  kiv::prompt::Critical, kSearchTitle);
        finish();
        return;
    }
    int16_t n = 0;
    if (DB_ADO_ZNR_Search(pattern1, pattern2, Infor_Rows, n) != 0) {
        searched = false;  // the rows no longer match the listed items
        finish();
        return;
    }
    searched = true;
    if (DB_ADO_Get_IO_DEF_ZNR_TNR(dbPath()) != 0) {
        finish();
        return;
    }
    // A copy of the stored rows, because a handler run by processEvents may reload gZNR_TNR. Its
    // length is the smaller of count and vector size, with a negative count taken as 0.
    const std::vector<ZNR_TNR_DEF_STR> stored(gZNR_TNR.begin(), gZNR_TNR.begin() + std::min<size_t>(gZNR_TNR.size(), size_t(std::max<int16_t>(gZNR_TNR_Count, 0))));
    items.clear();
    highlighted = -1;
    const QStringList words = cleanWords();
    const QStringList known = commaEntries(gMCU_HW_DEF.Infor_Teilenummer);
    Standard_Index = -1;
    standardText.clear();
    const int kept = filterRows(Infor_Rows, n, log);
    // Asked only with chFANr, as each kept row then costs one loadMnr call. The list has been
    // cleared by now, so any answer but Yes leaves it empty.
    if (kept > 30 && chFANr) {
        const int answer = ui.msgBox(QStringLiteral("Es wurden insgesamt ") + QString::number(kept) +
                                         QStringLiteral(" Datensätze gefunden, wirklich weitermachen (könnte eine Weile dauern)?"),
                                     kiv::prompt::YesNoCancel | kiv::prompt::Question, kSearchTitle);
        if (answer != kiv::prompt::Yes) {
            finish();
            return;
        }
    }
    // The label shows the list position and then the index in Infor_Rows: "100.20 (0, 2)" is the
    // first line, taken from the third search row.
    const auto standardLabel = [](const QString& znr, int pos, int i) {
        return znr + QStringLiteral(" (") + QString::number(pos) + QStringLiteral(", ") + QString::number(i) + QLatin1Char(')');
    };
    for (int i = 0; i < n; ++i) {
        ZNR_INFOR_STR& r = Infor_Rows[size_t(i)];
        if (!r.Aktiv)
            continue;
        Clean_Text(r.Bezeichnung, words);
        r.Vorhanden = 0;
        for (const ZNR_TNR_DEF_STR& s : stored)
            if (s.ZNR == r.ZNR)
                r.Vorhanden = -1;
        // The row matching the first stored drawing number becomes the standard, since inserting
        // puts the standard there. Without chFANr the first kept row serves until such a match
        // turns up.
        if ((!stored.empty() && r.ZNR == stored.front().ZNR) || (Standard_Index < 0 && !chFANr)) {
            Standard_Index = i;
            standardText = standardLabel(r.ZNR, int(items.size()), i);
        }
        ZnrItem item;
        Get_List_Line(r, item.line);
        // Ignored rows have no item, so list position and row index drift apart; later steps must
        // go through data to reach the row.
        item.data = i;
        // With chFANr the items start unticked, and the loop below ticks those whose part number
        // is already known.
        item.checked = !chFANr;
        items.push_back(item);
    }
    highlighted = -1;
    if (ui.processEvents)
        ui.processEvents();
    if (chFANr) {
        // k follows the kept rows in the order the items were added: if rows 0 and 2 are kept,
        // they belong to items 0 and 1.
        int k = 0;
        for (int i = 0; i < n; ++i) {
            ZNR_INFOR_STR& r = Infor_Rows[size_t(i)];
            if (!r.Aktiv)
                continue;
            QString err;
            if (loadMnr(r, err) != 0) {
                ui.msgBox(QStringLiteral("Fehler bei ") + r.ZNR + blank() + r.VA_Nr + blank() + r.Bezeichnung +
                              QStringLiteral(":\r\n") + err,
                          kiv::prompt::Critical, kSearchTitle);
                // One failed look-up ends the loop. The remaining items keep their first line and
                // stay unticked, but the steps after the loop still run.
                break;
            }
            // Done before the comparisons below, so that they and the saved entry use the number
            // without its "S".
            if (r.TNR.endsWith(QLatin1Char('S'))) {
                r.TNR.chop(1);
                Add_Log(QStringLiteral("SMD-Baugruppe bei ") + r.ZNR + blank() + r.TNR + blank() + r.Bezeichnung +
                        QStringLiteral(": Habe das 'S' einfach entfernt!"));
            }
            // A differing part number is only logged; the one from the ERP stays in the row.
            for (const ZNR_TNR_DEF_STR& s : stored)
                if (s.ZNR == r.ZNR && s.TNR != r.TNR)
                    Add_Log(QStringLiteral("Verschiedene TNR bei ") + r.ZNR + blank() + r.Bezeichnung + QStringLiteral(": Infor=") +
                            r.TNR + QStringLiteral(" IO_DEF=") + s.TNR);
            Clean_Text(r.Bezeichnung_TNR, words);
            // Handlers run by processEvents can shorten the list, so the position is checked again
            // in each round.
            if (size_t(k) < items.size()) {
                Get_List_Line(r, items[size_t(k)].line);
                if (known.contains(r.TNR)) {
                    items[size_t(k)].checked = true;
                    if (Standard_Index < 0) {
                        Standard_Index = i;
                        standardText = standardLabel(r.ZNR, k, i);
                    }
                }
                if (ui.itemChanged)
                    ui.itemChanged(k);
            }
            ++k;
            // Measured against all search rows, ignored ones included: row 3 of 8 gives 37.
            if (ui.progress)
                ui.progress(n > 0 ? 100 * i / n : 0);
            if (ui.processEvents)
                ui.processEvents();
        }
        for (const ZNR_TNR_DEF_STR& s : stored) {
            bool inErp = false;
            // Rows the filter ignored count as present, compared by the number they have after
            // filtering.
            for (int i = 0; i < n && !inErp; ++i)
                inErp = Infor_Rows[size_t(i)].ZNR == s.ZNR;
            if (!inErp)
                Add_Log(QStringLiteral("Nicht in Infor: ") + s.ZNR + blank() + s.TNR + blank() + s.Description);
        }
    }
    highlighted = -1;
    // Has to be cleared before the next call, which would otherwise return without comparing
    // anything.
    Search_Running = false;
    Update_TNR_Nr_List(ui);
    finish();
}

// Compares the ticked items with the known part numbers, each known entry being used up by one
// item. With "A,B,B" known and A, B and C ticked, tnrAdd becomes "C" and tnrDel becomes "B".
void ZnrUpdate::Update_TNR_Nr_List(const ZnrUi& ui)
{
    if (!chFANr || Search_Running)
        return;
    if (!searched) {
        ui.msgBox(QStringLiteral("Es muss zuerst In Infor gesucht werden!"), kiv::prompt::Critical,
                  QStringLiteral("Update_TNR_Nr_List"));
        return;
    }
    QStringList knownEntries = commaEntries(tnrs);
    std::vector<bool> used(size_t(knownEntries.size()), false);
    tnrAdd.clear();
    tnrDel.clear();
    bool foreign = false;
    for (const ZnrItem& item : items) {
        if (!item.checked)
            continue;
        if (!knownSearchRow(item.data)) {
            // Only noted here, so that several such items still lead to a single message after the
            // loop.
            foreign = true;
            continue;
        }
        const QString& tnr = Infor_Rows[size_t(item.data)].TNR;
        bool matched = false;
        for (int e = 0; e < knownEntries.size() && !matched; ++e)
            if (!used[size_t(e)] && knownEntries[e] == tnr)
                used[size_t(e)] = matched = true;
        if (!matched)
            appendEntry(tnrAdd, tnr);
    }
    if (foreign) {
        // the listed items are the stored rows: no search row stands behind them
        tnrAdd.clear();
        ui.msgBox(QStringLiteral("Es muss zuerst In Infor gesucht werden!"), kiv::prompt::Critical,
                  QStringLiteral("Update_TNR_Nr_List"));
        return;
    }
    for (int e = 0; e < knownEntries.size(); ++e)
        if (!used[size_t(e)])
            appendEntry(tnrDel, knownEntries[e]);
    tnrDelRed = !tnrDel.isEmpty();
    if (tnrDel.isEmpty()) {
        chDeleteTNREnabled = false;
        chDeleteTNR = false;
    } else {
        // Deletion is preselected as soon as there is something to delete, but the box is enabled
        // only while updating is switched on.
        if (chUpdateTNR)
            chDeleteTNREnabled = true;
        chDeleteTNR = true;
    }
    chDeleteTNR_Click();
}

// Switching the update on selects deletion again whenever entries are waiting in tnrDel, even if
// it had been unticked before.
void ZnrUpdate::chUpdateTNR_Click()
{
    chDeleteTNREnabled = chUpdateTNR;
    if (chUpdateTNR && !tnrDel.isEmpty())
        chDeleteTNR = true;
    chDeleteTNR_Click();
}

void ZnrUpdate::chDeleteTNR_Click()
{
    // Without the update the deletion choice has no effect, so the display state is left as it is.
    if (!chUpdateTNR)
        return;
    tnrDelEnabled = chDeleteTNR;
    tnrDelRed = chDeleteTNR && !tnrDel.isEmpty();
}

// Makes the highlighted row the standard; false means nothing was changed. Whether the item is
// ticked is not asked here but when inserting.
bool ZnrUpdate::List1_DblClick()
{
    if (items.empty() || highlighted < 0 || size_t(highlighted) >= items.size())
        return false;
    const int data = items[size_t(highlighted)].data;
    if (!knownSearchRow(data))
        return false;
    Standard_Index = data;
    standardText = Infor_Rows[size_t(data)].ZNR + QStringLiteral(" (") + QString::number(highlighted) + QStringLiteral(", ") +
                   QString::number(Standard_Index) + QLatin1Char(')');
    return true;
}

// Even ticks return true and odd ones false. Counted from 0, ticks 2 to 10 give true five times,
// and tick 11 returns false, sets stop and resets the counter for the next run.
bool ZnrUpdate::blinkTick(bool& stop)
{
    stop = false;
    ++Blink_Count;
    if (Blink_Count % 2 == 1) {
        if (Blink_Count >= 10) {
            stop = true;
            Blink_Count = 0;
        }
        return false;
    }
    return true;
}

// All checks come before the database is opened, so a refused insert changes neither the tables
// nor the globals.
void ZnrUpdate::cdInsertDB_Click(const ZnrUi& ui)
{
    Clear_Log();
    const auto stop = [&](const QString& text) { ui.msgBox(text, kiv::prompt::Critical, kInsertTitle); };
    if (items.empty()) {
        stop(QStringLiteral("Es sind keine Einträge vorhanden. Lesen Sie zuerst aus Infor!"));
        return;
    }
    if (!chFANr) {
        stop(QStringLiteral("Lesen Sie zuerst aus Infor mit den TNRs!"));
        return;
    }
    if (!versionOk) {
        stop(QStringLiteral("Die IO_DEF-Datenbank ") + productFile + QStringLiteral(" muss mindestens in der Version 30 vorliegen!"));
        return;
    }
    // Unticked items are checked as well, so a list built from the stored rows is refused as a
    // whole.
    for (const ZnrItem& item : items)
        if (!knownSearchRow(item.data)) {
            stop(QStringLiteral("Es muss zuerst In Infor gesucht werden!"));
            return;
        }
    if (Standard_Index < 0) {
        stop(QStringLiteral("Wählen Sie eine Standardteilenummer durch Doppelklick aus!"));
        return;
    }
    // Entry 0 is reserved for the standard and the others follow in list order. With three ticked
    // items and the second as standard, the table holds the second, the first and the third, and j
    // ends at 2.
    std::vector<ZNR_TNR_DEF_STR> table(items.size());
    int j = 0;
    bool standardFound = false;
    for (const ZnrItem& item : items) {
        if (!item.checked)
            continue;
        const int r = item.data;
        QString message;
        int16_t status = 0;
        if (r == Standard_Index) {
            status = Check_ZNR_Rows(Infor_Rows[size_t(r)], table[0], message);
            standardFound = true;
        } else if (j < int(items.size()) - 1) {
            // The bound on j keeps the index inside the table when no item is the standard. The
            // last item is then passed over, but the insert stops below because standardFound is
            // false.
            status = Check_ZNR_Rows(Infor_Rows[size_t(r)], table[size_t(j + 1)], message);
            ++j;
        }
        if (status != 0) {
            stop(message);
            return;
        }
    }
    if (!standardFound) {
        stop(QStringLiteral("Standard-Teilenummer ") + standardText +
             QStringLiteral(" nicht in der Listbox als aktiven Eintrag gefunden! Ist sie vielleicht durch den Doppelklick nicht mehr ausgewählt?"));
        return;
    }
    table.resize(size_t(j + 1));
    const int answer = ui.msgBox(QStringLiteral("Wollen Sie die ") + QString::number(j + 1) + QStringLiteral(" / ") +
                                     QString::number(items.size()) +
                                     QStringLiteral(" ausgewählten Zeilen wirklich in die Datenbank eintragen?"),
                                 kiv::prompt::YesNoCancel | kiv::prompt::Question, kInsertTitle);
    if (answer != kiv::prompt::Yes)
        return;
    int16_t status = DB_ADO_Open_IODEF(dbPath());
    // Read again so that the save writes back the current record, changed only in its part
    // numbers.
    if (status == 0)
        status = DB_ADO_Read_MCU_HW_def();
    if (status == 0) {
        // both tables commit together or not at all
        const ZnrTnrList oldTable = gZNR_TNR;
        const int16_t oldCount = gZNR_TNR_Count;
        const MCU_HW_DEF_STR oldMcu = gMCU_HW_DEF;
        gZNR_TNR = ZnrTnrList(table.begin(), table.end());
        // The cast cannot overflow: the table has no more entries than the search has rows, and
        // these are limited to 32767.
        gZNR_TNR_Count = int16_t(table.size());
        kiv::db::SaveChain chain({&gConn_IODEF});
        if (!chain.begin()) {
            status = 3;
        } else {
            // The second save runs only if the first succeeded and the update is switched on.
            if (chain.note(DB_ADO_Save_ZNR_TNR_DEF_STR()) == 0 && chUpdateTNR) {
                // With deletion the field is rebuilt from the inserted rows, so entries not among
                // them disappear; without it the old entries stay and the new ones are appended.
                if (chDeleteTNR)
                    gMCU_HW_DEF.Infor_Teilenummer = rebuildPartNumbers(table);
                else
                    gMCU_HW_DEF.Infor_Teilenummer = appendPartNumbers(gMCU_HW_DEF.Infor_Teilenummer, tnrAdd);
                chain.note(DB_ADO_Save_MCU_HW_def());
            }
            status = chain.finish();
        }
        // The saves were not committed, so the globals go back to what they held before the
        // attempt.
        if (status != 0) {
            gZNR_TNR = oldTable;
            gZNR_TNR_Count = oldCount;
            gMCU_HW_DEF = oldMcu;
        }
    }
    DB_ADO_Close_CANDP_IODEF();
    // The known list is taken over again and compared with the ticked items, so the add and delete
    // texts match the record after the attempt.
    tnrs = gMCU_HW_DEF.Infor_Teilenummer;
    Update_TNR_Nr_List(ui);
    if (status == 0)
        ui.msgBox(QStringLiteral("Yep, hab es erfolgreich eingetragen!"), kiv::prompt::Information, kInsertTitle);
    else
        ui.msgBox(QStringLiteral("Nein, es gab einen Fehler beim Eintragen!"), kiv::prompt::Critical, kInsertTitle);
}

} // namespace kiv::factorydb::znr
