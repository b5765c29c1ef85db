// Special routines: the built-in tables, the identity range, and whole runs on simulated
// HCS12 and HCS08 modules read back from their EEPROM.
#include "records/production_globals.h"
#include "production/special_routines.h"
#include "production/user_eeprom_init.h"
#include "tests/flasher/protocol_test_support.h"

namespace {

using kiv::production::SpecialRoutineParams;

// The lookup is checked with EXPECT because ASSERT macros return without a value and so cannot
// stand in a function that returns one. A failed lookup is recorded as a failure, and the caller
// still goes on with whatever p holds.
SpecialRoutineParams params(int16_t type)
{
    SpecialRoutineParams p;
    EXPECT_TRUE(kiv::production::specialRoutineParams(type, p));
    return p;
}

// Parses the built-in table of a type with that same type's parameters, since the parameters
// decide which module addresses the rows get. Status 0 means the table was accepted; otherwise the
// parser's reason is printed with the failure.
std::vector<SPECIAL_ROUTINE_ROW_STR> rowsOf(int16_t type)
{
    std::vector<SPECIAL_ROUTINE_ROW_STR> rows;
    QString err;
    EXPECT_EQ(kiv::production::parseSpecialRoutineTable(kiv::production::specialRoutineTable(type), params(type), rows,
                                                        err),
              0)
        << err.toStdString();
    return rows;
}

TEST(SpecialRoutineTable, FourteenRowsMappedIntoTheWindow)
{
    // The values that differ between the three types. What the tables share, such as the row
    // count, the padding and the zero fill, is checked with fixed values in the loop body.
    struct Expect {
        int16_t type;
        int32_t first;        // module address of the first row
        uint8_t sourceAddress;
        const char* spare;
    };
    // Types 0 and 2 start at the same module address, 0x856, and differ in source address and
    // spare number; type 1 starts 0x400 lower, at 0x456.
    for (const Expect& e : {Expect{0, 0x856, 0x1E, "200851660"}, Expect{1, 0x456, 0x64, "200823702"},
                            Expect{2, 0x856, 0x7F, "200838501"}}) {
        const auto rows = rowsOf(e.type);
        // This has to be an ASSERT: the lines below index up to rows[13], which would read past
        // the end of a shorter vector.
        ASSERT_EQ(rows.size(), 14u) << e.type;
        EXPECT_EQ(rows[0].Address, e.first);
        // The second row lies 0xC0 above the first, so 0x856 gives 0x916 and 0x456 gives 0x516.
        // The identity places checked further down keep the same step.
        EXPECT_EQ(rows[1].Address, e.first + 0xC0);
        EXPECT_EQ(rows[3].Data, std::vector<uint8_t>{e.sourceAddress});
        EXPECT_EQ(rows[4].IsAscii, 1);
        // The text is stored at its full length of 18: nine digits of the spare number, then
        // padding up to index 17.
        EXPECT_EQ(rows[4].Text.size(), 18);
        EXPECT_EQ(rows[4].Text.left(9), e.spare);
        EXPECT_EQ(rows[4].Text.at(17), QChar(0)) << "padded with NUL";
        // one byte fills the whole length
        EXPECT_EQ(rows[9].Data, std::vector<uint8_t>(33, 0));
        EXPECT_EQ(rows[11].Data, (std::vector<uint8_t>{0x00, 0x01, 0x01}));
        EXPECT_EQ(rows[13].Name, "EEP EcuHardwareVersionIdentification");
    }
    EXPECT_TRUE(kiv::production::specialRoutineTable(3).isEmpty());
}

TEST(SpecialRoutineTable, BadTablesAreRefusedWithTheirReason)
{
    // Type 0's parameters serve for all the bad tables, so the refused addresses are measured
    // against the window of that type.
    const SpecialRoutineParams p = params(0);
    struct Case {
        const char* table;
        const char* err;
    };
    // A row is five fields, each closed by a comma: address, length, kind, data and name. The
    // first case has only four, so the number of fields is already wrong. In a HEX row the data
    // must be one byte, which fills the length, or as many bytes as the length says: two bytes for
    // a length of 3 are refused, and the message gives the row index 0. Addresses 13F3FF and
    // 13F800 are both refused as invalid, while 13FZ56 fails earlier, as a number.
    for (const Case& c : {
             Case{"13F456,6,HEX,6F,", "String Erstbedatungsanzahl ist ungültig"},
             Case{"13FZ56,6,HEX,6F,N,", "13FZ56 nicht numerisch"},
             Case{"13F800,1,HEX,6F,N,", "13F800 ungültig"},
             Case{"13F3FF,1,HEX,6F,N,", "13F3FF ungültig"},
             Case{"13F456,x,HEX,6F,N,", "x nicht numerisch"},
             Case{"13F456,3,ASCII,ABC,N,", "ABC ist länger als die Längenangabe von 3"},
             Case{"13F456,3,HEX,01 02,N,13F460,1,HEX,01,M,", "Anzahl der Bytes stimmt nicht bei 0"},
             Case{"13F456,1,HEX,01,N,13F460,2,HEX,01 QQ,M,", "QQ nicht numerisch"},
         }) {
        std::vector<SPECIAL_ROUTINE_ROW_STR> rows;
        QString err;
        // These refusals share status 6, so the text is what tells one cause from another and has
        // to match in full.
        EXPECT_EQ(kiv::production::parseSpecialRoutineTable(QString::fromLatin1(c.table), p, rows, err), 6) << c.table;
        EXPECT_EQ(err, QString::fromUtf8(c.err));
    }
    QString err;
    // Type 3 is the one whose table is empty in the test above; a run on it reports the type by
    // number, with the same status 6 as a bad table.
    EXPECT_EQ(Special_Routine_Run(3, err), 6);
    EXPECT_EQ(err, "Der Special-Routine - Typ 3 wurde nicht gefunden!");
}

TEST(SpecialRoutineIdentity, SerialNumbersInsideTheRange)
{
    // The identity is compared for accepted serial numbers only; for status 2 the 0 in the table
    // is just a filler.
    struct Case {
        int16_t type;
        int32_t serial;
        int16_t status;
        int32_t identity;
    };
    // The identity is the type's base plus the distance of the serial number from 1000. For type
    // 0, 5999 gives 157000 + 4999 = 161999; for type 2, 23799 gives 217200 + 22799 = 239999. Both
    // ends of the range are allowed, and the number just above the end gives status 2. Type 1's
    // last identity, 176999, comes from a base of 162000, directly after type 0's last one, so the
    // two ranges do not overlap.
    for (const Case& c : {Case{0, 999, 2, 0}, Case{0, 1000, 0, 157000}, Case{0, 5999, 0, 161999}, Case{0, 6000, 2, 0},
                          Case{1, 15999, 0, 176999}, Case{1, 16000, 2, 0}, Case{2, 1000, 0, 217200},
                          Case{2, 23799, 0, 239999}, Case{2, 23800, 2, 0}}) {
        int32_t id = 0;
        QString err;
        EXPECT_EQ(kiv::production::specialRoutineIdentity(params(c.type), c.serial, id, err), c.status)
            << c.type << " " << c.serial;
        if (c.status == 0)
            EXPECT_EQ(id, c.identity);
    }
    int32_t id = 0;
    QString err;
    kiv::production::specialRoutineIdentity(params(0), 6000, id, err);
    EXPECT_EQ(err, "S/N ist ungültig / zu groß: 6000\r\nErlaubt: 1000 - 5999");
    // The first place is 6 bytes after the first row's address, 0x856 + 6 = 0x85C, directly behind
    // the six bytes of that row. The other two follow in steps of 0xC0.
    EXPECT_EQ(kiv::production::specialRoutineIdentityAddresses(params(0)), (std::vector<int32_t>{0x85C, 0x91C, 0x9DC}));
    EXPECT_EQ(kiv::production::specialRoutineIdentityAddresses(params(1)), (std::vector<int32_t>{0x45C, 0x51C, 0x5DC}));
}

class SpecialRoutineBus : public ProtocolBusTest {
protected:
    // The base class sets up the bus first. The list state and its part numbers are then emptied,
    // so that nothing from an earlier test decides which routine a part number gets.
    void SetUp() override
    {
        ProtocolBusTest::SetUp();
        gSpecialRoutineListOk = 0;
        gSpecialRoutineTNR.clear();
        // The position in this list selects the routine: 500001 gives type 0, 500002 type 1 and
        // 500003 type 2.
        gProductionSpecialRoutineTNR = QStringLiteral("500001,500002,500003");
    }
    // These globals outlive the fixture, so they are emptied here before the base class takes down
    // the bus.
    void TearDown() override
    {
        gSpecialRoutineListOk = 0;
        gSpecialRoutineTNR.clear();
        gProductionSpecialRoutineTNR.clear();
        ProtocolBusTest::TearDown();
    }
    // Puts a single module on the bus, which is why the tests address it as module 0. The serial
    // number given here is the one the routine later turns into the identity.
    void startModule(kiv::sim::Family family, uint32_t serial)
    {
        kiv::sim::ModuleConfig c = kivtest::modsimModule(serial);
        c.family = family;
        start({c});
    }
    // Copies the bytes straight out of the simulated module's memory, not through a read command,
    // so the check does not depend on the read path under test. The module address is used
    // directly as the index.
    std::vector<uint8_t> eeprom(int at, int n)
    {
        std::vector<uint8_t> out;
        bus->withModule(0, [&](kiv::sim::SimModule& m) {
            for (int i = 0; i < n; ++i)
                out.push_back(uint8_t(m.eeprom()[at + i]));
        });
        return out;
    }
};

TEST_F(SpecialRoutineBus, Hcs12ModuleGetsRoutineZeroAndItsIdentity)
{
    startModule(kiv::sim::Family::HCS12, 1234);
    QString err;
    ASSERT_EQ(Special_Routine_Execute_TNR(QStringLiteral("500001"), err), 0) << err.toStdString();
    EXPECT_EQ(eeprom(0x856, 6), (std::vector<uint8_t>{0x6F, 0x00, 0x18, 0x02, 0x00, 0x00}));
    // 0x1E is the source address of type 0 from the table test, which shows that the part number
    // led to the right table.
    EXPECT_EQ(eeprom(0xA45, 1), std::vector<uint8_t>{0x1E});
    EXPECT_EQ(eeprom(0xAB3, 10), (std::vector<uint8_t>{'2', '0', '0', '8', '5', '1', '6', '6', '0', 0}));
    // 157000 + 234 = 0x026632, least significant byte first, at three places
    for (int at : {0x85C, 0x91C, 0x9DC})
        EXPECT_EQ(eeprom(at, 3), (std::vector<uint8_t>{0x32, 0x66, 0x02})) << at;
    // A cell nobody wrote reads 0xFF in these tests, so 33 zeros prove that the one-byte row
    // really was spread over its whole length.
    EXPECT_EQ(eeprom(0xAEB, 33), std::vector<uint8_t>(33, 0));
}

TEST_F(SpecialRoutineBus, Hcs08ModuleGetsRoutineOne)
{
    // 1000 is the lowest serial number allowed, so the identity equals the base of type 1: 162000
    // = 0x0278D0, stored as D0 78 02.
    startModule(kiv::sim::Family::HCS08, 1000);
    QString err;
    ASSERT_EQ(Special_Routine_Execute_TNR(QStringLiteral("500002"), err), 0) << err.toStdString();
    EXPECT_EQ(eeprom(0x456, 6), (std::vector<uint8_t>{0x6F, 0x80, 0x0A, 0x00, 0x00, 0x00}));
    EXPECT_EQ(eeprom(0x6E9, 1), std::vector<uint8_t>{0xA5});
    for (int at : {0x45C, 0x51C, 0x5DC})
        EXPECT_EQ(eeprom(at, 3), (std::vector<uint8_t>{0xD0, 0x78, 0x02})) << at;   // 162000
}

TEST_F(SpecialRoutineBus, SerialOutsideTheRangeLeavesTheTableWrittenAndNoIdentity)
{
    // 999 is one below the range. The table rows are written before the serial number is judged,
    // so the run ends with status 2 and the rows stay in the module.
    startModule(kiv::sim::Family::HCS12, 999);
    QString err;
    EXPECT_EQ(Special_Routine_Execute_TNR(QStringLiteral("500003"), err), 2);
    EXPECT_EQ(err, "S/N ist ungültig / zu groß: 999\r\nErlaubt: 1000 - 23799");
    EXPECT_EQ(eeprom(0xA45, 1), std::vector<uint8_t>{0x7F});
    // The first identity place still holds the erased value 0xFF: a refused serial number writes
    // nothing there.
    EXPECT_EQ(eeprom(0x85C, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST_F(SpecialRoutineBus, ReadBackMismatchNamesRowAndBytes)
{
    startModule(kiv::sim::Family::HCS12, 1500);
    // the second read answer (the first row's read-back) comes with a wrong first byte
    bus->withModule(0, [](kiv::sim::SimModule& m) {
        m.addFault({kiv::sim::FaultTarget::EepromRead, kiv::sim::FaultKind::CorruptByte, 0, 0x55, 2});
    });
    QString err;
    // Status 5 stands for a difference between what was written and what was read back. Only the
    // first byte differs in the message, 55 read against 6F from the table, because the fault
    // changes a single byte of the answer.
    EXPECT_EQ(Special_Routine_Execute_TNR(QStringLiteral("500001"), err), 5);
    EXPECT_EQ(err, "Fehler bei Index 0 EEP_CAN_NAME_#1_BusSpecific: Ist=55 00 18 02 00 00 Soll=6F 00 18 02 00 00");
}

TEST_F(SpecialRoutineBus, PartNumberWithoutRoutine)
{
    startModule(kiv::sim::Family::HCS12, 1500);
    QString err;
    EXPECT_EQ(Special_Routine_Execute_TNR(QStringLiteral("777777"), err), 6);
    EXPECT_EQ(err, "Special Routine für 777777 nicht gefunden.");
    // The first cell of the table is still erased, so the part number is looked up before anything
    // is written.
    EXPECT_EQ(eeprom(0x856, 1), std::vector<uint8_t>{0xFF}) << "nothing written";
}

TEST_F(SpecialRoutineBus, ModuleThatDoesNotAnswerGivesTheCommandStatus)
{
    startModule(kiv::sim::Family::HCS12, 1500);
    // The module is switched off after the start, so it exists on the bus but stays silent. The
    // test leaves the exact status open and asks just for a failure with a reason.
    bus->withModule(0, [](kiv::sim::SimModule& m) { m.powerOff(); });
    QString err;
    EXPECT_NE(Special_Routine_Execute_TNR(QStringLiteral("500001"), err), 0);
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
