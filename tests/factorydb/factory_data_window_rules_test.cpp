// The factory data window's plain rules: number texts, list filter and typed search, digit
// boxes, port numbering, and the column conversions with their checks.
#include "can/can_baud_table.h"
#include "factorydb/operators/label_def.h"
#include "factorydb/controller/factory_data_column.h"
#include "factorydb/controller/factory_data_rules.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "factorydb/factory_production_port.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/texts/lng.h"
#include "tests/factorydb/store_kit.h"
#include "tests/common/station_profiles.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kiv::factorydb::window;
using WD = WERKSDATEN_STR;

namespace {

// One row holds the text given to numberOf, whether it counts as a number, and the whole number
// expected after rounding. For rows that are not numbers, whole is filler and is not compared.
struct NumberCase {
    const char* text;
    bool isNumber;
    int64_t whole;
};
// GoogleTest finds this printer through the namespace of its argument, so it has to stay beside
// the struct. The quotes keep the empty and the blank row readable in a failure message.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, FollowsTheNumericRule)
{
    const auto& c = GetParam();
    // German writes a decimal comma and English a decimal point. Each text runs under both
    // defaults with the same expected result, so a parser that followed the default locale would
    // fail here.
    for (const char* locale : {"de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const auto v = numberOf(QString::fromLatin1(c.text));
        EXPECT_EQ(v.has_value(), c.isNumber) << locale;
        if (v)
            EXPECT_EQ(wholeNumber(*v), c.whole) << locale;
    }
    // The default locale belongs to the whole process. Without this line the tests that run later
    // would inherit en_US from the last pass of the loop.
    QLocale::setDefault(QLocale::c());
}

// Both 1.5 and 2.5 give 2, which is rounding half to even; rounding half up would give 3 for the
// second. "5,abc" and "1.2.3" must fail as a whole instead of yielding their leading number.
// 2147483648 is one more than a signed 32-bit value holds, so the result has to stay 64 bits wide.
INSTANTIATE_TEST_SUITE_P(Cases, NumberText,
                         ::testing::Values(NumberCase{"1,5", true, 2}, NumberCase{"1.5", true, 2},
                                           NumberCase{"2.5", true, 2}, NumberCase{" 12 ", true, 12},
                                           NumberCase{"-3", true, -3}, NumberCase{"", false, 0},
                                           NumberCase{"  ", false, 0}, NumberCase{"abc", false, 0},
                                           NumberCase{"5,abc", false, 0}, NumberCase{"1.2.3", false, 0},
                                           NumberCase{"2147483648", true, 2147483648LL}));

struct DigitCase {
    const char* typed;
    int box;
    bool eleven;
    const char* shown;
};
// The flag is printed as the identifier length it selects, 11 or 29 bits.
void PrintTo(const DigitCase& c, std::ostream* os) { *os << c.typed << " box " << c.box << (c.eleven ? " 11" : " 29"); }

class DigitBox : public ::testing::TestWithParam<DigitCase> {};
TEST_P(DigitBox, IsNormalised)
{
    const auto& c = GetParam();
    EXPECT_EQ(digitBoxText(QString::fromLatin1(c.typed), c.box, c.eleven), QString::fromLatin1(c.shown));
}
// Box 0 is the lowest digit. An 11-bit identifier ends at 7FF, so a 9 in box 2 is cut to 7, while
// the same 9 stays in a 29-bit identifier. That one ends at 1FFFFFFF, so box 7 holds at most 1.
// Letters become upper case, box 0 accepts the X, and a character that is no hex digit or an empty
// box becomes 0.
INSTANTIATE_TEST_SUITE_P(Cases, DigitBox,
                         ::testing::Values(DigitCase{"f", 1, false, "F"}, DigitCase{"x", 0, false, "X"},
                                           DigitCase{"G", 3, false, "0"}, DigitCase{"9", 2, true, "7"},
                                           DigitCase{"3", 7, false, "1"}, DigitCase{"9", 2, false, "9"},
                                           DigitCase{"", 1, true, "0"}));

// The tests below use the positions 0 to 4, so a new row belongs at the end. Rows 1 and 3 carry a
// relay adapter, 12a has a lower-case letter in its part number, and 4711 is the beginning of
// 4711-01.
std::vector<WERKSDATEN_LIST_STR> sampleList()
{
    return {{"100", "Ventil Block", ""},      {"1200", "Steuerung ventil", "RM1"},
            {"12a", "kleines Teil", ""},      {"4711", "Relais Platine", "RM2"},
            {"4711-01", "Relais Platine B", ""}};
}

TEST(WerksdatenList, FilterTermsAndRelayModes)
{
    const auto list = sampleList();
    // Joins the part numbers of the items that pass. The way back to the record goes through
    // listIndex, because positions in a filtered list differ from positions in the full list.
    auto texts = [&](const QString& f, int relay, bool cs) {
        QStringList out;
        for (const auto& i : filterList(list, f, relay, cs))
            out << list[size_t(i.listIndex)].Teilenummer;
        return out.join(QLatin1Char(','));
    };
    // A star separates terms, so a lone star leaves no term to look for and the whole list passes,
    // just as with blanks.
    EXPECT_EQ(texts("*", 0, false), "100,1200,12a,4711,4711-01");
    EXPECT_EQ(texts("   ", 0, false), "100,1200,12a,4711,4711-01");
    // Both terms must be found, but not in the same field: 1200 has 12 in its number and ventil in
    // its name. 100 lacks the 12, and 12a lacks the ventil.
    EXPECT_EQ(texts("12*ventil", 0, false), "1200");
    // With case respected, "Ventil Block" drops out and "Steuerung ventil" stays. The next check
    // ignores case and finds both.
    EXPECT_EQ(texts("ventil", 0, true), "1200");
    EXPECT_EQ(texts("VENTIL", 0, false), "100,1200");
    // the part number is searched for the upper-cased term
    EXPECT_EQ(texts("12a", 0, false), "");
    EXPECT_EQ(texts("12a", 0, true), "12a");
    // Relay mode 1 passes the rows with an adapter, mode 2 the rows without one, and mode 0 does
    // not look at the adapter.
    EXPECT_EQ(texts("", 1, false), "1200,4711");
    EXPECT_EQ(texts("", 2, false), "100,12a,4711-01");
    const auto items = filterList(list, "", 0, false);
    EXPECT_EQ(items[1].text, "1200  Steuerung ventil");
    EXPECT_EQ(items[1].listIndex, 1);
}

TEST(WerksdatenList, ChoosingAfterAFill)
{
    const auto list = sampleList();
    const auto all = filterList(list, "", 0, false);
    // The wanted part number wins over the earlier position. If it is missing, the earlier
    // position is used, limited to the last item, so 9 becomes 4 in a list of five. An empty list
    // gives -1, which means no choice.
    EXPECT_EQ(chooseItem(all, list, "4711", -1), 3);
    EXPECT_EQ(chooseItem(all, list, "nope", 1), 1);
    EXPECT_EQ(chooseItem(all, list, "nope", 9), 4);
    EXPECT_EQ(chooseItem({}, list, "4711", -1), -1);
    const auto relay = filterList(list, "", 1, false);
    // The relay list holds 1200 and 4711. The result 1 is a position among these two items, not an
    // index into the full list, where 4711 stands at 3.
    EXPECT_EQ(chooseItem(relay, list, "100", -1), 1) << "filtered out: the last item";
}

TEST(WerksdatenList, TypedSearch)
{
    const auto list = sampleList();
    // Empty text chooses the first row, and text without a match gives -1. From three characters
    // on the names are searched as well, which is why "kle" reaches "kleines Teil" and "kl" does
    // not.
    EXPECT_EQ(findProductByText(list, ""), 0);
    EXPECT_EQ(findProductByText(list, "471"), 3);
    EXPECT_EQ(findProductByText(list, "kl"), -1) << "two characters search part numbers only";
    EXPECT_EQ(findProductByText(list, "kle"), 2);
    EXPECT_EQ(findProductByText(list, "4711-01  Relais Platine B"), 3) << "rule (c) finds the shorter number first";
    EXPECT_EQ(findProductByText({}, "x"), -1);
    EXPECT_EQ(findProductIndex(list, "4711"), 3);
    // This lookup compares the whole number, so one trailing blank is enough to miss.
    EXPECT_EQ(findProductIndex(list, "4711 "), -1);
}

TEST(FactoryDataRules, PortNumberingFromTheHeaders)
{
    // The expected texts are German, so the language has to be set before the text is built.
    kivtest::profiles::language(1);
    // Numbers are given per line that names ports, not per name: PORT_A and PORT_B share a line
    // and both get 1, and PORT_C on the next line gets 2. The define line before them is not
    // counted.
    const QString s08 = "#define X 1\nPORT_A, PORT_B\nPORT_C\nint x;\n";
    const QString s12 = "PORT_AD0 PORT_LONGNAME,\n";
    const QString t = portBitInfoText(s08, s12);
    EXPECT_TRUE(t.startsWith("Zuordnung Port <-> Port_Nr für HCS08:\r\n\r\nPORT_A\t\t => \t1\r\nPORT_B\t\t => \t1\r\n"
                             "PORT_C\t\t => \t2\r\n"))
        << t.toStdString();
    // The second header starts again at 1. PORT_AD0 with eight characters is followed by one tab
    // and PORT_A with six by two, which keeps the arrows in one column.
    EXPECT_TRUE(t.contains("PORT_AD0\t => \t1\r\nPORT_LONGNAME\t => \t1\r\n")) << t.toStdString();
    EXPECT_TRUE(t.endsWith("Bit0 => 1 ... Bit7 => 8\r\n\r\nSW-Bootloader: Port_Nr=0 und Bit_Nr=0"));
    // One header that is not there empties the whole text, although the other one could be listed.
    EXPECT_EQ(portBitInfoText(s08, std::nullopt), QString());
}

TEST(FactoryDataRules, ModuleOnlyTexts)
{
    // The second argument is a bit mask for controller type 2: 5 is binary 101 and names CAN0 and
    // CAN2. Type 1 gives CAN0 even for an empty mask, and type 7 shows the bare number.
    EXPECT_EQ(canActiveText(2, 5), "CAN0, CAN2");
    EXPECT_EQ(canActiveText(2, 0), "");
    EXPECT_EQ(canActiveText(1, 0), "CAN0");
    EXPECT_EQ(canActiveText(7, 9), "9");
    EXPECT_EQ(ucTypeText(7), "n/a");
    WERKSDATEN_STR r;
    EXPECT_EQ(changeInfoText(r), "n/a: n/a");
}

// ---- the column conversions ----

class ColumnChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(1);
        kivtest::clearPromptHistory();
        // Each prompt takes the next scripted button, whatever kind of box it is, and gets its
        // default answer once the list is used up. The handler refers to this fixture, so TearDown
        // must remove it.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
            if (!answers.empty()) {
                a.button = answers.front();
                answers.erase(answers.begin());
            }
            return a;
        });
        resetProductionPort();
        kiv::wiring::wireFactoryProduction();
        // The port is copied after the wiring, so the functions not replaced below keep their
        // wired versions. Changes to the copy count only once it has been set again.
        FactoryProductionPort p = factoryProductionPort();
        // Pin 30 plays the pin the adapter lacks; the other pins are reported as present.
        p.checkPin = [](int16_t pin, int16_t) { return int16_t(pin == 30 ? 3 : 0); };
        // An empty adapter name is no error and gives index -1, which stands for no adapter. AD1
        // is the one known name, and other names return 3.
        p.adapterIndex = [](const QString& name, int16_t& index) {
            index = name.isEmpty() ? -1 : 0;
            return int16_t(name.isEmpty() || name == "AD1" ? 0 : 3);
        };
        p.checkSpecialRoutineTnr = [] {};
        setFactoryProductionPort(p);
        gSpecialRoutineTNR = QStringList{};
        CAN_Baud_Table_Init();
        gWerksdatenbank_Path = dir.path() + "/factory.sqlite";
        kiv::factorydb::operators::resetLabelGlobals();
        QString err;
        ASSERT_TRUE(labels.create(kivtest::factory::Backend::Sqlite, dir, "probatix", err)) << err.toStdString();
        gProbatixdatenbank_Path = labels.setting();
        // goodDb uses label type 1, and this row defines it. A failed assertion here ends SetUp,
        // and GoogleTest then skips the test body but still runs TearDown.
        ASSERT_TRUE(labels.insert("L_Definition", {{"L_Typ", 1}, {"DruckerTyp", 1}, {"L_Reihenfolge", 1},
                                                   {"L_Commands", "^XA"}, {"L_Var_Kenner", QVariant()}},
                                  err))
            << err.toStdString();
        ASSERT_TRUE(labels.insert("L_Var_Kenner_Def", {{"L_Var_Kenner", 12.0}, {"L_Var_Beschreibung", "KIV_TNR"}}, err))
            << err.toStdString();
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        resetProductionPort();
        kiv::wiring::wireFactoryProduction();
        kiv::factorydb::operators::resetLabelGlobals();
    }
    // A database column that passes every check.
    static FactoryDataColumn goodDb()
    {
        FactoryDataColumn c;
        c.tbSN = "0";
        c.field(&WD::Geraetetypnummer).text = "1";
        c.field(&WD::Port_nr).text = "0";
        c.field(&WD::Bit_nr).text = "0";
        c.field(&WD::Teilenummer).text = "A1";
        // The digits stand lowest first, so X, F, 7 is the 11-bit identifier 7F0 with the X in the
        // place of its last digit. The five upper boxes stay empty because an 11-bit identifier
        // has three digits.
        c.canId.digits = QStringList{"X", "F", "7", "", "", "", "", ""};
        c.canId.format = {true, false};
        c.field(&WD::Label_Typ).text = "1";
        c.field(&WD::Label_Anzahl).text = "1";
        c.cbTraceCodes = 1;
        return c;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& r : kivtest::promptHistory())
            t << r.text;
        return t;
    }
    std::vector<int> answers;
    kivtest::ScratchDir dir;
    kivtest::factory::TestStore labels;
};

