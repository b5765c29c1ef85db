/*
 * Moves a module's identification data between a WERKSDATEN_STR record and EEPROM fields at fixed
 * addresses, and compares two such records. Read and write first address the module and then run a
 * chain of transfers through Steps, which keeps the first non-zero result and turns the later
 * steps into no-ops. Reading collects into a Block and converts it into the record only after the
 * whole chain succeeded. Writing cuts, pads and packs the values before anything is sent. Some
 * settings are stored as a complement pair, so reading masks out the low byte. The compare allows
 * for the cutting and padding done by the write.
 */
#include "flasher/module_data/module_data.h"

#include "flasher/download/flasher_window.h"

#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/helpers/general_helpers.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int16_t kRetries = 1;
constexpr int16_t kArea = 100;
constexpr int16_t kMsbFirst = 0;
constexpr int16_t kBlVersionMax = 31767;

// Widths of the texts in the block.
constexpr int kTeilenummerLen = 12;
constexpr int kZeichnungLen = 12;
constexpr int kBezeichnungLen = 20;
constexpr int kAuftragLen = 8;
constexpr int kPruefdatumLen = 8;
constexpr int kHwVersionLen = 2;
constexpr int kSwVersionLen = 20;
constexpr int kModulnameLen = 30;

void progress(int16_t value) { Werksdaten_Set_Progress(value); }

// Cutting and padding to the full field width makes a write cover the whole field, so no tail of a
// longer earlier text stays behind: "1" with width 2 becomes "1 ".
QString fixed(const QString& text, int width)
{
    return text.left(width).leftJustified(width, ' ');
}

// Complement pair: (255 - v) at the lower address, v at the higher, as one 16-bit value.
int32_t pair(int32_t v)
{
    // Only the low byte of v is kept. For v = 5 the result is 250 * 256 + 5 = 64005 (FA05h), which
    // goes out most significant byte first as FAh, 05h. Readers get the value back with & 0xFF.
    const int32_t b = v & 0xFF;
    return (255 - b) * 256 + b;
}

// Runs the steps in order; the first non-zero result ends the run.
class Steps {
public:
    // Keeps a reference to errText, so the caller's string must outlive the chain. The step that
    // fails fills it, and no later step runs that could overwrite it.
    Steps(int16_t silent, QString& errText) : m_silent(silent), m_err(errText) {}
    int32_t result() const { return m_result; }

    void address()
    {
        if (m_result == 0)
            m_result = Modul_adressieren(gMsgAddress, kRetries, m_silent, m_err);
    }
    void readText(int32_t at, int width, QString& out)
    {
        if (m_result == 0) {
            m_result = read_HCS08_EEPromdaten(at, out, width, kRetries, m_silent, m_err);
            // Removes the blanks that fixed() added on writing, and those the EEPROM read puts in
            // place of 00h and FFh.
            out = out.trimmed();
        }
    }
    void readValue(int32_t at, const char* type, int32_t& out)
    {
        if (m_result == 0)
            m_result = read_Modul_Value(at, out, type, kRetries, m_silent, m_err, kMsbFirst);
    }
    void readBytes(int32_t at, int count, std::vector<uint8_t>& out)
    {
        if (m_result == 0)
            m_result = read_HCS08_EEPromdaten_Bytefeld(at, out, count, kRetries, m_silent, m_err);
    }
    void writeText(int32_t at, int width, const QString& text)
    {
        // Each write step is a complete open, data and lock sequence of its own, so a failure
        // between two steps leaves the earlier fields stored.
        if (m_result == 0)
            m_result = save_HCS08_EEPromdaten(at, text, width, kArea, kRetries, m_silent, m_err);
    }
    void writeValue(int32_t at, const char* type, double value)
    {
        if (m_result == 0)
            m_result = save_Modul_Value(at, value, type, kArea, kRetries, m_silent, m_err, kMsbFirst);
    }
    void writeBytes(int32_t at, const std::vector<uint8_t>& bytes)
    {
        if (m_result == 0)
            m_result = save_HCS08_EEPromdaten_Bytefeld(at, bytes, int32_t(bytes.size()), kArea,
                                                       kRetries, m_silent, m_err);
    }
    void progressAt(int16_t value)
    {
        // After a failure the display stays at the last stage reached instead of running on to
        // 100.
        if (m_result == 0)
            progress(value);
    }

private:
    int16_t m_silent;
    QString& m_err;
    int32_t m_result = 0;
};

