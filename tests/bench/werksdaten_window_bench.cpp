// The factory data window's list load and filter over 5,000 part numbers and the choice of
// one entry with its record read and display, on the embedded store. Prints each figure
// beside its target.
#include "can/can_baud_table.h"
#include "factorydb/store/scoped_connection.h"
#include "factorydb/controller/factory_data_form.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "tests/common/sql_script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "kiv_test_paths.h"

namespace st = kiv::factorydb::store;
using namespace kiv::factorydb::window;

namespace {

// Stands in for the window so that the form's work is measured without any drawing. The answers
// are fixed: the database is active, the filter text is empty and the first entry is chosen. Only
// the number of listed products is kept, for the printout.
class NullView : public FactoryDataView {
public:
    FactoryDataColumn column(int) const override { return {}; }
    void showColumn(int, const FactoryDataColumn&) override {}
    void fillProducts(const std::vector<ListItem>& items, int) override { shown = items.size(); }
    int chosenListIndex() const override { return 0; }
    bool selectListIndex(int) override { return true; }
    QString filterText() const override { return {}; }
    bool dbActive() const override { return true; }
    bool hwBlActive() const override { return false; }
    void setDbLoadVisible(bool) override {}
    void setProgressVisible(bool) override {}
    void setProgress(int) override {}
    void showStatus(bool, const QString&) override {}
    void setElementsDisabled(bool) override {}
    void processEvents() override {}
    size_t shown = 0;
};

// Creates the tables from the schema script and adds the rows over a connection of its own, which
// is closed on return. A store that does not open, a script without statements or a failing schema
// statement gives false.
bool fill(const QString& setting, const QString& script, int rows)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen())
        return false;
    const QStringList sql = kivtest::sqlStatements(script);
    if (sql.isEmpty())
        return false;
    for (const QString& s : sql)
        if (!c.exec(s).ok)
            return false;
    // One transaction for the whole set: SQLite would otherwise commit every insert separately,
    // which takes far longer for 5,000 rows.
    st::Transaction t(c);
    // Part numbers run from 100000 to 104999. The 97 different names repeat, and every third row
    // has an empty adapter.
    for (int i = 0; i < rows; ++i)
        c.exec(QStringLiteral("INSERT INTO \"Werksdaten\" (\"Teilenummer\", \"Bezeichnung\", \"RelMatrix_Adapter\", "
                              "\"Trace_Codes\") VALUES (?, ?, ?, ?)"),
               {QString::number(100000 + i), "Modul " + QString::number(i % 97), i % 3 ? "AD1" : "", 2});
    return t.commit();
}

// Returns the shortest of several runs in milliseconds, so a run disturbed by other work on the
// machine does not count. A slow first run with cold caches drops out in the same way.
template <class F>
double bestMs(F f, int runs = 5)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    CAN_Baud_Table_Init();
    QTemporaryDir dir;
    // A file of zero length is a valid empty SQLite database. The temporary QFile closes it at the
    // end of the statement, before the store is opened.
    QFile(dir.filePath("a.db")).open(QIODevice::WriteOnly);
    const QString setting = "sqlite:" + dir.filePath("a.db");
    if (!fill(setting, QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/factory_sqlite.sql"), 5000)) {
        std::printf("could not fill the store\n");
        return 1;
    }
    // The form is given only its view, so the global setting has to name the filled store before
    // the first load.
    gWerksdatenbank_Path = setting;
    NullView view;
    FactoryDataForm form(view);
    const double load = bestMs([&] { form.Load_Werksdaten_List("102500", -1, "Modul*5", 1); });
    std::printf("list load and filter (5000 rows, %zu shown): %8.2f ms   target <= 200 ms\n", view.shown, load);
    // Works on the list that the load above left in the form, so it must come after it. The count
    // goes into the view only to keep the result in use.
    const double filterOnly = bestMs([&] { view.shown = filterList(form.dbRecord.Liste, "modul * 9", 0, false).size(); });
    std::printf("filter alone in memory:                    %8.2f ms\n", filterOnly);
    // Chooses the same entry 20 times and keeps the best time.
    const double choose = bestMs([&] { form.chooseEntry(2500); }, 20);
    std::printf("choosing an entry (record read + display):  %8.2f ms   target <= 50 ms\n", choose);
    std::printf("module read through the simulator: see the module-side tests (not measured here)\n");
    return 0;
}
