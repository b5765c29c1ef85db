// Label lines and variables from the test-system store, on every back-end.
#include "factorydb/operators/label_def.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/store_kit.h"

#include <gtest/gtest.h>

using kivtest::factory::Backend;
namespace op = kiv::factorydb::operators;

namespace {

// Each test runs once per back-end on a newly created store. The label table, settings and prompt
// handler are process-wide, so they are reset around each test to keep values from leaking into
// the next.
class LabelStore : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        op::resetLabelGlobals();
        op::setLabelLocale(QLocale(QLocale::German, QLocale::Germany));
        gErrorHandlersOn = true;
        kivtest::clearPromptHistory();
        // Answers each prompt with its default, so no test waits for a user.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        QString err;
        ASSERT_TRUE(store.create(GetParam(), dir, QStringLiteral("probatix"), err)) << err.toStdString();
        gProbatixdatenbank_Path = store.setting();
        row("L_Var_Kenner_Def", {{"L_Var_Kenner", 12.0}, {"L_Var_Beschreibung", "KIV_TNR"}});
        row("L_Var_Kenner_Def", {{"L_Var_Kenner", 13.0}, {"L_Var_Beschreibung", "KIV_ANR"}});
        // The whole-number keys 12 and 13 are variables that hold values. The fractional keys
        // describe formats: a line's key 12.1 means variable 12 in format 0.1, so 42 becomes
        // 00042. The stored fraction is slightly off 0.1 and must still match.
        row("L_Var_Kenner_Def", {{"L_Var_Kenner", 0.1000000001}, {"L_Var_Beschreibung", "00000"}});
        row("L_Var_Kenner_Def", {{"L_Var_Kenner", 0.2}, {"L_Var_Beschreibung", " HEX "}});
    }
    void TearDown() override
    {
        // No prompt may show the store's secret. Back-ends without one are skipped, because
        // contains() with an empty string is true for any text.
        if (!store.secret().isEmpty()) {
            for (const auto& b : kivtest::promptHistory())
                EXPECT_FALSE(b.text.contains(store.secret()));
        }
        kiv::prompt::clearScriptedHandler();
        op::setLabelLocale(std::nullopt);
        op::resetLabelGlobals();
        gErrorHandlersOn = false;
    }
    void row(const QString& table, const QVariantMap& values)
    {
        QString err;
        // A failed ASSERT returns only from this helper; the calling test carries on.
        ASSERT_TRUE(store.insert(table, values, err)) << err.toStdString();
    }
    // A null kenner makes a line of plain commands without a variable.
    void line(int type, int order, const QString& commands, const QVariant& kenner, int printer = 1)
    {
        row("L_Definition", {{"L_Typ", type}, {"DruckerTyp", printer}, {"L_Reihenfolge", order},
                             {"L_Commands", commands}, {"L_Var_Kenner", kenner}});
    }
    // A negative kenner in a line points to these rows, which choose a text by the part number
    // list in tnrn.
    void ref(int type, double kenner, int index, const QVariant& tnrn, const QString& text)
    {
        row("L_Typ_Kenner_REF",
            {{"L_Typ", type}, {"L_Var_Kenner", kenner}, {"Index", index}, {"TNRn", tnrn}, {"L_Var_Text", text}});
    }
    kivtest::ScratchDir dir;
    kivtest::factory::TestStore store;
};

TEST_P(LabelStore, VariablesLoadInKeyOrderAndTakeValues)
{
    ASSERT_EQ(DB_ADO_Probatix_Init_Label_Kenner(), 0);
    ASSERT_TRUE(gLabelKenner);
    // Four rows are stored, but only 12 and 13 count as variables; the two format rows are left
    // out.
    ASSERT_EQ(gLabelKenner->size(), 2u);
    EXPECT_EQ((*gLabelKenner)[0].L_Var_Kenner, 12);
    EXPECT_EQ((*gLabelKenner)[0].L_Var_Beschreibung, "KIV_TNR");
    QString err;
    EXPECT_EQ(DB_ADO_Probatix_Set_Label_Kenner("KIV_TNR", "", err), 3);
    EXPECT_EQ(err, "Kein Wert zum Setzen des Kenners KIV_TNR angegeben!");
    // The name lookup is case-sensitive, so the lower-case spelling is not found.
    EXPECT_EQ(DB_ADO_Probatix_Set_Label_Kenner("kiv_tnr", "1", err), 3);
    EXPECT_EQ(err, "kiv_tnr in den Kennervariablen der Labeltypen nicht gefunden!");
    EXPECT_EQ(DB_ADO_Probatix_Set_Label_Kenner("KIV_ANR", "255", err), 0);
    EXPECT_EQ((*gLabelKenner)[1].Wert, "255");
}

