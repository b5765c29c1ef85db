// What the article lists, the order intake and the status display need of the production
// window: the window implements it, tests put a recording fake in its place.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kiv::production {

// One entry of the article combo: its text and the article index it stands for.
struct ArticleComboEntry {
    QString text;
    int index = 0;
    bool operator==(const ArticleComboEntry&) const = default;
};

// The filter controls (chFilter, tbFilter, chFilterCase, chFilterCANopen).
struct ArticleFilter {
    bool on = false;
    QString text;
    bool caseSensitive = false;
    bool canopenOnly = false;
};

class OrderView {
public:
    virtual ~OrderView() = default;

    // cbVerkaufsartikel
    virtual void setArticleEntries(const std::vector<ArticleComboEntry>& entries) = 0;  // clear and fill
    virtual void selectArticlePosition(int position) = 0;  // with Tag "1" while it is set
    virtual void setArticleText(const QString& text) = 0;
    virtual QString articleText() const = 0;
    virtual int articlePosition() const = 0;   // -1 none
    virtual int articleIndexAt(int position) const = 0;  // the entry's article index, -1 none
    virtual int articleCount() const = 0;
    virtual void setArticleGreen(bool green) = 0;
    virtual void startChosenTimer() = 0;       // TiChoosen, 1500 ms
    virtual ArticleFilter articleFilter() const = 0;

    // cbAuftragNr
    virtual QString orderText() const = 0;
    virtual void setOrderText(const QString& text) = 0;
    virtual void setOrderEntries(const QStringList& entries) = 0;  // Tag "1", first entry selected
    virtual void selectOrderTextForCorrection() = 0;
    virtual void setOrderBackgroundNormal() = 0;

    // the log pane
    virtual void paneLine(const QString& text, int32_t colour, bool bold, int16_t size, bool clear) = 0;
    virtual QString savePane() const = 0;
    virtual void restorePane(const QString& saved) = 0;
    virtual void paneToTop() = 0;
    virtual void clearTextAndGraphics() = 0;

    // the rest of the window
    virtual void displayArticle() = 0;        // display_mshflexgrid with keepPictures 0
    virtual void lockControls(bool locked) = 0;  // Set_Authority_Mode with both lock flags
    virtual int16_t selectModeByProgram(int16_t mode) = 0;  // opProgMode with Tag "1"; gFA_Mode after
    virtual void focusProgButton() = 0;       // cbProg when it is enabled
    virtual void setModulesProgrammed(int count) = 0;
    virtual void resetIdle() = 0;
    virtual void factoryWindowSelect(int index) = 0;  // cbProducts of the open factory data window
    // A sales article was loaded by its list position (the editor's new-article hint).
    virtual void vaArticleLoaded() {}
    virtual void screenshot() = 0;
    virtual void processEvents() = 0;
    // The first scan prompt after a load while the scanner is on (nothing without a scanner).
    virtual void scannerPromptNext() {}
    // Lines the window logs of its own while a load runs (the printer switched with the mode)
    // are kept from beginLoadNotes and shown again by showLoadNotes(true) after the load has
    // cleared the pane; showLoadNotes(false) drops them (the pane kept them).
    virtual void beginLoadNotes() {}
    virtual void showLoadNotes(bool again) { (void)again; }
};

} // namespace kiv::production
