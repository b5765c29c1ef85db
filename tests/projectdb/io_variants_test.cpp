// Part-number variants in memory: which rule rows apply, references and their cycles, row
// commands, links, renames in the code texts, and a drawing number's rules.
#include "tests/projectdb/io_def_fixture.h"
#include "tests/common/recorders.h"

namespace kivtest {
namespace {

// Arguments run in the order part number, table, row, column, value, and the last member stays
// empty. The first one may also hold a revision code such as A5, or TESTER, in place of a part
// number.
VARIANTEN_DEF_STR rule(const char* tnr, const char* table, const char* row, const char* column, const char* value)
{
    return VARIANTEN_DEF_STR{QString::fromLatin1(tnr), QString::fromLatin1(table), QString::fromLatin1(row),
                             QString::fromLatin1(column), QString::fromLatin1(value), {}};
}

// Each test starts from the same small pin tables, replaces the rules with rules() and runs them
// with check(). The rules change the global tables in place, so several checks in one test build
// on each other's results.
class Variants : public ProjectDbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first. The rows below are appended, so the counts and the
        // fixed indices fit only if the tables are empty at this point.
        ProjectDbTest::SetUp();
        for (const char* n : {"DI_1", "DO_1", "DO_2"}) {
            PORT_PIN_DEF_STR p;
            p.name = QString::fromLatin1(n);
            p.port = QStringLiteral("PORT_A");
            gPORT_PIN_DEF.push_back(p);
        }
        // The count is kept beside the vector and must be set by hand. The tests address the pins
        // by index: DI_1 is 0, DO_1 is 1 and DO_2 is 2.
        gPORT_PIN_DEF_Count = 3;
        for (const char* n : {"AI_1", "AI_2"}) {
            ANALOG_PIN_DEF_STR a;
            a.name = QString::fromLatin1(n);
            gANALOG_PIN_DEF.push_back(a);
        }
        gANALOG_PIN_DEF_Count = 2;
        for (const char* n : {"GND", "VBAT"}) {
            COMMON_PIN_DEF_STR c;
            c.Pin_Type_Name = QString::fromLatin1(n);
            // Each pin gets its own plug text, X_GND or X_VBAT, so a copied value shows which row
            // it came from.
            c.Steckerpin = QStringLiteral("X_") + QString::fromLatin1(n);
            gCOMMON_PIN_DEF.push_back(c);
        }
        gCOMMON_PIN_DEF_Count = 2;
        gMCU_HW_DEF.DB_Version = QStringLiteral("33");
        // The defaults differ from the seeded rows (PORT_D against PORT_A), so a test can tell an
        // inserted row that kept its defaults from one that was copied over.
        gPORT_PIN_DEF_Default.name = QStringLiteral("NEW_IO");
        gPORT_PIN_DEF_Default.port = QStringLiteral("PORT_D");
        gANALOG_PIN_DEF_Default.name = QStringLiteral("NEW_ANALOG_INPUT");
        gANALOG_PIN_DEF_Default.Toleranz = 1;
        gCOMMON_PIN_DEF_Default.Pin_Type = QStringLiteral("88");
    }
    // Replaces the whole rule table and takes the count from the new size. The pin tables are not
    // reset, so changes from an earlier check stay.
    void rules(std::vector<VARIANTEN_DEF_STR> r)
    {
        gVARIANTEN_DEF = std::move(r);
        gVARIANTEN_DEF_Count = int16_t(gVARIANTEN_DEF.size());
    }
    // Clears the message first, so that a text found afterwards comes from this call. The fixed
    // false leaves the TESTER rows out; a test that wants them calls the function directly.
    int16_t check(const QString& part, const QString& revision = {}, bool mustExist = false, const QString& filter = {})
    {
        message.clear();
        return DB_ADO_Check_VARIANTEN_DEF(part, revision, message, mustExist, false, filter);
    }
    QStringList portNames() const
    {
        // Reads up to the count and not to the vector's size, because a deleted last row stays in
        // the vector behind the count.
        QStringList out;
        for (int i = 0; i < gPORT_PIN_DEF_Count; ++i)
            out << gPORT_PIN_DEF[size_t(i)].name;
        return out;
    }
    QString message;
};

