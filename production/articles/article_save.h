// Saving the edited sales article (insert under a new number, or update of the loaded one)
// and deleting the loaded one, with their questions, the list refresh and the event rows.
#pragma once

#include "records/verkaufsartikel.h"
#include "production/articles/article_edit_values.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::production {

// What the save and delete need of the window.
class ArticleEditorView {
public:
    virtual ~ArticleEditorView() = default;
    virtual ArticleEditValues editValues() const = 0;
    virtual void enableEditButtons(bool enable) = 0;
    // Find_Article_Index of the article list: -1 when the number is not listed
    virtual int findArticleIndex(const QString& number) const = 0;
    virtual int32_t userBaudRegister() const = 0;
};

struct ArticleSavePort {
    // DB_ADO_Produktion_Save_Verkaufsartikel (mode, record, change text): 0 written
    std::function<int16_t(int16_t, VERKAUFSARTIKEL_STR&, QString&)> save;
    // Same_Order_Scans of the scan evaluation := value (scanning the loaded order loads it anew)
    std::function<void(int16_t)> setSameOrderScans;
};
ArticleSavePort& articleSavePort();
void setArticleSavePort(ArticleSavePort port);
void resetArticleSavePort();

// Whether the logged-in operator may edit articles (element 6 of the operator's rights:
// the "n/a" operator, DEVELOPER and MASTER).
bool articleEditAllowed();

void cdUpdate_Click(ArticleEditorView& view);
void cdDelete_Click(ArticleEditorView& view);

// The editor's ports and flags back to the program start (tests).
void resetArticleEditor();

} // namespace kiv::production
