// The module-data keywords of a script run.
#include "scripts/script_module_data.h"

#include "flasher/module_data/module_data.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "scripts/parser/script_numbers.h"
#include "scripts/script_factory_data_port.h"
#include "scripts/script_log.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "shell/helpers/general_helpers.h"
#include "shell/texts/lng.h"

#include <array>
#include <cmath>

namespace kiv::scripts {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int16_t kTries = 1;
constexpr int16_t kArea = 100;

QString T(int16_t id) { return LNG_Get_Text(id); }

// The accumulator is thrown away: these steps need their text only in the window and in
// gScript_Log_Text.
void logText(const QString& text, int32_t colour, bool bold = false)
{
    QString scratch;
    Script_Write_Log(text, colour, bold, scratch);
}

// The result is false every time, so a step can log its failure and end the run in one return
// statement.
bool failed(const QString& text)
{
    logText(text, kScriptRed, true);
    return false;
}

// "Fehler bei <line>:" and the transfer's error text.
bool writeFailed(int16_t textId, const Script_Command& cmd, const QString& err)
{
    return failed(T(textId) + quoted(cmd.Text) + QStringLiteral(":") + kCrLf + err + kCrLf);
}

// Text that numberValue cannot read counts as 0; no error is reported from here.
int64_t numberOf(const QString& text)
{
    const auto v = numberValue(text);
    return v ? int64_t(roundEven(*v)) : 0;
}

QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// The bytes as one unsigned number, the first byte least significant when lsbFirst.
uint64_t bytesValue(const std::vector<uint8_t>& bytes, size_t n, bool lsbFirst)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        // The most significant byte is shifted in first. Bytes 12 34 (hex) give 1234h, or 3412h
        // when lsbFirst starts at the last one. Bytes missing from a short answer count as 0.
        const size_t k = lsbFirst ? n - 1 - i : i;
        v = (v << 8) | (k < bytes.size() ? bytes[k] : 0);
    }
    return v;
}

// The typed 16-bit word (255 - b) * 256 + b at the address, most significant byte first.
bool writeCheckedByte(int32_t address, int b, int16_t textId, const Script_Command& cmd)
{
    // The mask keeps the high byte a true complement for any input, so that the two bytes add up
    // to 255. For b = 1 the word is 254 * 256 + 1 = 65025, which is FE01h.
    b &= 0xFF;
    QString err;
    if (save_Modul_Value(address, double((255 - b) * 256 + b), QStringLiteral("integer"), kArea, kTries, 1, err, 0) != 0)
        return writeFailed(textId, cmd, err);
    return true;
}

bool writeBlId(const Script_Command& cmd)
{
    bool ok = false;
    // The identifier is read as hexadecimal text, unlike the other two parameters, which go
    // through numberOf. Text that is not hexadecimal gives identifier 0.
    const int32_t id = int32_t(cmd.Param1.trimmed().toUInt(&ok, 16));
    std::array<uint8_t, 6> bytes{};
    Build_Module_Address_Bytes(ok ? id : 0, int32_t(numberOf(cmd.Param2)), int32_t(numberOf(cmd.Param3)), bytes);
    gEepromArea = kArea;
    QString err;
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    if (save_HCS08_EEPromdaten_Bytefeld(95, data, 6, kArea, kTries, 1, err) != 0)
        return writeFailed(2980, cmd, err);
    return true;
}

bool writeBaud(const Script_Command& cmd)
{
    const int b = int(numberOf(cmd.Param1));
    // Only rates 1 and 2 on controllers 2 and 6 depend on the value at address 83. It is read
    // first, and a value below 20 ends the step before anything has been written; other
    // combinations go straight to the write.
    if ((b == 1 || b == 2) && (gModController == 2 || gModController == 6)) {
        int32_t version = 0;
        QString err;
        if (read_Modul_Value(83, version, QStringLiteral("integer"), kTries, 1, err, 0) != 0)
            return writeFailed(2982, cmd, err);
        if (version < 20)
            return failed(T(2981) + QString::number(version) + QStringLiteral(".") + kCrLf);
    }
    return writeCheckedByte(91, b, 2983, cmd);
}

