// What the keywords store: identifiers, baud numbers, selections, downloads, CAN messages,
// EEPROM addresses and bytes, factory data.
#include "flasher/s19/s0_header.h"
#include "tests/common/test_paths.h"
#include "tests/scripts/script_test_support.h"

#include <QDir>

using namespace kivtest;

namespace {

// Checks what the parser stores for the parameters of a script line; no script is run. parsed()
// sends a text through the parser, expects success and hands back the last stored command, whose
// fields the tests compare. Commands and factory record are globals that a new parse replaces, so
// the state is reset around each test and commands needed longer are copied. Files for DOWNLOAD
// are made in the scratch folder, and the factory tests bind a fake port with adjustable results.
class ScriptParams : public ::testing::Test {
protected:
    void SetUp() override { resetScriptState(); }
    void TearDown() override { resetScriptState(); }

    const Script_Command& parsed(const QString& script)
    {
        const auto o = parseScriptText(script);
        EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
        // Refers into the global list, so it holds until the next parse. The script has to leave
        // at least one command.
        return gScript_Commands.back();
    }
    static QStringList data(const Script_Command& c)
    {
        QStringList d;
        // Takes the eight bytes whatever LEN says, so the zeros behind the given data are checked
        // as well.
        for (int i = 0; i < 8; ++i)
            d << QString::number(c.Msg.DATA[i]);
        return d;
    }
    ScratchDir dir;
};

TEST_F(ScriptParams, BootloaderIdentifiers)
{
    auto c = parsed("BL_ID 1FFFFFFX");
    // The X is stored as 0 in Param1, and Param2 is "1" for an extended identifier. 7FX is a
    // standard one unless the extra ",1" makes it extended.
    EXPECT_EQ(c.Param1, QStringLiteral("1FFFFFF0"));
    EXPECT_EQ(c.Param2, QStringLiteral("1"));
    EXPECT_EQ(c.Param3, QStringLiteral("0"));
    c = parsed("BL_ID 7FX");
    EXPECT_EQ(c.Param1, QStringLiteral("7F0"));
    EXPECT_EQ(c.Param2, QStringLiteral("0"));
    c = parsed("BL_ID 7FX,1");
    EXPECT_EQ(c.Param2, QStringLiteral("1"));
    c = parsed("WRITE_BL_ID 1FFFX0");
    EXPECT_EQ(c.Param1, QStringLiteral("1FFF00"));
    // Param3 is the place of the X counted from the right: 0 for the last digit, 1 for 1FFFX0.
    EXPECT_EQ(c.Param3, QStringLiteral("1"));
}

TEST_F(ScriptParams, BaudNamesGiveModuleBaudNumbers)
{
    EXPECT_EQ(parsed("BAUD 125k").Param1, QStringLiteral("5"));
    // The comma belongs to the rate here and must not split the parameter.
    EXPECT_EQ(parsed("BAUD 83,3k").Param1, QStringLiteral("10"));
    EXPECT_EQ(parsed("WRITE_BAUD user-def").Param1, QStringLiteral("99"));
    EXPECT_EQ(parsed("BAUD 1000K").Param1, QStringLiteral("1"));
}

TEST_F(ScriptParams, WaitRoundsAndWarnsAboveTenSeconds)
{
    // The half goes down to 2, not up to 3.
    EXPECT_EQ(parsed("WAIT 2.5").Param1, QStringLiteral("2"));
    const auto o = parseScriptText("WAIT 12000");
    EXPECT_EQ(o.result, 0);
    // A long wait is a warning and not an error: it goes to the log, while the result stays 0 and
    // the error text empty.
    EXPECT_TRUE(o.log.contains(QStringLiteral("Achtung! Sehr lange Zeitangabe in WAIT 12000")));
    EXPECT_TRUE(o.errorText.isEmpty());
}

TEST_F(ScriptParams, ModuleSelectKeepsCaseAndDropsQuotes)
{
    // c is a reference, so its fields are read before the next parsed() replaces the commands.
    const auto& c = parsed("MODULE_SELECT MODULNAME = \"Front Door\", rear");
    EXPECT_EQ(c.Param1, QStringLiteral("2"));
    EXPECT_EQ(c.Values, (QStringList{QStringLiteral("Front Door"), QStringLiteral("rear")}));
    EXPECT_EQ(parsed("MODULE_SELECT GTN=12,15").Values, (QStringList{"12", "15"}));
    // No value after the equals sign is accepted and gives an empty list, not a list with one
    // empty text.
    EXPECT_TRUE(parsed("MODULE_SELECT BEZEICHNUNG=").Values.isEmpty());
}

TEST_F(ScriptParams, ShowMessageKeepsCaseAndBlanks)
{
    // The quotes go, but the two blanks between them stay.
    EXPECT_EQ(parsed("SHOW_MESSAGE \"Power  on\" now").Param1, QStringLiteral("Power  on now"));
    EXPECT_EQ(parsed("WRITE_MODULE_NAME Door Left").Param1, QStringLiteral("Door Left"));
}

TEST_F(ScriptParams, DownloadInScriptFileFindsNamesWithoutRegardToCase)
{
    const QString path = dir.file("Prog.s19");
    writeBytes(path, "S9030000FC\r\n");
    auto c = parsed(QStringLiteral("DOWNLOAD \"") + path + QStringLiteral("\",all"));
    EXPECT_EQ(c.Param1, path);
    EXPECT_EQ(c.Param2, QStringLiteral("ALL"));
    c = parsed(QStringLiteral("DOWNLOAD ") + dir.file("PROG.S19"));
    // The script says PROG.S19, yet the spelling found on disk is stored, which matters where file
    // names differ by case.
    EXPECT_EQ(c.Param1, path);
    EXPECT_TRUE(c.Param2.isEmpty());
    c = parsed(QStringLiteral("DOWNLOAD ") + QString(path).replace('/', '\\') + QStringLiteral(",x"));
    EXPECT_EQ(c.Param1, path);
    // An option that is not known becomes "0" and does not fail the line.
    EXPECT_EQ(c.Param2, QStringLiteral("0"));

    const QString txt = dir.file("notes.txt");
    // The file exists, so the refusal comes from its type and not from a missing file.
    writeBytes(txt, "x");
    const auto o = parseScriptText(QStringLiteral("DOWNLOAD ") + txt);
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral(" wurde keine s19-Datei angegeben")));
}