TEST_F(ColumnChecks, NumberChecksRefuseAndReturnAtOnce)
{
    struct Case {
        const char* sn;
        const char* port;
        const char* bit;
        int16_t status;
        const char* message;
    };
    // The first row sits on the upper limits of serial number, port and bit and passes. The others
    // each break one limit or give no number. In the fourth row "1,5" is accepted as a serial
    // number, so the port is the value refused.
    const Case cases[] = {{"2147483647", "19", "8", 0, ""},
                          {"2147483648", "0", "0", 6, "Seriennummer muss zwischen 0-2147483647 liegen"},
                          {"", "0", "0", 6, "Seriennummer ist keine Zahl"},
                          {"1,5", "20", "0", 6, "Port-Nr muss zwischen 0-19 liegen"},
                          {"1", "0", "9", 6, "Bit-Nr muss zwischen 0-8 liegen"}};
    for (const auto& c : cases) {
        kivtest::clearPromptHistory();
        WERKSDATEN_STR rec;
        // goodDb would store A1 here, so "old" shows whether the record was touched before the
        // refusal.
        rec.Teilenummer = "old";
        rec.Liste = {{"A1", "", ""}};
        FactoryDataColumn col = goodDb();
        col.tbSN = c.sn;
        col.field(&WD::Port_nr).text = c.port;
        col.field(&WD::Bit_nr).text = c.bit;
        EXPECT_EQ(Load_Data_To_Struct(rec, 1, col), c.status) << c.sn << " " << texts().join("|").toStdString() << " " << (kivtest::promptHistory().empty() ? "" : kivtest::promptHistory().back().title.toStdString());
        if (c.status != 0) {
            ASSERT_EQ(texts().size(), 1) << c.sn;
            EXPECT_EQ(texts()[0], QString::fromUtf8(c.message));
            EXPECT_EQ(rec.Teilenummer, "old") << "nothing taken after a failed number";
        }
    }
    WERKSDATEN_STR rec;
    FactoryDataColumn col = goodDb();
    col.tbSN = "2,5";
    EXPECT_EQ(Load_Data_To_Struct(rec, 1, col), 0);
    EXPECT_EQ(rec.Seriennummer, 2) << "half to even";
}

