/*
 * Turns the article lists held in gFA and gVA into combo entries and loads the article the
 * operator picks or types. Two numberings run side by side: the position in the filtered combo and
 * the index in the list, and each combo entry carries its index so that a position can be turned
 * back. gFA_Mode decides which list is the current one. Loading goes through Select_Article_Index,
 * which remembers the index and redraws the table; it can leave the controls locked, so its
 * callers have to release them.
 */
#include "production/orders/article_lists.h"

#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/station/article_data.h"
#include "production/station/production_station.h"
#include "factorydb/store/station_info.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

namespace kiv::production {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

void log(const QString& text, int32_t colour, bool bold, int16_t size)
{
    productionPort().shared.extLog(text, colour, bold, size, false);
}

// Reads into a local record and takes over the list on status 0 alone, so a failed read leaves the
// entries in memory usable for the search.
int16_t readList(bool fa)
{
    QString err;
    if (fa) {
        WERKSDATEN_STR rec;
        const int16_t r = orderStore().readFaList(rec, err);
        if (r == 0)
            gFA.Liste = rec.Liste;
        return r;
    }
    VERKAUFSARTIKEL_STR rec;
    const int16_t r = orderStore().readVaList(rec, err);
    if (r == 0)
        gVA.Liste = rec.Liste;
    return r;
}

int listCount(bool fa) { return fa ? int(gFA.Liste.size()) : int(gVA.Liste.size()); }

QString entryNumber(bool fa, int i) { return fa ? gFA.Liste[size_t(i)].Teilenummer : gVA.Liste[size_t(i)].VA_Artikelnummer; }
QString entryName(bool fa, int i)
{
    return fa ? gFA.Liste[size_t(i)].Bezeichnung : gVA.Liste[size_t(i)].Artikelbezeichnung;
}

// Looks at up to three leading characters as one number, so "12" and "123abc" pass while "12a"
// does not.
bool isFirstThreeNumeric(const QString& f)
{
    bool ok = false;
    f.left(3).trimmed().toDouble(&ok);
    return ok;
}
} // namespace