TEST_F(ScriptParams, DownloadInsideS19UsesTheCarrierAndItsFolder)
{
    const QString carrier = dir.file("Carrier.s19");
    writeBytes(carrier, "S9030000FC\r\n");
    const QString beside = dir.file("Beside.s19");
    writeBytes(beside, "S9030000FC\r\n");
    // Parsed as a script inside the carrier: DOWNLOAD without a name means the carrier itself, and
    // a name without a folder is looked up next to it.
    auto o = parseScriptText("DOWNLOAD\r\nDOWNLOAD beside.s19,ALL", 1, 1, carrier);
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    EXPECT_EQ(gScript_Commands[0].Param1, carrier);
    EXPECT_EQ(gScript_Commands[0].Line, QStringLiteral("DOWNLOAD \"") + carrier + QStringLiteral("\""));
    EXPECT_EQ(gScript_Commands[1].Param1, beside);
    EXPECT_EQ(gScript_Commands[1].Param2, QStringLiteral("ALL"));
    // The text keeps the script's spelling beside.s19, while Param1 above has the name as it is on
    // disk.
    EXPECT_EQ(gScript_Commands[1].Text, QStringLiteral("DOWNLOAD \"") + dir.file("beside.s19") + QStringLiteral("\",ALL"));
    o = parseScriptText("DOWNLOAD other.s19", 1, 1, carrier);
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("s19-Datei nicht gefunden: other.s19")));
}

TEST_F(ScriptParams, DownloadFromTheS0RecordsFlashesTheCarrier)
{
    QString record;
    // Semicolons separate the script lines inside S0 records. The empty name before ",ALL" stands
    // for the carrier, and the option still counts.
    s19_Generate_S0(QStringLiteral("KIV-Script>>>SCAN_ALL;DOWNLOAD ,ALL"), record);
    const QString carrier = dir.file("c.s19");
    writeBytes(carrier, (record + "\r\nS9030000FC\r\n").toLatin1());
    const auto o = parseScriptFile(carrier);
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    EXPECT_EQ(gScript_Commands[1].Param1, carrier);
    EXPECT_EQ(gScript_Commands[1].Param2, QStringLiteral("ALL"));
}

