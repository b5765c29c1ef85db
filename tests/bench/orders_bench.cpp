// The order intake's figures: an order look-up through the ODBC order cache (connect
// included), filling and filtering 5,000 articles, a search that reloads both lists, a
// screenshot of the production window and a summary of 1,000 serial numbers. Each figure
// is printed beside its target; the look-up needs the PostgreSQL test server
// (tools/with_test_postgres.sh build/bench/orders_bench).
#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/station_info.h"
#include "production/orders/article_lists.h"
#include "production/orders/order_store.h"
#include "production/orders/status_display.h"
#include "records/production_globals.h"
#include "production/screenshot/production_screenshot.h"
#include "windows/production/frm_produktion.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"
#include "tests/factorydb/erp_kit.h"
#include "tests/factorydb/store_kit.h"
#include "tests/production/order_fakes.h"

#include "tests/factorydb/erp_kit.cpp"
#include "tests/factorydb/store_kit.cpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace kiv::production;

// Pads the name to 58 columns and the time to 9, so the rows line up. The target is only text
// here: nothing compares it with the time, so a slow figure does not change the exit code.
void line(const char* what, double ms, const char* target)
{
    std::printf("%-58s %9.2f ms   (target %s)\n", what, ms, target);
}

// Fills a fresh order cache with 20 orders, then looks up each one and prints the average. Without
// the test server, or when the stores cannot be made, it prints the reason and returns, so the
// other figures still run.
void orderLookUp()
{
    QString why;
    if (!kivtest::factory::pgServer(&why)) {
        std::printf("%-58s   skipped: %s\n", "order look-up through the ODBC cache", qPrintable(why));
        return;
    }
    kivtest::ScratchDir dir;
    kivtest::factory::TestStore cache;
    kivtest::factory::TestErp erp;
    QString err;
    if (!cache.create(kivtest::factory::Backend::OdbcPostgres, dir, QStringLiteral("order_cache"), err) || !erp.create(err)) {
        std::printf("  stores not made: %s\n", qPrintable(err));
        return;
    }
    gSqlServerKiv = cache.setting();
    gErpStore = erp.setting();
    gErpPassword = erp.password();
    const QDateTime now = kiv::factorydb::store::now();
    const int n = 20;
    // The numbers run from VA261000 to VA261019. The timed loop builds its keys with the same
    // expression, so both must change together or the look-ups miss.
    for (int i = 0; i < n; ++i)
        cache.insert(QStringLiteral("tb_TEVARIN"),
                     {{"MNR", "VA500100"}, {"ANR", QStringLiteral("VA26%1").arg(1000 + i)}, {"MENG_1", 5}, {"KOMM", "K"},
                      {"Datum", now}, {"KTXT", "Kurz"}, {"AP", "AP-10"}, {"Klischee", ""}, {"Version", "V0"}, {"Info", ""}},
                     err);
    // Built before the timer starts, so its cost stays out of the figure.
    const auto env = kiv::factorydb::orders::defaultOrderLookupEnv();
    QElapsedTimer t;
    t.start();
    int found = 0;
    for (int i = 0; i < n; ++i) {
        AUFTRAG_STR a;
        a.ANR = QStringLiteral("VA26%1").arg(1000 + i);
        kiv::factorydb::orders::lookUpOrder(a, env, err);
        // The sum works as a count only while Auftrag_OK adds exactly 1 for a found order.
        found += a.Auftrag_OK;
    }
    // Nanoseconds become milliseconds and are then shared among the orders: 2,000 ms for 20
    // look-ups prints as 100 ms.
    line("order look-up through the ODBC cache, connect included", double(t.nsecsElapsed()) / 1e6 / n, "500 ms");
    if (found != n)
        std::printf("  only %d of %d orders found\n", found, n);
}