// Everything the block holds, as read.
struct Block {
    QString bezeichnung, teilenummer, zeichnung, pruefdatum, auftrag, hwVersion, modulname, swVersion;
    int32_t typeSerial = 0, portBit = 0, resetCounter = 0, canBus = 0, cop = 0;
    std::array<int32_t, 5> reasons{};
    // Sized to six bytes up front, so the conversion can index it without a check.
    std::vector<uint8_t> blId = std::vector<uint8_t>(6, 0);
    int32_t baud = 0, blVersion = 0, library = 0, progState = 0, ucType = 0, canActive = 0;
};

// Texts compare trimmed on both sides, so a padded written text equals its read-back.
bool textDiffers(const QString& a, const QString& b)
{
    // An empty a counts as a difference even when b is empty too, so a blank field read from the
    // module is reported.
    return a.trimmed() != b.trimmed() || a.trimmed().isEmpty();
}

} // namespace

namespace kiv::module_data {



} // namespace kiv::module_data

int32_t Modul_Daten_Read(WERKSDATEN_STR& rec, int16_t mode, int16_t silent, QString& errText)
{
    const bool full = mode == 1;
    Block b;
    Steps s(silent, errText);
    progress(0);
    s.address();
    if (full) {
        s.readText(32, kBezeichnungLen, b.bezeichnung);
        s.readValue(4, "LONG", b.typeSerial);
        s.readText(8, kTeilenummerLen, b.teilenummer);
        s.readText(20, kZeichnungLen, b.zeichnung);
        s.progressAt(20);
        s.readText(60, kPruefdatumLen, b.pruefdatum);
        s.readText(52, kAuftragLen, b.auftrag);
        s.readText(68, kHwVersionLen, b.hwVersion);
        s.readValue(87, "INTEGER", b.portBit);
        s.readValue(70, "BYTE", b.resetCounter);
        for (int i = 0; i < 5; ++i)
            s.readValue(73 + i, "BYTE", b.reasons[size_t(i)]);
        s.readValue(157, "BYTE", b.canBus);
        s.readValue(158, "INTEGER", b.cop);
        s.progressAt(40);
    }
    s.readText(127, kModulnameLen, b.modulname);
    s.readBytes(95, 6, b.blId);
    s.readValue(91, "INTEGER", b.baud);
    s.progressAt(60);
    s.readValue(83, "INTEGER", b.blVersion);
    s.readText(107, kSwVersionLen, b.swVersion);
    s.progressAt(80);
    s.readValue(71, "INTEGER", b.library);
    s.readValue(85, "INTEGER", b.progState);
    s.readValue(78, "BYTE", b.ucType);
    s.readValue(79, "BYTE", b.canActive);
    s.progressAt(100);
    // Leaves before rec is touched, so a chain that broke off halfway cannot mix new fields with
    // old ones.
    if (s.result() != 0)
        return s.result();

    if (full) {
        // Type number in the top byte, serial number in the lower 24 bits: 05000123h gives type 5
        // and serial 291. The unsigned copy keeps the shift from extending the sign, so type 200
        // stays 200.
        const auto ts = uint32_t(b.typeSerial);
        rec.Seriennummer = int32_t(ts & 0xFFFFFFu);
        rec.Geraetetypnummer = int16_t(ts >> 24);
        rec.Teilenummer = b.teilenummer;
        rec.Zeichnungsnummer = b.zeichnung;
        rec.Bezeichnung = b.bezeichnung;
        rec.Fertigungsauftrag = b.auftrag;
        rec.Pruefdatum = b.pruefdatum;
        rec.HW_Version = b.hwVersion;
        // The low byte of the pair holds port and bit as two hex digits: 35h gives port 3, bit 5.
        // The stored 0 of an inactive entry gives port 0 and therefore HW_BL_active 0.
        const int32_t pb = b.portBit & 0xFF;
        rec.Port_nr = int16_t(pb >> 4);
        rec.Bit_nr = int16_t(pb & 0x0F);
        rec.HW_BL_active = (rec.Port_nr > 0 && rec.Bit_nr > 0) ? 1 : 0;
        rec.ResetCounter = int16_t(b.resetCounter & 0xFF);
        for (int i = 0; i < 5; ++i)
            rec.ResetReason[size_t(i)] = int16_t(b.reasons[size_t(i)] & 0xFF);
        rec.Bootloader_CAN_Bus = int16_t(b.canBus & 0xFF);
        rec.COP_Timeout = b.cop & 0xFF;
    }
    rec.Modulname = b.modulname;
    // Byte 0 carries two values: 21h gives nibble 2 and ext 1. A nibble above 7 becomes 0, because
    // SetBootloaderIDs accepts only 0..7; FFh would otherwise give 15.
    const int nibble = b.blId[0] >> 4;
    rec.Bootloader_ID_NIBBLE = nibble > 7 ? 0 : nibble;
    rec.Bootloader_ID_ext = b.blId[0] & 0x0F;
    // Bytes 1 to 4 hold the identifier, most significant first. The casts to unsigned keep the
    // shift by 24 from overflowing a signed int.
    rec.Bootloader_ID = int32_t((uint32_t(b.blId[1]) << 24) | (uint32_t(b.blId[2]) << 16)
                                | (uint32_t(b.blId[3]) << 8) | uint32_t(b.blId[4]));
    rec.Baudrate = int16_t(b.baud & 0xFF);
    // The stored word can reach 65535, more than int16_t holds, so it is capped before narrowing:
    // 40000 becomes 31767.
    rec.BL_Version = int16_t(std::min<int32_t>(b.blVersion & 0xFFFF, kBlVersionMax));
    rec.SW_Version = b.swVersion;
    // Library version and program state use all 16 bits, unlike the complement pairs, where the
    // high byte is dropped.
    rec.Library_Version = b.library & 0xFFFF;
    rec.Prog_State = b.progState & 0xFFFF;
    rec.uC_Type = int16_t(b.ucType & 0xFF);
    rec.HW_CAN_Active = int16_t(b.canActive & 0xFF);
    return 0;
}

