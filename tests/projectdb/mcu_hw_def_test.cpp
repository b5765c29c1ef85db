// The module description row: reading across the version gates, saving, the part-number
// list and the project information.
#include "projectdb/mcu_hw_def.h"
#include "tests/projectdb/projectdb_fixture.h"

using kiv::db::DbKind;

namespace kivtest {
namespace {

// The parameterised suites below derive from this fixture. Most tests change a fresh file through
// a raw SQL connection, run the DB_ADO functions on it, and then look at gMCU_HW_DEF,
// gMcuFamilyIndex and the collected boxes.
class McuHwDef : public ProjectDbTest {
protected:
    // The counter goes up before it is used, so the files of one test lie in p1, p2 and so on. A
    // test that needs two definition files can therefore give both the same file name, which a
    // definition file needs to be accepted.
    QString makeIoDef(int version)
    {
        return makeDb(DbKind::IoDef, version, QStringLiteral("p%1/IO_DEF_TEST.MDB").arg(++m_count));
    }
    // Runs one UPDATE per map entry without a WHERE, so all rows of the table change. The column
    // name goes into the SQL text and only the value is bound. A failing ASSERT leaves just this
    // helper; the calling test carries on after it.
    void setColumns(const QString& path, const QVariantMap& values)
    {
        RawSql raw(path);
        for (auto it = values.begin(); it != values.end(); ++it)
            ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE MCU_HW_DEF SET \"%1\"=?").arg(it.key()), {it.value()}))
                << raw.lastError().toStdString();
    }
    int m_count = 0;
};

// A full record whose gated fields all differ from what an older file gives, for example mask 31
// against 1 or device type 77 against 0. Only so can the round trip tell a stored value from a
// fallback. Keep that difference when changing a value here.
MCU_HW_DEF_STR sample(int version)
{
    MCU_HW_DEF_STR r;
    r.MCU_TYP = QStringLiteral("HCS12");
    r.HW_Typ = QStringLiteral("typ");
    r.HW_Geraetetyp_Nr = QStringLiteral("77");
    r.HW_Version = QStringLiteral("hwv");
    // In memory the mask is decimal text; the file holds it as hex text, here 1F.
    r.HW_CAN_Mask = QStringLiteral("31");
    r.HW_CAN_Default = QStringLiteral("2");
    r.HW_CAN_Names = QStringLiteral("0=Main,1=Aux");
    r.HW_OSC_CLK = QStringLiteral("OSC_CLK_8MHZ");
    r.HW_BUS_CLK = 16;
    // Saving writes this text into the row, so it has to match the version the file was created
    // with.
    r.DB_Version = QString::number(version);
    r.SW_Version = QStringLiteral("swv");
    r.Modulhardwarecode_Info = QStringLiteral("info");
    r.Modulhardwarecode = QStringLiteral("void a(void) { }");
    r.Modulhardwarecode_ADC_Multiplex = QStringLiteral("adc");
    r.Modulhardwarecode_Timer = QStringLiteral("timer");
    r.Modulhardwarecode_Sleep = QStringLiteral("sleep");
    r.Modulhardwarecode_Init = QStringLiteral("init");
    r.Infor_Teilenummer = QStringLiteral("4711");
    r.Infor_Zeichnungsnummer = QStringLiteral("Z-1");
    r.MD5_Checksums = QStringLiteral("md5");
    r.Project_User_Text = QStringLiteral("user");
    r.Project_Script_Text = QStringLiteral("script");
    // Zero on purpose: files below version 25 give 1 for this flag, so a stored 0 can be told
    // apart.
    r.Project_Script_Text_Active = 0;
    r.Project_ZNR = QStringLiteral("znr");
    r.Project_Rev = QStringLiteral("rev");
    return r;
}