TEST_F(ScriptParams, CanMessageNumberForms)
{
    auto c = parsed("CAN_WRITE 7F0H,0,8,1,2,3");
    EXPECT_EQ(c.Msg.ID, 2032);
    EXPECT_EQ(c.Msg.MSGTYPE, 0);
    EXPECT_EQ(c.Msg.LEN, 8);
    // Three bytes are given for a length of 8, and the rest is filled with zeros.
    EXPECT_EQ(data(c), (QStringList{"1", "2", "3", "0", "0", "0", "0", "0"}));
    c = parsed("CAN_WRITE 0x7FF,1,4,0xFF,255");
    EXPECT_EQ(c.Msg.ID, 2047);
    // The 1 in the script becomes message type 2, so this field is translated and not copied.
    EXPECT_EQ(c.Msg.MSGTYPE, 2);
    EXPECT_EQ(data(c), (QStringList{"255", "255", "0", "0", "0", "0", "0", "0"}));
    c = parsed("CAN_WRITE 7f0h,0,1");
    EXPECT_EQ(c.Msg.ID, 2032);
}

TEST_F(ScriptParams, CanMessageTextAndUserInput)
{
    auto c = parsed("CAN_WRITE 100,0,8,1,\"hello\"");
    // The text is upper-cased and follows the given byte 1, so 72 to 79 spell HELLO.
    EXPECT_EQ(data(c), (QStringList{"1", "72", "69", "76", "76", "79", "0", "0"}));
    // Start and length of the text in the data: it begins at byte 1 and is 5 long.
    EXPECT_EQ(c.Param6, QStringLiteral("1,5"));
    c = parsed("CAN_READ_CF 500,100,0,8,2,\"SERIAL\"");
    EXPECT_EQ(c.Param1, QStringLiteral("500"));
    EXPECT_EQ(c.Param2, QStringLiteral("2"));
    EXPECT_EQ(c.Param3, QStringLiteral("SERIAL"));
    EXPECT_EQ(c.Param4, QStringLiteral("6"));
    // Behind the eight data bytes come the prompt and up to three numbers; the prompt is
    // upper-cased like other text of this keyword.
    c = parsed("CAN_READ 500,100,0,8,0,0,0,0,0,0,0,0,Enter value,16,16,5");
    EXPECT_EQ(c.Param2, QStringLiteral("ENTER VALUE"));
    EXPECT_EQ(c.Param3, QStringLiteral("16"));
    EXPECT_EQ(c.Param4, QStringLiteral("16"));
    EXPECT_EQ(c.Param5, QStringLiteral("5"));
    c = parsed("CAN_READ 500,100,0,8,0,0,0,0,0,0,0,0,!");
    EXPECT_EQ(c.Param2, QStringLiteral("!"));
    // A lone exclamation mark has no numbers behind it, so these fall back to 0.
    EXPECT_EQ(c.Param3, QStringLiteral("0"));
    EXPECT_EQ(c.Param4, QStringLiteral("0"));
}