// The tests run from the most specific to the loosest: program file, start of the number, part of
// the name. A miss in the first two does not reject the entry, it falls through to the name.
bool articleListed(const ArticleFilter& f, bool faMode, const FilterItem& item)
{
    const int16_t c = faMode ? int16_t(0) : item.canopen;
    if (!f.on)
        return true;
    if (f.text.isEmpty())
        return faMode || !f.canopenOnly || c != 0;
    const QString& F = f.text;
    if (!faMode && F.right(4).toUpper() == QLatin1String(".S19") && item.program == F)
        return true;
    if (isFirstThreeNumeric(F) && item.number.startsWith(F, Qt::CaseSensitive))
        return true;
    const bool contains = item.name.contains(F, f.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return contains && (!f.canopenOnly || c == 1 || faMode);
}

// Keeps for each listed entry its list index beside the text. If entries 2, 5 and 7 pass and 5 is
// wanted, they take positions 0, 1 and 2 and selectPosition becomes 1.
std::vector<ArticleComboEntry> filterArticles(const ArticleFilter& f, bool faMode, int wanted, int& selectPosition)
{
    std::vector<ArticleComboEntry> out;
    selectPosition = 0;
    const int n = listCount(faMode);
    for (int i = 0; i < n; ++i) {
        FilterItem item;
        if (faMode) {
            item.number = gFA.Liste[size_t(i)].Teilenummer;
            item.name = gFA.Liste[size_t(i)].Bezeichnung;
        } else {
            const VA_LIST_STR& e = gVA.Liste[size_t(i)];
            item = {e.VA_Artikelnummer, e.Artikelbezeichnung, e.Programmcode_Name, e.CANopen_Active};
        }
        if (!articleListed(f, faMode, item))
            continue;
        if (i == wanted)
            selectPosition = int(out.size());
        out.push_back({item.number.trimmed() + QStringLiteral("  ") + item.name.trimmed(), i});
    }
    return out;
}

void ArticleSelection::create_list_va_teilenummer(int wanted, int16_t loadMode)
{
    const bool fa = gFA_Mode == 1;
    int pos = 0;
    const std::vector<ArticleComboEntry> entries = filterArticles(m_view.articleFilter(), fa, wanted, pos);
    m_view.setArticleEntries(entries);
    if (entries.empty())
        kiv::prompt::msgBox(QStringLiteral("Keine Artikel gefunden!"), kiv::prompt::Critical,
                            QStringLiteral("create_list_va_teilenummer"));
    const int16_t level = gUser.Berechtigung;
    // MASTER and NONE get the selected article loaded at once. For other levels, and for an empty
    // list, the order data is reset and the combo asks for a choice.
    if (!entries.empty() && (level == MASTER || level == NONE)) {
        m_view.setArticleText(entries[size_t(pos)].text);
        m_view.selectArticlePosition(pos);
        const bool keepLog = loadMode == 1 || loadMode == 2;
        const bool keepOrder = loadMode == 1;
        Select_Article_Index(entries[size_t(pos)].index, keepLog, keepOrder);
    } else {
        m_view.setArticleText(QStringLiteral("Bitte wählen..."));
        Reset_Order_Data();
        m_view.displayArticle();
    }
    m_view.setArticleGreen(false);
}

// Locks the controls first and unlocks them itself in one case: a successful load with keepOrder
// false while gWerksdatenOnly is not 1. Otherwise they stay locked until the caller unlocks them,
// as cbVerkaufsartikel_Click and the finish step of Load_Auftrag do.
int16_t ArticleSelection::Select_Article_Index(int index, bool keepLog, bool keepOrder)
{
    m_view.setArticleGreen(true);
    m_view.lockControls(true);
    m_view.processEvents();
    m_view.resetIdle();
    const bool fa = gFA_Mode == 1;
    QString err;
    int16_t status = 7;
    if (index < 0 || index >= listCount(fa)) {
        err = QStringLiteral("Kein Artikel an der Listenposition ") + QString::number(index);
    } else if (fa) {
        // The index is taken over before the load but written to the settings after status 0, so a
        // failed load does not itself replace the stored choice.
        gProductionFAIndex = int16_t(index);
        status = orderStore().loadArticle(gFA.Liste[size_t(index)].Teilenummer, gFA_Mode, err);
        if (status == 0)
            Save_Config_INI(QStringLiteral("ProductionFAIndex"), 1);
        if (gModuldatenDBLoaded == 1)
            m_view.factoryWindowSelect(index);
    } else {
        gProductionVAIndex = int16_t(index);
        status = orderStore().loadArticle(gVA.Liste[size_t(index)].VA_Artikelnummer, gFA_Mode, err);
        if (status == 0) {
            Save_Config_INI(QStringLiteral("ProductionVAIndex"), 1);
            m_view.vaArticleLoaded();
        }
    }
    if (status != 0) {
        log(kCrLf + err + kCrLf, 255, true, 12);
    } else {
        auto& st = productionStation();
        if (st.gWerksdatenOnly != 1 && !keepLog)
            m_view.clearTextAndGraphics();
        // Without keepOrder the article was chosen apart from an order, so the data of an earlier
        // order must not stay attached to it. Load_Auftrag sets keepOrder because it has just
        // filled gVA.Auftrag.
        if (!keepOrder) {
            if (fa) {
                gFA.Fertigungsauftrag.clear();
                gFA.Stueck = 0;
            } else {
                gVA.Auftrag.ANR.clear();
                gVA.Auftrag.KOMM.clear();
                gVA.Auftrag.Abfrage_Zeit = kiv::factorydb::store::now().date().toString(QStringLiteral("dd.MM.yyyy"));
                gVA.Auftrag.MENG = 0;
                gVA.Auftrag.MNR.clear();
            }
            if (st.gWerksdatenOnly != 1) {
                m_view.lockControls(false);
                m_view.setArticleGreen(false);
            }
        }
    }
    m_view.displayArticle();
    return status;
}

int ArticleSelection::Find_Article_Index(const QString& number) const
{
    const bool fa = gFA_Mode == 1;
    for (int i = 0; i < listCount(fa); ++i)
        if (entryNumber(fa, i) == number)
            return i;
    return -1;
}

// Searches in four passes: the current list as held in memory, the same list after reading it
// again, then the other list in the same two steps. An article added to the database since the
// last read is thus found too. With 7 the index counts in the other list: a part number typed in
// VA mode and found at entry 12 of the FA list gives 7 and index 12.
int16_t ArticleSelection::give_me_teilenummer_to_index(const QString& text, int& index, int16_t fuzzy)
{
    index = -1;
    const bool own = gFA_Mode == 1;
    const QString upper = text.toUpper();
    for (int j = 0; j < 4; ++j) {
        const bool fa = j < 2 ? own : !own;
        const int n = listCount(fa);
        for (int i = 0; i < n; ++i) {
            const QString number = entryNumber(fa, i);
            // The fuzzy search asks for a minimum length: 4 characters for the name, compared
            // without regard to case, and 7 for a part of the number. "123456" has to equal the
            // whole number or occur in a name, while "1234567" also finds 001234567.
            const bool hit = number == text
                             || (fuzzy == 1 && text.size() >= 4 && entryName(fa, i).toUpper().contains(upper))
                             || (fuzzy == 1 && text.size() > 6 && number.contains(text));
            if (hit) {
                index = i;
                return j < 2 ? int16_t(0) : int16_t(7);
            }
        }
        if (j == 0 || j == 2)
            readList(fa);
    }
    return 6;
}

void ArticleSelection::Update_Produktliste(int16_t find, int16_t loadMode, QString& partNumber)
{
    if (gFA_Mode == 1) {
        if (!partNumber.isEmpty()) {
            gFA.Teilenummer = partNumber;
            readList(true);
        }
        if (find == 1)
            gProductionFAIndex = int16_t(Find_Article_Index(gFA.Teilenummer));
        const int count = listCount(true);
        // Brings the remembered index into the list: with 40 entries 55 becomes 39, and -1, the
        // answer of a failed search, becomes 0. For an empty list it ends at -1.
        if (gProductionFAIndex >= count)
            gProductionFAIndex = int16_t(count - 1);
        if (gProductionFAIndex < 0 && count > 0)
            gProductionFAIndex = 0;
        create_list_va_teilenummer(gProductionFAIndex, loadMode);
        // Saved after the combo is filled, because that step can change the index: when the filter
        // hides the wanted article, the first listed one can be loaded and its index takes over.
        Save_Config_INI(QStringLiteral("ProductionFAIndex"), 1);
    } else {
        if (find == 1)
            gProductionVAIndex = int16_t(Find_Article_Index(gVA.VA_Artikelnummer));
        const int count = listCount(false);
        if (gProductionVAIndex >= count)
            gProductionVAIndex = int16_t(count - 1);
        if (gProductionVAIndex < 0 && count > 0)
            gProductionVAIndex = 0;
        create_list_va_teilenummer(gProductionVAIndex, loadMode);
        Save_Config_INI(QStringLiteral("ProductionVAIndex"), 1);
    }
}

void ArticleSelection::cbVerkaufsartikel_Click()
{
    const int pos = m_view.articlePosition();
    const int index = m_view.articleIndexAt(pos);
    if (index < 0)
        return;
    m_view.clearTextAndGraphics();
    Select_Article_Index(index, false, false);
    m_view.lockControls(false);
    m_view.setArticleGreen(false);
}

void ArticleSelection::cbVerkaufsartikel_KeyPress(int key)
{
    if (key != 13)
        return;
    const QString title = QStringLiteral("cbVerkaufsartikel");
    if (m_view.articleFilter().on) {
        kiv::prompt::msgBox(QStringLiteral("Deaktivieren Sie zuerst die Checkbox 'Artikel filtern', um in dieser "
                                           "Combobox zu suchen!"),
                            kiv::prompt::Critical, title);
        return;
    }
    const QString text = m_view.articleText().trimmed();
    if (text.size() < 4) {
        kiv::prompt::msgBox(LNG_Get_Text(1650) + QStringLiteral("4") + LNG_Get_Text(1651), kiv::prompt::Critical, title);
        return;
    }
    m_view.setOrderText(QString());
    int index = -1;
    const int16_t status = give_me_teilenummer_to_index(text, index, 1);
    const bool fa = gFA_Mode == 1;
    const QString typed = fa ? QStringLiteral("Fertigungsartikel") : QStringLiteral("Verkaufsartikel");
    const QString found = fa ? QStringLiteral("Verkaufsartikel") : QStringLiteral("Fertigungsartikel");
    const QString mode = fa ? QStringLiteral("VA/AE") : QStringLiteral("FA/NA");
    if (status == 0) {
        // the filter is off here: combo positions are article indexes
        const std::vector<ArticleComboEntry> entries = [&] {
            int p = 0;
            return filterArticles(ArticleFilter{}, fa, index, p);
        }();
        m_view.setArticleText(entries[size_t(index)].text);
        // The position has to be right before the click handler runs, since that reads the choice
        // back from the view.
        if (m_view.articlePosition() != index)
            m_view.selectArticlePosition(index);
        cbVerkaufsartikel_Click();
    } else if (status == 7) {
        // With status 7 the index belongs to the other mode's list, hence !fa in the lookups.
        kiv::prompt::msgBox(QStringLiteral("Ihr eingegebener ") + typed + QStringLiteral(" ") + text +
                                QStringLiteral(" wurde als ") + found + QStringLiteral(" ") + entryNumber(!fa, index) +
                                QStringLiteral(" ") + entryName(!fa, index) +
                                QStringLiteral(" in der Datenbank gefunden. Haben Sie den ") + typed +
                                QStringLiteral(" mit einem ") + found +
                                QStringLiteral(" vertauscht? Wenn ja, wechseln Sie in den ") + mode +
                                QStringLiteral(" - Modus."),
                            kiv::prompt::Critical, title);
    } else {
        kiv::prompt::msgBox(QStringLiteral("Ihr eingegebener ") + typed + QStringLiteral(" ") + text + LNG_Get_Text(1636),
                            kiv::prompt::Critical, title);
    }
}

void ArticleSelection::cdFilter_Click()
{
    const int pos = m_view.articlePosition();
    // The position is turned into a list index before the combo is refilled, since the new filter
    // can move the same article to another position. Without a selection the first article is
    // wanted.
    const int index = pos >= 0 ? m_view.articleIndexAt(pos) : 0;
    create_list_va_teilenummer(index < 0 ? 0 : index, 0);
}

} // namespace kiv::production
