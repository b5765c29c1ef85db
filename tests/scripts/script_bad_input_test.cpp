// One table of script lines and what the parser answers: result and message.
#include "tests/common/test_paths.h"
#include "tests/scripts/script_test_support.h"

#include <ostream>

using namespace kivtest;

namespace {

// Feeds each row of a table of scripts to the parser and checks the result code and the error text
// that come back. A row gives its script as a literal or through a function that builds it, and a
// flag picks whether it goes in as text or through a file. A single test body serves both ways.
// The script state is reset around each row, because some rows set things, such as the MCU type,
// that others expect to find unset.
struct BadInput {
    const char* name;
    // Read as UTF-8 and used only while make is null; rows that build their script leave it "".
    const char* script;
    // 0 in the rows the parser accepts and 6 in those it refuses, whatever the kind of error, so
    // the message is what tells one refusal from another.
    int16_t result;
    // Matched as a part so that a row can pin just the telling piece, such as "muss gültig sein:
    // 33\r\n". An empty string is the stricter claim: the parser must then report no text at all.
    const char* message;   // expected part of the error text; "" for none
    QString (*make)() = nullptr;   // the script when it is too long to write out
    bool asFile = false;           // read from a file instead of a text
};

// GoogleTest finds this through the namespace of BadInput, so it has to stay beside the struct.
// Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class ScriptBadInput : public ::testing::TestWithParam<BadInput> {
protected:
    // EepromWindowOnlyOnHcs12 shows why a row needs a fresh start: it expects address 1307648 to
    // be refused, the same address that EepromWindow gets accepted by first setting the MCU type.
    void SetUp() override { resetScriptState(); }
    void TearDown() override { resetScriptState(); }
};

TEST_P(ScriptBadInput, ResultAndMessage)
{
    const BadInput& c = GetParam();
    const QString script = c.make ? c.make() : QString::fromUtf8(c.script);
    ParseOutcome o;
    if (c.asFile) {
        kivtest::ScratchDir dir;
        const QString path = dir.file(QStringLiteral("script.txt"));
        // Latin-1 writes one byte per character, which keeps the built lengths exact: 1 << 20
        // characters become a file line of 1048576 bytes. A character outside Latin-1 would be
        // lost here, so file rows have to stay within it.
        writeBytes(path, script.toLatin1());
        o = parseScriptFile(path);
    } else {
        o = parseScriptText(script);
    }
    // EXPECT rather than ASSERT, so a wrong result still lets the message be checked.
    EXPECT_EQ(o.result, c.result) << o.errorText.toStdString();
    const QString expected = QString::fromUtf8(c.message);
    // The empty case needs its own check, since QString::contains is true for an empty string and
    // a row with "" would otherwise accept whatever error the parser gave.
    if (expected.isEmpty())
        EXPECT_TRUE(o.errorText.isEmpty()) << o.errorText.toStdString();
    else
        EXPECT_TRUE(o.errorText.contains(expected)) << o.errorText.toStdString();
}

