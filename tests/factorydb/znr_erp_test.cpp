// Drawing-number search and bill-of-material look-up on the throw-away ERP in PostgreSQL.
#include "factorydb/factorydb_globals.h"
#include "factorydb/znr/znr_infor.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/erp_kit.h"

#include <gtest/gtest.h>

namespace {

// Runs drawing-number search and bill-of-material look-up against a real PostgreSQL database that
// SetUp creates for the running test. Tests first put rows into relac or relab through the
// fixture's helpers, then call DB_ADO_ZNR_Search or DB_ADO_ZNR_Load_MNR, which find the database
// through the globals gErpStore and gErpPassword. Boxes raised on the way are answered by a
// scripted handler and read back from the prompt history. TearDown scans that history for the
// password before clearing it, so a test must not empty it without need.
class ZnrErp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the ERP settings are written further down, so it cannot discard
        // them.
        kiv::settings::resetSettings();
        gErrorHandlersOn = true;
        kivtest::clearPromptHistory();
        // Gives every box its default answer at once; without a handler an error box could wait
        // for a user.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        QString err;
        // A failed create ends SetUp here and the test body is skipped, but TearDown still runs,
        // with a password that may be empty.
        ASSERT_TRUE(erp.create(err)) << err.toStdString();
        gErpStore = erp.setting();
        gErpPassword = erp.password();
    }
    void TearDown() override
    {
        // The password is tested for being empty first, because every text contains the empty
        // string and the check would then fail for any box.
        for (const auto& b : kivtest::promptHistory())
            EXPECT_FALSE(!erp.password().isEmpty() && b.text.contains(erp.password())) << "password in a box";
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        gErrorHandlersOn = false;
    }
    // The text gets a leading blank on purpose, so that trimming can be seen: number 55 is stored
    // as " Text 55" and must come back as "Text 55". A failed insert leaves this helper only; the
    // calling test goes on.
    void relac(const QString& znr, const QString& mnr = QStringLiteral("VA1"), const QVariant& auslauf = QVariant())
    {
        QString err;
        QVariantMap m{{"zchnummer", znr}, {"mnr", mnr}, {"ktxt", " Text " + znr}, {"bemerkung", "B"}};
        // An invalid variant leaves the column out of the insert, which is how a test gets a row
        // without a phase-out value.
        if (auslauf.isValid())
            m["auslaufteil"] = auslauf;
        ASSERT_TRUE(erp.insert(QStringLiteral("relac"), m, err)) << err.toStdString();
    }
    // Adds one bill-of-material line: utnr is the article that the look-up asks for, mnr the part
    // number it may return as TNR. The default "M" makes the line count for the look-up.
    void relab(const QString& utnr, const QString& mnr, const QString& ktxt, double te, const QString& saext = QStringLiteral("M"))
    {
        QString err;
        ASSERT_TRUE(erp.insert(QStringLiteral("relab"), {{"utnr", utnr}, {"mnr", mnr}, {"ktxt", ktxt}, {"te", te}, {"saext", saext}},
                               err))
            << err.toStdString();
    }
    // Returns the found numbers in result order and checks on every call, failed ones included,
    // that count and vector size agree.
    QStringList search(const QString& p1, const QString& p2, int16_t expectStatus = 0)
    {
        ZnrInforList rows;
        // Starts at -1 so that a search which never sets the count fails the size check below.
        int16_t count = -1;
        EXPECT_EQ(DB_ADO_ZNR_Search(p1, p2, rows, count), expectStatus);
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << rows[size_t(i)].ZNR;
        // An empty result is still a vector with one row and count 0. Callers must therefore loop
        // up to count and not up to rows.size().
        if (count == 0)
            EXPECT_EQ(rows.size(), 1u);
        else
            EXPECT_EQ(int(rows.size()), count);
        return out;
    }
    kivtest::factory::TestErp erp;
};