int32_t Modul_Daten_Write(WERKSDATEN_STR& rec, int16_t mode, int16_t silent, QString& errText)
{
    // Everything is prepared before the first transfer.
    const QString bezeichnung = fixed(rec.Bezeichnung, kBezeichnungLen);
    const QString teilenummer = fixed(rec.Teilenummer, kTeilenummerLen);
    const QString zeichnung = fixed(rec.Zeichnungsnummer, kZeichnungLen);
    // Changes the caller's record, and does so before the first transfer, so the new form remains
    // even when the write fails.
    rec.Pruefdatum = fixed(rec.Pruefdatum, kPruefdatumLen);
    // Keeps the last eight characters, not the first: "1234567890" is stored as "34567890".
    // Modul_Daten_Compare cuts its b side the same way.
    const QString auftrag = fixed(rec.Fertigungsauftrag.right(kAuftragLen), kAuftragLen);
    const QString hwVersion = fixed(rec.HW_Version, kHwVersionLen);
    const QString modulname = fixed(rec.Modulname, kModulnameLen);
    // The reverse of the split in Modul_Daten_Read. The masks keep a serial number above 24 bits
    // from spilling into the type byte.
    const uint32_t typeSerial = (uint32_t(rec.Geraetetypnummer) & 0xFFu) << 24
                                | (uint32_t(rec.Seriennummer) & 0xFFFFFFu);
    // Port 3, bit 5 gives 3 * 16 + 5 = 53 (35h). An inactive entry is packed as 0, whatever port
    // and bit the record holds.
    const int32_t portBit = rec.HW_BL_active == 1 ? (rec.Port_nr & 15) * 16 + (rec.Bit_nr & 15) : 0;
    std::array<uint8_t, 6> id{};
    Build_Module_Address_Bytes(rec.Bootloader_ID, rec.Bootloader_ID_ext, rec.Bootloader_ID_NIBBLE, id);
    const std::vector<uint8_t> idBytes(id.begin(), id.end());

    Steps s(silent, errText);
    progress(0);
    s.address();
    if (mode == 1 || mode == 2) {
        s.writeText(32, kBezeichnungLen, bezeichnung);
        // A double holds every 32-bit value exactly, so type numbers from 128 up, which set the
        // top bit, pass through unchanged.
        s.writeValue(4, "LONG", double(typeSerial));
        s.writeText(8, kTeilenummerLen, teilenummer);
        s.progressAt(20);
        s.writeText(20, kZeichnungLen, zeichnung);
        s.writeText(60, kPruefdatumLen, rec.Pruefdatum);
        s.writeText(52, kAuftragLen, auftrag);
        s.progressAt(40);
        s.writeText(68, kHwVersionLen, hwVersion);
        s.writeValue(87, "INTEGER", pair(portBit));
        s.progressAt(60);
        s.writeValue(157, "BYTE", rec.Bootloader_CAN_Bus & 0xFF);
    }
    // Only mode 2 touches the time-out and the reset counters; after a mode 1 write the module
    // keeps its own values.
    if (mode == 2) {
        s.writeValue(158, "INTEGER", pair(rec.COP_Timeout));
        s.writeValue(70, "BYTE", rec.ResetCounter & 0xFF);
        for (int i = 0; i < 5; ++i)
            s.writeValue(73 + i, "BYTE", rec.ResetReason[size_t(i)] & 0xFF);
    }
    s.writeText(127, kModulnameLen, modulname);
    s.writeBytes(95, idBytes);
    s.progressAt(80);
    s.writeValue(91, "INTEGER", pair(rec.Baudrate));
    s.progressAt(100);
    return s.result();
}

