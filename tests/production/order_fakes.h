// The order intake's fakes: a recording production window and a store that answers from
// tables made in code (order look-up 0, 20 or a failure).
#pragma once

#include "production/orders/article_lists.h"
#include "production/orders/order_intake.h"
#include "production/orders/order_store.h"
#include "production/orders/order_view.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/production_port.h"
#include "production/station/production_station.h"
#include "factorydb/store/station_info.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "tests/common/all_state.h"

#include <gtest/gtest.h>
#include <map>

namespace kivtest::orders {

using namespace kiv::production;

// One recorded pane write. Lines that restorePane rebuilds use the same plain values as these
// defaults: colour 0, not bold, size 9.
struct PaneLine {
    QString text;
    int32_t colour = 0;
    bool bold = false;
    int16_t size = 9;
};

// Stands in for the window by keeping state: what the code under test sets can be read back
// through the getters, and calls without a lasting effect are counted or ignored. Tests play the
// operator by writing fields such as order, article or filter directly, which raises no counter.
class FakeView : public OrderView {
public:
    std::vector<ArticleComboEntry> entries;
    int position = -1;
    QString article;
    bool green = false;
    int chosenTimerStarts = 0;
    ArticleFilter filter;
    QString order;
    QStringList orderEntries;
    std::vector<PaneLine> pane;
    int displays = 0;
    int screenshots = 0;
    // Starts at -1 so that a test can tell "set to 0" from "never set".
    int modulesProgrammed = -1;
    bool locked = false;
    int corrections = 0;
    int orderWrites = 0;

    // Joins the lines in order without a separator, so line breaks appear only where the texts
    // bring their own, and a contains() check may match across two pane lines.
    QString paneText() const
    {
        QString s;
        for (const auto& l : pane)
            s += l.text;
        return s;
    }

    void setArticleEntries(const std::vector<ArticleComboEntry>& e) override
    {
        entries = e;
        // A new list selects its first row, an empty one gives -1. The article text is left as it
        // was.
        position = e.empty() ? -1 : 0;
    }
    void selectArticlePosition(int p) override { position = p; }
    void setArticleText(const QString& t) override { article = t; }
    QString articleText() const override { return article; }
    int articlePosition() const override { return position; }
    // Turns a combo row into the index stored with that entry. The two differ once a filter is on:
    // with only the second article listed, row 0 answers 1. Rows outside the list answer -1.
    int articleIndexAt(int p) const override { return p >= 0 && p < int(entries.size()) ? entries[size_t(p)].index : -1; }
    int articleCount() const override { return int(entries.size()); }
    void setArticleGreen(bool g) override { green = g; }
    void startChosenTimer() override { ++chosenTimerStarts; }
    ArticleFilter articleFilter() const override { return filter; }
    QString orderText() const override { return order; }
    void setOrderText(const QString& t) override
    {
        order = t;
        // Counts only writes through this setter. The text that setOrderEntries puts in is not
        // counted.
        ++orderWrites;
    }
    void setOrderEntries(const QStringList& e) override
    {
        orderEntries = e;
        // Filling the list also changes the text, as the first entry becomes the current one. A
        // list starting with "" therefore empties the text, while an empty list leaves it alone.
        if (!e.isEmpty())
            order = e.first();
    }
    void selectOrderTextForCorrection() override { ++corrections; }
    void setOrderBackgroundNormal() override {}
    void paneLine(const QString& t, int32_t c, bool b, int16_t s, bool clear) override
    {
        // Clearing comes before adding, so a call with clear and an empty text just empties the
        // pane. Empty texts are not recorded, which lets tests count pane.size() as visible lines.
        if (clear)
            pane.clear();
        if (!t.isEmpty())
            pane.push_back({t, c, b, s});
    }
    QString savePane() const override { return paneText(); }
    // The saved text comes back as a single line: paneText() gives the same string as before, but
    // the split into lines, the colours and the bold marks are gone.
    void restorePane(const QString& saved) override { pane = {{saved, 0, false, 9}}; }
    void paneToTop() override {}
    void clearTextAndGraphics() override { pane.clear(); }
    void displayArticle() override { ++displays; }
    void lockControls(bool l) override { locked = l; }
    int16_t selectModeByProgram(int16_t mode) override
    {
        // Changes the global mode at once, so code running after the call sees the new mode.
        // modeSwitches keeps the sequence for the tests.
        gFA_Mode = mode;
        modeSwitches.push_back(mode);
        return gFA_Mode;
    }
    void focusProgButton() override {}
    void setModulesProgrammed(int c) override { modulesProgrammed = c; }
    void resetIdle() override {}
    void factoryWindowSelect(int) override {}
    void screenshot() override { ++screenshots; }
    void processEvents() override {}
    std::vector<int16_t> modeSwitches;
};

// Orders and articles of the fake store.
struct FakeOrder {
    // The tests fill this by position, so the member order matters. {"VA500001", 3, "Kurz"} leaves
    // klischee empty and ap at "AP-10"; a test that needs no work step must pass "" as the fifth
    // value.
    QString mnr;
    int32_t meng = 0;
    QString ktxt;
    QString klischee;
    QString ap = QStringLiteral("AP-10");
};

// The callbacks made in install() hold a pointer to this object and read its members when they are
// called. A test may therefore change answers and tables after install(), but the object must stay
// in place until the order store is reset.
struct FakeStore {
    std::vector<VA_LIST_STR> vaList;
    std::vector<WERKSDATEN_LIST_STR> faList;
    std::map<QString, FakeOrder> orders;    // order cache / ERP
    std::map<QString, FakeOrder> logOrders; // programming log (mode 10)
    int16_t lookUpAnswer = 0;               // 0 cache, 20 ERP, other = failure
    int16_t saveAnswer = 0;
    int lookUps = 0, logLookUps = 0, vaListReads = 0, faListReads = 0, saves = 0;
    QString summary;                        // answer of the list modes 4 and 11
    int16_t summaryAnswer = 0;
    std::vector<QString> loaded;

