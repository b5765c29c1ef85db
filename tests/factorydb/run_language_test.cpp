// The words the store layer, the order look-up and the database search give the operator,
// in the language of the run: an English run shows no German words, a German run no English
// ones (paths and names aside).
#include "factorydb/factory_production_port.h"
#include "factorydb/factorydb_globals.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/scoped_connection.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "shell/helpers/db_locations.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles_low.h"
#include "tests/common/test_paths.h"
#include "windows/main/wiring.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace st = kiv::factorydb::store;
namespace ord = kiv::factorydb::orders;

namespace {

// Words of the one language that the other never uses in these texts.
const QRegularExpression kGerman(QStringLiteral(R"([äöüÄÖÜß]|\b(und|nicht|keine?|ist|der|die|das|gefunden|Datenbank\w*|Einstellung|Versuche|Verbindung\w*|leer|erwartet|gescannt)\b)"));
// Matches in either case, while the German pattern is case-sensitive. The word boundaries keep
// "is" from matching inside the German "ist". A word that both languages use in these texts must
// not be added, or correct texts would fail.
const QRegularExpression kEnglish(QStringLiteral(R"(\b(not|found|store|no|is|empty|setting|expected|scanned|the|Trying|connection|database|catalog)\b)"),
                                  QRegularExpression::CaseInsensitiveOption);

// The texts a run shows, each without the paths the case put into it.
struct WordsCase {
    const char* what;
    // Called once per language with the same folder, so it must be repeatable and give the same
    // number of texts both times.
    std::function<QStringList(const QString& folder)> shown;
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.what; }

QStringList orderLookupTexts(const QString& folder)
{
    QStringList lines;
    FactoryProductionPort p = factoryProductionPort();
    // The lambda writes into the local lines, so the port must not stay installed after this
    // function returns; the reset and rewiring further down see to that.
    p.extLog = [&](const QString& t, int32_t, bool, int16_t, bool) { lines << t; };
    setFactoryProductionPort(p);
    gSilentMode = 1;
    gErrorHandlersOn = true;
    // No cache file is created under this name and the ERP setting is cleared, so the look-up
    // finds neither of its sources and has to explain both.
    gSqlServerKiv = QStringLiteral("sqlite:") + folder + QStringLiteral("/cache.db");
    gErpStore.clear();
    AUFTRAG_STR a;
    a.ANR = QStringLiteral("A1");
    QString errText;
    ord::lookUpOrder(a, ord::defaultOrderLookupEnv(), errText);
    // The prompts go behind the log lines; shownIn has emptied the history just before, so they
    // belong to this pass.
    for (const auto& b : kivtest::promptHistory())
        lines << b.text;
    resetProductionPort();
    kiv::wiring::wireFactoryProduction();
    gSilentMode = 0;
    gErrorHandlersOn = false;
    return lines;
}

const WordsCase kCases[] = {
    {"a store file that is not there",
     [](const QString& folder) {
         // Opening fails here, and a query or a statement on the unopened connection must still
         // hand back an error text rather than an empty one.
         st::ScopedConnection c(st::StoreSpec::fromSetting(folder + QStringLiteral("/none.db")));
         return QStringList{c.error(), c.query(QStringLiteral("SELECT 1")).error, c.exec(QStringLiteral("SELECT 1")).error};
     }},
    {"a server store without its connection string",
     [](const QString&) {
         st::ScopedConnection c(st::StoreSpec{st::StoreKind::Odbc, QString()});
         return QStringList{c.error()};
     }},
    {"the SQL log catalog switched on and not set",
     [](const QString&) {
         gLogDbMssql = 1;
         gSqlServerLog.clear();
         const QString e = kiv::factorydb::logdb::chooseLogStores().error;
         // Switched back at once, because the flag is global and the texts are gathered again for
         // the second language.
         gLogDbMssql = 0;
         return QStringList{e};
     }},
    {"an order cache that is not there and no ERP", orderLookupTexts},
    {"the production start without its databases",
     [](const QString& folder) {
         gProductionShare_Path = folder;
         gWerksdatenbank_Path = folder + QStringLiteral("/missing.mdb");
         gLogdatenbank_Path = folder + QStringLiteral("/missing_log.mdb");
         gLogdatenbankOldPath = folder;
         QString report;
         Locate_Databases(report);
         return QStringList{report};
     }},
};

class RunLanguage : public ::testing::TestWithParam<WordsCase> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kivtest::clearPromptHistory();
        // Prompts are answered with their default so that no case waits for an operator; they
        // still reach the prompt history.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        // Language 1 is the German run; it is set again here because the test may stop early while
        // the English one is active.
        kivtest::profiles::language(1);
    }
    // The case's texts in the language, its folder taken out.
    QStringList shownIn(int16_t lngId)
    {
        // The language has to be set before the texts are produced, since they are built while the
        // case runs.
        kivtest::profiles::language(lngId);
        kivtest::clearPromptHistory();
        QStringList out = GetParam().shown(dir.path());
        // The scratch path is taken out because a folder name could contain a word that one of the
        // patterns looks for.
        for (QString& t : out)
            t.replace(dir.path(), QStringLiteral("<folder>"));
        return out;
    }
    kivtest::ScratchDir dir;
};

TEST_P(RunLanguage, EnglishRunsShowNoGermanAndGermanRunsNoEnglish)
{
    const QStringList english = shownIn(2);
    ASSERT_FALSE(english.isEmpty());
    for (const QString& t : english) {
        // An empty text would pass the pattern check without showing anything, so it is refused
        // first.
        EXPECT_FALSE(t.trimmed().isEmpty());
        EXPECT_FALSE(t.contains(kGerman)) << "German in the English run: " << t.toStdString();
    }
    const QStringList german = shownIn(1);
    // Equal counts make sure that neither language drops a message; a missing text could not fail
    // the pattern check.
    ASSERT_EQ(german.size(), english.size());
    for (const QString& t : german)
        EXPECT_FALSE(t.contains(kEnglish)) << "English in the German run: " << t.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, RunLanguage, ::testing::ValuesIn(kCases));

} // namespace