int16_t Modul_Daten_Compare(const WERKSDATEN_STR& a, const WERKSDATEN_STR& b, QString& names)
{
    // True when exactly one side is active. Port and bit are then both listed as different, even
    // if their numbers happen to match.
    const bool oneActive = (a.HW_BL_active == 1) != (b.HW_BL_active == 1);
    // Port and bit numbers count only when b is active, since an inactive record is written as 0
    // and reads back as 0 whatever b contains.
    const bool pinChecked = b.HW_BL_active == 1;
    QString out;
    auto add = [&](bool differs, const QString& name) {
        if (differs)
            out += name + ' ';
    };
    add(textDiffers(a.Bezeichnung, b.Bezeichnung), "Bezeichnung");
    add((pinChecked && a.Bit_nr != b.Bit_nr) || oneActive, "Bit_Nr");
    add(a.Bootloader_ID != b.Bootloader_ID, "bootloader_id");
    // Only zero against positive matters here, the same test SetBootloaderIDs uses to choose the
    // message type; 1 and 2 count as equal.
    add((a.Bootloader_ID_ext > 0) != (b.Bootloader_ID_ext > 0), "bootloader_id_ext");
    add(a.Bootloader_ID_NIBBLE != b.Bootloader_ID_NIBBLE, "bootloader_id_nibble");
    add(a.Baudrate != b.Baudrate, "CAN_Datenrate");
    add(textDiffers(a.Fertigungsauftrag, b.Fertigungsauftrag.right(kAuftragLen)), "Fertigungsauftrag");
    add(a.Geraetetypnummer != b.Geraetetypnummer, QString::fromUtf8("Gerätetypnummer"));
    add(textDiffers(a.HW_Version, b.HW_Version), "HW_Version");
    add(textDiffers(a.Modulname, b.Modulname), "Modulname");
    add((pinChecked && a.Port_nr != b.Port_nr) || oneActive, "Port_Nr");
    add(textDiffers(a.Pruefdatum, b.Pruefdatum), "Pruefdatum");
    add(a.Seriennummer != b.Seriennummer, "Seriennummer");
    add(textDiffers(a.Teilenummer, b.Teilenummer), "Teilenummer");
    add(textDiffers(a.Zeichnungsnummer, b.Zeichnungsnummer), "Zeichnungsnummer");
    if (out.isEmpty())
        return 0;
    names = out;
    return 6;
}