TEST_P(LabelStore, LinesOfALabelType)
{
    // The blanks around the command are trimmed, and each finished line ends in CR LF.
    line(5, 1, " ^XA ", QVariant());
    line(5, 2, "^FD", "12");
    line(5, 3, "^FE", "12.1");
    // Variable 13 holds 255 and format 0.2 is HEX, so the line ends in FF.
    line(5, 4, "^FH", "13.2");
    line(5, 5, "^FT", "-3");
    line(5, 6, "^XZ", QVariant(), 2);  // another printer
    ref(5, -3, 1, "A;B", "(KN12)-B");
    ref(5, -3, 2, "A; C", "(KN12)-C");
    // Index 0 with a null TNRn is the fallback when no list contains the requested part.
    ref(5, -3, 0, QVariant(), "(KN13)");
    QString err;
    ASSERT_EQ(DB_ADO_Probatix_Set_Label_Kenner("KIV_TNR", "42", err), 0) << err.toStdString();
    ASSERT_EQ(DB_ADO_Probatix_Set_Label_Kenner("KIV_ANR", "255", err), 0) << err.toStdString();
    std::vector<QString> lines;
    // "B" is found in "A;B", so the text "(KN12)-B" is used and (KN12) is replaced by 42, giving
    // 42-B.
    ASSERT_EQ(DB_ADO_Probatix_Read_Label_Def(5, "B", lines, err, false), 0) << err.toStdString();
    EXPECT_EQ(lines, (std::vector<QString>{"^XA\r\n", "^FD42\r\n", "^FE00042\r\n", "^FHFF\r\n", "^FT42-B\r\n"}));
    ASSERT_EQ(DB_ADO_Probatix_Read_Label_Def(5, "C", lines, err, false), 0) << err.toStdString();
    // The list "A; C" is split at the semicolon without trimming, so "C" falls back to the row
    // with index 0 and yields the value of variable 13.
    EXPECT_EQ(lines.back(), "^FT255\r\n");  // " C" never matches
}

TEST_P(LabelStore, FailuresOfALabelType)
{
    line(6, 1, "^A", "abc");
    // Type 7 has a line only for printer type 2, so the reader finds no commands for it.
    line(7, 1, "^B", QVariant(), 2);
    std::vector<QString> lines{"kept"};
    QString err;
    EXPECT_EQ(DB_ADO_Probatix_Read_Label_Def(7, "0", lines, err, false), 3);
    EXPECT_EQ(err, "Keine Druckerkommandos für Labeltyp 7 gefunden!");
    // A failed read leaves the caller's lines as they were.
    EXPECT_EQ(lines, std::vector<QString>{"kept"});
    EXPECT_EQ(DB_ADO_Probatix_Read_Label_Def(8, "0", lines, err, false), 3);
    EXPECT_EQ(DB_ADO_Probatix_Read_Label_Def(6, "0", lines, err, false), 3);
    // A key that is not a number fails the read, and the message quotes it.
    EXPECT_TRUE(err.contains("abc")) << err.toStdString();
}

TEST_P(LabelStore, CheckModePassesVariablesWithoutValues)
{
    line(5, 1, "^FD", "12.1");
    line(5, 2, "^FT", "-3");
    ref(5, -3, 0, QVariant(), "(KN13)");
    std::vector<QString> lines;
    QString err;
    // With the last argument true, variables without values pass as empty text, so a definition
    // can be checked before any value is set. The same call with false fails at the first line,
    // since variable 12 has no value.
    EXPECT_EQ(DB_ADO_Probatix_Read_Label_Def(5, "0", lines, err, true), 0) << err.toStdString();
    EXPECT_EQ(lines, (std::vector<QString>{"^FD\r\n", "^FT\r\n"}));
    EXPECT_EQ(DB_ADO_Probatix_Read_Label_Def(5, "0", lines, err, false), 3);
    EXPECT_EQ(err, "Beim Label Kenner 12.1 des Labeltyps 5 sind keine Daten für den Kenner 12 vorhanden!");
}

TEST_P(LabelStore, MissingStoreOrNoVariablesLeaveTheTableUnloaded)
{
    const QString kept = gProbatixdatenbank_Path;
    gProbatixdatenbank_Path = dir.file("none.mdb");
    EXPECT_EQ(DB_ADO_Probatix_Init_Label_Kenner(), 3);
    // Loading the variables directly reports the missing store in one box, whereas the line reader
    // reports it only through err.
    EXPECT_EQ(kivtest::promptHistory().size(), 1u);
    std::vector<QString> lines;
    QString err;
    EXPECT_EQ(DB_ADO_Probatix_Read_Label_Def(5, "0", lines, err, false), 3);
    EXPECT_EQ(err, "Probatix-Datenbank nicht gefunden: " + dir.file("none.mdb"));
    EXPECT_EQ(kivtest::promptHistory().size(), 1u);  // no box from the line reader
    // Setting a value needs the variable table, so it fails while the table cannot be loaded.
    EXPECT_EQ(DB_ADO_Probatix_Set_Label_Kenner("KIV_TNR", "1", err), 3);
    EXPECT_EQ(err, "Fehler beim Initialisieren der Kenner");
    EXPECT_FALSE(gLabelKenner);
    gProbatixdatenbank_Path = kept;
    // A failed load is not final: once the path is valid again, the next call succeeds.
    EXPECT_EQ(DB_ADO_Probatix_Init_Label_Kenner(), 0);
}

// The name generator puts the back-end into each test name, so a failure shows which store it came
// from.
INSTANTIATE_TEST_SUITE_P(Backends, LabelStore,
                         ::testing::Values(Backend::Sqlite, Backend::OdbcSqlite, Backend::OdbcPostgres),
                         [](const auto& i) { return kivtest::factory::backendName(i.param); });

} // namespace