bool writeModuleName(const Script_Command& cmd)
{
    // Padding and cutting give exactly 30 characters, the length passed to the write, so blanks
    // overwrite what is left of a longer old name.
    const QString name = cmd.Param1.leftJustified(30, QLatin1Char(' '), true);
    QString err;
    if (save_HCS08_EEPromdaten(127, name, 30, kArea, kTries, 1, err) != 0)
        return writeFailed(3015, cmd, err);
    return true;
}

bool writeHwBl(const Script_Command& cmd)
{
    const int64_t port = numberOf(cmd.Param1);
    const int64_t bit = numberOf(cmd.Param2);
    // The port goes into the high four bits and the bit number into the low four. Port 3, bit 5
    // gives 16 * 3 + 5 = 53 (35h), written as the word CA35h. The remainders keep each part from
    // spilling into the other.
    return writeCheckedByte(87, int(16 * (port % 16) + bit % 16), 2984, cmd);
}

bool eepromWrite(const Script_Command& cmd)
{
    std::vector<uint8_t> data;
    // Only the low byte of each number is kept: 256 is written as 0 and -1 as 255.
    for (const QString& v : cmd.Values)
        data.push_back(uint8_t(numberOf(v) & 0xFF));
    QString err;
    if (save_HCS08_EEPromdaten_Bytefeld(int32_t(numberOf(cmd.Param1)), data, int32_t(data.size()), kArea, kTries, 1,
                                        err) != 0)
        return writeFailed(3040, cmd, err);
    return true;
}

// Reads and logs the value, then compares it only when Param4 is "1". A filled Param3 selects text
// and is itself the expected text; otherwise a filled Param6 selects a comparison as one number,
// and an empty one a comparison byte by byte. userValue belongs to the run: an answer given here
// stays available to later steps.
bool eepromRead(const Script_Command& cmd, double& userValue)
{
    const int32_t address = int32_t(numberOf(cmd.Param1));
    // A negative count becomes 0, so the size_t conversions below cannot turn it into a huge
    // length.
    const int32_t n = int32_t(std::max<int64_t>(numberOf(cmd.Param2), 0));
    const bool asText = !cmd.Param3.isEmpty();
    const bool lsbFirst = cmd.Param5 == QStringLiteral("1");
    QString err;
    QString text;
    std::vector<uint8_t> bytes;
    const int16_t r = asText ? read_HCS08_EEPromdaten(address, text, n, kTries, 1, err)
                             : read_HCS08_EEPromdaten_Bytefeld(address, bytes, n, kTries, 1, err);
    if (r != 0)
        return writeFailed(3042, cmd, err);
    uint64_t value = 0;
    QString data;
    if (asText) {
        data = text;
    } else {
        for (int32_t i = 0; i < n; ++i)
            data += hexByte(size_t(i) < bytes.size() ? bytes[size_t(i)] : 0) + QLatin1Char(' ');
        // Up to four bytes are also shown as one decimal number; longer reads appear in
        // hexadecimal only.
        if (n <= 4) {
            value = bytesValue(bytes, size_t(n), lsbFirst);
            data += QStringLiteral(" (") + QString::number(value) + QStringLiteral(")");
        }
    }
    // Only the last four hexadecimal digits are shown, so a negative address, eight digits long as
    // unsigned, keeps the width of the others.
    const QString addressHex = QStringLiteral("%1").arg(uint32_t(address), 4, 16, QLatin1Char('0')).toUpper().right(4);
    logText(T(3041) + addressHex + QStringLiteral("h: ") + data.trimmed() + kCrLf, kScriptBlack);
    if (cmd.Param4 != QStringLiteral("1"))
        return true;

    if (asText) {
        // The read text is trimmed because fields in the module are padded with blanks, as
        // writeModuleName does.
        const QString got = text.trimmed();
        if (cmd.Param3 == got) {
            logText(T(3065) + kCrLf, kScriptGreen);
            return true;
        }
        return failed(T(3066) + kCrLf + cmd.Param3 + QStringLiteral(" <> ") + got + kCrLf);
    }
    if (!cmd.Param6.isEmpty()) {
        // "!" asks nothing and compares with the user value left by an earlier step. Any other
        // text is the prompt, and a cancelled input fails the step.
        if (cmd.Param6 != QStringLiteral("!") && scriptRunPort().userInput(cmd.Param6, userValue) != 0)
            return failed(T(3069) + kCrLf);
        double expected = userValue;
        // Values are added to the user value with the weight of their byte position. With n = 2,
        // Values 1 and 2 and a user value of 5, the sum is 5 + 256 + 2 = 263, or 5 + 1 + 512 = 518
        // when lsbFirst.
        for (int i = 0; i < cmd.Values.size(); ++i)
            expected += double(numberOf(cmd.Values[i])) * std::pow(256.0, lsbFirst ? i : n - 1 - i);
        const double got = n <= 4 ? double(value) : 0.0;
        if (got == expected) {
            logText(T(3067) + kCrLf, kScriptGreen);
            return true;
        }
        return failed(T(3068) + kCrLf + QString::number(got, 'g', 15) + QStringLiteral(" <> ") +
                      QString::number(expected, 'g', 15) + kCrLf);
    }
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t got = size_t(k) < bytes.size() ? bytes[size_t(k)] : 0;
        // Expected bytes the script does not give count as 0, so a short list still has all n
        // bytes checked.
        const uint8_t want = k < cmd.Values.size() ? uint8_t(numberOf(cmd.Values[k]) & 0xFF) : 0;
        if (got == want)
            continue;
        // The first difference ends the comparison. The bytes are logged in up to three pieces,
        // with the differing one in red; only the last piece carries the line break, so they form
        // one line.
        logText(T(3070) + kCrLf, kScriptRed, true);
        QString before;
        for (int32_t i = 0; i < k; ++i)
            before += hexByte(bytes[size_t(i)]) + QLatin1Char(' ');
        if (!before.isEmpty())
            logText(before, kScriptBlack, true);
        logText(hexByte(got) + QLatin1Char(' '), kScriptRed, true);
        QString after;
        for (int32_t i = k + 1; i < n; ++i)
            after += hexByte(size_t(i) < bytes.size() ? bytes[size_t(i)] : 0) + QLatin1Char(' ');
        logText(after + kCrLf, kScriptBlack, true);
        return false;
    }
    logText(T(3071) + kCrLf, kScriptGreen);
    return true;
}