// Each field with the version from which it is stored and what an older file gives.
struct Gate {
    const char* field;
    // Inclusive: the field is stored when the file's version is equal to or above this number.
    int from;
    // A pointer to member lets one loop compare the same field in the written and the read record.
    // It can point only to QString fields, so the numeric HW_BUS_CLK and
    // Project_Script_Text_Active are checked outside the table.
    QString MCU_HW_DEF_STR::*member;
    const char* older;
};
// The fallback is not always empty. Code fields give a function with an empty body, so code built
// from them still has the function, and numbers held as text give "0" or "1". Each row has to
// agree with the version list of the round trip, which runs every gate from both sides.
const Gate kGates[] = {
    {"HW_CAN_Mask", 5, &MCU_HW_DEF_STR::HW_CAN_Mask, "1"},
    {"HW_OSC_CLK", 8, &MCU_HW_DEF_STR::HW_OSC_CLK, "OSC_CLK_4MHZ"},
    {"Modulhardwarecode_ADC_Multiplex", 11, &MCU_HW_DEF_STR::Modulhardwarecode_ADC_Multiplex,
     "void modulhardwarecode_adc_multiplex(uint8 multiplex_nr) { }"},
    {"Modulhardwarecode_Timer", 11, &MCU_HW_DEF_STR::Modulhardwarecode_Timer, "void modulhardwarecode_timer(void) { }"},
    {"HW_Geraetetyp_Nr", 11, &MCU_HW_DEF_STR::HW_Geraetetyp_Nr, "0"},
    {"Modulhardwarecode_Sleep", 14, &MCU_HW_DEF_STR::Modulhardwarecode_Sleep, "void modulhardwarecode_sleep(void) { }"},
    {"Infor_Teilenummer", 17, &MCU_HW_DEF_STR::Infor_Teilenummer, ""},
    {"Infor_Zeichnungsnummer", 17, &MCU_HW_DEF_STR::Infor_Zeichnungsnummer, ""},
    {"MD5_Checksums", 19, &MCU_HW_DEF_STR::MD5_Checksums, ""},
    {"Project_User_Text", 22, &MCU_HW_DEF_STR::Project_User_Text, ""},
    {"Modulhardwarecode_Init", 24, &MCU_HW_DEF_STR::Modulhardwarecode_Init, "void modulhardwarecode_init(void) { }"},
    {"Project_Script_Text", 25, &MCU_HW_DEF_STR::Project_Script_Text, ""},
    {"HW_CAN_Default", 28, &MCU_HW_DEF_STR::HW_CAN_Default, "0"},
    {"HW_CAN_Names", 28, &MCU_HW_DEF_STR::HW_CAN_Names, ""},
    {"Project_ZNR", 29, &MCU_HW_DEF_STR::Project_ZNR, ""},
    {"Project_Rev", 30, &MCU_HW_DEF_STR::Project_Rev, ""},
};

class McuGates : public McuHwDef, public ::testing::WithParamInterface<int> {};