TEST(RevisionToNumber, LetterAndOptionalDigit)
{
    // The letter counts in tens and the digit is added: C3 is 2 * 10 + 3 = 23 and Z9 is 25 * 10 +
    // 9 = 259. A missing digit counts as 0. Small letters, a second letter, a second digit, an
    // empty text and letters beyond A to Z give -1.
    const std::pair<const char*, int> cases[] = {{"A", 0}, {"A1", 1}, {"B", 10}, {"C3", 23}, {"Z9", 259}, {"c3", -1}, {"AA", -1},
                                                 {"A10", -1}, {"", -1}, {"1A", -1}, {"Ä", -1}};
    for (const auto& [code, number] : cases)
        EXPECT_EQ(Revision_To_Number(QString::fromUtf8(code)), number) << code;
}

TEST_F(Variants, RevisionRowsUpToTheGivenRevisionApply)
{
    // Revision B is 10, so the rows A (0), A5 (5) and B (10) apply, while B1 (11) and C (20) lie
    // above it. Each row writes a column of its own, which shows exactly which rows ran.
    rules({rule("A", "MCU_HW_DEF", "", "HW_Typ", "a"), rule("A5", "MCU_HW_DEF", "", "SW_Version", "a5"),
           rule("B", "MCU_HW_DEF", "", "HW_Version", "b"), rule("B1", "MCU_HW_DEF", "", "Infor_Teilenummer", "b1"),
           rule("C", "MCU_HW_DEF", "", "Project_User_Text", "c")});
    // The small b is accepted here as the given revision, although Revision_To_Number itself
    // rejects small letters. A rule row written with a small letter fails instead, as
    // FailuresNameTheirCause shows.
    ASSERT_EQ(check(QStringLiteral("4711"), QStringLiteral("b")), 0) << message.toStdString();
    EXPECT_EQ(gMCU_HW_DEF.HW_Typ, QStringLiteral("a"));
    EXPECT_EQ(gMCU_HW_DEF.SW_Version, QStringLiteral("a5"));
    EXPECT_EQ(gMCU_HW_DEF.HW_Version, QStringLiteral("b"));
    EXPECT_TRUE(gMCU_HW_DEF.Infor_Teilenummer.isEmpty());
    EXPECT_TRUE(gMCU_HW_DEF.Project_User_Text.isEmpty());

    // Without a revision no revision row applies; a given revision that is no code fails.
    gMCU_HW_DEF.HW_Typ.clear();
    // The column was emptied just before because the first check had filled it; otherwise the old
    // value would hide whether row A had run again.
    ASSERT_EQ(check(QStringLiteral("4711")), 0);
    EXPECT_TRUE(gMCU_HW_DEF.HW_Typ.isEmpty());
    EXPECT_EQ(check(QStringLiteral("4711"), QStringLiteral("BB")), 3);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The specified hardware revision BB for processing variant table of 4711")));
}

TEST_F(Variants, PartNumberRowsMatchInAnyCaseAndTesterRowsOnlyWhenAsked)
{
    // The three rows write to three different pins, so the changed pin tells which kind of row
    // matched: part number, tester or revision.
    rules({rule("ab-123", "PORT_PIN_DEF", "DO_1", "value", "1"), rule("TESTER", "PORT_PIN_DEF", "DO_2", "value", "1"),
           rule("A", "PORT_PIN_DEF", "DI_1", "value", "1")});
    ASSERT_EQ(check(QStringLiteral("AB-123")), 0) << message.toStdString();
    EXPECT_EQ(gPORT_PIN_DEF[1].value, QStringLiteral("1"));
    EXPECT_TRUE(gPORT_PIN_DEF[2].value.isEmpty());
    EXPECT_TRUE(gPORT_PIN_DEF[0].value.isEmpty()); // a revision row without a revision
    // Called directly because check() holds the tester flag at false. Now the TESTER row applies
    // along with the part number's own row.
    ASSERT_EQ(DB_ADO_Check_VARIANTEN_DEF(QStringLiteral("AB-123"), {}, message, false, true, {}), 0);
    EXPECT_EQ(gPORT_PIN_DEF[2].value, QStringLiteral("1"));
}

