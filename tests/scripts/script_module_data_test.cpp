// The module-data keywords of script runs against a simulated module on a private
// virtual bus: what each leaves in the module's EEPROM, byte by byte, and what it logs.
#include "flasher/module_data/module_data.h"
#include "flasher/selection/selection_globals.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log.h"
#include "scripts/script_run_port.h"
#include "sim/sim_module.h"
#include "tests/flasher/protocol_test_support.h"
#include "tests/scripts/script_test_support.h"

#include <map>
#include <ostream>

using namespace kiv::sim;
using kivtest::modsimModule;

namespace {

// Runs module-data scripts against a simulated module and compares its EEPROM with a copy taken
// before the run. SetUp sends log output into a list of pieces, answers user input from fixture
// fields, starts the module and takes the copy. run() parses a script, steps the automaton until
// it is idle and reads success from the log. Bytes poked in by a test are missing from the copy,
// so it has to be taken again before a comparison. Subclasses change the bootloader version or add
// a fake factory database.
struct Piece {
    QString text;
    int32_t colour;
    bool bold;
};

class ScriptModuleData : public ProtocolBusTest {
protected:
    void SetUp() override
    {
        kivtest::resetScriptState();
        ProtocolBusTest::SetUp();
        gFlasherVisible = 1;
        gScriptsVisible = 1;
        kiv::scripts::ScriptWindowPort hooks;
        hooks.writeLog = [this](const QString& t, int32_t c, bool b) { log.push_back({t, c, b}); };
        kiv::scripts::setScriptWindowPort(hooks);
        ScriptRunPort p;
        p.userInput = [this](const QString&, double& v) {
            // Counted before the outcome is decided, so the number tells how often the script
            // asked, answered or not.
            ++inputs;
            if (inputGivesUp)
                return int16_t(5);
            v = inputValue;
            return int16_t(0);
        };
        // Does nothing, so a run that asks for the process to end leaves the test alive; its
        // result is read from the log.
        p.exitProcess = [](int16_t, const QString&) {};
        setScriptRunPort(p);
        ModuleConfig c = modsimModule(0x123456);
        // The version is read at this point, so a subclass has to set blVersion before it calls
        // this SetUp.
        c.blVersion = blVersion;
        start({c});
        before = eeprom();
    }
    void TearDown() override
    {
        // The input callback holds this fixture, so the port is emptied before the object goes
        // away.
        setScriptRunPort({});
        gFlasherVisible = 0;
        gScriptsVisible = 0;
        ProtocolBusTest::TearDown();
        kivtest::resetScriptState();
    }
    QByteArray eeprom()
    {
        QByteArray e;
        // Copies the bytes out, so the result stays as it is while the module goes on changing its
        // own.
        bus->withModule(0, [&](SimModule& m) { e = m.eeprom(); });
        return e;
    }
    void poke(int at, const QByteArray& bytes)
    {
        // Writes straight into the simulated memory without any bus traffic. Length in and out are
        // equal, so the bytes behind the patch keep their addresses.
        bus->withModule(0, [&](SimModule& m) { m.eeprom().replace(at, bytes.size(), bytes); });
    }
    // Parses and runs the script to its end; true when it ended with success.
    bool run(const QString& script)
    {
        const auto o = kivtest::parseScriptText(script);
        EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
        if (o.result != 0)
            return false;
        // Drops what parsing or a previous run logged. Without it, the success text of a first run
        // would make a failed second one look good.
        log.clear();
        Script_Automat_Start();
        // The limit turns a script that never finishes into a failed check below instead of a
        // hanging test.
        for (int i = 0; i < 1000 && gScript_State != 0; ++i)
            Script_Automat();
        EXPECT_EQ(gScript_State, 0) << "the run did not end";
        // The final state is the same for success and failure, so the success text in the log
        // decides.
        return logText().contains(LNG_Get_Text(2961));
    }
    QString logText() const
    {
        QString t;
        // Pieces are joined without a separator, since one line may arrive in several colours and
        // must still be found as a whole.
        for (const Piece& p : log)
            t += p.text;
        return t;
    }
    // The bytes that differ from the EEPROM before the run.
    std::map<int, uint8_t> changes()
    {
        const QByteArray now = eeprom();
        std::map<int, uint8_t> d;
        // Addresses beyond the old end count as changes too, and the size check keeps before[i]
        // inside its range.
        for (int i = 0; i < now.size(); ++i)
            if (i >= before.size() || now[i] != before[i])
                d[i] = uint8_t(now[i]);
        return d;
    }
    // The EEPROM before the run with these bytes put in.
    QByteArray beforeWith(const std::map<int, uint8_t>& bytes) const
    {
        // Works on a copy, so the state before the run can serve further comparisons.
        QByteArray e = before;
        for (const auto& [at, b] : bytes)
            e[at] = char(b);
        return e;
    }