// Times two filter runs over the global article list, then a search through the fake view and
// store. The lists are built before each timing starts, so only the filter and search work is
// measured.
void articles5000()
{
    gVA.Liste.clear();
    // Article i is VA500000 + i with part number 100000 + i; the last field alternates between 0
    // and 1.
    for (int i = 0; i < 5000; ++i)
        gVA.Liste.push_back({QStringLiteral("VA%1").arg(500000 + i), QStringLiteral("Steuergerät Typ %1").arg(i),
                             QStringLiteral("%1").arg(100000 + i), QStringLiteral("prog%1.s19").arg(i), int16_t(i % 2)});
    int pos = 0;
    QElapsedTimer t;
    t.start();
    // The default filter has to let all 5,000 through. The second one searches for a lower-case
    // "typ 12" while the names say "Typ", and the check below still expects hits.
    auto all = filterArticles(ArticleFilter{}, false, 2500, pos);
    auto some = filterArticles(ArticleFilter{true, QStringLiteral("typ 12"), false, true}, false, 2500, pos);
    line("fill and filter 5,000 articles (two fills)", double(t.nsecsElapsed()) / 1e6, "100 ms");
    if (all.size() != 5000 || some.empty())
        std::printf("  unexpected entries: %zu / %zu\n", all.size(), some.size());

    // The fake store gets the same entries as the global lists, so a reload during the search
    // brings back lists of the same size.
    kivtest::orders::FakeView view;
    kivtest::orders::FakeStore store;
    store.vaList = gVA.Liste;
    for (int i = 0; i < 5000; ++i)
        store.faList.push_back({QStringLiteral("%1").arg(100000 + i), QStringLiteral("Platine %1").arg(i), QString()});
    store.install();
    gFA.Liste = store.faList;
    ArticleSelection sel(view);
    int index = -1;
    t.restart();
    // This number is in neither list: articles start with VA, and part numbers run from 100000 to
    // 104999. The search therefore cannot end early on a hit.
    sel.give_me_teilenummer_to_index(QStringLiteral("XX999999"), index, 1);
    line("search of 5,000 + 5,000 that reloads both lists", double(t.nsecsElapsed()) / 1e6, "figure");
    // Called while the local fake still exists; summary1000 later installs its own.
    resetOrderStore();
}

// Averages ten screenshots of a shown window. The share is declared before the window, so the
// window is destroyed first and the temporary folder, with everything written to it, is removed
// afterwards.
void screenshotOfTheWindow()
{
    QTemporaryDir share;
    gProductionShare_Path = share.path();
    QDir().mkpath(share.filePath(QStringLiteral("Pics")));
    frmProduktion w;
    w.resize(553, 667);
    w.show();
    // Lets Qt handle the pending show and layout events, so the first timed grab does not have to
    // pay for them.
    QApplication::processEvents();
    const int n = 10;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        Production_Log_Screenshot(&w);
    line("screenshot of the production window (grab and PNG)", double(t.nsecsElapsed()) / 1e6 / n, "100 ms tick");
}

// Feeds one long comma-separated summary to Show_Order_Summary and times that single call.
void summary1000()
{
    QStringList items;
    // Each item is a serial number, a tab and a time. The seconds wrap at 60 and are padded to two
    // digits: i = 65 gives 4065 and 10:05:00, where the wrapped value lands in the minutes place.
    for (int i = 0; i < 1000; ++i)
        items << QStringLiteral("%1\t01.03.2026 10:%2:00").arg(4000 + i).arg(i % 60, 2, 10, QLatin1Char('0'));
    kivtest::orders::FakeView view;
    kivtest::orders::FakeStore store;
    store.summary = items.join(QLatin1Char(','));
    store.install();
    gVA.VA_Artikelnummer = QStringLiteral("VA500100");
    gVA.Auftrag.MENG = 1000;
    QElapsedTimer t;
    t.start();
    Show_Order_Summary(view, false);
    line("summary of 1,000 serial numbers (lines into the pane)", double(t.nsecsElapsed()) / 1e6, "figure");
    resetOrderStore();
}

} // namespace

// Runs the four measurements one after another and returns 0 whatever they print.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when it is constructed;
    // this way no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers each prompt with its default, so the run never waits for a user.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    kiv::factorydb::store::setStation(kiv::factorydb::store::StationInfo{"PC-BENCH", "bench", ""});
    orderLookUp();
    articles5000();
    screenshotOfTheWindow();
    summary1000();
    return 0;
}