TEST_F(Variants, FailuresNameTheirCause)
{
    struct Case {
        const char* label;
        std::vector<VARIANTEN_DEF_STR> rules;
        // Only the beginning is compared, so a message may go on after this text without failing
        // the case.
        const char* start; // the message begins so
    };
    // The row commands carry the existing row's name after their prefix and the new or target name
    // in the value, so each can fail on either part. The small revision letter fails even though
    // check() gets no revision: the code is verified before it is known whether the row would
    // apply. LINK_GND fails in MCU_HW_DEF although a common pin GND exists, because links are not
    // resolved from there.
    const Case cases[] = {
        {"revision_row_small_letter", {rule("b", "MCU_HW_DEF", "", "HW_Typ", "x")}, "The specified hardware revision b in variant table of P-100"},
        {"empty_reference", {rule("P-100", "REFERENCE", "", "", "")}, "At entry P-100 REFERENCE no part number as reference"},
        {"unknown_table", {rule("P-100", "PIN_DEF", "DO_1", "value", "1")}, "Table PIN_DEF not found!"},
        {"unknown_port_column", {rule("P-100", "PORT_PIN_DEF", "DO_1", "Bezeichnung_Kunde", "1")}, "Column Bezeichnung_Kunde not found!"},
        {"unknown_analog_column", {rule("P-100", "ANALOG_PIN_DEF", "AI_1", "Tester_Comment", "1")}, "Column Tester_Comment not found!"},
        {"unknown_common_column", {rule("P-100", "COMMON_PIN_DEF", "GND", "Tester_Comment", "1")}, "Column Tester_Comment not found!"},
        {"unknown_mcu_column", {rule("P-100", "MCU_HW_DEF", "", "HW_BUS_CLK", "1")}, "Column HW_BUS_CLK not found!"},
        {"link_missing", {rule("P-100", "COMMON_PIN_DEF", "GND", "Steckerpin", "LINK_NONE")}, "Line for link LINK_NONE not found!"},
        {"link_column", {rule("P-100", "COMMON_PIN_DEF", "GND", "Pin_Type_Name", "LINK_VBAT")}, "Column Pin_Type_Name for Link LINK_VBAT not found!"},
        {"link_in_mcu", {rule("P-100", "MCU_HW_DEF", "", "HW_Typ", "LINK_GND")}, "Line for link LINK_GND not found!"},
        {"invalid_line", {rule("P-100", "PORT_PIN_DEF", "XX_1", "value", "1")}, "Line invalid: XX_1"},
        {"delete_missing", {rule("P-100", "PORT_PIN_DEF", "DL_DELETE_XX", "", "")}, "Line to delete: XX not found!"},
        {"insert_without_name", {rule("P-100", "ANALOG_PIN_DEF", "NL_INSERT_AI_1", "", "")}, "At NL_INSERT_AI_1 no description name was entered!"},
        {"copy_missing_source", {rule("P-100", "PORT_PIN_DEF", "CL_COPY_XX", "", "DO_1")}, "Line to copy XX not found!"},
        {"copy_without_target", {rule("P-100", "PORT_PIN_DEF", "CL_COPY_DO_1", "", "")}, "At CL_COPY_DO_1 no description name was entered, where to copy the line DO_1!"},
        {"copy_missing_target", {rule("P-100", "PORT_PIN_DEF", "CL_COPY_DO_1", "", "XX")}, "Desired line to copy XX not found!"},
        {"must_exist", {rule("P-200", "REFERENCE", "", "", "P-100X")}, "No entry for part number P-100X found in variant table!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the rules are replaced for each case. The pin tables are filled once for the whole
        // test, so a new case that changes a pin would be seen by the cases after it.
        rules(c.rules);
        // The must_exist rule belongs to P-200, so that part has to be checked. Its reference to
        // P-100X fails although check() passes mustExist as false: a referenced part number needs
        // entries of its own in any case.
        const QString part = std::string(c.label) == "must_exist" ? QStringLiteral("P-200") : QStringLiteral("P-100");
        EXPECT_EQ(check(part), 3);
        EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.start))) << message.toStdString();
    }
}

