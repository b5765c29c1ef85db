// The two article lists of the production window (sales articles in VA mode, part numbers
// in FA mode): the combo's filter, the choice by list position, number or text, the
// remembered choice and the refresh after article data changed.
#pragma once

#include "production/orders/order_view.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::production {

// One list entry as the filter sees it (program name and CANopen flag in VA mode only).
struct FilterItem {
    QString number;
    QString name;
    QString program;
    int16_t canopen = 0;
};
// Whether the entry is listed under the filter.
bool articleListed(const ArticleFilter& f, bool faMode, const FilterItem& item);
// The combo entries of the current mode's list; selectPosition gets the position of the
// wanted index, 0 when it is not listed.
std::vector<ArticleComboEntry> filterArticles(const ArticleFilter& f, bool faMode, int wanted, int& selectPosition);

class ArticleSelection {
public:
    explicit ArticleSelection(OrderView& view) : m_view(view) {}

    // Fills the combo with the filter, selects the wanted article and (MASTER, NONE) loads it.
    // Load mode 1 keeps the log and the order, 2 the log only, other values neither.
    void create_list_va_teilenummer(int wanted, int16_t loadMode);
    // Loads and shows the article at the index of the current list: 0 loaded.
    int16_t Select_Article_Index(int index, bool keepLog, bool keepOrder);
    // The index of exactly that number in the current list, or -1.
    int Find_Article_Index(const QString& number) const;
    // 0 found in the current list, 7 in the other one, 6 not found (index -1).
    int16_t give_me_teilenummer_to_index(const QString& text, int& index, int16_t fuzzy);
    // Refills the combo after articles changed (find 1: the current article again).
    void Update_Produktliste(int16_t find, int16_t loadMode, QString& partNumber);

    void cbVerkaufsartikel_Click();
    // Enter in the combo: the search.
    void cbVerkaufsartikel_KeyPress(int key);
    void cdFilter_Click();

private:
    OrderView& m_view;
};

} // namespace kiv::production