TEST_F(ScriptParams, EepromWriteAddressesAndBytes)
{
    auto c = parsed("EEPROM_WRITE 10,UINT16,4660");
    // The script's address 10 is moved up by 512. With MASTER, as further down, the address is
    // taken as it is.
    EXPECT_EQ(c.Param1, QStringLiteral("522"));
    EXPECT_EQ(c.Param2, QStringLiteral("2"));
    // 4660 is 1234 hex, so the bytes are 18 and 52; the -I form reverses them.
    EXPECT_EQ(c.Values, (QStringList{"18", "52"}));
    EXPECT_EQ(parsed("EEPROM_WRITE 10,UINT16-I,4660").Values, (QStringList{"52", "18"}));
    EXPECT_EQ(parsed("EEPROM_WRITE 0x10 UINT8 255").Param1, QStringLiteral("528"));
    EXPECT_EQ(parsed("EEPROM_WRITE 1FH,UINT8,7").Param1, QStringLiteral("543"));
    EXPECT_EQ(parsed("EEPROM_WRITE MASTER,10,UINT8,1,2").Param1, QStringLiteral("10"));
    EXPECT_EQ(parsed("EEPROM_WRITE 0,UINT32,&HFFFFFFFF").Values, (QStringList{"255", "255", "255", "255"}));
    EXPECT_EQ(parsed("EEPROM_WRITE 0,INT16,-2").Values, (QStringList{"255", "254"}));
    // 3000000000 is B2D05E00 hex and does not fit a signed 32-bit number, so the parser has to go
    // through a wider or unsigned type.
    EXPECT_EQ(parsed("EEPROM_WRITE 0,UINT32,3000000000").Values, (QStringList{"178", "208", "94", "0"}));
    EXPECT_EQ(parsed("EEPROM_WRITE 0,UINT8,0x1F,1FH,&H1F,31").Values, (QStringList{"31", "31", "31", "31"}));
    c = parsed("SET_MCU_TYPE HCS12XEQ\r\nEEPROM_WRITE MASTER,1307648,UINT8,1");
    // With this controller MASTER addresses count from 1307648, which becomes 0.
    EXPECT_EQ(c.Param1, QStringLiteral("0"));
    EXPECT_EQ(parsed("SET_MCU_TYPE HCS12XEQ\r\nEEPROM_WRITE 2559,UINT8,1").Param1, QStringLiteral("3071"));
}

TEST_F(ScriptParams, EepromReadExpectations)
{
    auto c = parsed("EEPROM_READ 0,2,UINT16,4660");
    EXPECT_EQ(c.Param1, QStringLiteral("512"));
    EXPECT_EQ(c.Param2, QStringLiteral("2"));
    // "1" says there is something to compare with, and Param5 stays "0" as long as no user value
    // is asked for.
    EXPECT_EQ(c.Param4, QStringLiteral("1"));
    EXPECT_EQ(c.Param5, QStringLiteral("0"));
    EXPECT_EQ(c.Values.mid(0, 2), (QStringList{"18", "52"}));
    // In a UINT8 expectation the bytes are separated by blanks and read as hex: 12 is 18, AB is
    // 171.
    c = parsed("EEPROM_READ 0,4,UINT8,12 34 AB FF");
    EXPECT_EQ(c.Values.mid(0, 4), (QStringList{"18", "52", "171", "255"}));
    c = parsed("EEPROM_READ 0,8,ASCII,abc");
    EXPECT_EQ(c.Param3, QStringLiteral("ABC"));
    EXPECT_EQ(c.Param4, QStringLiteral("1"));
    c = parsed("EEPROM_READ 0,2,UINT16-I,1234H,Type the Value");
    EXPECT_EQ(c.Param5, QStringLiteral("1"));
    EXPECT_EQ(c.Values.mid(0, 2), (QStringList{"52", "18"}));
    // The prompt keeps its case here, unlike the one of CAN_READ.
    EXPECT_EQ(c.Param6, QStringLiteral("Type the Value"));
    c = parsed("EEPROM_READ 0,4");
    EXPECT_TRUE(c.Param3.isEmpty());
    EXPECT_TRUE(c.Param4.isEmpty());
    c = parsed("EEPROM_READ 0,4,ASCII");
    EXPECT_EQ(c.Param3, QStringLiteral("1"));
    EXPECT_EQ(c.Param4, QStringLiteral("0"));
}

TEST_F(ScriptParams, EepromReadWindowOfTheHcs12)
{
    EXPECT_EQ(parseScriptText("SET_MCU_TYPE HCS12XEQ\r\nEEPROM_READ MASTER,1310704,16").result, 0);
    // 1310704 - 1307648 is 3056, and 16 bytes from there end exactly at 3072. One address higher
    // the read would reach 3073 and is refused.
    EXPECT_EQ(gScript_Commands.back().Param1, QStringLiteral("3056"));
    const auto o = parseScriptText("SET_MCU_TYPE HCS12XEQ\r\nEEPROM_READ MASTER,1310705,16");
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Adresse + Längenangabe in EEPROM_READ außerhalb des Bereichs:1310705, 16")));
    // The last SET_MCU_TYPE counts. Address 1536 becomes 2048, which is below the 3071 accepted
    // for the HCS12XEQ but too high for the HCS08.
    EXPECT_EQ(parseScriptText("SET_MCU_TYPE HCS12XEQ\r\nSET_MCU_TYPE HCS08\r\nEEPROM_WRITE 1536,UINT8,1").result, 6);
}

