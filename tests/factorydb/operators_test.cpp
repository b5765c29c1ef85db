// Operators and login rows of the test-system store, on every back-end. Stored passwords
// never reach test output: users are compared field by field, the password only as a flag.
#include "factorydb/operators/operators.h"
#include "factorydb/store/station_info.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/store_kit.h"

#include <gtest/gtest.h>

using kivtest::factory::Backend;

namespace {

// Runs the reading of operators, the search for one and the writing of login rows against a fresh
// store on each listed back-end. SetUp creates the store and points gProbatixdatenbank_Path at it,
// the global through which the tested calls find it; tests then plant rows with user() and call
// the procedures. TearDown searches the recorded boxes for this password and for the store's own
// secret, so it must run before the history is cleared.
const QString kStoredPw = QStringLiteral("Geheim-4711");

class Operators : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        gErrorHandlersOn = true;
        kivtest::factory::installFixedClockAndStation();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        QString err;
        // The store is created before its setting is read into the global path. A fatal failure
        // here ends SetUp, and the test body is not run.
        ASSERT_TRUE(store.create(GetParam(), dir, QStringLiteral("probatix"), err)) << err.toStdString();
        gProbatixdatenbank_Path = store.setting();
    }
    void TearDown() override
    {
        for (const auto& b : kivtest::promptHistory()) {
            EXPECT_FALSE(b.text.contains(kStoredPw)) << "stored password in a box";
            // An empty secret has to be skipped, because contains() with an empty string is true
            // for any text.
            if (!store.secret().isEmpty())
                EXPECT_FALSE(b.text.contains(store.secret()));
        }
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        kivtest::factory::restoreClockAndStation();
        gErrorHandlersOn = false;
    }
    // The planted rows all carry the same password, so one search in TearDown covers them.
    // ASSERT_TRUE leaves this helper alone on failure; the calling test goes on.
    void user(const QString& id, const QString& first, const QString& last, const QVariant& ber)
    {
        QString err;
        ASSERT_TRUE(store.insert("UserList",
                                 {{"UserID", id}, {"VorName", first}, {"NachName", last}, {"BerModus", ber}, {"UserPW", kStoredPw}},
                                 err))
            << err.toStdString();
    }
    kivtest::ScratchDir dir;
    kivtest::factory::TestStore store;
};

// A text for the BerModus column and the level expected from it.
struct LevelCase {
    const char* berModus;
    int16_t level;  // 0 = not listed
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.berModus; }

TEST_P(Operators, ProductionDigitGivesTheLevel)
{
    // Length and digit both count: "31111111" gives 3, but "3111111" with seven characters is not
    // listed. Letters before the digit do no harm, so "x4xxxxxxx" gives 4 and "abc2defghij" gives
    // 2. The digits 0 and 5 at the start drop the user, as does an empty text.
    const LevelCase cases[] = {{"31111111", 3}, {"01111111", 0}, {"3111111", 0}, {"abc2defghij", 2},
                               {"x4xxxxxxx", 4}, {"51111111", 0}, {"", 0}};
    int i = 0;
    // The ids become 001 to 007 by padding with zeros to three places. As the list comes back in
    // id order, the expected users stand in the order of the cases.
    for (const LevelCase& c : cases)
        user(QStringLiteral("%1").arg(++i, 3, 10, QLatin1Char('0')), "V", "N", QString::fromLatin1(c.berModus));
    std::vector<USER_STR> users;
    ASSERT_EQ(DB_ADO_Probatix_Read_Users(1, "", users), 0);
    std::vector<std::pair<QString, int16_t>> got;
    for (const USER_STR& u : users)
        got.emplace_back(u.BerModus, u.Berechtigung);
    EXPECT_EQ(got, (std::vector<std::pair<QString, int16_t>>{{"31111111", 3}, {"abc2defghij", 2}, {"x4xxxxxxx", 4}}));
    EXPECT_EQ(users[0].Name, "V N");
    // The comparison sits inside EXPECT_TRUE on purpose: EXPECT_EQ would print both passwords when
    // it fails.
    EXPECT_TRUE(users[0].UserPW == kStoredPw) << "the password is kept for the login's comparison";
    EXPECT_EQ(users[1].Berechtigung, CRAFTER);
}