TEST_F(ColumnChecks, RelayPinsAgainstTheAdapter)
{
    // The destination is written only when the whole pin list passes. "12,30" fails on its second
    // pin and leaves "keep" in place, although pin 12 is present.
    QString dest = "keep";
    EXPECT_EQ(Check_RM_Pin("12,30", dest, 0), 3);
    EXPECT_EQ(dest, "keep");
    EXPECT_TRUE(texts().last().startsWith("Pin-Nr 12,30 ist im Adapter"));
    EXPECT_EQ(Check_RM_Pin("5,abc", dest, -1), 6);
    EXPECT_TRUE(texts().last().startsWith("Fehler im String 5,abc."));
    EXPECT_EQ(Check_RM_Pin("70000", dest, 0), 3) << "outside 16 bits fails like a missing pin";
    EXPECT_EQ(Check_RM_Pin("70000", dest, -1), 0) << "without adapter only numbers count";
    EXPECT_EQ(dest, "70000");
    // An empty pin list is valid and clears the destination.
    EXPECT_EQ(Check_RM_Pin("", dest, 0), 0);
    EXPECT_EQ(dest, "");
}

TEST_F(ColumnChecks, HwBlGroundWithoutPinAndLabels)
{
    WERKSDATEN_STR rec;
    rec.Liste = {{"A1", "", ""}};
    FactoryDataColumn col = goodDb();
    // The ground option needs a HW-BL pin, and goodDb has none. The ground pin itself is filled
    // in, so the single message must come from the missing HW-BL pin.
    col.field(&WD::RelMatrix_P_HW_BL_GND).checked = true;
    col.field(&WD::RelMatrix_P_GND).text = "12";
    EXPECT_EQ(Load_Data_To_Struct(rec, 1, col), 6);
    EXPECT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("HW-BL-Pin existiert"));

    kivtest::clearPromptHistory();
    col = goodDb();
    // Types and counts are paired by position between the semicolons: two types against one count
    // is refused with status 3.
    col.field(&WD::Label_Typ).text = "1;2";
    col.field(&WD::Label_Anzahl).text = "2";
    EXPECT_EQ(Load_Data_To_Struct(rec, 1, col), 3);
    EXPECT_TRUE(texts().last().endsWith("Ungleiche Anzahl von Labeltyp (2) und Label Anzahl (1)")) << texts().last().toStdString();

    kivtest::clearPromptHistory();
    col = goodDb();
    col.field(&WD::Label_Typ).text = "";
    rec.Label_Typ = "old";
    EXPECT_NE(Load_Data_To_Struct(rec, 1, col), 0);
    EXPECT_TRUE(texts().last().startsWith("Fehler bei Labeltyp oder Label Anzahl:\r\n"));
    EXPECT_EQ(rec.Label_Typ, "old");
}

