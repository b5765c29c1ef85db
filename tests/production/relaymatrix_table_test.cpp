// The relay matrix without a bus: the adapter table and its look-ups, the pin overview,
// relay numbering, the reply check, a product's wiring and the guarded queue.
#include "production/relaymatrix/relay_matrix.h"
#include "production/relaymatrix/relay_matrix_modes.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "tests/common/all_state.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Each test gets reset state, an empty prompt history and a freshly built adapter table. A failed
// build in SetUp is fatal, so googletest skips the test body instead of running it on an empty
// table.
class RelayTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::clearPromptHistory();
        // Messages raised by the code get their default answer here, and tests read what was shown
        // from the prompt history afterwards.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        ASSERT_EQ(RelaisMatrix_Init_Adapter_Cfg(), 0);
    }
    // The handler is global, so it is removed here and does not stay in force for whatever test
    // runs next.
    void TearDown() override { kiv::prompt::clearScriptedHandler(); }
};

// Pins the order of the table, because the other tests address adapters by index: 0 is RELAIS_9, 1
// MOLEX_22, 2 MOLEX_18, 3 TYCO_14, 4 FCI_24 and 5 TYCO_42. Moving a row shifts these numbers.
TEST_F(RelayTable, SixAdaptersInTableOrderAndCombos)
{
    // The leading empty entry stands for no adapter, so six adapters give seven entries and a
    // combo row is the table index plus one.
    EXPECT_EQ(kiv::relaymatrix::adapterComboEntries(),
              (QStringList{"", "RELAIS_9", "MOLEX_22", "MOLEX_18", "TYCO_14", "FCI_24", "TYCO_42"}));
    QComboBox a, t;
    // The stale entry shows that filling replaces the content: appending would give a count of 8,
    // not 7.
    a.addItem("old");
    RelaisMatrix_Fill_Adapter_Combo(&a);
    RelaisMatrix_Fill_CAN_Type_Combo(&t);
    EXPECT_EQ(a.count(), 7);
    EXPECT_EQ(a.itemText(0), "");
    EXPECT_EQ(a.itemText(6), "TYCO_42");
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.itemText(3), "CAN_SW");
    const RelayMatrixState& s = rmState();
    // MOLEX_18 counts 22 pins here despite its name, so the upper limit for a pin comes from this
    // field and not from the number in the name.
    const int16_t pins[6] = {9, 22, 22, 14, 24, 42};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.AdapterCfg[size_t(i)].Pins, pins[i]) << i;
    EXPECT_EQ(s.AdapterCfg[4].Variants, (QStringList{"Noxil PRO WP", "Noxil WP"}));
    // Pin is indexed by the pin number itself, not from 0, and Signals has one entry per variant
    // in the order of Variants.
    EXPECT_EQ(s.AdapterCfg[4].Pin[15].Bus, 1);
    EXPECT_EQ(s.AdapterCfg[4].Pin[15].Signals, (QStringList{"B7 GND", "(DI_VREF)"}));
    EXPECT_EQ(RelaisMatrix_Init_Adapter_Cfg(), 0) << "a second call returns at once";
}

struct LookupCase {
    const char* name;
    int16_t result;
    int16_t index;   // after the call, starting from 9
};