    uint16_t blVersion = 70;
    QByteArray before;
    std::vector<Piece> log;
    int inputs = 0;
    double inputValue = 0;
    bool inputGivesUp = false;
};

struct WriteCase {
    const char* name;
    const char* script;
    // Goes into gModController before the run. The 1000k row uses 2, the controller with which
    // bootloader 19 refuses the same rate.
    int16_t controller;
    std::map<int, uint8_t> written;   // the bytes that must change, and nothing else
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ScriptModuleWrites : public ScriptModuleData, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ScriptModuleWrites, ChangeTheEepromByteExactly)
{
    const WriteCase& c = GetParam();
    // Fills the 30 name bytes and the area at 812 with a pattern, so missing padding or a write
    // that runs too far shows up. 812 is script address 300 plus an offset of 512.
    poke(127, QByteArray(30, char(0x11)));
    poke(812, QByteArray(8, char(0x11)));
    // Taken again because the pattern belongs to the starting state, not to the changes of the
    // script.
    before = eeprom();
    gModController = c.controller;
    ASSERT_TRUE(run(QString::fromLatin1(c.script))) << logText().toStdString();
    // The whole EEPROM is compared, so one stray byte anywhere fails the row; as hex text the
    // difference can be read in the report.
    EXPECT_EQ(eeprom().toHex(' '), beforeWith(c.written).toHex(' ')) << logText().toStdString();
}

// Spreads a text over consecutive addresses, one map entry per byte, so a padded name lists its
// blanks as expected writes as well.
std::map<int, uint8_t> textAt(int at, const QByteArray& text)
{
    std::map<int, uint8_t> m;
    for (int i = 0; i < text.size(); ++i)
        m[at + i] = uint8_t(text[i]);
    return m;
}

// The last byte of an identifier block is the inverted sum of the five before it: 7X0 is stored as
// 10 00 00 07 00, the sum is 17 hex, inverted E8. Baud and port blocks start with the inverted
// value instead: 125k is number 5, giving FA 05, and port 3 bit 4 is 34, giving CB 34. Port 19 is
// 13 hex and keeps its low digit 3, so with bit 7 it becomes 37. The number 4660 is 1234 hex, and
// UINT16-I swaps its bytes.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ScriptModuleWrites,
    ::testing::Values(
        WriteCase{"BlIdExtended", "WRITE_BL_ID 1FFFFFFX", 1,
                  {{95, 0x01}, {96, 0x1F}, {97, 0xFF}, {98, 0xFF}, {99, 0xF0}, {100, 0xF1}}},
        WriteCase{"BlIdStandardSecondDigit", "WRITE_BL_ID 7X0", 1,
                  {{95, 0x10}, {96, 0x00}, {97, 0x00}, {98, 0x07}, {99, 0x00}, {100, 0xE8}}},
        WriteCase{"Baud125k", "WRITE_BAUD 125k", 1, {{91, 0xFA}, {92, 0x05}}},
        WriteCase{"Baud1000kWithNewBootloader", "WRITE_BAUD 1000k", 2, {{91, 0xFE}, {92, 0x01}}},
        WriteCase{"HwBlPort3Bit4", "WRITE_HW_BL 3,4", 1, {{87, 0xCB}, {88, 0x34}}},
        WriteCase{"HwBlPort19KeepsLowDigit", "WRITE_HW_BL 19,7", 1, {{87, 0xC8}, {88, 0x37}}},
        WriteCase{"ModuleNamePadded", "WRITE_MODULE_NAME Pumpe", 1,
                  textAt(127, QByteArray("Pumpe").leftJustified(30, ' '))},
        WriteCase{"ModuleNameOf35Cut", "WRITE_MODULE_NAME ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 1,
                  textAt(127, QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"))},
        WriteCase{"EepromBytes", "EEPROM_WRITE 300,UINT8,1,2,3", 1, {{812, 1}, {813, 2}, {814, 3}}},
        WriteCase{"EepromWordMsbFirst", "EEPROM_WRITE 300,UINT16,4660", 1, {{812, 0x12}, {813, 0x34}}},
        WriteCase{"EepromWordLsbFirst", "EEPROM_WRITE 300,UINT16-I,4660", 1, {{812, 0x34}, {813, 0x12}}}),
    [](const auto& info) { return std::string(info.param.name); });

class ScriptOldBootloader : public ScriptModuleData {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which builds the module from this value.
        blVersion = 19;
        ScriptModuleData::SetUp();
    }
};

TEST_F(ScriptOldBootloader, FastBaudOnVersion19EndsTheRunAndWritesNothing)
{
    gModController = 2;
    EXPECT_FALSE(run(QStringLiteral("WRITE_BAUD 1000k")));
    // The text ends with the version the module reported, 19, so the refusal rests on what was
    // read and not on a fixed message.
    EXPECT_TRUE(logText().contains(LNG_Get_Text(2981) + QStringLiteral("19.\r\n"))) << logText().toStdString();
    EXPECT_TRUE(changes().empty());
}

TEST_F(ScriptOldBootloader, SlowBaudWritesWithoutTheVersion)
{
    gModController = 2;
    ASSERT_TRUE(run(QStringLiteral("WRITE_BAUD 250k"))) << logText().toStdString();
    // Module and controller are those of the refused 1000k case, so the slower rate makes the
    // difference. 250k is number 4, stored behind its inverse FB.
    EXPECT_EQ(changes(), (std::map<int, uint8_t>{{91, 0xFB}, {92, 0x04}}));
}

TEST_F(ScriptModuleData, ReadLogsBytesAndTheirNumberInBothOrders)
{
    // 912 is script address 400 plus 512, which the log shows as 0390h.
    poke(912, QByteArray("\x12\x34\x01\x02\x03", 5));
    ASSERT_TRUE(run(QStringLiteral("EEPROM_READ 400,2\r\nEEPROM_READ 400,2,UINT16-I\r\nEEPROM_READ 400,5")));
    const QString t = logText();
    // Two bytes are also shown as a number: 1234 hex is 4660, and read low byte first 3412 hex is
    // 13330. Five bytes get no number.
    EXPECT_TRUE(t.contains(QStringLiteral("Adresse 0390h: 12 34  (4660)\r\n"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Adresse 0390h: 12 34  (13330)\r\n"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Adresse 0390h: 12 34 01 02 03\r\n"))) << t.toStdString();
}

TEST_F(ScriptModuleData, ByteMismatchHighlightsTheFirstDifferingByte)
{
    poke(912, QByteArray("\x01\x07\x03", 3));
    EXPECT_FALSE(run(QStringLiteral("EEPROM_READ 400,3,UINT8,1 2 3")));
    // Guards the index n - 4 below, which would wrap around on a shorter log.
    ASSERT_GE(log.size(), 4u);
    const auto n = log.size();
    // The run ends with four pieces: the headline, the bytes before the difference, the differing
    // byte in red, and the rest with the line end. The read bytes 01 07 03 are measured against 1
    // 2 3, so the second one is marked.
    EXPECT_EQ(log[n - 4].text, LNG_Get_Text(3070) + QStringLiteral("\r\n"));
    EXPECT_EQ(log[n - 3].text, QStringLiteral("01 "));
    EXPECT_EQ(log[n - 3].colour, kScriptBlack);
    EXPECT_TRUE(log[n - 3].bold);
    EXPECT_EQ(log[n - 2].text, QStringLiteral("07 "));
    EXPECT_EQ(log[n - 2].colour, kScriptRed);
    EXPECT_EQ(log[n - 1].text, QStringLiteral("03 \r\n"));
    EXPECT_EQ(log[n - 1].colour, kScriptBlack);
}

TEST_F(ScriptModuleData, ByteMatchIsDataOk)
{
    poke(912, QByteArray("\x01\x02\x03", 3));
    ASSERT_TRUE(run(QStringLiteral("EEPROM_READ 400,3,UINT8,1 2 3"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Daten OK\r\n")));
}

TEST_F(ScriptModuleData, TextCompareCountsCase)
{
    // the parser hands the expected text on upper-cased
    poke(912, QByteArray("ABC "));
    ASSERT_TRUE(run(QStringLiteral("EEPROM_READ 400,4,ASCII,abc"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Text OK\r\n")));
    // The module's text is not upper-cased, so the same script line now fails, and the log shows
    // both spellings side by side.
    poke(912, QByteArray("Abc "));
    EXPECT_FALSE(run(QStringLiteral("EEPROM_READ 400,4,ASCII,abc")));
    EXPECT_TRUE(logText().contains(LNG_Get_Text(3066) + QStringLiteral("\r\nABC <> Abc\r\n"))) << logText().toStdString();
}

TEST_F(ScriptModuleData, UserValueIsAddedToTheExpectedNumber)
{
    poke(912, QByteArray("\x01\x02", 2));
    // The bytes 01 02 are the number 258, and the script expects 0 plus the typed value, so 258
    // matches.
    inputValue = 258;
    ASSERT_TRUE(run(QStringLiteral("EEPROM_READ 400,2,UINT16,0,Value"))) << logText().toStdString();
    EXPECT_EQ(inputs, 1);
    inputValue = 1;
    EXPECT_FALSE(run(QStringLiteral("EEPROM_READ 400,2,UINT16,0,Value")));
    // The number read stands on the left and the expected sum 0 + 1 on the right.
    EXPECT_TRUE(logText().contains(LNG_Get_Text(3068) + QStringLiteral("\r\n258 <> 1\r\n"))) << logText().toStdString();
}

TEST_F(ScriptModuleData, ABangReusesTheLastUserValueAndGivingUpEndsTheRun)
{
    poke(912, QByteArray("\x01\x02", 2));
    inputValue = 258;
    ASSERT_TRUE(run(QStringLiteral("EEPROM_READ 400,2,UINT16,0,Value\r\nEEPROM_READ 400,2,UINT16,0,!")))
        << logText().toStdString();
    // One question for two lines: the exclamation mark took the 258 of the line before.
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(logText().count(QStringLiteral("Daten OK")), 2);
    inputGivesUp = true;
    EXPECT_FALSE(run(QStringLiteral("EEPROM_READ 400,2,UINT16,0,Value")));
    EXPECT_TRUE(logText().contains(LNG_Get_Text(3069) + QStringLiteral("\r\n")));
}

TEST_F(ScriptModuleData, AReadWithoutAnswerNamesTheLine)
{
    // Set before run(), because that call goes through to the end and leaves no gap for adding a
    // fault.
    bus->withModule(0, [](SimModule& m) { m.addFault(Fault{FaultTarget::EepromRead, FaultKind::NoAnswer}); });
    EXPECT_FALSE(run(QStringLiteral("EEPROM_READ 400,2")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler bei EEPROM_READ 400,2:\r\n"))) << logText().toStdString();
    // A failed read must not print an address line, which would pass off missing data as a result.
    EXPECT_FALSE(logText().contains(QStringLiteral("Adresse ")));
}

TEST_F(ScriptModuleData, AFailedWriteNamesTheLine)
{
    bus->withModule(0, [](SimModule& m) { m.addFault(Fault{FaultTarget::EepromData, FaultKind::Refuse, 0, 3}); });
    EXPECT_FALSE(run(QStringLiteral("EEPROM_WRITE 300,UINT8,5")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler bei EEPROM_WRITE 300,UINT8,5:\r\n"))) << logText().toStdString();
}

} // namespace

namespace {

// FACTORYDATA_WRITE with a fake factory and log database.
class ScriptFactoryWrite : public ScriptModuleData {
protected:
    void SetUp() override
    {
        ScriptModuleData::SetUp();
        ScriptFactoryDataPort db;
        db.readPartList = [](WERKSDATEN_STR& rec, QString&) -> int16_t {
            rec.Liste = {{QStringLiteral("TN-0001"), QStringLiteral("Other"), QString()},
                         {QStringLiteral("TN-4711"), QStringLiteral("Ventilmodul 8x"), QString()}};
            return 0;
        };
        db.readRecord = [this](const QString& tnr, WERKSDATEN_STR& rec, QString&) -> int16_t {
            ++recordReads;
            // Starts from an empty record, so nothing from an earlier read survives, the part list
            // included.
            rec = WERKSDATEN_STR{};
            rec.Teilenummer = tnr;
            rec.Zeichnungsnummer = QStringLiteral("ZN-0815");
            rec.Bezeichnung = QStringLiteral("Ventilmodul 8x");
            rec.Pruefdatum = QStringLiteral("15.12.26");
            rec.HW_Version = QStringLiteral("B1");
            rec.Geraetetypnummer = 3;
            rec.Baudrate = 5;
            rec.Bootloader_ID = 0x1FFFFFF0;
            rec.Bootloader_ID_ext = 1;
            rec.Modulname = QStringLiteral("Pumpe links");
            return 0;
        };
        db.readLogData = [this](const QString&, WERKSDATEN_STR& rec, QString&) -> int16_t {
            rec.Stueck_Geloggt = logged;
            // The serial number for a fresh module, 2097153 in the decimal form of the log.
            rec.Seriennummer = 0x200001;
            return 0;
        };
        db.saveLogData = [this](WERKSDATEN_STR& rec, int16_t& rewrites, QString& err) -> int16_t {
            // The error leaves before push_back, so saved holds just the records that were
            // accepted.
            if (!saveError.isEmpty()) {
                err = saveError;
                return 1;
            }
            saved.push_back(rec);
            rewrites = 1;
            rec.Logdaten_Alt_Benutzt = oldDb;
            return 0;
        };
        setScriptFactoryDataPort(db);
    }
    // The module already carries the part and order number.
    void writtenBefore()
    {
        // Part number at 8, padded with blanks to 12 bytes, and order number at 52. Both have to
        // match the script line for the module to count as one of the order.
        poke(8, QByteArray("TN-4711").leftJustified(12, ' '));
        poke(52, QByteArray("FA000001"));
        before = eeprom();
    }
    // Below the quantity of 5 used in the scripts, so an order has room unless a test raises this.
    int16_t logged = 2;
    int16_t oldDb = 0;
    int recordReads = 0;
    QString saveError;
    std::vector<WERKSDATEN_STR> saved;
};

TEST_F(ScriptFactoryWrite, FreshModuleGetsTheNextSerialAndIsLogged)
{
    ASSERT_TRUE(run(QStringLiteral("FACTORYDATA_WRITE TN-4711,FA000001,5"))) << logText().toStdString();
    const QByteArray e = eeprom();
    // The first byte is the device type 3 of the record, the other three are the serial number
    // 200001 hex.
    EXPECT_EQ(e.mid(4, 4).toHex(), QByteArray("03200001"));
    EXPECT_EQ(e.mid(8, 12), QByteArray("TN-4711").leftJustified(12, ' '));
    EXPECT_EQ(e.mid(52, 8), QByteArray("FA000001"));
    EXPECT_EQ(e.mid(127, 11), QByteArray("Pumpe links"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Seriennummer, 0x200001);
    EXPECT_EQ(saved[0].Stueck, 5);
    EXPECT_GE(recordReads, 2) << "the run reads the row again";
    EXPECT_TRUE(logText().contains(QStringLiteral("Werksdaten TNR TN-4711 S/N 2097153 erfolgreich geschrieben und geloggt.\r\n")))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains(LNG_Get_Text(3017)));
}

TEST_F(ScriptFactoryWrite, FreshModuleAtTheOrderQuantityIsRefused)
{
    // The order is full as soon as the logged count reaches the quantity, 5 of 5, and the refusal
    // comes before the first write.
    logged = 5;
    EXPECT_FALSE(run(QStringLiteral("FACTORYDATA_WRITE TN-4711,FA000001,5")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Auftrag ist bereits voll: FA000001: 5 / 5\r\n"))) << logText().toStdString();
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(saved.empty());
}

TEST_F(ScriptFactoryWrite, ModuleOfTheOrderKeepsItsSerialAndCountsTheRewrite)
{
    writtenBefore();
    // The same full order that stops a fresh module. This one is already counted in it, so writing
    // it again is allowed.
    logged = 5;
    oldDb = 1;
    ASSERT_TRUE(run(QStringLiteral("FACTORYDATA_WRITE TN-4711,FA000001,5"))) << logText().toStdString();
    // The serial number is the module's own 123456 hex, 1193046 in the log, not the next one from
    // the database.
    EXPECT_EQ(eeprom().mid(4, 4).toHex(), QByteArray("03123456"));
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("Werksdaten TNR TN-4711 S/N 1193046 erfolgreich geschrieben und geloggt.\r\n")));
    // The fake reports 1 for rewrites, and the log then speaks of the third time.
    EXPECT_TRUE(t.contains(QStringLiteral("Werksdaten TNR TN-4711 S/N 1193046 wurde zum 3. mal beschrieben und geloggt.\r\n")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(LNG_Get_Text(3018)));
}

TEST_F(ScriptFactoryWrite, LoggingOffOrderWritesAndComparesButLogsNothing)
{
    // Part, quantity and database are those of the logged case. The order number FA314150 makes
    // the difference: the module is written, but saveLogData is not called.
    ASSERT_TRUE(run(QStringLiteral("FACTORYDATA_WRITE TN-4711,FA314150,5"))) << logText().toStdString();
    EXPECT_EQ(eeprom().mid(52, 8), QByteArray("FA314150"));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(logText().contains(QStringLiteral("Werksdaten TNR TN-4711 S/N 2097153 erfolgreich geschrieben.\r\n")));
    EXPECT_TRUE(logText().contains(LNG_Get_Text(3025)));
}

TEST_F(ScriptFactoryWrite, AFailedLogWriteEndsTheRun)
{
    saveError = QStringLiteral("disk full");
    EXPECT_FALSE(run(QStringLiteral("FACTORYDATA_WRITE TN-4711,FA000001,5")));
    EXPECT_TRUE(logText().contains(LNG_Get_Text(3019) + QStringLiteral("FACTORYDATA_WRITE TN-4711,FA000001,5\r\n")))
        << logText().toStdString();
}

} // namespace