TEST_F(ColumnChecks, ReferencesAndTheOwnNumber)
{
    WERKSDATEN_STR rec;
    rec.Liste = {{"4711", "", ""}, {"4712", "", ""}};
    FactoryDataColumn col = goodDb();
    col.field(&WD::PEMicro_Image).text = "4711A;4712";
    kivtest::clearPromptHistory();
    Load_Data_To_Struct(rec, 1, col);
    for (const auto& t : texts())
        EXPECT_FALSE(t.contains("bei PEMicro Image")) << "4711A is looked up as 4711: " << t.toStdString();

    kivtest::clearPromptHistory();
    // "NO" raises no message ahead of the two expected ones. Unlike the number checks, the
    // reference checks go on after a finding, so one call reports both the own number and the
    // unknown 9999, in field order.
    col.field(&WD::PEMicro_Image).text = "NO";
    col.field(&WD::Multiplex_Type).text = "A1";   // the module's own, not yet stored number
    col.field(&WD::Sleep_Type).text = "9999";
    EXPECT_EQ(Load_Data_To_Struct(rec, 1, col), 3);
    ASSERT_GE(texts().size(), 2);
    EXPECT_TRUE(texts()[0].contains("A1 bei Multiplex Type ist die gleiche Teilenummer"));
    EXPECT_TRUE(texts()[1].contains("9999 bei Sleep Type wurde nicht gefunden"));
}

