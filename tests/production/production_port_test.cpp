// What the other subsystems use of production: the text rules, the order event record and
// the adapter table, and the forms that only record their calls until the window exists.
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/relay_matrix_rules.h"
#include "production/relaymatrix/relay_matrix.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"

#include <gtest/gtest.h>

namespace {

// Pins down what other subsystems rely on from production: two text parsers, checked through
// parameter tables, and the port's adapter, edit, routine and order-event calls. The parsers
// return 0 on success and 3 on bad input, with the result in a reference argument. The port tests
// share global state, so their fixture resets globals, log, settings and port first and answers
// prompts by script.
struct CanTypeCase {
    const char* text;
    int16_t result;
    int16_t number;
};
// GoogleTest finds this overload by its name and signature and shows the text of a failing case
// instead of raw bytes.
void PrintTo(const CanTypeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CanType : public ::testing::TestWithParam<CanTypeCase> {};

TEST_P(CanType, TextsAndDigits)
{
    // 77 is no valid type number, so finding it again proves that a refused text leaves the
    // argument alone.
    int16_t n = 77;
    EXPECT_EQ(RelaisMatrix_Get_CAN_Type(QString::fromLatin1(GetParam().text), n), GetParam().result);
    EXPECT_EQ(n, GetParam().number);
}

// An empty text is accepted and gives -1, meaning no type. Names are case-sensitive, and digits
// count only as whole numbers from 0 to 2, so "3" and "1.5" are refused.
INSTANTIATE_TEST_SUITE_P(Table, CanType,
                         ::testing::Values(CanTypeCase{"", 0, -1}, CanTypeCase{"CAN_HS", 0, 0}, CanTypeCase{"CAN_LS", 0, 1},
                                           CanTypeCase{"CAN_SW", 0, 2}, CanTypeCase{"0", 0, 0}, CanTypeCase{"2", 0, 2},
                                           CanTypeCase{"can_hs", 3, 77}, CanTypeCase{"3", 3, 77},
                                           CanTypeCase{"1.5", 3, 77}, CanTypeCase{"x", 3, 77}));

struct LabelArrCase {
    const char* text;
    int16_t result;
    // Compared only when the result is 0; after a failure the content of the vector is left open.
    std::vector<int32_t> values;
    const char* error;
};
void PrintTo(const LabelArrCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LabelArr : public ::testing::TestWithParam<LabelArrCase> {};

TEST_P(LabelArr, SplitsNumbers)
{
    // Five old entries go in, so a parser that appended to the vector or overwrote only its front
    // would fail.
    std::vector<int32_t> v{9, 9, 9, 9, 9};
    QString err;
    EXPECT_EQ(Get_Label_Arr(QString::fromLatin1(GetParam().text), ";", v, err), GetParam().result);
    EXPECT_EQ(err, QString::fromUtf8(GetParam().error));
    if (GetParam().result == 0)
        EXPECT_EQ(v, GetParam().values);
}

// A trailing separator adds no entry, but an empty piece in the middle is an error. Halves go to
// the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 99999999999 is above the int32 limit of
// 2147483647 and is reported as not numeric.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelArr,
    ::testing::Values(LabelArrCase{"1;2;", 0, {1, 2}, ""}, LabelArrCase{"7", 0, {7}, ""},
                      LabelArrCase{"1; 2 ;3", 0, {1, 2, 3}, ""}, LabelArrCase{"2.5;3.5", 0, {2, 4}, ""},
                      LabelArrCase{";", 3, {}, "Keine Angabe im Label-String für 'Get_Label_Arr()'"},
                      LabelArrCase{"", 3, {}, "Keine Angabe im Label-String für 'Get_Label_Arr()'"},
                      LabelArrCase{"1;a;2", 3, {}, "Kein numerischer Wert im Label-String 1;a;2 bei a"},
                      LabelArrCase{"1;;2", 3, {}, "Kein numerischer Wert im Label-String 1;;2 bei "},
                      LabelArrCase{"99999999999", 3, {}, "Kein numerischer Wert im Label-String 99999999999 bei 99999999999"}));

class ProductionSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::production::resetProductionGlobals();
        kiv::production::resetProductionLog();
        kiv::settings::resetSettings();
        resetProductionPort();
        kivtest::clearPromptHistory();
        // Prompts get their default answer at once, so no test waits for a click; the history
        // still records them.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        resetProductionPort();
    }
};