class ScriptFactoryData : public ScriptParams {
protected:
    void SetUp() override
    {
        ScriptParams::SetUp();
        ScriptFactoryDataPort port;
        port.readPartList = [this](WERKSDATEN_STR& rec, QString&) -> int16_t {
            rec.Liste = {{"100-200", "Door", ""}, {"300-400", "Seat", ""}};
            return listResult;
        };
        port.readRecord = [this](const QString& tnr, WERKSDATEN_STR& rec, QString&) -> int16_t {
            readTnr = tnr;
            rec.Teilenummer = tnr;
            rec.Bezeichnung = "Seat";
            // Empties the list on purpose, so a test can see whether the parser keeps the part
            // list over the reading of a record.
            rec.Liste.clear();
            return recordResult;
        };
        port.readLogData = [this](const QString&, WERKSDATEN_STR& rec, QString&) -> int16_t {
            // Notes the order number at the time of the call, which shows that it was filled in
            // beforehand.
            orderSeen = rec.Fertigungsauftrag;
            rec.Seriennummer = 4711;
            rec.Stueck_Geloggt = logged;
            return logResult;
        };
        setScriptFactoryDataPort(port);
    }
    // Results of the three callbacks, where anything but 0 is a failure, and the number of pieces
    // already logged.
    int16_t listResult = 0, recordResult = 0, logResult = 0, logged = 3;
    QString readTnr, orderSeen;
};

TEST_F(ScriptFactoryData, ReadsTheRecordAndLogsTheLine)
{
    const auto o = parseScriptText("WAIT 1\r\nFACTORYDATA_WRITE 300-400, FA77 ,10");
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    const auto& c = gScript_Commands[1];
    EXPECT_EQ(c.Param1, QStringLiteral("1"));
    EXPECT_EQ(c.Param2, QStringLiteral("FA77"));
    EXPECT_EQ(c.Param3, QStringLiteral("10"));
    EXPECT_EQ(readTnr, QStringLiteral("300-400"));
    EXPECT_EQ(orderSeen, QStringLiteral("FA77"));
    EXPECT_EQ(gScript_FactoryData.Seriennummer, 4711);
    // The fake cleared the list with the record, so two entries here mean the parser brought it
    // back.
    EXPECT_EQ(gScript_FactoryData.Liste.size(), 2u);
    EXPECT_EQ(o.errorText, QStringLiteral("Z1 TNR:300-400 FA: FA77 S/N: 4711 (3 / 10)\r\n"));
    EXPECT_TRUE(o.log.contains(QStringLiteral("Es wurden Werksdaten mit FACTORYDATA_WRITE angegeben:")));
}

TEST_F(ScriptFactoryData, Failures)
{
    auto o = parseScriptText("FACTORYDATA_WRITE 999,FA,10");
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Teilenummer nicht gefunden: FACTORYDATA_WRITE 999,FA,10")));
    o = parseScriptText("FACTORYDATA_WRITE 100-200,FA,x");
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Stückzahl ist keine Zahl: ")));
    // Three pieces are logged and two ordered, so the order counts as full.
    o = parseScriptText("FACTORYDATA_WRITE 100-200,FA,2");
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Fehler bei FACTORYDATA_WRITE 100-200,FA,2\r\nAuftrag ist bereits voll: 3 / 2")));
    logResult = 1;
    // 20 is well above the three logged pieces, so a full order cannot hide the read error.
    o = parseScriptText("FACTORYDATA_WRITE 100-200,FA,20");
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Fehler beim Laden des Eintrags der Werksdatenbank: ")));
    // logResult is still 1, so getting the list message shows that the part list is read before
    // the log data.
    listResult = 1;
    o = parseScriptText("FACTORYDATA_WRITE 100-200,FA,20");
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Fehler beim Laden der Werksdatenbank: ")));
}

} // namespace