TEST_F(ColumnChecks, ShowingARecordNormalisesAndFlags)
{
    WERKSDATEN_STR rec;
    // This identifier does not fit into 11 bits, so the type 1 given with it is corrected to 2.
    // The correction is made in the record itself, not just in the column, which is why rec is
    // checked after the call.
    rec.Bootloader_ID = 0x1FFFFFF0;
    rec.Bootloader_ID_ext = 1;
    rec.Bootloader_ID_NIBBLE = 0;
    rec.Baudrate = 999;
    rec.COP_Timeout = 12;
    rec.Bootloader_CAN_Bus = 5;
    rec.uC_Type = 2;
    rec.HW_CAN_Active = 5;
    FactoryDataColumn col;
    Load_Struct_To_Data(rec, 0, col);
    EXPECT_EQ(rec.Bootloader_ID_ext, 2);
    EXPECT_EQ(col.canId.digits.mid(0, 8).join(""), "XFFFFFF1");
    EXPECT_TRUE(col.cues.baudUnknown);
    EXPECT_EQ(col.cbCOPTimeout, 0);
    EXPECT_EQ(col.cbBLCANBus, 0);
    EXPECT_EQ(col.tbHW_CAN_Active, "CAN0, CAN2");

    WERKSDATEN_STR db;
    db.Bootloader_ID = 0x7F0;
    // The stored values 9 and 9 come back as nibble 7 and trace code 1. A trace code corrected
    // this way is not marked red, while a stored 0 is marked further down.
    db.Bootloader_ID_NIBBLE = 9;
    db.Trace_Codes = 9;
    db.Label_Anzahl = "2;0";
    db.RelMatrix_Adapter = "UNKNOWN";
    db.Baudrate = gCanBaudTable[4].Nr;
    FactoryDataColumn dcol;
    Load_Struct_To_Data(db, 1, dcol);
    EXPECT_EQ(db.Bootloader_ID_NIBBLE, 7);
    EXPECT_EQ(db.Trace_Codes, 1);
    EXPECT_FALSE(dcol.cues.traceCodesRed);
    EXPECT_TRUE(dcol.cues.labelCountRed);
    EXPECT_TRUE(dcol.cues.rmAdapterRed);
    EXPECT_EQ(dcol.rmAdapterItem, -1);
    EXPECT_FALSE(dcol.cues.baudUnknown);
    EXPECT_EQ(dcol.lbInfo, "n/a: n/a");
    // The semicolon at the end does not count as an empty entry, whereas the zero in "2;0" turned
    // the count red.
    db.Label_Anzahl = "2;1;";
    db.Trace_Codes = 0;
    Load_Struct_To_Data(db, 1, dcol);
    EXPECT_FALSE(dcol.cues.labelCountRed);
    EXPECT_TRUE(dcol.cues.traceCodesRed);
}