TEST_P(Operators, UsersAreInIdOrderAndTheFirstOfTwoIsFound)
{
    user("010", "Zoe", "B", "21111111");
    user("007", "Anna", "A", "11111111");
    user("007", "Bert", "C", "31111111");
    // The id is planted with a leading space and expected back as "2", after "010". The order is
    // therefore that of text, where '0' comes before '2', and not that of numbers.
    user(" 2", "Pad", "X", "11111111");
    std::vector<USER_STR> users;
    ASSERT_EQ(DB_ADO_Probatix_Read_Users(1, "", users), 0);
    QStringList ids;
    for (const USER_STR& u : users)
        ids << u.UserID;
    EXPECT_EQ(ids, (QStringList{"007", "007", "010", "2"}));
    // Two records are put in beforehand, so a size of 1 shows that the search replaces the
    // contents and does not append.
    std::vector<USER_STR> found{USER_STR{}, USER_STR{}};
    EXPECT_EQ(Find_Probatix_User(users, "007", found), 0);
    ASSERT_EQ(found.size(), 1u);
    // Two users share the id 007, and the match must be the one that stands first in the list,
    // whatever its name.
    EXPECT_EQ(found[0].Name, users[0].Name);
    // The searched id is not trimmed: " 007" matches nothing. That still returns 0 and leaves one
    // empty record, so a caller has to look at the fields to tell a miss.
    EXPECT_EQ(Find_Probatix_User(users, " 007", found), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].Name.isEmpty());
    EXPECT_TRUE(found[0].UserPW.isEmpty());
}

TEST_P(Operators, NoProductionOperatorGivesOneEmptyRecord)
{
    user("001", "A", "B", "01111111");
    // Three records go in and one empty one comes out, which shows that the old contents are
    // dropped even when no user qualifies.
    std::vector<USER_STR> users(3);
    ASSERT_EQ(DB_ADO_Probatix_Read_Users(1, "", users), 0);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(users[0].Name.isEmpty());
    EXPECT_EQ(users[0].Berechtigung, NONE);
}

TEST_P(Operators, LoginRowHasTheNameInCapitalsAndNoPassword)
{
    USER_STR u;
    u.UserID = "007";
    u.Name = "Eva Müller";
    u.BerModus = "31111111";
    u.UserPW = kStoredPw;
    ASSERT_EQ(DB_ADO_Probatix_Save_Login(u, "Noch kein Auftrag"), 0);
    // The row is read back through a connection of its own, so the test sees what was really
    // stored.
    kiv::factorydb::store::ScopedConnection c(kiv::factorydb::store::StoreSpec::fromSetting(store.setting()));
    const auto q = c.query(QStringLiteral("SELECT * FROM %1").arg(c.ident("LoginStatistik")));
    ASSERT_TRUE(q.ok);
    ASSERT_EQ(q.rows.size(), 1u);
    const auto v = [&](const char* col) { return q.rows.values[0].value(q.rows.column(col)); };
    EXPECT_EQ(v("UserID").toString(), "007");
    // The capitals must cover the umlaut too: "Eva Müller" becomes "EVA MÜLLER".
    EXPECT_EQ(v("Name").toString(), "EVA MÜLLER");
    EXPECT_TRUE(v("UserPW").toString().isEmpty()) << "a password was written";
    EXPECT_EQ(v("BerModus").toString(), "31111111");
    EXPECT_EQ(v("PC").toString(), "PC-TEST");
    EXPECT_EQ(v("Bemerkung").toString(), "Login Programmierplatz: Noch kein Auftrag");
    const QVariant d = v("Datum");
    // The date column arrives as a date-time or as text, depending on the back-end. Both are
    // turned into a QDateTime before the comparison with the fixed clock.
    const QDateTime when = d.metaType().id() == QMetaType::QDateTime
                               ? d.toDateTime()
                               : QDateTime::fromString(d.toString(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(when, kivtest::factory::fixedNow());
}

TEST_P(Operators, MissingStoreShowsItsBoxAndKeepsTheList)
{
    // The file is never created, so both calls below meet a missing store. The next SetUp sets the
    // global again.
    gProbatixdatenbank_Path = dir.file("nope.mdb");
    std::vector<USER_STR> users(2);
    users[0].Name = "kept";
    // Result 3 reports the missing store, and the caller's two records stay untouched, unlike
    // after a successful read that finds nobody.
    EXPECT_EQ(DB_ADO_Probatix_Read_Users(1, "", users), 3);
    EXPECT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].Name, "kept");
    EXPECT_EQ(DB_ADO_Probatix_Save_Login(users[0], "x"), 3);
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    // the box names the path, the setting with its file, and where the settings are described
    const QString text = kivtest::promptHistory()[0].text;
    EXPECT_TRUE(text.startsWith("Probatix-Datenbank nicht gefunden: " + dir.file("nope.mdb"))) << text.toStdString();
    EXPECT_TRUE(text.contains("[Production] ProbatixDatenbank")) << text.toStdString();
    EXPECT_TRUE(text.contains(INI_File_Path())) << text.toStdString();
    EXPECT_TRUE(text.contains("docs/settings.md")) << text.toStdString();
    EXPECT_EQ(kivtest::promptHistory()[0].title, "DB_ADO_Probatix_Read_Users");
    EXPECT_EQ(kivtest::promptHistory()[1].title, "DB_ADO_Probatix_Save_Login");
}

INSTANTIATE_TEST_SUITE_P(Backends, Operators,
                         ::testing::Values(Backend::Sqlite, Backend::OdbcSqlite, Backend::OdbcPostgres),
                         [](const auto& i) { return kivtest::factory::backendName(i.param); });

} // namespace
