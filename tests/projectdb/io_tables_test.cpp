// Index tables, drawing numbers, rules table, column defaults, a whole version-33 load,
// the variant database and the take-over of the user's pin data into it.
#include "projectdb/module_types.h"
#include "projectdb/project_db.h"
#include "projectdb/project_load.h"
#include "projectdb/project_recordsets.h"
#include "tests/projectdb/io_def_fixture.h"
#include "tests/common/recorders.h"

namespace kivtest {
namespace {

using IndexTables = IoDefTest;

// Version 8 is just under the limit for both index tables. Save and read still return 0 there, so
// a caller can't tell a skipped table from a successful one by the status. What differs is the
// memory: a read sets its count to 0 but leaves the name list alone.
TEST_F(IndexTables, BelowVersionNineNothingIsReadOrWritten)
{
    const QString path = ioDef(8);
    // The counts start at 1 so that the 0 expected later can only come from the read calls. The
    // name "kept" shows in the same way that the list is not cleared.
    gEEPROM_INDEX_Names = {QStringLiteral("kept")};
    gEEPROM_INDEX_Count = 1;
    gUSERVAR_INDEX_Count = 1;
    gUSERVAR_INDEX_Names = {QStringLiteral("u")};
    const QByteArray before = fileDigest(path);
    ASSERT_EQ(open(path), 0);
    // The saves come before the reads on purpose: the counts are still 1 here, so there is a name
    // to write. After the reads the counts would be 0 and an unchanged file would prove little.
    EXPECT_EQ(DB_ADO_Save_EEPROM_INDEX_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Save_USERVAR_INDEX_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Read_EEPROM_INDEX_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Read_USERVAR_INDEX_DEF_STR(), 0);
    EXPECT_EQ(gEEPROM_INDEX_Count, 0);
    EXPECT_EQ(gUSERVAR_INDEX_Count, 0);
    EXPECT_EQ(gEEPROM_INDEX_Names, NameList{QStringLiteral("kept")});
    DB_ADO_Close_CANDP_IODEF();
    // The digest was taken before the open and is compared after the close, so it covers opening,
    // both saves, both reads and closing together.
    EXPECT_EQ(fileDigest(path), before);
}

// Version 9 is the first one where the tables are used. An empty name takes a round trip: empty in
// memory, one blank in the file, empty again after reading.
TEST_F(IndexTables, EmptyNamesAreStoredAsOneBlankAndReadBackEmpty)
{
    const QString path = ioDef(9);
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(DB_ADO_Read_EEPROM_INDEX_DEF_STR(), 0);
    EXPECT_EQ(gEEPROM_INDEX_Count, 0);
    // An empty table gives a count of 0 but a list that still holds one empty string. Code that
    // walks the names must therefore go by the count and not by the size of the list.
    EXPECT_EQ(gEEPROM_INDEX_Names, NameList{QString()});
    gEEPROM_INDEX_Names = {QStringLiteral("E_A"), QString(), QStringLiteral("E_C")};
    gEEPROM_INDEX_Count = 3;
    ASSERT_EQ(DB_ADO_Save_EEPROM_INDEX_DEF_STR(), 0);
    DB_ADO_Close_CANDP_IODEF();
    // The column is read from the file without going through the project's read function, so the
    // blank that stands for the empty second name is visible here.
    EXPECT_EQ(column(path, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")), (QStringList{"E_A", " ", "E_C"}));
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(DB_ADO_Read_EEPROM_INDEX_DEF_STR(), 0);
    EXPECT_EQ(gEEPROM_INDEX_Names, (NameList{QStringLiteral("E_A"), QString(), QStringLiteral("E_C")}));
    // Only the count is set to 0 while the list keeps its three names. The table ends up empty,
    // which shows that the count decides how many rows are written and that a save replaces the
    // old rows instead of adding to them.
    gEEPROM_INDEX_Count = 0;
    ASSERT_EQ(DB_ADO_Save_EEPROM_INDEX_DEF_STR(), 0);
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_TRUE(column(path, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")).isEmpty());
}

// The three versions stand on both sides of two limits: 28 has no drawing number table, 29 has it
// without Description_TNR, and 30 has that column too.
TEST_F(IndexTables, DrawingNumbersByVersion)
{
    for (int version : {28, 29, 30}) {
        SCOPED_TRACE(version);
        const QString path = ioDef(version);
        if (version >= 29) {
            // The blanks around Z-1 are there to show that reading trims the text: " Z-1 " in the
            // file becomes "Z-1" in memory.
            QVariantMap row{{QStringLiteral("ZNR"), QStringLiteral(" Z-1 ")}, {QStringLiteral("TNR"), QStringLiteral("P-1")}};
            if (version >= 30)
                row[QStringLiteral("Description_TNR")] = QStringLiteral("part");
            insert(path, QStringLiteral("ZNR_TNR_DEF"), row);
        }
        // A stale count of 5 must be replaced in every version: by 0 for version 28, where there
        // is nothing to read, and by 1 for the single row of 29 and 30.
        gZNR_TNR_Count = 5;
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(DB_ADO_Read_ZNR_TNR_DEF_STR(), 0);
        if (version < 29) {
            EXPECT_EQ(gZNR_TNR_Count, 0);
            continue;
        }
        ASSERT_EQ(gZNR_TNR_Count, 1);
        EXPECT_EQ(gZNR_TNR[0].ZNR, QStringLiteral("Z-1"));
        EXPECT_EQ(gZNR_TNR[0].Description_TNR, version >= 30 ? QStringLiteral("part") : QString());
        // The new text is set for version 29 as well, although its table lacks the column. The
        // save must leave the column out and still return 0; the stored text is checked for
        // version 30 only.
        gZNR_TNR[0].Description_TNR = QStringLiteral("new");
        ASSERT_EQ(DB_ADO_Save_ZNR_TNR_DEF_STR(), 0) << lastProcedureErrorText();
        DB_ADO_Close_CANDP_IODEF();
        // Description is never given a value in this test, and the save stores it as one blank,
        // the same form that empty index names take.
        EXPECT_EQ(column(path, QStringLiteral("ZNR_TNR_DEF"), QStringLiteral("Description")), QStringList{" "});
        if (version >= 30) {
            EXPECT_EQ(column(path, QStringLiteral("ZNR_TNR_DEF"), QStringLiteral("Description_TNR")), QStringList{"new"});
        }
    }
}

// Two limits are tested from both sides: the table is used from version 16 on, and its
// Beschreibung column is filled from version 22 on. At 16 and 21 the rule is read and that field
// stays empty.
TEST_F(IndexTables, RulesTableByVersion)
{
    for (int version : {15, 16, 21, 22}) {
        SCOPED_TRACE(version);
        const QString path = ioDef(version);
        if (version >= 16) {
            QVariantMap row{{QStringLiteral("TNR"), QStringLiteral("P-1")}, {QStringLiteral("Tabelle"), QStringLiteral("MCU_HW_DEF")},
                            {QStringLiteral("Spalte"), QStringLiteral("HW_Typ")}, {QStringLiteral("Wert"), QStringLiteral("x")}};
            if (version >= 22)
                row[QStringLiteral("Beschreibung")] = QStringLiteral("why");
            insert(path, QStringLiteral("VARIANTEN_DEF"), row);
        }
        gVARIANTEN_DEF_Count = 4;
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(DB_ADO_Read_VARIANTEN_DEF_STR(), 0);
        EXPECT_EQ(gVARIANTEN_DEF_Count, version >= 16 ? 1 : 0);
        if (version >= 16) {
            EXPECT_EQ(gVARIANTEN_DEF[0].Beschreibung, version >= 22 ? QStringLiteral("why") : QString());
            // The same rule is stored twice to show that duplicates are kept as separate rows. The
            // count has to be raised by hand together with the vector, because the two are
            // separate variables.
            gVARIANTEN_DEF.push_back(gVARIANTEN_DEF[0]);
            gVARIANTEN_DEF_Count = 2;
        }
        // Version 15 also gets here, with a count of 0 from the read, and the save must return 0
        // there without a table to write to.
        ASSERT_EQ(DB_ADO_Save_VARIANTEN_DEF_STR(), 0);
        DB_ADO_Close_CANDP_IODEF();
        if (version >= 16) {
            EXPECT_EQ(column(path, QStringLiteral("VARIANTEN_DEF"), QStringLiteral("Spalte")), (QStringList{"HW_Typ", "HW_Typ"}));
        }
    }
}

using ColumnDefaults = IoDefTest;

TEST_F(ColumnDefaults, BuiltInBelowThirtyThreeFromTheColumnsFromThirtyThree)
{
    // Version 32: built in; fields not named keep their values.
    gPORT_PIN_DEF_Default.Voltage_ON = QStringLiteral("kept");
    // No separate call is needed for the defaults: opening the database fills them. Voltage_ON was
    // set before the open because the built-in set does not touch it, so an older value survives.
    ASSERT_EQ(open(ioDef(32)), 0);
    EXPECT_EQ(gPORT_PIN_DEF_Default.name, QStringLiteral("NEW_IO"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.visible, 0);
    EXPECT_EQ(gPORT_PIN_DEF_Default.direction, QStringLiteral("PD_IN"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.int_enable, QStringLiteral("PI_OFF"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.Voltage_ON, QStringLiteral("kept"));
    EXPECT_EQ(gANALOG_PIN_DEF_Default.name, QStringLiteral("NEW_ANALOG_INPUT"));
    EXPECT_EQ(gANALOG_PIN_DEF_Default.Toleranz, 1);
    EXPECT_EQ(gANALOG_PIN_DEF_Default.error_filter, QStringLiteral("ERR_OFF"));
    EXPECT_EQ(gCOMMON_PIN_DEF_Default.Pin_Type, QStringLiteral("88"));
    EXPECT_EQ(gCOMMON_PIN_DEF_Default.Pin_Type_Name, QStringLiteral("NEW PIN"));
    DB_ADO_Close_CANDP_IODEF();

    // Version 33: the file's own column defaults.
    const QString path = ioDef(33, {.leaveOut = {QStringLiteral("PORT_PIN_DEF"), QStringLiteral("COMMON_PIN_DEF")}});
    // Each column stands for one case. The quoted name arrives as plain DI_NEW, -1 stays -1, the
    // text 'yes' in an integer column becomes 0, and Steckerpin has no default at all. The
    // standard table is left out of the file first so that this one can take its place.
    sql(path, QStringLiteral("CREATE TABLE PORT_PIN_DEF (Bezeichnung TEXT DEFAULT '\"DI_NEW\"', port TEXT DEFAULT 'PORT_C', "
                             "visible INTEGER DEFAULT -1, multiplex INTEGER DEFAULT 'yes', inverted INTEGER DEFAULT 0, "
                             "Steckerpin TEXT, Key_Index INTEGER DEFAULT 5)"));
    sql(path, QStringLiteral("CREATE TABLE COMMON_PIN_DEF (Pin_Type TEXT DEFAULT \"'7'\", Pin_Type_Name TEXT)"));
    // Unlike the built-in set, the set read from the columns clears a text field whose column has
    // no default: "old" must become empty.
    gPORT_PIN_DEF_Default.Steckerpin = QStringLiteral("old");
    ASSERT_EQ(open(path), 0) << lastProcedureErrorText();
    EXPECT_EQ(gPORT_PIN_DEF_Default.name, QStringLiteral("DI_NEW"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.port, QStringLiteral("PORT_C"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.visible, -1);
    EXPECT_EQ(gPORT_PIN_DEF_Default.multiplex, 0);
    EXPECT_EQ(gPORT_PIN_DEF_Default.Steckerpin, QString());
    EXPECT_EQ(gANALOG_PIN_DEF_Default.Toleranz, 1);
    EXPECT_EQ(gANALOG_PIN_DEF_Default.name, QStringLiteral("NEW_ANALOG_INPUT"));
    EXPECT_EQ(gCOMMON_PIN_DEF_Default.Pin_Type, QStringLiteral("'7'")); // one pair of quotes removed
    EXPECT_EQ(gCOMMON_PIN_DEF_Default.Pin_Type_Name, QString());
}

// The columns are taken in table order and the reading stops at the first integer column without a
// default. As inverted lies between Bezeichnung and port, the name is already X and the port is
// not yet PORT_Z. The defaults can thus be left half filled.
TEST_F(ColumnDefaults, AnIntegerColumnWithoutADefaultIsAnError)
{
    const QString path = ioDef(33, {.leaveOut = {QStringLiteral("PORT_PIN_DEF")}});
    sql(path, QStringLiteral("CREATE TABLE PORT_PIN_DEF (Bezeichnung TEXT DEFAULT 'X', inverted INTEGER, port TEXT DEFAULT 'PORT_Z')"));
    EXPECT_EQ(open(path), 0); // the opener does not look at the status
    // Since open still returns 0, the recorded procedure name is the only sign of the error that a
    // caller gets here.
    EXPECT_EQ(kivtest::lastProcedureName(), QStringLiteral("DB_ADO_Read_Default_Values_IO_DEF"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.name, QStringLiteral("X"));   // filled before the error
    EXPECT_NE(gPORT_PIN_DEF_Default.port, QStringLiteral("PORT_Z")); // not reached
}

// A version-33 project with rows in every table loads completely.
TEST_F(IndexTables, AVersionThirtyThreeProjectLoadsCompletely)
{
    const QString folder = makeProject(33);
    const QString path = folder + QStringLiteral("/IO_DEF_TEST.MDB");
    // One row goes into each table, so every count below must be exactly 1. A count of 0 would
    // point to a table that the load left out.
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DI_1")));
    insert(path, QStringLiteral("ANALOG_PIN_DEF"), analogRow(QStringLiteral("AI_1")));
    insert(path, QStringLiteral("PWM_PIN_DEF"), {{QStringLiteral("name"), QStringLiteral("PWM_1")}, {QStringLiteral("visible"), -1}});
    insert(path, QStringLiteral("EEPROM_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("E_1")}});
    insert(path, QStringLiteral("USERVAR_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("U_1")}});
    insert(path, QStringLiteral("COMMON_PIN_DEF"), {{QStringLiteral("Pin_Type_Name"), QStringLiteral("GND")}});
    insert(path, QStringLiteral("VARIANTEN_DEF"), {{QStringLiteral("TNR"), QStringLiteral("P-1")}});
    insert(path, QStringLiteral("ZNR_TNR_DEF"), {{QStringLiteral("ZNR"), QStringLiteral("Z-1")}});
    ASSERT_EQ(DB_ADO_Load_Project_DB(folder), 0) << lastProcedureErrorText();
    EXPECT_EQ(gPORT_PIN_DEF_Count, 1);
    EXPECT_EQ(gANALOG_PIN_DEF_Count, 1);
    EXPECT_EQ(gPWM_PIN_DEF_Count, 1);
    EXPECT_EQ(gEEPROM_INDEX_Count, 1);
    EXPECT_EQ(gUSERVAR_INDEX_Count, 1);
    EXPECT_EQ(gCOMMON_PIN_DEF_Count, 1);
    EXPECT_EQ(gVARIANTEN_DEF_Count, 1);
    EXPECT_EQ(gZNR_TNR_Count, 1);
    // The load opens the database itself, so it must also close it; the flag is back at 0 without
    // any close call in the test.
    EXPECT_EQ(gDB_Open, 0);
}

// The template of a module type with rules, and the user's tables in memory.
class TakeOver : public IoDefTest {
protected:
    QString makeTemplate(int version = 33)
    {
        const QString path = ioDef(version);
        // The five port rows each prepare one outcome of the matching. DO_1 can be found by name,
        // DO_2 only by port and bit, DO_3 is hidden (last argument 0), DO_4 has port "0", and DO_5
        // sits on a port and bit that two user pins share.
        insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_1"), QStringLiteral("PORT_A"), QStringLiteral("1"), QStringLiteral("PD_OUT")));
        insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_2"), QStringLiteral("PORT_A"), QStringLiteral("2"), QStringLiteral("PD_OUT")));
        insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_3"), QStringLiteral("PORT_A"), QStringLiteral("3"), QStringLiteral("PD_OUT"), 0));
        insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_4"), QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("PD_OUT")));
        insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_5"), QStringLiteral("PORT_B"), QStringLiteral("5"), QStringLiteral("PD_OUT")));
        insert(path, QStringLiteral("ANALOG_PIN_DEF"), analogRow(QStringLiteral("AI_1"), QStringLiteral("1")));
        // This row has the same channel as AI_1. It shows that a shared channel alone does not
        // bring the user's data into it.
        insert(path, QStringLiteral("ANALOG_PIN_DEF"), analogRow(QStringLiteral("OS_ANALOG_PIN_MAX"), QStringLiteral("1")));
        insert(path, QStringLiteral("PWM_PIN_DEF"),
               {{QStringLiteral("name"), QStringLiteral("PWM_1")}, {QStringLiteral("timer_channel"), QStringLiteral("4")}, {QStringLiteral("visible"), -1}});
        // Drawing number Z-1 leads to part number P-100, and both rules below carry that part
        // number. Without this row a variant for Z-1 would have no link to them.
        insert(path, QStringLiteral("ZNR_TNR_DEF"), {{QStringLiteral("ZNR"), QStringLiteral("Z-1")}, {QStringLiteral("TNR"), QStringLiteral("P-100")}});
        // The rule names table, row, column and new value: in PORT_PIN_DEF the row DO_2 gets the
        // Bezeichnung DO_2V. The take-over therefore meets a name that no user pin knows.
        insert(path, QStringLiteral("VARIANTEN_DEF"),
               {{QStringLiteral("TNR"), QStringLiteral("P-100")}, {QStringLiteral("Tabelle"), QStringLiteral("PORT_PIN_DEF")},
                {QStringLiteral("Zeile"), QStringLiteral("DO_2")}, {QStringLiteral("Spalte"), QStringLiteral("Bezeichnung")},
                {QStringLiteral("Wert"), QStringLiteral("DO_2V")}});
        // This rule has no Zeile. It changes HW_Typ in the MCU_HW_DEF row to "variant".
        insert(path, QStringLiteral("VARIANTEN_DEF"),
               {{QStringLiteral("TNR"), QStringLiteral("P-100")}, {QStringLiteral("Tabelle"), QStringLiteral("MCU_HW_DEF")},
                {QStringLiteral("Spalte"), QStringLiteral("HW_Typ")}, {QStringLiteral("Wert"), QStringLiteral("variant")}});
        return path;
    }
    // The user's project as it is in memory.
    void userTables()
    {
        gPORT_PIN_DEF.clear();
        const auto pin = [](const char* name, const char* customer, const char* port, const char* bit, const char* value) {
            PORT_PIN_DEF_STR p;
            p.port = QString::fromLatin1(port);
            p.bit = QString::fromLatin1(bit);
            p.direction = QStringLiteral("PD_OUT");
            p.value = QString::fromLatin1(value);
            p.hi_entprell_cnt = QStringLiteral("7");
            // A pin with a customer name carries that name in both name and Bezeichnung_Kunde, and
            // its original name moves to base_name. Without one, name holds the original and
            // base_name stays empty. Matching by name depends on this difference.
            if (*customer) {
                p.base_name = QString::fromLatin1(name);
                p.name = p.Bezeichnung_Kunde = QString::fromLatin1(customer);
            } else {
                p.name = QString::fromLatin1(name);
            }
            return p;
        };
        // Each pin has its own value, 1 to 6, so a value found in the file tells which pin it came
        // from. X and Y share PORT_B.5, which makes DO_5 ambiguous.
        gPORT_PIN_DEF = {pin("DO_1", "PUMP", "PORT_A", "1", "1"), pin("OLD_2", "", "PORT_A", "2", "2"), pin("DO_3", "LAMP", "PORT_A", "3", "3"),
                         pin("DO_4", "HORN", "0", "4", "4"), pin("X", "", "PORT_B", "5", "5"), pin("Y", "", "PORT_B", "5", "6")};
        gPORT_PIN_DEF_Count = 6;
        ANALOG_PIN_DEF_STR a;
        a.name = QStringLiteral("TANK");
        a.base_name = QStringLiteral("AI_1");
        a.Bezeichnung_Kunde = QStringLiteral("TANK");
        a.adc_channel = QStringLiteral("1");
        a.direction = QStringLiteral("PD_IN");
        a.multiplex_type = QStringLiteral("0");
        a.adc_max = 5000;
        a.samples = QStringLiteral("8");
        gANALOG_PIN_DEF = {a};
        gANALOG_PIN_DEF_Count = 1;
        PWM_PIN_DEF_STR w;
        w.name = w.Bezeichnung_Kunde = QStringLiteral("FAN");
        w.base_name = QStringLiteral("PWM_1");
        w.timer_channel = QStringLiteral("4");
        w.init = QStringLiteral("1");
        w.current_max = QStringLiteral("900");
        gPWM_PIN_DEF = {w};
        gPWM_PIN_DEF_Count = 1;
        gEEPROM_INDEX_Names = {QStringLiteral("E_USER")};
        gEEPROM_INDEX_Count = 1;
        gUSERVAR_INDEX_Names = {QStringLiteral("U_USER")};
        gUSERVAR_INDEX_Count = 1;
        gMCU_HW_DEF.Project_User_Text = QStringLiteral("my project");
        gMCU_HW_DEF.MD5_Checksums = QStringLiteral("user-md5");
        gMCU_HW_DEF.DB_Version = QStringLiteral("33");
    }
};

TEST_F(TakeOver, TheVariantKeepsTheUsersPinData)
{
    const QString path = makeTemplate();
    userTables();
    ASSERT_EQ(kiv::projectdb::createVariantKeepingUserData(path, QStringLiteral("md5"), QStringLiteral("Z-1"), QStringLiteral("A")), 0)
        << lastProcedureErrorText();
    const QString t = QStringLiteral("PORT_PIN_DEF");
    // DO_1 by its base name; DO_2V (renamed by the variant) as the only candidate at PORT_A.2;
    // DO_3 hidden and DO_4 on port "0" stay; PORT_B.5 has two candidates and stays.
    EXPECT_EQ(column(path, t, QStringLiteral("Bezeichnung")), (QStringList{"DO_1", "DO_2V", "DO_3", "DO_4", "DO_5"}));
    EXPECT_EQ(column(path, t, QStringLiteral("Bezeichnung_Kunde")), (QStringList{"PUMP", "<null>", "<null>", "<null>", "<null>"}));
    // Value 2 in the second row comes from OLD_2, matched by PORT_A.2. OLD_2 has no customer name,
    // so Bezeichnung_Kunde stays null in that row although its other data was taken over.
    EXPECT_EQ(column(path, t, QStringLiteral("value")), (QStringList{"1", "2", "0", "0", "0"}));
    EXPECT_EQ(column(path, t, QStringLiteral("hi_entprell_cnt")), (QStringList{"7", "7", "0", "0", "0"}));
    EXPECT_EQ(column(path, QStringLiteral("ANALOG_PIN_DEF"), QStringLiteral("Bezeichnung_Kunde")), (QStringList{"TANK", "<null>"}));
    EXPECT_EQ(column(path, QStringLiteral("ANALOG_PIN_DEF"), QStringLiteral("adc_max")), (QStringList{"5000", "0"}));
    EXPECT_EQ(column(path, QStringLiteral("ANALOG_PIN_DEF"), QStringLiteral("samples")), (QStringList{"8", "0"}));
    EXPECT_EQ(column(path, QStringLiteral("PWM_PIN_DEF"), QStringLiteral("Bezeichnung_Kunde")), QStringList{"FAN"});
    EXPECT_EQ(column(path, QStringLiteral("PWM_PIN_DEF"), QStringLiteral("current_max")), QStringList{"900"});
    EXPECT_EQ(column(path, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")), QStringList{"E_USER"});
    EXPECT_EQ(column(path, QStringLiteral("USERVAR_INDEX_DEF"), QStringLiteral("name")), QStringList{"U_USER"});
    EXPECT_EQ(column(path, QStringLiteral("MCU_HW_DEF"), QStringLiteral("HW_Typ")), QStringList{"variant"});
    EXPECT_EQ(column(path, QStringLiteral("MCU_HW_DEF"), QStringLiteral("Project_ZNR")), QStringList{"Z-1"});
    EXPECT_EQ(column(path, QStringLiteral("MCU_HW_DEF"), QStringLiteral("Project_Rev")), QStringList{"A"});
    // The call passes "md5", yet the file ends with the checksum text held in memory before the
    // call: the user's module data is written after the variant has been made.
    EXPECT_EQ(column(path, QStringLiteral("MCU_HW_DEF"), QStringLiteral("MD5_Checksums")), QStringList{"user-md5"});
    EXPECT_EQ(column(path, QStringLiteral("MCU_HW_DEF"), QStringLiteral("Project_User_Text")), QStringList{"my project"});
    // The user's tables are in memory again.
    EXPECT_EQ(gPORT_PIN_DEF_Count, 6);
    // Making the variant uses the same global tables as the open project. They must be put back
    // afterwards, or the user would go on working with the template's pins.
    EXPECT_EQ(gPORT_PIN_DEF[0].name, QStringLiteral("PUMP"));
    EXPECT_EQ(gDB_Open, 0);
}

TEST_F(TakeOver, AFailedSaveLeavesTheFreshFileAsTheTemplateMadeIt)
{
    const QString path = makeTemplate();
    // The trigger makes SQLite abort any insert into PWM_PIN_DEF, which fails the save partway. It
    // is created before the digest is taken, because it changes the file itself.
    sql(path, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PWM_PIN_DEF BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QByteArray before = fileDigest(path);
    userTables();
    gErrorHandlersOn = false;
    EXPECT_EQ(kiv::projectdb::createVariantKeepingUserData(path, QStringLiteral("md5"), QStringLiteral("Z-1"), QString()), 3);
    EXPECT_EQ(fileDigest(path), before);
    // DO_2 still has its old name, so the rename by the rule did not reach the file either. The
    // save is all or nothing across its tables.
    EXPECT_EQ(column(path, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("Bezeichnung")), (QStringList{"DO_1", "DO_2", "DO_3", "DO_4", "DO_5"}));
    // The user's tables must come back on the failing path as well as on the successful one.
    EXPECT_EQ(gPORT_PIN_DEF_Count, 6);
    EXPECT_EQ(gDB_Open, 0);
}

TEST_F(TakeOver, AFailedTakeOverLeavesTheVariantAsItWas)
{
    const QString path = makeTemplate();
    userTables();
    // Here the variant is made in a step of its own, so that the failure hits only the take-over.
    // The digest below then describes the finished variant and not the template.
    ASSERT_EQ(DB_ADO_Create_IO_DEF_Variant(path, QString(), QStringLiteral("Z-1"), QString()), 0);
    sql(path, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON USERVAR_INDEX_DEF BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QByteArray before = fileDigest(path);
    // The tables are filled again so that the take-over starts from known user data, whatever the
    // creation left in the globals.
    userTables();
    // An error at the user variable names must also undo what the take-over wrote before it; the
    // digest would show a pin row that had already changed.
    EXPECT_EQ(kiv::projectdb::takeOverUserPinData(path), 3);
    EXPECT_EQ(fileDigest(path), before);
}

TEST_F(TakeOver, OldFreshDatabasesGetOnlyWhatTheirVersionHas)
{
    struct Case {
        int version;
        QString md5;
        QString text;
    };
    // Version 3 has neither of the two checked columns, 19 has the checksums, and 22 has the user
    // text too. The strings for a column that a version lacks are never compared. The empty user
    // text is expected as one blank.
    for (const Case& c : {Case{3, "<null>", "<none>"}, Case{19, "md5", "<none>"}, Case{22, "md5", " "}}) {
        SCOPED_TRACE(c.version);
        const QString path = ioDef(c.version);
        insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_1"), QStringLiteral("PORT_A"), QStringLiteral("1"), QStringLiteral("PD_OUT"), -1, c.version));
        userTables();
        gMCU_HW_DEF.MD5_Checksums = QStringLiteral("md5");
        gMCU_HW_DEF.Project_User_Text.clear();
        ASSERT_EQ(open(path), 0);
        // The version in memory is set to 33 after the open, against the real one. The save has to
        // go by the file, and it also puts the file's version back into memory, or it would write
        // columns that an old file does not have.
        gMCU_HW_DEF.DB_Version = QStringLiteral("33");
        ASSERT_EQ(DB_ADO_Save_IO_DEF_USER_NAMES(), 0) << lastProcedureErrorText();
        DB_ADO_Close_CANDP_IODEF();
        EXPECT_EQ(gMCU_HW_DEF.DB_Version, QString::number(c.version));
        RawSql raw(path);
        if (c.version >= 19) {
            EXPECT_EQ(raw.scalar(QStringLiteral("SELECT MD5_Checksums FROM MCU_HW_DEF")).toString(), c.md5);
        }
        if (c.version >= 22) {
            EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Project_User_Text FROM MCU_HW_DEF")).toString(), c.text);
        }
        // Below version 4 no pin row is visited.
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT value FROM PORT_PIN_DEF")).toString(), c.version < 4 ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

TEST_F(TakeOver, ClosedDatabasesOrAVersionThatIsNoNumberAreRefused)
{
    const QString path = ioDef(22);
    sql(path, QStringLiteral("UPDATE MCU_HW_DEF SET DB_Version = ''"));
    ASSERT_EQ(kiv::db::DbConnection().isOpen(), false);
    gDB_Open = 0;
    // With the open flag at 0 the save returns 3 instead of opening a database by itself.
    EXPECT_EQ(DB_ADO_Save_IO_DEF_USER_NAMES(), 3); // closed
    ASSERT_NE(open(path), 0);                      // the opener itself refuses the version
}

} // namespace
} // namespace kivtest

namespace kivtest {
namespace {

using ProductInfo = IoDefTest;

// The product information of a file with a drawing number applies that part number's
// module-row rules; pin rules and the open project's tables stay as they are.
TEST_F(ProductInfo, ADrawingNumbersRulesChangeTheControllerFamily)
{
    // File and memory differ on purpose: the file is version 30, while the open project claims
    // version 33 and HCS08. The result must come from the file, and the project's values must
    // survive.
    const QString path = ioDef(30);
    insert(path, QStringLiteral("ZNR_TNR_DEF"), {{QStringLiteral("ZNR"), QStringLiteral("Z-1")}, {QStringLiteral("TNR"), QStringLiteral("P-100")}});
    insert(path, QStringLiteral("VARIANTEN_DEF"),
           {{QStringLiteral("TNR"), QStringLiteral("P-100")}, {QStringLiteral("Tabelle"), QStringLiteral("MCU_HW_DEF")},
            {QStringLiteral("Spalte"), QStringLiteral("MCU_TYP")}, {QStringLiteral("Wert"), QStringLiteral("HCS12")}});
    // A pin rule of the same part number is added to show that it is passed over: the port pin
    // count must still be 0 after the call.
    insert(path, QStringLiteral("VARIANTEN_DEF"),
           {{QStringLiteral("TNR"), QStringLiteral("P-100")}, {QStringLiteral("Tabelle"), QStringLiteral("PORT_PIN_DEF")},
            {QStringLiteral("Zeile"), QStringLiteral("NL_INSERT_X")}, {QStringLiteral("Wert"), QStringLiteral("NEW")}});
    gMCU_HW_DEF.MCU_TYP = QStringLiteral("HCS08");
    gMCU_HW_DEF.DB_Version = QStringLiteral("33");
    gZNR_TNR_Count = 0;
    gVARIANTEN_DEF_Count = 0;
    QString hw;
    int16_t family = -1;
    ASSERT_EQ(DB_ADO_Get_IO_DEF_ProdInfo(path, hw, family, QStringLiteral("Z-1"), QStringLiteral("A")), 0) << lastProcedureErrorText();
    // The rule sets MCU_TYP to HCS12, which gives family 3. The family changes only in the output
    // argument; MCU_TYP in memory stays HCS08.
    EXPECT_EQ(family, 3);
    EXPECT_EQ(gPORT_PIN_DEF_Count, 0);
    EXPECT_EQ(gMCU_HW_DEF.MCU_TYP, QStringLiteral("HCS08"));
    EXPECT_EQ(gZNR_TNR_Count, 0);
    EXPECT_EQ(gVARIANTEN_DEF_Count, 0);
    // Without a revision the rules are not read.
    ASSERT_EQ(DB_ADO_Get_IO_DEF_ProdInfo(path, hw, family, QStringLiteral("Z-1"), QString()), 0);
    // The same file and drawing number now give 2, the family of the file's own module row. A
    // caller who wants the rules applied must pass a revision as well as a drawing number.
    EXPECT_EQ(family, 2);
}

} // namespace
} // namespace kivtest