TEST_F(ColumnChecks, ModuleSideDerivesHwBlFromPortAndBit)
{
    WERKSDATEN_STR rec;
    FactoryDataColumn col = goodDb();
    // Read from the highest digit down this is 1FFFFFFX, and the X counts as 0 in the stored
    // identifier 0x1FFFFFF0.
    col.canId.digits = QStringList{"X", "F", "F", "F", "F", "F", "F", "1"};
    col.canId.format = {false, true};
    col.tbResetCounter = "3";
    col.tbResetReason = {"0", "1", "2", "3", "4"};
    col.field(&WD::Port_nr).text = "3";
    col.field(&WD::Bit_nr).text = "0";
    EXPECT_EQ(Load_Data_To_Struct(rec, 0, col), 0);
    EXPECT_EQ(rec.HW_BL_active, 0);
    EXPECT_EQ(rec.Bootloader_ID, 0x1FFFFFF0);
    EXPECT_EQ(rec.Bootloader_ID_ext, 2);
    // The module side has no box of its own for this flag in play: port 3 with bit 0 gives 0, and
    // port 3 with bit 2 gives 1.
    col.field(&WD::Bit_nr).text = "2";
    EXPECT_EQ(Load_Data_To_Struct(rec, 0, col), 0);
    EXPECT_EQ(rec.HW_BL_active, 1);
    EXPECT_EQ(rec.ResetReason[4], 4);
}

} // namespace