TEST_F(ZnrErp, WildcardsMatchThemselvesAndEmptyPrefixMatchesAll)
{
    // Chosen as pairs: as raw LIKE wildcards, "12%" would also hit 1245 and "1_3" would also hit
    // 1A3.
    for (const char* z : {"12%5", "1245", "1_3", "1A3", "9.1"})
        relac(QString::fromLatin1(z));
    EXPECT_EQ(search(QStringLiteral("12%"), {}), QStringList{"12%5"});
    EXPECT_EQ(search(QStringLiteral("1_3"), {}), QStringList{"1_3"});
    // Five hits and not ten: an empty first prefix matches every row, while an empty second one
    // adds no pass of its own.
    EXPECT_EQ(search(QString(), {}).size(), 5);
    EXPECT_EQ(search(QStringLiteral("nix"), QStringLiteral("auch nix")), QStringList{});
}

TEST_F(ZnrErp, EachPassOrderedByByteCodesSecondAfterFirst)
{
    // Inserted out of order, so the expected sequence has to come from the search. By code, hyphen
    // (45) precedes dot (46), digits (48 to 57) and capital letters (from 65).
    for (const char* z : {"12A", "12.1", "121", "12", "12-1", "9-1", "9"})
        relac(QString::fromLatin1(z));
    EXPECT_EQ(search(QStringLiteral("12"), QStringLiteral("9")), (QStringList{"12", "12-1", "12.1", "121", "12A", "9", "9-1"}));
    // The same prefix twice returns the rows twice, pass after pass. Duplicates are not removed,
    // and one sort over both passes would give 9, 9, 9-1, 9-1 instead.
    EXPECT_EQ(search(QStringLiteral("9"), QStringLiteral("9")), (QStringList{"9", "9-1", "9", "9-1"}));
}

TEST_F(ZnrErp, RowFieldsTrimmedAndPhaseOutNumber)
{
    // Row 55 has a phase-out value and row 56 has none, which must be read as 0.
    relac(QStringLiteral("55"), QStringLiteral("VA55"), 2);
    relac(QStringLiteral("56"), QStringLiteral("VA56"));
    ZnrInforList rows;
    int16_t count = 0;
    ASSERT_EQ(DB_ADO_ZNR_Search(QStringLiteral("5"), {}, rows, count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(rows[0].VA_Nr, QStringLiteral("VA55"));
    EXPECT_EQ(rows[0].Bezeichnung, QStringLiteral("Text 55"));
    EXPECT_EQ(rows[0].Bemerkung, QStringLiteral("B"));
    EXPECT_EQ(rows[0].Auslaufteil, 2);
    EXPECT_EQ(rows[1].Auslaufteil, 0);
}

TEST_F(ZnrErp, ClosedErpFailsWithTheProcedureTitle)
{
    // Points the store at a local port where no server is expected, so that connecting fails
    // although the fixture's database exists.
    gErpStore = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=u;");
    search(QStringLiteral("1"), {}, 3);
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("DB_ADO_ZNR_Search"));
    ZNR_INFOR_STR r;
    r.VA_Nr = QStringLiteral("VA1");
    // The preset text shows that a lost connection is reported in a box only: the look-up returns
    // 3 and leaves err as it was.
    QString err = QStringLiteral("unchanged");
    EXPECT_EQ(DB_ADO_ZNR_Load_MNR(r, err), 3);
    EXPECT_EQ(err, QStringLiteral("unchanged"));
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("DB_ADO_ZNR_Load_MNR"));
}