    void install()
    {
        OrderStore s;
        s.readVaList = [this](VERKAUFSARTIKEL_STR& r, QString&) {
            ++vaListReads;
            r.Liste = vaList;
            return int16_t(0);
        };
        s.readFaList = [this](WERKSDATEN_STR& r, QString&) {
            ++faListReads;
            r.Liste = faList;
            return int16_t(0);
        };
        // A failure returns before fill(), so the record keeps what the caller put in and only err
        // is set. An unknown number is no failure here: it returns 0 or 20 with the record
        // unchanged. Failed calls are counted too.
        s.lookUpOrder = [this](VERKAUFSARTIKEL_STR& r, QString& err) {
            ++lookUps;
            if (lookUpAnswer != 0 && lookUpAnswer != 20) {
                err = QStringLiteral("keine Verbindung");
                return lookUpAnswer;
            }
            fill(orders, r);
            return lookUpAnswer;
        };
        // Mode 10 looks the order up in logOrders and returns 0 even if it is not there. Modes 4
        // and 11 hand over the summary text, and every mode but 10 returns summaryAnswer.
        s.readVaLog = [this](int16_t mode, VERKAUFSARTIKEL_STR& r, const QString&, QString&) {
            if (mode == 10) {
                ++logLookUps;
                fill(logOrders, r);
                return int16_t(0);
            }
            if (mode == 4 || mode == 11)
                r.Prog_History = summary;
            return summaryAnswer;
        };
        s.readFaLog = [this](int16_t, WERKSDATEN_STR& r, const QString&, int32_t&, QString&) {
            r.Log_Liste = summary;
            return summaryAnswer;
        };
        s.saveKlischee = [this](VERKAUFSARTIKEL_STR&, QString& change) {
            ++saves;
            // The change text is set even when saveAnswer reports a failure.
            change = QStringLiteral("Klischee_Txt: alt -> neu");
            return saveAnswer;
        };
        // Records each number asked for, including those that fail. With fa == 1 any number is
        // accepted without a look at faList; otherwise the number must be in vaList.
        s.loadArticle = [this](const QString& number, int16_t fa, QString& err) {
            loaded.push_back(number);
            if (fa == 1) {
                gFA.Teilenummer = number;
                return int16_t(0);
            }
            // Searches the store's own list, not gVA.Liste. An article put only into the global
            // list can thus be selected but fails to load with 7.
            for (const auto& e : vaList)
                if (e.VA_Artikelnummer == number) {
                    gVA.VA_Artikelnummer = number;
                    gVA.Artikelbezeichnung = e.Artikelbezeichnung;
                    gVA.Teilenummer = e.Teilenummer;
                    return int16_t(0);
                }
            err = QStringLiteral("Artikelnummer ") + number + QStringLiteral(" nicht in der Datenbank gefunden!");
            return int16_t(7);
        };
        setOrderStore(s);
    }
    // Uses the order number already in the record as the key. If it is missing, nothing is
    // written, so Auftrag_OK keeps its old value; only a hit sets it to 1.
    static void fill(const std::map<QString, FakeOrder>& from, VERKAUFSARTIKEL_STR& r)
    {
        const auto it = from.find(r.Auftrag.ANR);
        if (it == from.end())
            return;
        r.Auftrag.MNR = it->second.mnr;
        r.Auftrag.MENG = it->second.meng;
        r.Auftrag.KTXT = it->second.ktxt;
        r.Auftrag.Klischee = it->second.klischee;
        r.Auftrag.AP = it->second.ap;
        r.Auftrag.Auftrag_OK = 1;
    }
};

// Events and log lines, with the clock at 2026-03-09.
class IntakeFixture : public ::testing::Test {
protected:
    // The resets come first, then the clock, prompt handler, port, user and lists are put in
    // place. A derived fixture has to call this before it sets anything of its own.
    void SetUp() override
    {
        kivtest::resetAllState();
        resetOrderStore();
        resetOrderIntakePort();
        kiv::factorydb::store::setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(10, 0, 0)); });
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            // Scripted answers are used up from the front, one for each prompt. Once they run out,
            // the prompt gets its default answer.
            if (!answers.empty()) {
                kiv::prompt::Answer a;
                a.button = answers.front();
                answers.erase(answers.begin());
                return a;
            }
            return kiv::prompt::defaultAnswer(r);
        });
        ProductionPort p;
        p.shared.extLog = [this](const QString& t, int32_t c, bool b, int16_t s, bool clear) {
            // Each line goes to the pane and to the station's log text, but clear empties only the
            // pane. Bold lines in colour 255 are also added to the error text, with a line break
            // appended.
            view.paneLine(t, c, b, s, clear);
            auto& st = productionStation();
            st.gProdLogText += t;
            if (b && c == 255)
                st.gProdErrText += t + QStringLiteral("\r\n");
        };
        p.shared.logDbStatus = [this](PRODUCTION_LOG_STR& r, bool, bool) {
            // Keeps a copy of every row in the order written and reports success, so tests can
            // check events.back() or search for a type.
            events.push_back(r);
            return int16_t(0);
        };
        setProductionPort(p);
        gUser.Name = QStringLiteral("Eva Muster");
        gUser.Berechtigung = USER;
        // Index 0 is VA500001 and index 1 is VA500002. Their part numbers 100001 and 100002 are
        // also the two entries of faList, which the tests on mixed-up article kinds rely on.
        store.vaList = {{"VA500001", "Steuergerät A", "100001", "a.s19", 0},
                        {"VA500002", "Steuergerät B", "100002", "b.s19", 1}};
        store.faList = {{"100001", "Platine A", ""}, {"100002", "Platine B", ""}};
        store.install();
        // The global lists start out equal to the store's. A later change to store.vaList reaches
        // gVA.Liste only when the code under test reads the list again.
        gVA.Liste = store.vaList;
        gFA.Liste = store.faList;
    }
    // The prompt handler, the store callbacks and the port hold pointers into this fixture, so
    // they must be removed before it is destroyed.
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::factorydb::store::setClock({});
        resetOrderStore();
        resetOrderIntakePort();
        resetProductionPort();
        kivtest::resetAllState();
    }
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> out;
        for (const auto& r : kivtest::promptHistory())
            out.push_back(r.text);
        return out;
    }
    // Puts the number into the combo as well as passing it on, so both agree. Tests in which they
    // must differ call Load_Auftrag directly.
    int16_t load(const QString& order)
    {
        view.order = order;
        return intake.Load_Auftrag(order, false);
    }

    // Members are built in this order: articles takes view, and intake takes both, so view has to
    // stay first and intake after articles.
    FakeView view;
    FakeStore store;
    ArticleSelection articles{view};
    OrderIntake intake{view, articles};
    std::vector<PRODUCTION_LOG_STR> events;
    std::vector<int> answers;
};

} // namespace kivtest::orders