// Many rows stand on both sides of a limit, so a changed limit in the parser needs both rows
// moved. Port 19 with bit 7 passes while port 20 or bit 8 is refused; EEPROM address 1535 passes
// and 1536 does not; with HCS12XEQ set, 1307648 passes and 1310720 does not. CanTextTooLong has
// four data bytes plus the five letters of HELLO, nine where a frame holds eight.
// EepromReadTooLong asks for 4 bytes but gives one UINT16, which covers 2.
const BadInput kCases[] = {
    {"UnknownFirstCommand", "HELLO 1", 6, "Befehl unbekannt: HELLO 1\r\n"},
    {"TabBeforeHash", "\t# comment", 6, "Fehler bei Index: 0, Zeile enthält keinen Text\r\n"},
    {"HashInsideQuotes", "SHOW_MESSAGE \"a # b\"", 0, ""},
    {"BlIdExtended", "BL_ID 1FFFFFFX", 0, ""},
    {"BlIdStandardWithFlag", "BL_ID 7FX,1", 0, ""},
    {"BlIdExtMismatch", "BL_ID 1FFFFFFX,0", 6, "Bootloader-ID-Ext stimmt nicht: BL_ID 1FFFFFFX,0\r\n"},
    {"BlIdWithoutX", "BL_ID 1FFFFFF0", 6,
     "Bootloader-ID ungültig: BL_ID 1FFFFFF0 => 33\r\nEventuell das Komma vergessen?\r\n"},
    {"BlIdNotHex", "WRITE_BL_ID 1GX", 6, "Bootloader-ID ungültig: WRITE_BL_ID 1GX => 34"},
    {"BlIdMissing", "BL_ID", 6, "Angabe Bootloader-ID fehlt: BL_ID\r\n"},
    {"BaudKnown", "BAUD 250k", 0, ""},
    {"BaudWithComma", "WRITE_BAUD 83,3k", 0, ""},
    {"BaudUnknown", "BAUD 300k", 6, "Fehler bei Baudrate: BAUD 300k\r\n"},
    {"WaitLong", "WAIT 12000", 0, ""},
    {"WaitNotNumber", "WAIT abc", 6, "Zeitangabe in WAIT abc ungültig\r\n"},
    {"SelectQuoted", "MODULE_SELECT MODULNAME = \"Front door\", Rear", 0, ""},
    {"SelectNoEquals", "MODULE_SELECT GTN 12", 6, "'=' fehlt in MODULE_SELECT GTN 12\r\n"},
    {"SelectGtnNotNumber", "MODULE_SELECT GTN=12,x", 6, "Gerätetypnummer in MODULE_SELECT GTN=12,x ist keine Zahl\r\n"},
    {"SelectNoCriterion", "MODULE_SELECT NAME=A", 6, "Kein Kriterium gefunden in MODULE_SELECT NAME=A\r\n"},
    {"SelectEmptyList", "MODULE_SELECT BEZEICHNUNG=", 0, ""},
    {"HwBlLimits", "WRITE_HW_BL 19,7", 0, ""},
    {"HwBlPort20", "WRITE_HW_BL 20,0", 6, "Port-Nr muss im Bereich von 0-19 liegen: WRITE_HW_BL 20,0\r\n"},
    {"HwBlBit8", "WRITE_HW_BL 3,8", 6, "Bit-Nr muss im Bereich von 0-7 liegen: WRITE_HW_BL 3,8\r\n"},
    {"HwBlOneField", "WRITE_HW_BL 3", 6,
     "Anzahl der Argumente der HW-BL falsch: WRITE_HW_BL 3\r\nHaben Sie Port- und Bit-Nr kommagetrennt angegeben?\r\n"},
    {"HwBlNotNumbers", "WRITE_HW_BL a,b", 6, "Port- und Bit-Nr sind keine Zahl: WRITE_HW_BL a,b\r\n"},
    {"DownloadAloneInFile", "DOWNLOAD", 6, "s19-Datei nicht gefunden: \r\n"},
    {"DownloadMissingFile", "DOWNLOAD /no/such/file.s19", 6, "s19-Datei nicht gefunden: /no/such/file.s19\r\n"},
    {"CanWriteOk", "CAN_WRITE 7F0H,0,8,1,2,3", 0, ""},
    {"CanBadType", "CAN_WRITE 100,2,8", 6, "Zeile: 100,2,8\r\nMsgTyp ungültig!"},
    {"CanBadDlc", "CAN_WRITE 100,0,9", 6, "Zeile: 100,0,9\r\nDLC ungültig!"},
    {"CanTooFew", "CAN_WRITE 100,0", 6, "Zu wenige Parameter: 100,0\r\n"},
    {"CanNotNumber", "CAN_WRITE 100,0,8,ABC", 6,
     "Zeile: 100,0,8,ABC\r\nKein numerischer Ausdruck oder ASCII-Zeichnen nicht in Anführungszeichen: ABC\r\n"},
    {"CanAmpersandHex", "CAN_WRITE &H7F0,0,8", 6, "Kein numerischer Ausdruck"},
    {"CanTextTooLong", "CAN_WRITE 100,0,8,1,2,3,4,\"HELLO\"", 6, "ASCII-String ist zu lang: HELLO\r\n"},
    {"CanByteOverflow", "CAN_WRITE 100,0,8,256", 6, "ERROR: "},
    {"CanUserStartBit4", "CAN_WRITE 100,0,8,0,0,0,0,0,0,0,0,P,4,16", 6,
     "Angabe Startbit [0-62 (durch 8 teilbar)] und Länge [1-32] der Benutzereingabe muss gültig sein: 4\r\n"},
    {"CanUserLength33", "CAN_WRITE 100,0,8,0,0,0,0,0,0,0,0,P,8,33", 6, "muss gültig sein: 33\r\n"},
    {"CanUserTooMany", "CAN_WRITE 100,0,8,0,0,0,0,0,0,0,0,P,8,8,1,2", 6,
     "Angabe der Benutzereingabe darf maximal 4 zusätzliche Parameter beinhalten!\r\n"},
    {"CanUserNotNumber", "CAN_WRITE 100,0,8,0,0,0,0,0,0,0,0,P,X", 6,
     "Angabe Startbyte der Benutzereingabe muss numerisch sein: X\r\n"},
    {"CanReadNoComma", "CAN_READ 500", 6, "Fehler in Zeile: CAN_READ 500\r\n"},
    {"CanReadBadTimeout", "CAN_READ X,100,0,1", 6, "Fehler in Zeile: CAN_READ X,100,0,1\r\nDer Wert des Timeout ist ungültig!"},
    {"CanReadCfStartByte7", "CAN_READ_CF 500,100,0,8,7", 6, "Zeile: 100,0,8,7\r\nAngabe Startbyte ungültig [0-6]!"},
    {"CanReadCfTwoTexts", "CAN_READ_CF 500,100,0,8,2,\"AB\",\"CD\"", 6, "Es ist nur genau ein ASCII-String erlaubt: CD\r\n"},
    {"EepromAddress1535", "EEPROM_WRITE 1535,UINT8,1", 0, ""},
    {"EepromAddress1536", "EEPROM_WRITE 1536,UINT8,1", 6, "Adresse in EEPROM_WRITE außerhalb des Bereichs:1536\r\n"},
    {"EepromWindow", "SET_MCU_TYPE HCS12XEQ\r\nEEPROM_WRITE MASTER,1307648,UINT8,1", 0, ""},
    {"EepromWindowOnlyOnHcs12", "EEPROM_WRITE MASTER,1307648,UINT8,1", 6, "außerhalb des Bereichs:1307648"},
    {"EepromWindowEnd", "SET_MCU_TYPE HCS12XEQ\r\nEEPROM_WRITE MASTER,1310720,UINT8,1", 6, "außerhalb des Bereichs:1310720"},
    {"EepromUint32AllOnes", "EEPROM_WRITE 0,UINT32,&HFFFFFFFF", 0, ""},
    {"EepromInt8Range", "EEPROM_WRITE 0,INT8,128", 6,
     "Angabe in EEPROM_WRITE außerhalb des gültigen Bereichs: 128\r\nErlaubt: -128 - 127\r\n"},
    {"EepromBlankListWithMaster", "EEPROM_WRITE MASTER,10,UINT8,1 2", 6, "Angabe in EEPROM_WRITE keine Zahl: "},
    {"EepromBadHex", "EEPROM_WRITE 0,UINT8,XH", 6, "Angabe in EEPROM_WRITE keine Hex-Zahl: EEPROM_WRITE 0,UINT8,XH\r\n&HX"},
    {"EepromBadType", "EEPROM_WRITE 0,UINT9,1", 6, "Datentyp in EEPROM_WRITE ungültig:UINT9\r\n"},
    {"EepromWriteTooFew", "EEPROM_WRITE 0,UINT8", 6, "Zu wenige Parameter in EEPROM_WRITE: EEPROM_WRITE 0,UINT8\r\n"},
    {"EepromWriteEmpty", "EEPROM_WRITE", 6, "Angabe EEPROM_WRITE fehlt: EEPROM_WRITE\r\n"},
    {"EepromReadZeroLength", "EEPROM_READ 100,0", 6, "Längenangabe in EEPROM_READ muss > 0 sein:0\r\n"},
    {"EepromReadUncheckedType", "EEPROM_READ 100,2,FOO", 0, ""},
    {"EepromReadBadType", "EEPROM_READ 100,2,FOO,1", 6, "Angabe Datentyp in EEPROM_READ ungültig: EEPROM_READ 100,2,FOO,1\r\nFOO"},
    {"EepromReadTooLong", "EEPROM_READ 100,4,UINT16,1", 6, "\r\n4 muss kleiner / gleich wie 2 sein!"},
    {"EepromReadOutOfRange", "EEPROM_READ 1530,6", 6, "Adresse + Längenangabe in EEPROM_READ außerhalb des Bereichs:1530, 6\r\n"},
    {"EepromReadTooFew", "EEPROM_READ 100", 6, "Zu wenige Parameter in EEPROM_READ: EEPROM_READ 100\r\n"},
    {"EepromReadExpectedRange", "EEPROM_READ 0,1,UINT8,1FFH", 6,
     "Angabe in EEPROM_READ außerhalb des gültigen Bereichs: 1FFH\r\nErlaubt: 0 - 255\r\n"},
    {"McuUnknown", "SET_MCU_TYPE ARM", 6, "MCU-Typ ist unbekannt: SET_MCU_TYPE ARM\r\n"},
    {"FactoryDataEmpty", "FACTORYDATA_WRITE", 6, "Parameter fehlen: FACTORYDATA_WRITE\r\n"},
    {"FactoryDataCount", "FACTORYDATA_WRITE 1,2", 6, "Falsche Anzahl der Parameter: FACTORYDATA_WRITE 1,2\r\n"},
    {"FactoryDataNotConnected", "FACTORYDATA_WRITE 1,2,3", 6,
     "Fehler beim Laden der Werksdatenbank: FACTORYDATA_WRITE 1,2,3\r\n"},

    // Long input: a message quotes at most 200 characters of it and "…"; a line longer than
    // 64 KiB and more lines than a 16-bit index counts are refused with the line's number.
    {"UnknownCommandQuotedCut", "", 6, "Befehl unbekannt: " "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
     "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
     "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\u2026\r\n",
     [] { return QString(5000, QLatin1Char('X')); }},
    {"FieldQuotedCut", "", 6, "Anführungszeichen: " "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"
     "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\u2026",
     [] { return QStringLiteral("CAN_WRITE 100,0,8,") + QString(3000, QLatin1Char('Z')); }},
    {"LineLongerThan64KiB", "", 6, "Zeile 2 ist zu lang (mehr als 65536 Zeichen)\r\n",
     [] { return QStringLiteral("WAIT 1\r\nWAIT ") + QString(65532, QLatin1Char('1')); }},
    {"LineOf64KiB", "", 0, "", [] { return QStringLiteral("# ") + QString(65534, QLatin1Char('c')); }},
    {"FileLineOfOneMebibyte", "", 6, "Zeile 1 ist zu lang (mehr als 65536 Zeichen)\r\n",
     [] { return QString(1 << 20, QLatin1Char('7')); }, true},
    {"MoreLinesThanAnIndexCounts", "", 6, "Das Script hat mehr als 32767 Zeilen (Zeile 32768)\r\n",
     [] { return QStringList(32768, QStringLiteral("WAIT 1")).join(QStringLiteral("\r\n")); }},
    {"LinesAnIndexCounts", "", 0, "",
     [] { return QStringList(32767, QStringLiteral("WAIT 1")).join(QStringLiteral("\r\n")); }},
    {"FileOfAllLinesAnIndexCountsAndEmptyLinesAfter", "", 0, "",
     [] { return QStringList(32767, QStringLiteral("WAIT 1")).join(QStringLiteral("\r\n")) + QString(100, QLatin1Char('\r')); },
     true},
    {"FileWithACommandPastTheLinesAnIndexCounts", "", 6, "Das Script hat mehr als 32767 Zeilen (Zeile 32769)\r\n",
     [] { return QStringList(32767, QStringLiteral("WAIT 1")).join(QStringLiteral("\r\n")) + QStringLiteral("\r\rWAIT 2"); },
     true},
};

// The row names become the test names, so they have to be unique and made of letters, digits and
// underscores only, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Table, ScriptBadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInput>& i) { return std::string(i.param.name); });

} // namespace