TEST_F(Variants, ValuesThatDoNotConvertFail)
{
    // An empty text for a number column is a failure too and does not count as 0.
    for (const auto& r : {rule("P-100", "PORT_PIN_DEF", "DO_1", "visible", "yes"), rule("P-100", "PORT_PIN_DEF", "DO_1", "inverted", "x"),
                          rule("P-100", "ANALOG_PIN_DEF", "AI_1", "adc_max", "")}) {
        rules({r});
        EXPECT_EQ(check(QStringLiteral("P-100")), 3) << r.Spalte.toStdString();
        EXPECT_FALSE(kivtest::lastProcedureError().isEmpty());
    }
    // The flags are stored as -1 for true: TRUE and 7 both end as -1, and so does -1 itself. The
    // column Bezeichnung lands in the member name.
    rules({rule("P-100", "PORT_PIN_DEF", "DO_1", "visible", "TRUE"), rule("P-100", "PORT_PIN_DEF", "DO_2", "visible", "7"),
           rule("P-100", "PORT_PIN_DEF", "DO_1", "inverted", "-1"), rule("P-100", "ANALOG_PIN_DEF", "AI_1", "Toleranz", "4"),
           rule("P-100", "ANALOG_PIN_DEF", "AI_1", "Bezeichnung", "AIN")});
    ASSERT_EQ(check(QStringLiteral("P-100")), 0) << message.toStdString();
    EXPECT_EQ(gPORT_PIN_DEF[1].visible, -1);
    EXPECT_EQ(gPORT_PIN_DEF[2].visible, -1);
    EXPECT_EQ(gPORT_PIN_DEF[1].inverted, -1);
    EXPECT_EQ(gANALOG_PIN_DEF[0].Toleranz, 4);
    EXPECT_EQ(gANALOG_PIN_DEF[0].name, QStringLiteral("AIN"));
}

// A reference chain back to a part number in work fails instead of recursing without end.
TEST_F(Variants, ReferenceCyclesFailWithTheChain)
{
    // The part number is given in small letters but shows in capitals in the chain, so the round
    // is recognised whatever the case. The chain closes with the repeated number: P-100, P-200,
    // P-100.
    rules({rule("P-100", "REFERENCE", "", "", "P-200"), rule("P-200", "REFERENCE", "", "", "P-100")});
    EXPECT_EQ(check(QStringLiteral("p-100")), 3);
    EXPECT_EQ(message, QStringLiteral("The references of the variant table lead round in a circle: P-100 -> P-200 -> P-100"));
    // A short reference through a revision row back to itself ends too.
    rules({rule("A", "REFERENCE", "", "", "XY")});
    // A revision row applies to whichever part number is in work. P-100 is sent to XY, and there
    // the same row A applies again and sends XY to itself.
    EXPECT_EQ(check(QStringLiteral("P-100"), QStringLiteral("A")), 3);
    EXPECT_TRUE(message.contains(QStringLiteral("XY -> XY")));
}