// Saves a full record into a file of the given version, looks at the raw columns, then clears the
// memory and reads the file back. Fields the version has must return as written, the others with
// their fallback, and neither direction may show a box.
TEST_P(McuGates, RoundTripKeepsWhatTheVersionHas)
{
    const int version = GetParam();
    const QString path = makeIoDef(version);
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0) << boxes().join(u'\n').toStdString();
    const MCU_HW_DEF_STR written = sample(version);
    // The save takes its values from this global, not from an argument. The local copy stays as
    // the yardstick, because the global is cleared before the read.
    gMCU_HW_DEF = written;
    ASSERT_EQ(DB_ADO_Save_MCU_HW_def(), 0) << boxes().join(u'\n').toStdString();
    DB_ADO_Close_CANDP_IODEF();
    {
        RawSql raw(path);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT DB_Version FROM MCU_HW_DEF")).toString(), QString::number(version));
        if (version >= 5) {
            // Decimal 31 in memory becomes hex 1F in the file, 1 * 16 + 15.
            EXPECT_EQ(raw.scalar(QStringLiteral("SELECT HW_CAN_Mask FROM MCU_HW_DEF")).toString(), QStringLiteral("1F"));
        }
        if (version == 4) {
            // Version 4 keeps a count in HW_CAN_Anzahl in place of the mask. The count of 1 is
            // also what turns into mask "1" when the file is read back.
            EXPECT_EQ(raw.scalar(QStringLiteral("SELECT HW_CAN_Anzahl FROM MCU_HW_DEF")).toInt(), 1);
        }
    }
    // Clears what the save left behind, so that the values checked below can only come from the
    // read. The family index starts at 2 because HCS12 has to turn it into 3.
    gMCU_HW_DEF = MCU_HW_DEF_STR();
    gMcuFamilyIndex = 2;
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    ASSERT_EQ(DB_ADO_Read_MCU_HW_def(), 0) << boxes().join(u'\n').toStdString();
    DB_ADO_Close_CANDP_IODEF();
    const MCU_HW_DEF_STR& r = gMCU_HW_DEF;
    EXPECT_EQ(r.MCU_TYP, written.MCU_TYP);
    EXPECT_EQ(r.HW_Typ, written.HW_Typ);
    EXPECT_EQ(r.HW_Version, written.HW_Version);
    EXPECT_EQ(r.SW_Version, written.SW_Version);
    EXPECT_EQ(r.Modulhardwarecode, written.Modulhardwarecode);
    EXPECT_EQ(gMcuFamilyIndex, 3);
    for (const Gate& g : kGates) {
        // Example for version 10: HW_OSC_CLK has gate 8 and must come back as OSC_CLK_8MHZ, while
        // Modulhardwarecode_Timer has gate 11 and must be the empty function.
        const QString want = version >= g.from ? written.*g.member : QString::fromLatin1(g.older);
        EXPECT_EQ(r.*g.member, want) << g.field << " at version " << version;
    }
    // The two numeric gates. The script flag is stored from version 25 and reads as 1 before that;
    // the bus clock is stored from version 26 and reads as 0 before that.
    EXPECT_EQ(r.Project_Script_Text_Active, version >= 25 ? 0 : 1);
    EXPECT_EQ(r.HW_BUS_CLK, version >= 26 ? 16 : 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// Holds each gate's version and the one just below it, such as 10 and 11 or 27 and 28, plus 3 and
// 33 at the ends. A new gate needs both of its neighbours here, or an error by one would pass
// unseen.
INSTANTIATE_TEST_SUITE_P(EachGate, McuGates,
                         ::testing::Values(3, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27, 28,
                                           29, 30, 33));

// One stored value and the mask it must give. The version and the column belong together:
// HW_CAN_Anzahl for version 4, HW_CAN_Mask from version 5.
struct MaskCase {
    const char* name;
    int version;
    const char* column;
    // A QVariant, so that the same field can carry a count, a hex text or no value at all.
    QVariant stored;
    const char* mask;
    bool limitBox;
};
// Googletest finds this function through the argument's type and prints the case name in failure
// messages instead of the bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
class McuMask : public McuHwDef, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(McuMask, MaskFromCountOrHexText)
{
    const MaskCase& c = GetParam();
    const QString path = makeIoDef(c.version);
    setColumns(path, {{QString::fromLatin1(c.column), c.stored}});
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    // The status is 0 in all cases, also for a mask above the limit: that one is reported in a box
    // but still taken over.
    EXPECT_EQ(DB_ADO_Read_MCU_HW_def(), 0);
    EXPECT_EQ(gMCU_HW_DEF.HW_CAN_Mask, QString::fromLatin1(c.mask));
    // The expected text is built from the language table, so the test holds for whatever language
    // is loaded.
    const QString limit = QStringLiteral("DB_ADO_Read_MCU_HW_def: ") + LNG_Get_Text(580);
    EXPECT_EQ(boxes().contains(limit), c.limitBox) << boxes().join(u'\n').toStdString();
}

// A count of n gives n low bits: 2 gives binary 11, which is 3. A count of 0 still gives mask 1,
// as do text that is no hex number, an empty text and NULL, all without the limit box. Hex 1F is
// 31 and passes quietly, hex 20 is 32 and brings the box, so the limit lies between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, McuMask,
    ::testing::Values(MaskCase{"count_2", 4, "HW_CAN_Anzahl", 2, "3", false},
                      MaskCase{"count_0", 4, "HW_CAN_Anzahl", 0, "1", false},
                      MaskCase{"hex_1F", 5, "HW_CAN_Mask", QStringLiteral("1F"), "31", false},
                      MaskCase{"hex_20", 30, "HW_CAN_Mask", QStringLiteral("20"), "32", true},
                      MaskCase{"not_hex", 30, "HW_CAN_Mask", QStringLiteral("xyz"), "1", false},
                      MaskCase{"empty", 30, "HW_CAN_Mask", QStringLiteral(""), "1", false},
                      MaskCase{"null", 30, "HW_CAN_Mask", QVariant(), "1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// One stored processor type and oscillator text with the family, bus clock and oscillator they
// must give. The osc text is used only from version 8.
struct TypeCase {
    const char* name;
    int version;
    const char* mcuTyp;
    const char* osc;
    int family;
    int busClock;
    const char* oscillator;
    bool unknownBox;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }
class McuType : public McuHwDef, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(McuType, FamilyBusClockAndOscillator)
{
    const TypeCase& c = GetParam();
    const QString path = makeIoDef(c.version);
    setColumns(path, {{QStringLiteral("MCU_TYP"), QString::fromLatin1(c.mcuTyp)}});
    // HW_OSC_CLK is stored from version 8 only, so the update is skipped for older files.
    if (c.version >= 8)
        setColumns(path, {{QStringLiteral("HW_OSC_CLK"), QString::fromLatin1(c.osc)}});
    // No known type in the table leads to family 5. If it is still 5 after the read, the type was
    // not recognised and the index was left alone.
    gMcuFamilyIndex = 5;
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    EXPECT_EQ(DB_ADO_Read_MCU_HW_def(), 0);
    EXPECT_EQ(gMcuFamilyIndex, c.family);
    EXPECT_EQ(gMCU_HW_DEF.HW_BUS_CLK, c.busClock);
    EXPECT_EQ(gMCU_HW_DEF.HW_OSC_CLK, QString::fromLatin1(c.oscillator));
    const QString unknown = QStringLiteral("DB_ADO_Read_MCU_HW_def: The processor type: ") + QString::fromLatin1(c.mcuTyp) +
                            QStringLiteral(" is unknown!");
    EXPECT_EQ(boxes().contains(unknown), c.unknownBox) << boxes().join(u'\n').toStdString();
}

// The family is found without regard to case, but only the upper-case HCS12XEQ gives a bus clock
// of 50; hcs12xeq gets 20 like the others from version 26. Before 26 the clock is 0 even for
// HCS12XEQ. For the oscillator, "1" means OSC_CLK_8MHZ and "0" OSC_CLK_4MHZ, while a lower-case or
// unknown word falls back to OSC_CLK_4MHZ.
INSTANTIATE_TEST_SUITE_P(
    Cases, McuType,
    ::testing::Values(TypeCase{"xeq_upper", 26, "HCS12XEQ", "OSC_CLK_8MHZ", 4, 50, "OSC_CLK_8MHZ", false},
                      TypeCase{"xeq_lower", 26, "hcs12xeq", "1", 4, 20, "OSC_CLK_8MHZ", false},
                      TypeCase{"hcs08", 26, "HCS08", "0", 2, 20, "OSC_CLK_4MHZ", false},
                      TypeCase{"hcs08_lower_osc_word", 30, "hcs08", "osc_clk_8mhz", 2, 20, "OSC_CLK_4MHZ", false},
                      TypeCase{"z80_keeps_family", 30, "Z80", "xx", 5, 20, "OSC_CLK_4MHZ", true},
                      TypeCase{"before_bus_clock", 25, "HCS12XEQ", "OSC_CLK_8MHZ", 4, 0, "OSC_CLK_8MHZ", false},
                      TypeCase{"before_oscillator", 7, "HCS12", "", 3, 0, "OSC_CLK_4MHZ", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Status 3 has two causes that differ only in the box. With no file open both functions return it
// silently; with an open table that has no row each of them also shows the no-data text.
TEST_F(McuHwDef, ClosedOrEmptyGivesThreeAndTheNoDataText)
{
    EXPECT_EQ(DB_ADO_Read_MCU_HW_def(), 3);
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def(), 3);
    EXPECT_TRUE(boxes().isEmpty());
    const QString path = makeIoDef(33);
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    // Deletes the row through the record set that the opener filled, so the table stays open and
    // only its data is gone.
    ASSERT_TRUE(gRS_MCU_HW_DEF.Delete());
    EXPECT_EQ(DB_ADO_Read_MCU_HW_def(), 3);
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def(), 3);
    EXPECT_EQ(boxes(), QStringList({"DB_ADO_Read_MCU_HW_def: No data in MDB, C_Code, Codetext ",
                                    "DB_ADO_Save_MCU_HW_def: No data in MDB, C_Code, Codetext "}));
}

// The fallback function applies only to files below version 24, which lack the column. In a
// version 33 file a NULL in the same column makes the whole read fail with 3.
TEST_F(McuHwDef, MissingStoredCodeIsAReadFailure)
{
    const QString path = makeIoDef(33);
    setColumns(path, {{QStringLiteral("Modulhardwarecode_Init"), QVariant()}});
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    EXPECT_EQ(DB_ADO_Read_MCU_HW_def(), 3);
    EXPECT_EQ(boxes(), QStringList({"DB_ADO_Read_MCU_HW_def: No data in MDB, C_Code, Codetext "}));
}

// Covers a code column and a plain text column. Whoever reads these columns raw has to expect a
// single blank where the text in memory was empty.
TEST_F(McuHwDef, EmptyCodeIsStoredAsOneBlank)
{
    const QString path = makeIoDef(33);
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    gMCU_HW_DEF = sample(33);
    gMCU_HW_DEF.Modulhardwarecode.clear();
    gMCU_HW_DEF.Project_User_Text.clear();
    ASSERT_EQ(DB_ADO_Save_MCU_HW_def(), 0);
    DB_ADO_Close_CANDP_IODEF();
    RawSql raw(path);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Modulhardwarecode FROM MCU_HW_DEF")).toString(), QStringLiteral(" "));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Project_User_Text FROM MCU_HW_DEF")).toString(), QStringLiteral(" "));
}

TEST_F(McuHwDef, RefusedValueLeavesTheFileByteIdentical)
{
    const QString path = makeIoDef(33);
    {
        RawSql raw(path);
        // The trigger stands in for a database rule: it refuses only rows whose Project_Rev is
        // 'bad', and its message ends in the column name, which the box has to show. ABORT undoes
        // the refused statement.
        ASSERT_TRUE(raw.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON MCU_HW_DEF WHEN NEW.Project_Rev = 'bad' "
            "BEGIN SELECT RAISE(ABORT, 'CHECK constraint failed: MCU_HW_DEF.Project_Rev'); END")));
    }
    // Taken after the trigger was created, because creating it changes the file too.
    const QByteArray before = fileDigest(path);
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    gMCU_HW_DEF = sample(33);
    gMCU_HW_DEF.Project_Rev = QStringLiteral("bad");
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def(), 3);
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(fileDigest(path), before);
    ASSERT_EQ(boxes().size(), 1);
    const QString box = boxes()[0];
    EXPECT_TRUE(box.startsWith(QStringLiteral("DB_ADO_Save_MCU_HW_def: ERROR: \""))) << box.toStdString();
    // Besides the database's message the box has to name the refused column and the file, so that
    // the user can find the value.
    EXPECT_TRUE(box.contains(LNG_Get_Text(583) + QStringLiteral("Project_Rev"))) << box.toStdString();
    EXPECT_TRUE(box.contains(path)) << box.toStdString();
    EXPECT_TRUE(box.contains(LNG_Get_Text(584)));
    EXPECT_EQ(gMCU_HW_DEF.Project_Rev, QStringLiteral("bad")); // memory untouched
}