// The module answers to the identity in its EEPROM: the read-back addresses the written one.
void addressAs(const WERKSDATEN_STR& rec)
{
    const uint32_t serial = uint32_t(rec.Seriennummer) & 0xFFFFFF;
    // The type number comes first, then the low 24 bits of the serial number, high byte first:
    // 012345h gives 01 23 45.
    const uint8_t a[4] = {uint8_t(rec.Geraetetypnummer), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial)};
    const int first = gFlasherOld == 1 ? 0 : 2;
    for (int i = 0; i < 4; ++i)
        gMsgAddress.DATA[first + i] = a[i];
}

// Loads the record chosen by index, looks at what the module already holds, checks the order's
// quantity, writes, and reads back. The log data is saved last, so a module that failed its
// verification is not counted in the order.
bool factoryDataWrite(const Script_Command& cmd)
{
    ScriptFactoryDataPort& db = scriptFactoryDataPort();
    WERKSDATEN_STR& rec = gScript_FactoryData;
    const int64_t index = numberOf(cmd.Param1);
    QString err;
    bool read = index >= 0 && size_t(index) < rec.Liste.size();
    if (read) {
        const QString tnr = rec.Liste[size_t(index)].Teilenummer;
        // readRecord fills the same record that holds the list, so the list is copied and put
        // back; a later step can then still choose from it by index.
        const auto list = rec.Liste;
        read = db.readRecord(tnr, rec, err) == 0;
        rec.Liste = list;
        rec.Teilenummer = tnr;
        // Order and quantity come from the script and must be in the record before readLogData
        // gets it.
        rec.Fertigungsauftrag = cmd.Param2;
        rec.Stueck = int16_t(numberOf(cmd.Param3));
        read = read && db.readLogData(tnr, rec, err) == 0;
    }
    if (!read)
        return failed(T(3022) + quoted(cmd.Text) + kCrLf);

    QString modulePart;
    QString moduleOrder;
    int32_t typeSerial = 0;
    // This has to happen before the write, which replaces the part number, serial number and order
    // read here.
    if (read_HCS08_EEPromdaten(8, modulePart, 12, kTries, 0, err) != 0 ||
        read_Modul_Value(4, typeSerial, QStringLiteral("long"), kTries, 0, err, 0) != 0 ||
        read_HCS08_EEPromdaten(52, moduleOrder, 8, kTries, 0, err) != 0)
        return failed(T(3021) + quoted(cmd.Text) + kCrLf);
    const bool writtenBefore = modulePart.trimmed() == rec.Teilenummer && moduleOrder.trimmed() == rec.Fertigungsauftrag;
    // A module already written for this part and order keeps its serial number instead of using up
    // a new one. The top byte of the value is dropped: 05000123h gives serial number 123h, which
    // is 291.
    if (writtenBefore)
        rec.Seriennummer = int32_t(uint32_t(typeSerial) & 0xFFFFFF);

    const int64_t quantity = numberOf(cmd.Param3);
    // With 10 of 10 logged, a new module is refused but one written before may be written again,
    // as it adds no piece. With 11 of 10 both are refused.
    if (rec.Stueck_Geloggt > quantity || (rec.Stueck_Geloggt == quantity && !writtenBefore))
        return failed(QStringLiteral("Auftrag ist bereits voll: ") + cmd.Param2 + QStringLiteral(": ") +
                      QString::number(rec.Stueck_Geloggt) + QStringLiteral(" / ") + QString::number(rec.Stueck) + kCrLf);

    if (Modul_Daten_Write(rec, 1, 0, err) != 0)
        return failed(T(3020) + quoted(cmd.Text) + kCrLf + err + kCrLf);
    addressAs(rec);
    WERKSDATEN_STR back;
    QString names;
    if (Modul_Daten_Read(back, 1, 0, err) != 0 || Modul_Daten_Compare(back, rec, names) != 0)
        return failed(T(3026) + quoted(cmd.Text) + kCrLf);

    const QString head = QStringLiteral("Werksdaten TNR ") + rec.Teilenummer + QStringLiteral(" S/N ") +
                         QString::number(rec.Seriennummer);
    // For this order the module is written and verified, but the step succeeds without saving log
    // data.
    if (rec.Fertigungsauftrag == QStringLiteral("FA314150")) {
        logText(head + T(3024) + kCrLf, kScriptBlack, true);
        logText(T(3025) + kCrLf, kScriptRed, true);
        return true;
    }
    int16_t rewrites = 0;
    if (db.saveLogData(rec, rewrites, err) != 0)
        return failed(T(3019) + quoted(cmd.Text) + kCrLf);
    logText(head + T(3016) + kCrLf, kScriptBlack, true);
    // With rewrites at 0 the text says 2: the write found on the module was the first and this is
    // the second.
    if (writtenBefore)
        logText(head + T(3017) + QString::number(rewrites + 2) + T(3023) + kCrLf, kScriptBlack, true);
    if (rec.Logdaten_Alt_Benutzt == 1)
        logText(T(3018) + kCrLf, kScriptBlack, true);
    return true;
}

} // namespace

bool runModuleDataStep(Script_Command& cmd, double& userValue)
{
    switch (cmd.Code) {
    case SC_WRITE_BL_ID: return writeBlId(cmd);
    case SC_WRITE_BAUD: return writeBaud(cmd);
    case SC_WRITE_MODULE_NAME: return writeModuleName(cmd);
    case SC_WRITE_HW_BL: return writeHwBl(cmd);
    case SC_EEPROM_WRITE: return eepromWrite(cmd);
    case SC_EEPROM_READ: return eepromRead(cmd, userValue);
    case SC_FACTORYDATA_WRITE: return factoryDataWrite(cmd);
    default:
        return failed(T(2965) + QString::number(cmd.Code) + T(2966) + kCrLf);
    }
}

} // namespace kiv::scripts