TEST_F(Variants, ReferencesApplyFirstAndSeveralAreNamed)
{
    // The own rule stands before the references in the table, yet it wins, because references are
    // worked through first. DO_1 gets base and then own; DO_2 gets base1 and then base2, as BASE-2
    // is the later reference.
    rules({rule("P-100", "PORT_PIN_DEF", "DO_1", "value", "own"), rule("P-100", "REFERENCE", "", "", "BASE-1"),
           rule("P-100", "REFERENCE", "", "", "BASE-2"), rule("BASE-1", "PORT_PIN_DEF", "DO_1", "value", "base"),
           rule("BASE-1", "PORT_PIN_DEF", "DO_2", "value", "base1"), rule("BASE-2", "PORT_PIN_DEF", "DO_2", "value", "base2")});
    ASSERT_EQ(check(QStringLiteral("P-100")), 0);
    EXPECT_EQ(gPORT_PIN_DEF[1].value, QStringLiteral("own"));
    EXPECT_EQ(gPORT_PIN_DEF[2].value, QStringLiteral("base2"));
    // The message is only a notice here: the call returned 0, so a filled message does not by
    // itself mean failure.
    EXPECT_EQ(message, QStringLiteral("In variant table of P-100 several references are available: BASE-1,BASE-2."));
}

TEST_F(Variants, RowCommandsInsertDeleteAndCopy)
{
    // Marks DO_2, so that the copied row can be recognised by its value.
    gPORT_PIN_DEF[2].value = QStringLiteral("v2");
    // The rules run in table order. NEW_A goes in behind DI_1; NONE is no row, so NEW_END goes to
    // the end, which makes five rows. DO_2 is then copied over NEW_A, which keeps its own name,
    // and deleting NEW_END leaves four.
    rules({rule("P-100", "PORT_PIN_DEF", "NL_INSERT_DI_1", "", "NEW_A"), rule("P-100", "PORT_PIN_DEF", "NL_INSERT_NONE", "", "NEW_END"),
           rule("P-100", "PORT_PIN_DEF", "CL_COPY_DO_2", "", "NEW_A"), rule("P-100", "PORT_PIN_DEF", "DL_DELETE_NEW_END", "", "")});
    ASSERT_EQ(check(QStringLiteral("P-100")), 0) << message.toStdString();
    EXPECT_EQ(portNames(), (QStringList{"DI_1", "NEW_A", "DO_1", "DO_2"}));
    EXPECT_EQ(gPORT_PIN_DEF[1].value, QStringLiteral("v2"));   // copied
    EXPECT_EQ(gPORT_PIN_DEF[1].port, QStringLiteral("PORT_A")); // copied over the default
    EXPECT_EQ(gPORT_PIN_DEF.size(), 5u);                        // a deleted last row lowers the count only
}

TEST_F(Variants, InsertingIntoAnEmptyTableGivesOneDefaultRow)
{
    gCOMMON_PIN_DEF.clear();
    gCOMMON_PIN_DEF_Count = 0;
    // Only the count is set to 0 here, so AI_1 and AI_2 still lie in the vector. The insert has to
    // go by the count and overwrite slot 0 with the default row.
    gANALOG_PIN_DEF_Count = 0;
    rules({rule("P-100", "COMMON_PIN_DEF", "NL_INSERT_X", "", "SHIELD"), rule("P-100", "ANALOG_PIN_DEF", "NL_INSERT_X", "", "AI_NEW")});
    ASSERT_EQ(check(QStringLiteral("P-100")), 0) << message.toStdString();
    ASSERT_EQ(gCOMMON_PIN_DEF_Count, 1);
    EXPECT_EQ(gCOMMON_PIN_DEF[0].Pin_Type, QStringLiteral("88"));
    EXPECT_EQ(gCOMMON_PIN_DEF[0].Pin_Type_Name, QStringLiteral("SHIELD"));
    ASSERT_EQ(gANALOG_PIN_DEF_Count, 1);
    EXPECT_EQ(gANALOG_PIN_DEF[0].name, QStringLiteral("AI_NEW"));
    EXPECT_EQ(gANALOG_PIN_DEF[0].Toleranz, 1);
}