TEST_F(ProductionSeam, TheAdapterTableIsTheRelayMatrixOwnAndTheWindowFormsRecord)
{
    kiv::relaymatrix::resetRelayMatrix();
    ProductionPort& p = productionPort();
    EXPECT_EQ(p.initAdapterCfg(), 0);
    EXPECT_EQ(p.adapterComboEntries(),
              (QStringList{"", "RELAIS_9", "MOLEX_22", "MOLEX_18", "TYCO_14", "FCI_24", "TYCO_42"}));
    EXPECT_EQ(p.canTypeComboEntries(), (QStringList{"", "CAN_HS", "CAN_LS", "CAN_SW"}));
    int16_t index = 5;
    EXPECT_EQ(p.shared.adapterIndex("", index), 0);
    EXPECT_EQ(index, -1);
    index = 5;
    // An unknown name returns 3 and keeps the old index, whereas the empty name above succeeds and
    // sets -1.
    EXPECT_EQ(p.shared.adapterIndex("RM_A", index), 3);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(p.shared.adapterIndex("TYCO_14", index), 0);
    // The index does not count the empty first combo entry: TYCO_14 is entry 4 of the list but
    // adapter 3.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(p.shared.checkPin(3, 1), 3);
    EXPECT_EQ(p.shared.checkPin(12, 1), 0);
    QString overview = "x";
    EXPECT_NE(p.shared.pinOverview("RM_A", overview), 0);
    EXPECT_EQ(overview, "x");
    QString tnr = "4711";
    p.shared.updateProductList(1, 0, tnr);
    p.shared.setAuthorityMode(false, 0);
    EXPECT_EQ(tnr, "4711");   // no production window: nothing to update
}

TEST_F(ProductionSeam, EditButtonOpensInFaModeAndClosesOnTheNextClick)
{
    gFA_Mode = 1;
    gFA.Teilenummer = "123456";
    productionPort().editClick();
    EXPECT_EQ(EditOpen, 1);
    EXPECT_EQ(gWerksdatenTNR, "123456");
    // The second click closes the editor although FA mode and the order are unchanged, so the call
    // works as a toggle on EditOpen.
    productionPort().editClick();
    EXPECT_EQ(EditOpen, 0);
    gFA_Mode = 0;
    // Outside FA mode a click leaves the editor closed.
    productionPort().editClick();
    EXPECT_EQ(EditOpen, 0);
}

TEST_F(ProductionSeam, SpecialRoutineListNeedsThreeNumbers)
{
    // Two numbers are one too few, so the list is refused with a prompt and not marked as built;
    // that is why the corrected setting below is still read.
    gProductionSpecialRoutineTNR = "1,2";
    productionPort().shared.checkSpecialRoutineTnr();
    EXPECT_EQ(gSpecialRoutineListOk, 0);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, "Achtung: Für die Special Routines gibt es mehr Nummern als Enum-Werte!");
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Special_Routines_Check_TNR");
    gProductionSpecialRoutineTNR = "111,222,333";
    productionPort().shared.checkSpecialRoutineTnr();
    EXPECT_EQ(gSpecialRoutineTNR, (QStringList{"111", "222", "333"}));
    gProductionSpecialRoutineTNR = "9";
    productionPort().shared.checkSpecialRoutineTnr();  // built once
    // A single number would be refused if it were parsed again; the old three entries and the
    // unchanged prompt count show that the setting was not looked at.
    EXPECT_EQ(gSpecialRoutineTNR.size(), 3);
    EXPECT_EQ(kivtest::promptHistory().size(), 1u);
}

TEST_F(ProductionSeam, OrderEventCarriesTheCurrentOrder)
{
    gUser.Name = "Eva Muster";
    gVA.VA_Artikelnummer = "VA1";
    gVA.Artikelbezeichnung = "Modul";
    // Above the int16 limit of 32767, so the status text would show a wrong number if the quantity
    // were narrowed on the way.
    gVA.Auftrag.MENG = 40000;
    gVA.Programmed_Count = 3;
    PRODUCTION_LOG_STR r;
    r.order_number = "stale";
    Production_Log_Fill_Order(r, 0, 2, 15, 0);
    // No order number is set, so the placeholder replaces the stale value instead of leaving it.
    EXPECT_EQ(r.order_number, "VAxxxxxx");
    EXPECT_EQ(r.module_number, "VA1");
    EXPECT_EQ(r.module_name, "Modul");
    EXPECT_EQ(r.status_text, "3 / 40000 [ProgBox=OFF]");
    EXPECT_EQ(r.order_user, "Eva Muster");
    gFA.Fertigungsauftrag = "FA42";
    gFA.Teilenummer = "123456";
    gFA.Bezeichnung = "Platine";
    gFA.Stueck = 10;
    gFA.Stueck_Geloggt = 4;
    gProductionProgBoxActive = 1;
    Production_Log_Fill_Order(r, 1, 3, 40, 1);
    EXPECT_EQ(r.order_number, "FA42");
    // From here the values come from gFA, although gVA is still filled: 4 logged of 10 pieces.
    EXPECT_EQ(r.module_number, "123456");
    EXPECT_EQ(r.status_text, "4 / 10 [ProgBox=ON]");
    EXPECT_EQ(r.log_category, 1);
    Production_Log_Fill(r, 0, 1, 1, "");
    // Filling the same record without an order empties the number, so FA42 cannot slip into a
    // later event. The user stays although an empty name is passed.
    EXPECT_EQ(r.order_number, "");
    EXPECT_EQ(r.order_user, "Eva Muster");
}

} // namespace