// One bill-of-material line of a case. The fixture's relab helper stores it under article VA1.
struct BomRow {
    const char* mnr;
    const char* ktxt;
    double te;
    const char* saext;
};
struct BomCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::vector<BomRow> rows;
    int16_t status;
    const char* tnr;    // expected TNR afterwards
    const char* error;  // expected start of the error text ("" none)
};
// Lets GoogleTest print a case by its name rather than as raw bytes.
void PrintTo(const BomCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface and not TestWithParam, because ZnrErp already brings the Test base class
// and a second one would be ambiguous.
class ZnrBom : public ZnrErp, public ::testing::WithParamInterface<BomCase> {};

TEST_P(ZnrBom, FindsTheCompleteAssembly)
{
    const BomCase& c = GetParam();
    for (const BomRow& b : c.rows)
        relab(QStringLiteral("VA1"), QString::fromUtf8(b.mnr), QString::fromUtf8(b.ktxt), b.te, QString::fromLatin1(b.saext));
    // A perfect match under another article. If the look-up ignored VA_Nr, the case NoRows would
    // find this line.
    relab(QStringLiteral("OTHER"), QStringLiteral("X"), QStringLiteral("Kompl."), 1);
    ZNR_INFOR_STR r;
    r.VA_Nr = QStringLiteral("VA1");
    // The preset shows whether a failing look-up touches TNR: most failures keep "old", but
    // TwoKeywordRows returns 3 and still leaves T1 there.
    r.TNR = QStringLiteral("old");
    QString err;
    EXPECT_EQ(DB_ADO_ZNR_Load_MNR(r, err), c.status);
    EXPECT_EQ(r.TNR.toStdString(), c.tnr);
    // Compares the start of the message only, as the texts go on after it; an empty expectation
    // demands an empty err.
    if (*c.error)
        EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.error))) << err.toStdString();
    else
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

// A single 'M' line is taken whatever its text, provided its quantity is 1. Among several lines
// exactly one must have quantity 1 and a keyword such as "kompl.": in KeywordAnyCaseTaken that is
// T2, while in KeywordOnlyOnQuantityTwo the keyword stands on a line with quantity 2 and T2 has
// none, so nothing is taken. "Best" alone is no keyword.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZnrBom,
    ::testing::Values(
        BomCase{"NoRows", {{"A", "x", 1, "H"}}, 3, "old", "Es wurden in der Stückliste keine Material 'M' - Datensätze gefunden für VA1"},
        BomCase{"OneRowAnyText", {{"T1", " Irgendwas ", 1, "M"}}, 0, "T1", ""},
        BomCase{"OneRowQuantityTwo", {{"T1", "Platine", 2, "M"}}, 3, "old",
                "In der Stückliste von VA1 steht beim Material 'M  T1 Platine' die Stückzahl 2. Diese muss aber auf 1 stehen!"},
        BomCase{"KeywordAnyCaseTaken", {{"T1", "Gehäuse", 1, "M"}, {"T2", "Modul kompl.", 1, "M"}, {"T3", "Schraube", 4, "M"}}, 0, "T2", ""},
        BomCase{"TwoKeywordRows", {{"T1", "Kompl.", 1, "M"}, {"T2", "kplBest", 1, "M"}}, 3, "T1",
                "Es wurden insgesamt 2 Einträge mit 'M' und der Stückzahl 1 in der Stückliste von VA1 gefunden und in mehreren steht"},
        BomCase{"KeywordOnlyOnQuantityTwo", {{"T1", "Kompl-Best.", 2, "M"}, {"T2", "Gehäuse", 1, "M"}}, 3, "old",
                "Es wurden insgesamt 2 Einträge mit 'M' in der Stückliste von VA1 gefunden aber in keinem steht die Stückzahl 1 und / oder das Kürzel"},
        BomCase{"AllQuantityOneNoKeyword", {{"T1", "Best", 1, "M"}, {"T2", "Gehäuse", 1, "M"}}, 3, "old",
                "Es wurden insgesamt 2 Einträge mit 'M' und der Stückzahl 1 in der Stückliste von VA1 gefunden und in keinem steht der Kurztext"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ZnrErp, EmptySalesArticleNeedsNoConnection)
{
    // With an unreachable server, the missing box at the end proves that the empty number is
    // refused before connecting. Unlike a lost connection, this refusal fills err.
    gErpStore = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=u;");
    ZNR_INFOR_STR r;
    QString err;
    EXPECT_EQ(DB_ADO_ZNR_Load_MNR(r, err), 3);
    EXPECT_EQ(err, QStringLiteral("Es wurde keine VA-Nr zum Suchen in Infor angegeben!"));
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

} // namespace