TEST_F(Variants, LinksCopyAnotherCommonPinsColumn)
{
    // LINK_ names another common pin, and the same column is copied from it. The copy is taken
    // once: the later change of VBAT to X9 does not reach GND.
    rules({rule("P-100", "COMMON_PIN_DEF", "GND", "Steckerpin", "LINK_VBAT"), rule("P-100", "COMMON_PIN_DEF", "VBAT", "Steckerpin", "X9")});
    ASSERT_EQ(check(QStringLiteral("P-100")), 0);
    EXPECT_EQ(gCOMMON_PIN_DEF[0].Steckerpin, QStringLiteral("X_VBAT")); // resolved before the later rule
    EXPECT_EQ(gCOMMON_PIN_DEF[1].Steckerpin, QStringLiteral("X9"));
}

TEST_F(Variants, RenamingAPortPinReplacesWholeWordsInTheCodeTexts)
{
    gPORT_PIN_DEF[1].name = QStringLiteral("DO_1");
    // Two places match and two must stay: do_1 matches in any case and DO_1 matches between
    // brackets, while DO_10 goes on with a digit and xDO_1 has a letter in front.
    gMCU_HW_DEF.Modulhardwarecode = QStringLiteral("do_1 = 1; DO_10 = 0; xDO_1; (DO_1)");
    gMCU_HW_DEF.Modulhardwarecode_Init = QStringLiteral("DO_1");
    gMCU_HW_DEF.Modulhardwarecode_Info = QStringLiteral("DO_1");
    rules({rule("P-100", "PORT_PIN_DEF", "DO_1", "Bezeichnung", "PUMP")});
    ASSERT_EQ(check(QStringLiteral("P-100")), 0);
    EXPECT_EQ(gMCU_HW_DEF.Modulhardwarecode, QStringLiteral("PUMP = 1; DO_10 = 0; xDO_1; (PUMP)"));
    EXPECT_EQ(gMCU_HW_DEF.Modulhardwarecode_Init, QStringLiteral("PUMP"));
    // The info text is not code and keeps the old name, unlike the two code texts.
    EXPECT_EQ(gMCU_HW_DEF.Modulhardwarecode_Info, QStringLiteral("DO_1"));
    EXPECT_EQ(gPORT_PIN_DEF[1].name, QStringLiteral("PUMP"));
}

TEST(RegExpReplaceWord, TheWordIsTakenLiterally)
{
    // The dot must not stand for any character, so axb stays. The open bracket in x(1 would make
    // an invalid pattern if it were not escaped, and x(12) stays because a digit follows. The
    // replacement $1\0 has to arrive as plain text and not as a reference to a group.
    const struct {
        const char* text;
        const char* word;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a.b axb a.b", "a.b", "Z", "Z axb Z"},
        {"x(1) x(12)", "x(1", "y", "y) x(12)"},
        {"P1 p1 P10", "P1", "$1\\0", "$1\\0 $1\\0 P10"},
        {"", "P1", "Q", ""},
    };
    for (const auto& c : cases) {
        QString t = QString::fromLatin1(c.text);
        RegExp_Replace_Word(t, QString::fromLatin1(c.word), QString::fromLatin1(c.replacement));
        EXPECT_EQ(t, QString::fromLatin1(c.result)) << c.text;
    }
}

TEST_F(Variants, TheTableFilterPassesOtherRulesOverButTheyCountAsFound)
{
    // The rule names its table in small letters and the filter in capitals, and it still passes.
    rules({rule("P-100", "PORT_PIN_DEF", "DO_1", "value", "1"), rule("P-100", "mcu_hw_def", "", "MCU_TYP", "HCS12")});
    ASSERT_EQ(check(QStringLiteral("P-100"), {}, true, QStringLiteral("MCU_HW_DEF")), 0);
    EXPECT_TRUE(gPORT_PIN_DEF[1].value.isEmpty());
    EXPECT_EQ(gMCU_HW_DEF.MCU_TYP, QStringLiteral("HCS12"));
    // Only a filtered-out rule is left. With mustExist set the check still returns 0, because the
    // part number was found before the filter dropped its rule.
    rules({rule("P-100", "PORT_PIN_DEF", "DO_1", "value", "1")});
    EXPECT_EQ(check(QStringLiteral("P-100"), {}, true, QStringLiteral("MCU_HW_DEF")), 0);
}