// The empty name counts as a valid choice and gives index -1 with result 0. A name that is not
// found gives 3 and leaves the caller's index alone. Neither case nor a trailing blank is
// forgiven.
TEST_F(RelayTable, AdapterLookUpsCompareWithCase)
{
    const LookupCase cases[] = {{"", 0, -1}, {"RELAIS_9", 0, 0}, {"MOLEX_18", 0, 2}, {"TYCO_42", 0, 5},
                                {"molex_22", 3, 9}, {"MOLEX_22 ", 3, 9}, {"UNKNOWN", 3, 9}};
    for (const LookupCase& c : cases) {
        // 9 is neither a table index (0 to 5) nor the -1 of the empty name, so finding it
        // afterwards proves the call wrote nothing.
        int16_t index = 9;
        EXPECT_EQ(RelaisMatrix_Get_Adapter_Index(QString::fromLatin1(c.name), index), c.result) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

// A pin passes only if the adapter exists, the number is in its range and the pin is wired to a
// bus.
TEST_F(RelayTable, PinChecksAgainstTheAdapters)
{
    struct Case {
        int16_t pin, adapter, result;
    };
    // Pin 20 passes on adapter 2, which has 22 pins, but fails on adapter 3, which ends at 14. Pin
    // 22 on adapter 1 is in range yet refused, because it has no bus. Adapters -1 and 6 lie just
    // outside the six rows.
    const Case cases[] = {{20, 2, 0}, {3, 2, 3}, {20, 3, 3}, {1, 0, 0}, {9, 0, 0}, {10, 0, 3},
                          {0, 1, 3},  {22, 1, 3}, {33, 5, 0}, {42, 5, 3}, {1, -1, 3}, {1, 6, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(RelaisMatrix_Check_Pin(c.pin, c.adapter), c.result) << c.pin << " on " << c.adapter;
}

TEST_F(RelayTable, OverviewOfMolex22)
{
    // A failed call must leave the caller's text as it was, so the marker has to survive the
    // lower-case name.
    QString text = "unchanged";
    EXPECT_EQ(RelaisMatrix_Pin_Overview("molex_22", text), 3);
    EXPECT_EQ(text, "unchanged");
    ASSERT_EQ(RelaisMatrix_Pin_Overview("MOLEX_22", text), 0);
    QStringList lines = text.split("\r\n");
    // Every line ends in CR LF, so the split leaves an empty piece after the last one. Taking it
    // off here keeps the later count at 22 rows.
    ASSERT_EQ(lines.takeLast(), "");
    EXPECT_EQ(lines[0], "Übersicht der verfügbaren Pins des Adapters MOLEX_22:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Pin-Nr\tBus\tNoxil");
    // With the three heading lines cut off, row p - 1 belongs to pin p.
    lines = lines.mid(3);
    ASSERT_EQ(lines.size(), 22);
    // 13 of the 22 pins have no bus and print only a dash. The other 9 are as many as the rows of
    // a pinning string.
    const QList<int> unwired{3, 4, 5, 6, 11, 14, 15, 16, 17, 18, 19, 21, 22};
    for (int p = 1; p <= 22; ++p) {
        if (unwired.contains(p))
            EXPECT_EQ(lines[p - 1], QString::number(p) + "\t-");
        else
            EXPECT_NE(lines[p - 1], QString::number(p) + "\t-");
    }
    // The line reads pin, bus, signal: pin 7 sits on bus 7, but pin 12 sits on bus 3, so the two
    // numbers must not be mixed up.
    EXPECT_EQ(lines[6], "7\t7\tANA0 HW-BL");
    EXPECT_EQ(lines[11], "12\t3\tB+/30-1");
}

// The columns are lined up with tabs. A variant name too long for one tab stop widens its column
// in the pin rows, while the heading line itself keeps single tabs.
TEST_F(RelayTable, OverviewWidensAfterShortSignalsUnderLongVariants)
{
    QString text;
    ASSERT_EQ(RelaisMatrix_Pin_Overview("RELAIS_9", text), 0);
    const QStringList lines = text.split("\r\n");
    EXPECT_EQ(lines[2], "Pin-Nr\tBus\tRondel-C.\tKEST-C.\tCAN-QV\tQuelt-Gateway");
    // "Rondel-C." is longer than 7: the next cell gets two tabs; "KEST-C." is 7 long: one.
    EXPECT_EQ(lines[3], "1\t1\tX\t\tX\tX\tCAN2-H");
    // The first variant, "Noxil PRO WP", has 12 characters, so its column is widened. Both the 6
    // characters of "B7 GND" and the 8 of "C5 CAN-L" are followed by two tabs.
    ASSERT_EQ(RelaisMatrix_Pin_Overview("FCI_24", text), 0);
    EXPECT_TRUE(text.contains("15\t1\tB7 GND\t\t(DI_VREF)\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("21\t5\tC5 CAN-L\t\t(A_IN2)\r\n"));
}

// One damaged table row with the exact message it must raise; the row holds the pinning string,
// the variants, the adapter name and the pin count.
struct BrokenCase {
    const char* what;
    RELAISMATRIX_ADAPTER_STR row;
    const char* message;
};

TEST_F(RelayTable, BrokenRowsStopTheTableWithTheirMessage)
{
    // A pinning string is a run of bus, pin, signal triples, nine in all, with the bus rising from
    // row to row. In the third case the buses run 1, 2, 4, 3, and the message names row 3, which
    // holds the 4, not row 4, where the number falls.
    const BrokenCase cases[] = {
        {"eight rows", {"1,1,A,2,2,B,3,3,C,4,4,D,5,5,E,6,6,F,7,7,G,8,8,H", "V", "BAD", 9},
         "Der Pinning-String der Relaismatrix für BAD ist ungültig, da er nicht genau 9 Zeilen enthält!"},
        {"letter as pin", {"1,1,A,2,x,B,3,3,C,4,4,D,5,5,E,6,6,F,7,7,G,8,8,H,9,9,I", "V", "BAD", 9},
         "Im Pinning-String der Relaismatrix für BAD sind nicht numerische Werte in Zeile 2!"},
        {"bus out of order", {"1,1,A,2,2,B,4,3,C,3,4,D,5,5,E,6,6,F,7,7,G,8,8,H,9,9,I", "V", "BAD", 9},
         "Im Pinning-String der Relaismatrix für BAD ist die erste Spalte in Zeile 3 nicht aufsteigend!"},
        {"pin past the adapter", {"1,1,A,2,2,B,3,3,C,4,4,D,5,5,E,6,6,F,7,7,G,8,8,H,9,12,I", "V", "BAD", 9},
         "Im Pinning-String der Relaismatrix für BAD liegt der Pin in Zeile 9 nicht zwischen 1 - 9!"},
    };
    for (const BrokenCase& c : cases) {
        // SetUp has already built a good table. Without this reset, AdapterCfgReady could still
        // come from that build and not from the broken rows.
        kiv::relaymatrix::resetRelayMatrix();
        kivtest::clearPromptHistory();
        std::vector<RELAISMATRIX_ADAPTER_STR> rows = kiv::relaymatrix::builtInAdapters();
        // Only the fourth row is replaced, so three good rows come before the bad one. The table
        // must still not count as ready: one bad row spoils the whole build.
        rows[3] = c.row;
        EXPECT_EQ(kiv::relaymatrix::initAdapterCfgFrom(rows), 5) << c.what;
        // Exactly one message is expected, so the build stops at the first fault and does not go
        // on to report later rows.
        ASSERT_EQ(kivtest::promptHistory().size(), 1u) << c.what;
        EXPECT_EQ(kivtest::promptHistory()[0].text, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(kivtest::promptHistory()[0].title, "RelaisMatrix_Init_Adapter_Cfg");
        EXPECT_EQ(rmState().AdapterCfgReady, 0) << c.what;
    }
    kiv::relaymatrix::resetRelayMatrix();
    EXPECT_EQ(RelaisMatrix_Init_Adapter_Cfg(), 0) << "a failed build is tried again";
}

// The relay number picks the bit in the request frame, so a wrong number here would switch a
// different line in the box.
TEST_F(RelayTable, RelayNumbersAndFrameBytes)
{
    struct Case {
        int16_t com, bus, result, relay;
    };
    // The relay is row * 9 + bus - 1, where COM 1 to 6 have the rows 1, 3, 5, 0, 2, 4. COM 3 bus 9
    // gives 5 * 9 + 8 = 53, the highest, and COM 4 bus 1 gives 0. An invalid COM or bus leaves the
    // -7 untouched.
    const Case cases[] = {{3, 9, 0, 53}, {4, 1, 0, 0}, {1, 1, 0, 9}, {2, 1, 0, 27}, {5, 9, 0, 26}, {6, 5, 0, 40},
                          {0, 1, 3, -7}, {7, 1, 3, -7}, {1, 0, 3, -7}, {1, 10, 3, -7}};
    for (const Case& c : cases) {
        int16_t k = -7;
        EXPECT_EQ(RelaisMatrix_Relay_Index(c.com, c.bus, k), c.result) << c.com << "/" << c.bus;
        EXPECT_EQ(k, c.relay) << c.com << "/" << c.bus;
    }
    // COM 3 bus 9: frame byte 7 value 32; COM 4 bus 1: byte 1 value 1; COM 1 bus 1: byte 2 value 2.
    auto queued = [](int16_t com, int16_t bus) {
        // Each request starts from an empty queue. Otherwise COM 4 and COM 1 would both stand on
        // bus 1, which the guard treats as CAN_H against GND.
        RelaisMatrix_Clear_State();
        QString e;
        rmState().ProductReady = 1;
        EXPECT_EQ(RelaisMatrix_Queue(com, bus, e), 0) << e.toStdString();
        return rmState().RelayState;
    };
    // Relay k sits in byte k / 8, bit k % 8: 53 / 8 is 6 with 5 left over, and 1 << 5 is 32. Index
    // 6 here is frame byte 7, because byte 0 carries the mode.
    EXPECT_EQ(queued(3, 9)[6], 32);
    EXPECT_EQ(queued(4, 1)[0], 1);
    EXPECT_EQ(queued(1, 1)[1], 2);
}

// Byte 0 of request and reply is the mode; bytes 1 to 7 are the relay bits, or the LED mask in
// byte 1.
struct ReplyCase {
    const char* what;
    std::array<uint8_t, 8> request;
    std::array<uint8_t, 8> reply;
    int16_t result;
};

// A reply is judged against its request: 0 means the matrix did what was asked, 6 means it did
// not.
TEST_F(RelayTable, ReplyCheck)
{
    // The mode must be echoed first. Modes 2 and 3 need every requested bit set and allow more: 9
    // contains the requested 8. Mode 0 needs all bytes zero. Mode 1 needs the requested bits off:
    // 3 still contains 2, but 1 does not. Modes 4 and 5 do the same for LEDs on and off and look
    // at byte 1 alone, so 14 against 2 fails and 14 against 1 passes.
    const ReplyCase cases[] = {
        {"echo differs", {2, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}, 6},
        {"mode 2 bit missing", {2, 0, 8, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}, 6},
        {"mode 2 more bits", {2, 0, 8, 0, 0, 0, 0, 0}, {2, 255, 9, 0, 0, 0, 0, 1}, 0},
        {"mode 3 like 2", {3, 1, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}, 6},
        {"mode 0 any byte", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 4}, 6},
        {"mode 0 clean", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"mode 1 still on", {1, 0, 0, 2, 0, 0, 0, 0}, {1, 0, 0, 3, 0, 0, 0, 0}, 6},
        {"mode 1 others on", {1, 0, 0, 2, 0, 0, 0, 0}, {1, 9, 0, 1, 0, 0, 0, 0}, 0},
        {"mode 5 led still on", {5, 14, 0, 0, 0, 0, 0, 0}, {5, 2, 0, 0, 0, 0, 0, 0}, 6},
        {"mode 5 rest ignored", {5, 14, 0, 0, 0, 0, 0, 0}, {5, 1, 7, 7, 7, 7, 7, 7}, 0},
        {"mode 4 led off", {4, 8, 0, 0, 0, 0, 0, 0}, {4, 2, 0, 0, 0, 0, 0, 0}, 6},
        {"mode 4 rest ignored", {4, 8, 0, 0, 0, 0, 0, 0}, {4, 8, 0, 0, 0, 0, 0, 9}, 0},
    };
    for (const ReplyCase& c : cases) {
        CAN_Message q, a;
        for (int i = 0; i < 8; ++i) {
            q.DATA[i] = c.request[size_t(i)];
            a.DATA[i] = c.reply[size_t(i)];
        }
        EXPECT_EQ(RelaisMatrix_Check_Reply(q, a), c.result) << c.what;
    }
}

// The six COM lists of a product.
QStringList lists(const char* gnd, const char* v12, const char* v24, const char* canH = "", const char* canL = "",
                  const char* canGnd = "")
{
    // The position is the COM number less one, which makes CAN_GND COM 6. Lists left out stay as
    // empty strings, so the result has the six entries the product set-up insists on.
    return {gnd, v12, v24, canH, canL, canGnd};
}

// The texts as they come from a product record, with the result and the message they must lead to.
struct ProductCase {
    const char* what;
    const char* adapter;
    const char* canType;
    const char* hwBl;
    QStringList pins;
    int16_t result;
    const char* error;   // "" none
};

// Setting up a product checks names, numbers and ranges only. Conflicts between pins and pins
// without a bus come to light later, when the relays are queued.
TEST_F(RelayTable, ProductWiringBadInput)
{
    // Where both a list and the HW-BL text are wrong, the HW-BL message is the one left, so
    // checking goes on after the first fault and the later text wins. Pin 3 of MOLEX_22 has no bus
    // but lies within 1 to 22, so it is accepted here.
    const ProductCase cases[] = {
        {"good", "MOLEX_22", "CAN_HS", "7", lists("1", "12", "", "9", "10"), 0, ""},
        {"unknown adapter", "NOPE", "", "", lists("1", "", ""), 3, "Matrix Adapter NOPE nicht gefunden!"},
        {"adapter in lower case", "molex_22", "", "", lists("1", "", ""), 3, "Matrix Adapter molex_22 nicht gefunden!"},
        {"five lists", "MOLEX_22", "", "", QStringList{"1", "", "", "", ""}, 3,
         "Feld der Matrix-Pins entspricht nicht der übergebenen Feldgröße Str_Pins()"},
        {"letter in a list", "MOLEX_22", "", "", lists("1,a", "", ""), 3, "Fehler im String 1,a: Wert a ist nicht numerisch!"},
        {"pin past the adapter", "TYCO_14", "", "", lists("", "15", ""), 3, "Fehler im String 15: Pin-Nr muss zwischen 1 - 14 liegen!"},
        {"pin 0", "TYCO_14", "", "", lists("0", "", ""), 3, "Fehler im String 0: Pin-Nr muss zwischen 1 - 14 liegen!"},
        {"HW-BL not a number", "MOLEX_22", "", "x", lists("1", "12", ""), 3,
         "Fehler im String HW-BL x: Wert x ist nicht numerisch!"},
        {"HW-BL out of range", "MOLEX_22", "", "23", lists("1", "12", ""), 3,
         "Fehler im String HW-BL 23: Pin-Nr muss zwischen 1 - 22 liegen!"},
        {"HW-BL without supply", "MOLEX_22", "", "7", lists("1", "", ""), 3,
         "Fehler beim HW-BL 7: Es sind weder Pins für 12V- noch für 24V-Spannung vorhanden."},
        {"HW-BL message replaces the list's", "MOLEX_22", "", "x", lists("1,a", "12", ""), 3,
         "Fehler im String HW-BL x: Wert x ist nicht numerisch!"},
        {"unwired pin accepted here", "MOLEX_22", "", "", lists("3", "", ""), 0, ""},
    };
    for (const ProductCase& c : cases) {
        QString err;
        EXPECT_EQ(RelaisMatrix_Init_Product_Pins(c.adapter, c.canType, c.hwBl, 0, c.pins, err), c.result) << c.what;
        EXPECT_EQ(err, QString::fromUtf8(c.error)) << c.what;
        // The good case comes first and sets the flag, so the cases after it also show that a
        // failed set-up takes readiness away again.
        EXPECT_EQ(rmState().ProductReady, c.result == 0 ? 1 : 0) << c.what;
    }
}

// Checks what a successful set-up stores, since the connect modes work from these fields and not
// from the product record.
TEST_F(RelayTable, ProductState)
{
    QString err;
    // The CAN type is given as the digit 2, which must end up the same as the name CAN_SW in the
    // loop below.
    ASSERT_EQ(RelaisMatrix_Init_Product_Pins("FCI_24", "2", "11", 1, lists("15", "8", "9", "12", "21"), err), 0);
    const RelayMatrixState& s = rmState();
    EXPECT_EQ(s.AdapterIndex, 4);
    EXPECT_EQ(s.CanType, 2);
    EXPECT_EQ(s.HwBlPin, 11);
    EXPECT_EQ(s.HwBlGnd, 1);
    EXPECT_EQ(s.HwBlSupplyCom, 3) << "24 V pins feed the bootloader pin even with 12 V pins";
    EXPECT_EQ(s.ComPins[0].Pins, std::vector<int16_t>{15});
    // Indexed by COM less one. CAN_H, COM 4, has row 0 and with it relays 0 to 8, so COM order and
    // relay order differ.
    EXPECT_EQ(s.ComRow, (std::array<int16_t, 6>{1, 3, 5, 0, 2, 4}));
    struct Type {
        const char* text;
        int16_t type;
    };
    // Names and digits are both understood. Text that matches nothing, such as lower case or 7,
    // silently becomes type 0, the same as CAN_HS, and the set-up still succeeds.
    for (const Type& t : {Type{"CAN_LS", 1}, Type{"1", 1}, Type{"CAN_SW", 2}, Type{"CAN_HS", 0}, Type{"", 0},
                          Type{"can_sw", 0}, Type{"7", 0}}) {
        // With the 24 V list empty, the supply for the bootloader pin falls back to COM 2, the 12
        // V line, even though no bootloader pin is given.
        ASSERT_EQ(RelaisMatrix_Init_Product_Pins("FCI_24", t.text, "", 0, lists("15", "8", ""), err), 0);
        EXPECT_EQ(rmState().CanType, t.type) << t.text;
        EXPECT_EQ(rmState().HwBlSupplyCom, 2);
    }
}

// A state of the box, made of queued relays and those the last reply showed as on, followed by the
// one request under test.
struct GuardCase {
    const char* what;
    std::vector<std::pair<int16_t, int16_t>> first;   // queued before
    std::array<uint8_t, 7> known;                      // the last reply's relays
    int16_t com, bus;
    int16_t result;
    const char* error;
};

// The guard must refuse a dangerous relay before it reaches the queue, and it counts what the
// matrix already holds as well as what is queued.
TEST_F(RelayTable, GuardRefusesVoltageMixesAndShorts)
{
    // 12 V and 24 V exclude each other on the whole box, so bus 2 against bus 4 is refused. The
    // short-circuit rule looks at one bus: a supply may not share it with GND, CAN_H or CAN_GND,
    // while GND and CAN_GND may share. Asking for the same relay again is no error.
    const GuardCase cases[] = {
        {"12 V after 24 V", {{3, 4}}, {}, 2, 2, 3,
         "Achtung: 12V Spannung an COM-Nr 2, Bus-Nr 2 nicht erlaubt, da bereits 24V Spannung genutzt wird."},
        {"24 V after 12 V", {{2, 2}}, {}, 3, 4, 3,
         "Achtung: 24V Spannung an COM-Nr 3, Bus-Nr 4 nicht erlaubt, da bereits 12V Spannung genutzt wird."},
        {"12 V on a GND bus", {{1, 5}}, {}, 2, 5, 3,
         "Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 5 auf die +12V geschaltet werden. Leider ist "
         "aber dieser Bus schon auf GND geschaltet. Damit nichts abraucht wird das nicht geschaltet!"},
        {"GND on a 24 V bus", {{3, 5}}, {}, 1, 5, 3,
         "Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 5 auf GND geschaltet werden. Leider ist aber "
         "dieser Bus schon auf +24V geschaltet. Damit nichts abraucht wird das nicht geschaltet!"},
        {"CAN_H on a 12 V bus", {{2, 3}}, {}, 4, 3, 3,
         "Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 3 auf COM-Nr 4 (CAN_H) geschaltet werden. "
         "Leider ist aber dieser Bus schon auf +12V geschaltet. Damit nichts abraucht wird das nicht geschaltet!"},
        {"12 V on a CAN_GND bus", {{6, 3}}, {}, 2, 3, 3,
         "Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 3 auf die +12V geschaltet werden. Leider ist "
         "aber dieser Bus schon auf COM-Nr 6 (CAN_GND) geschaltet. Damit nichts abraucht wird das nicht geschaltet!"},
        // Relay 45 (COM 3 bus 1) stands in the last reply: 24 V is still on in the matrix.
        {"12 V while the matrix still has 24 V on", {}, {0, 0, 0, 0, 0, 32, 0}, 2, 2, 3,
         "Achtung: 12V Spannung an COM-Nr 2, Bus-Nr 2 nicht erlaubt, da bereits 24V Spannung genutzt wird."},
        // Relay 9 (COM 1 bus 1) is on in the matrix.
        {"12 V on a bus the matrix holds on GND", {}, {0, 2, 0, 0, 0, 0, 0}, 2, 1, 3,
         "Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 1 auf die +12V geschaltet werden. Leider ist "
         "aber dieser Bus schon auf GND geschaltet. Damit nichts abraucht wird das nicht geschaltet!"},
        {"GND and CAN_GND together", {{6, 1}}, {}, 1, 1, 0, ""},
        {"two 12 V pins", {{2, 1}}, {}, 2, 2, 0, ""},
        {"the same relay twice", {{2, 1}}, {}, 2, 1, 0, ""},
        {"bus 0", {}, {}, 1, 0, 3, "COM-Nr 1 (1-6) oder Bus-Nr 0 (1-9) sind ungültig / RelaisMatrix_Queue()"},
        {"COM 7", {}, {}, 7, 1, 3, "COM-Nr 7 (1-6) oder Bus-Nr 1 (1-9) sind ungültig / RelaisMatrix_Queue()"},
    };
    for (const GuardCase& c : cases) {
        RelaisMatrix_Clear_State();
        // Written for every case, including the all-zero ones, so no relay of an earlier case
        // still counts as on. Byte 5 value 32 is relay 5 * 8 + 5 = 45.
        rmState().KnownMask = c.known;
        QString err;
        for (auto [com, bus] : c.first)
            ASSERT_EQ(RelaisMatrix_Queue(com, bus, err), 0) << c.what << ": " << err.toStdString();
        // Taken after the preparing requests, so the comparison below covers the tested request
        // alone.
        const auto before = rmState().RelayState;
        EXPECT_EQ(RelaisMatrix_Queue(c.com, c.bus, err), c.result) << c.what;
        EXPECT_EQ(err, QString::fromUtf8(c.error)) << c.what;
        if (c.result != 0)
            EXPECT_EQ(rmState().RelayState, before) << c.what << ": a refusal queues nothing";
    }
}

// Result 3 stands for a missing product or bad COM and bus numbers, 6 for a mode the function does
// not have.
TEST_F(RelayTable, ModesBeforeAProductAndUnknownModes)
{
    QString err;
    EXPECT_EQ(RelaisMatrix_Mode(RM_CONNECT_ALL, 0, err), 3);
    EXPECT_EQ(err, "Fehler bei RM_CONNECT_ALL: Relaismatrix-DB noch nicht initialisiert. Ist ein Produkt für "
                   "Relaismatrix ausgewählt?");
    // With a product in place the first check passes, so the calls that follow are refused for
    // their mode number.
    ASSERT_EQ(RelaisMatrix_Init_Product_Pins("RELAIS_9", "", "", 0, lists("6", "2", ""), err), 0);
    EXPECT_EQ(RelaisMatrix_Mode(7, 0, err), 6);
    EXPECT_EQ(err, "Modus unbekannt: 7");
    EXPECT_EQ(RelaisMatrix_Mode(-1, 0, err), 6);
    EXPECT_EQ(err, "Modus unbekannt: -1");
    EXPECT_EQ(RelaisMatrix_Set(6, 1, 1, err), 6);
    EXPECT_EQ(err, "RelaisMatrix - Modus ungültig: 6 / RelaisMatrix_Set()");
    // Cleared because the next call leaves the text untouched, and the message of the call before
    // would still be there.
    err.clear();
    EXPECT_EQ(RelaisMatrix_Set(1, 0, 1, err), 3);
    EXPECT_EQ(err, "") << "an invalid COM or bus gives no text";
    // The message names RelaisMatrix_Set() although Set_All was called, so the mode is refused
    // under the inner function's name.
    EXPECT_EQ(RelaisMatrix_Set_All(9, err), 6);
    EXPECT_EQ(err, "RelaisMatrix - Modus ungültig: 9 / RelaisMatrix_Set()");
    EXPECT_EQ(RelaisMatrix_LED_Set(2, 1, err), 6);
    EXPECT_EQ(err, "SW_Mode ungültig / RelaisMatrix_LED_Set()");
}

// The whole connection is queued before anything is sent, so one refused relay keeps all of them
// off the bus.
TEST_F(RelayTable, RefusedConnectionsSendNothing)
{
    struct Case {
        const char* what;
        const char* adapter;
        QStringList pins;
        int16_t mode;
        const char* error;
    };
    // The lists are queued in COM order, which decides who gets blamed: 12 V on buses 2 and 3 is
    // accepted and 24 V on bus 4 is refused. MOLEX_22 pin 3 passed the set-up and fails only here,
    // because its bus is 0.
    const Case cases[] = {
        {"RELAIS_9 12 V 2,3 and 24 V 4", "RELAIS_9", lists("", "2,3", "4"), RM_CONNECT_ALL,
         "Fehler bei RM_CONNECT_ALL: Achtung: 24V Spannung an COM-Nr 3, Bus-Nr 4 nicht erlaubt, da bereits 12V "
         "Spannung genutzt wird."},
        {"pin in GND and 12 V", "RELAIS_9", lists("2", "2", ""), RM_CONNECT_ALL,
         "Fehler bei RM_CONNECT_ALL: Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 2 auf die +12V "
         "geschaltet werden. Leider ist aber dieser Bus schon auf GND geschaltet. Damit nichts abraucht wird das nicht "
         "geschaltet!"},
        {"pin in CAN_H and 12 V", "RELAIS_9", lists("6", "2", "", "2"), RM_CONNECT_ALL,
         "Fehler bei RM_CONNECT_ALL: Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus 2 auf COM-Nr 4 "
         "(CAN_H) geschaltet werden. Leider ist aber dieser Bus schon auf +12V geschaltet. Damit nichts abraucht wird "
         "das nicht geschaltet!"},
        {"MOLEX_22 pin 3 not wired", "MOLEX_22", lists("3", "12", ""), RM_CONNECT_ALL,
         "Fehler bei RM_CONNECT_ALL: COM-Nr 1 (1-6) oder Bus-Nr 0 (1-9) sind ungültig / RelaisMatrix_Queue()"},
        {"HW-BL connect without pin", "RELAIS_9", lists("6", "2", ""), RM_CONNECT_ALL_HW_BL,
         "Fehler bei RM_CONNECT_ALL_HW_BL: Es wurde kein HW-Bootloader Pin definiert, dieser wird jedoch benötigt."},
        {"HW-BL restart without pin", "RELAIS_9", lists("6", "2", ""), RM_RESTART_HW_BL,
         "Fehler bei RM_RESTART_HW_BL: Es wurde kein HW-Bootloader Pin definiert, dieser wird jedoch benötigt zum "
         "Neustarten."},
    };
    for (const Case& c : cases) {
        QString err;
        // The set-up has to succeed for every case, so that the refusal below can come only from
        // the mode.
        ASSERT_EQ(RelaisMatrix_Init_Product_Pins(c.adapter, "", "", 0, c.pins, err), 0) << c.what;
        // No channel is open: a frame sent would end in the time-out text.
        EXPECT_EQ(RelaisMatrix_Mode(c.mode, 0, err), 3) << c.what;
        EXPECT_EQ(err, QString::fromUtf8(c.error)) << c.what;
        // A refused mode must also release the running mark.
        EXPECT_FALSE(kiv::relaymatrix::modeRunning());
    }
}

} // namespace