// A stored list, the part number to add and the whole list expected afterwards. An empty QVariant
// stands for a column without a value.
struct PartCase {
    const char* name;
    int version;
    QVariant list;
    const char* part;
    const char* after;
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }
class McuPartNumber : public McuHwDef, public ::testing::WithParamInterface<PartCase> {};

// The function is given a path and no file is opened beforehand. Besides the row it also brings
// the list in gMCU_HW_DEF up to date. For version 16 only the status and the absence of a box are
// checked, since the column starts with 17.
TEST_P(McuPartNumber, AppendedUnlessAnEntry)
{
    const PartCase& c = GetParam();
    const QString path = makeIoDef(c.version);
    if (c.version >= 17)
        setColumns(path, {{QStringLiteral("Infor_Teilenummer"), c.list}});
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Infor_Teilenummer(path, QString::fromLatin1(c.part)), 0);
    if (c.version >= 17) {
        RawSql raw(path);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Infor_Teilenummer FROM MCU_HW_DEF")).toString(), QString::fromLatin1(c.after));
        EXPECT_EQ(gMCU_HW_DEF.Infor_Teilenummer, QString::fromLatin1(c.after));
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// Entries are compared whole, between commas: 47 is not found in "4711" and gives "4711,47", while
// 4711 is found in "12,4711" and changes nothing. An empty list takes the number without a leading
// comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, McuPartNumber,
    ::testing::Values(PartCase{"empty_list", 19, QVariant(), "4711", "4711"},
                      PartCase{"appended", 19, QStringLiteral("1234"), "4711", "1234,4711"},
                      PartCase{"part_of_an_entry_is_no_entry", 19, QStringLiteral("4711"), "47", "4711,47"},
                      PartCase{"already_listed", 19, QStringLiteral("12,4711"), "4711", "12,4711"},
                      PartCase{"from_version_17", 17, QStringLiteral("1"), "2", "1,2"},
                      PartCase{"before_the_column", 16, QVariant(), "2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both functions stay silent about a missing file, so the caller has only the status 3 to go by.
TEST_F(McuHwDef, PartNumberOfAMissingFileIsThreeWithoutABox)
{
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Infor_Teilenummer(dir.file(QStringLiteral("none.MDB")), QStringLiteral("1")), 3);
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Project_Info(dir.file(QStringLiteral("none.MDB")), 0), 3);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(McuHwDef, ProjectInfoWritesTextOrFlag)
{
    const QString path = makeIoDef(33);
    gMCU_HW_DEF = sample(33);
    const QByteArray before = fileDigest(path);
    // Selector 2 is neither of the two known ones: the call succeeds and the file keeps every
    // byte.
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Project_Info(path, 2), 0);
    EXPECT_EQ(fileDigest(path), before);
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Project_Info(path, 0), 0);
    // The flag is changed in memory between the two calls. The file is looked at only after both,
    // so the checks below cover their joint result.
    gMCU_HW_DEF.Project_Script_Text_Active = 1;
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Project_Info(path, 1), 0);
    {
        RawSql raw(path);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Project_User_Text FROM MCU_HW_DEF")).toString(), QStringLiteral("user"));
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Project_Script_Text FROM MCU_HW_DEF")).toString(), QStringLiteral("script"));
        // Any value other than 0 counts as set, so the test does not depend on how a true flag is
        // stored.
        EXPECT_NE(raw.scalar(QStringLiteral("SELECT Project_Script_Text_Active FROM MCU_HW_DEF")).toInt(), 0);
    }
    // The loaded project's version decides: below 22 nothing is written.
    const QString older = makeIoDef(33);
    const QByteArray olderBefore = fileDigest(older);
    // The file itself is version 33 and has the column. Only the version held in memory stops the
    // write, and the call still returns 0.
    gMCU_HW_DEF.DB_Version = QStringLiteral("21");
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def_Project_Info(older, 0), 0);
    EXPECT_EQ(fileDigest(older), olderBefore);
    EXPECT_TRUE(boxes().isEmpty());
}

} // namespace
} // namespace kivtest