TEST_F(Variants, ADrawingNumberAppliesItsPartNumbersRules)
{
    gZNR_TNR = {ZNR_TNR_DEF_STR{QStringLiteral("Z-1"), QStringLiteral("P-100"), {}, {}}};
    gZNR_TNR_Count = 1;
    rules({rule("P-100", "MCU_HW_DEF", "", "HW_Typ", "variant")});
    // An unknown drawing number and an empty one are no failure: both return 0 and leave the
    // tables alone, and the check of the boxes below shows that no message came up either.
    EXPECT_EQ(DB_ADO_Apply_ZNR_Variant(QStringLiteral("Z-2"), {}, {}), 0);
    EXPECT_TRUE(gMCU_HW_DEF.HW_Typ.isEmpty());
    EXPECT_EQ(DB_ADO_Apply_ZNR_Variant(QString(), {}, {}), 0);
    EXPECT_EQ(DB_ADO_Apply_ZNR_Variant(QStringLiteral("Z-1"), {}, {}), 0);
    EXPECT_EQ(gMCU_HW_DEF.HW_Typ, QStringLiteral("variant"));
    EXPECT_TRUE(boxes().isEmpty());
    rules({rule("P-100", "NOPE", "", "", "")});
    // Here the function reports the failure itself in one message box: the drawing number with its
    // part number, then the text from the rule check on a new line.
    EXPECT_EQ(DB_ADO_Apply_ZNR_Variant(QStringLiteral("Z-1"), {}, {}), 3);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].endsWith(QStringLiteral("Fehler beim Verarbeiten der Variante Z-1 (P-100):\r\nTable NOPE not found!")))
        << boxes()[0].toStdString();
}

TEST_F(Variants, BackupRestoreKeepsPinsAndProjectTexts)
{
    gMCU_HW_DEF.Project_User_Text = QStringLiteral("user");
    gMCU_HW_DEF.MCU_TYP = QStringLiteral("HCS08");
    Backup_Restore_IO_Arrays(1); // nothing kept yet: nothing changes
    EXPECT_EQ(gPORT_PIN_DEF_Count, 3);
    gEEPROM_INDEX_Names = {QStringLiteral("E1")};
    gEEPROM_INDEX_Count = 1;
    // 0 keeps a copy of the tables and 1 brings it back. The tables are emptied in between so that
    // the restore has something to prove.
    Backup_Restore_IO_Arrays(0);
    gPORT_PIN_DEF.clear();
    gPORT_PIN_DEF_Count = 0;
    gEEPROM_INDEX_Count = 0;
    gMCU_HW_DEF.Project_User_Text.clear();
    gMCU_HW_DEF.MCU_TYP = QStringLiteral("HCS12");
    // A call with 2 returns 0 but does not refill the pins. The kept copy survives it, as the
    // restore that follows still works.
    EXPECT_EQ(Backup_Restore_IO_Arrays(2), 0);
    EXPECT_EQ(gPORT_PIN_DEF_Count, 0);
    Backup_Restore_IO_Arrays(1);
    EXPECT_EQ(portNames(), (QStringList{"DI_1", "DO_1", "DO_2"}));
    EXPECT_EQ(gEEPROM_INDEX_Count, 1);
    // The restore is selective: the user text comes back, while the MCU type set after the backup
    // stays.
    EXPECT_EQ(gMCU_HW_DEF.Project_User_Text, QStringLiteral("user"));
    EXPECT_EQ(gMCU_HW_DEF.MCU_TYP, QStringLiteral("HCS12")); // the variant's
}

} // namespace
} // namespace kivtest
