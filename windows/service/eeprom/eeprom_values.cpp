/*
 * Reads, lists, dumps and writes blocks or single elements of a module's EEPROM, working on the
 * control state in c instead of on widgets. The click methods turn mode, type and sign into
 * ElementSize, ElementType, SignedValues, AddressBase and AddressStep, and the actions rely on
 * these, so they must run whenever the matching fields of c change. An action checks its input,
 * maps the typed address to an EEPROM address, takes the queue hold, talks to the module and
 * leaves its outcome in c.values. Refusals mostly go to a message box, and the writes ask for
 * confirmation first.
 */
#include "windows/service/eeprom/eeprom_values.h"

#include "flasher/automaton/can_automaton.h"
#include "windows/service/eeprom/eeprom_rules.h"
#include "windows/service/eeprom/shared_random.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kiv::eeprom {

using kiv::prompt::Critical;
using kiv::prompt::Question;
using kiv::prompt::Yes;
using kiv::prompt::YesNoCancel;
using kiv::service::sinkBox;

namespace {
constexpr int16_t kArea = 100;
// Indexed by c.typeIndex, in step with the sizes 1, 2 and 4 that opType_Click derives. The single
// element calls get this name, the block calls a byte count.
const char* const kTypes[3] = {"Byte", "Integer", "Long"};
} // namespace

// The busy display for the whole action, ended on every path.
class EepromValuesService::Busy {
public:
    explicit Busy(EepromValuesService& s) : m_s(s)
    {
        // Without a window the function is empty, and calling an empty std::function throws.
        if (m_s.enableControls)
            m_s.enableControls(false);
    }
    ~Busy()
    {
        // Tested afresh, because destroying the window clears the function.
        if (m_s.enableControls)
            m_s.enableControls(true);
    }
    // A copy would switch the controls on a second time, possibly while the action still runs.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    EepromValuesService& m_s;
};

EepromValuesService::EepromValuesService()
{
    // Qt returns an empty path when it finds no such location; writeDump then creates no folder.
    dumpFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

kiv::service::ModuleAccess& EepromValuesService::access() const { return kiv::service::moduleAccess(); }

// Drops what an earlier window left in c, since the service outlives the window. The info text is
// kept in InfoText too, so that a double click can bring it back after a listing has replaced it.
void EepromValuesService::Form_Load()
{
    c = EepromControls();
    SignedValues = 0;
    InfoText.clear();
    for (int id = 941; id <= 945; ++id)
        InfoText += LNG_Get_Text(id) + kCrLf;
    InfoText += LNG_Get_Text(940);
    c.values = InfoText;
    c.typeIndex = 0;
    opMode_Click(0);
    opType_Click(0);
}

// Sets the address mapping used by all actions: EEPROM address = AddressStep * typed number +
// AddressBase. In EEPROM-User mode the number counts 16-bit cells, so 3 gives 2 * 3 + 512 = 518;
// in Normal mode 0x200 is simply 512. The address box is reset on each call, even when the mode
// stays the same.
void EepromValuesService::opMode_Click(int index)
{
    c.mode = index == 1 ? 1 : 0;
    if (c.mode == 1) {
        c.address = QStringLiteral("0");
        c.typeEnabled = false;
        // This mode works in two-byte elements only, so the type is forced here and its buttons
        // are locked. Going back to Normal unlocks them but keeps the type.
        opType_Click(1);
        AddressBase = 512;
        AddressStep = 2;
    } else {
        c.address = QStringLiteral("0x200");
        c.typeEnabled = true;
        AddressBase = 0;
        AddressStep = 1;
    }
}

void EepromValuesService::opType_Click(int index)
{
    // An index outside 0 to 2 falls back to 0, which keeps the kTypes lookup and the shift within
    // range.
    c.typeIndex = index < 0 || index > 2 ? 0 : index;
    ElementSize = int16_t(1 << c.typeIndex);
    ElementType = QString::fromLatin1(kTypes[c.typeIndex]);
}

void EepromValuesService::chSigned_Click() { SignedValues = c.signedBox ? 1 : 0; }

// Turns raw bytes into one line per element. The buffer must hold at least ElementSize * length
// bytes, as nothing is checked here. The address a is the typed number, not the EEPROM address: in
// Normal mode with a = 512 and two-byte elements, the lines stand for 512, 514, 516.
QString EepromValuesService::listing(const std::vector<uint8_t>& bytes, int64_t a, int32_t length) const
{
    QString out;
    const bool little = c.format == 1;
    for (int32_t i = 0; i < length; ++i) {
        const int32_t v = elementValue(bytes.data() + size_t(ElementSize) * size_t(i), ElementSize, little);
        const QString shown = EEPROM_Format_Value(v, ElementSize, SignedValues);
        out += c.mode == 1 ? userListingLine(i, shown, v)
                           : normalListingLine(i, a + int64_t(ElementSize) * i, shown, v, ElementSize);
    }
    return out;
}

// Saves the block that cdRead_Click has just read. Here start is the mapped EEPROM address, unlike
// the typed number the listing uses. A failure is only reported, so the caller still shows its
// listing.
void EepromValuesService::writeDump(const std::vector<uint8_t>& bytes, int64_t start)
{
    const QString typed = c.logFile;
    if (typed.trimmed().isEmpty()) {
        sinkBox(LNG_Get_Text(972), Critical, QStringLiteral("cdRead"));
        return;
    }
    const bool binary = c.logFormat == 0;
    const QString name = dumpFileName(typed, binary);
    const QString path = dumpFilePath(name, dumpFolder);
    // Only a relative name lands in dumpFolder, so only then is the folder created.
    if (!dumpFolder.isEmpty() && !QFileInfo(name).isAbsolute())
        QDir().mkpath(dumpFolder);
    // The question comes up only for an existing file; any answer but Yes leaves that file as it
    // is.
    if (QFileInfo(path).isFile() &&
        sinkBox(LNG_Get_Text(973) + name + LNG_Get_Text(974), YesNoCancel | Question, QStringLiteral("cdRead")) != Yes)
        return;
    const QByteArray data = binary ? QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
                                   : textDump(start, bytes);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves an existing dump intact.
    QSaveFile f(path);
    bool ok = f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    ok = ok && f.commit();
    if (!ok)
        sinkBox(LNG_Get_Text(1008) + path + QStringLiteral(": ") + f.errorString(), Critical, QStringLiteral("cdRead"));
}

void EepromValuesService::cdRead_Click()
{
    Busy busy(*this);
    int32_t a = 0, length = 0;
    QString err;
    // An unsigned four-byte number above 2147483647 comes back as a negative pattern, so the sign
    // test refuses it.
    if (Check_Textboxes(c.address, a, 4, 0, err) != 0 || a < 0) {
        sinkBox(LNG_Get_Text(982) + c.address, Critical, QStringLiteral("cdRead_Click"));
        return;
    }
    if (Check_Textboxes(c.length, length, 4, 0, err) != 0 || length <= 0) {
        sinkBox(LNG_Get_Text(981) + c.length, Critical, QStringLiteral("cdRead_Click"));
        return;
    }
    auto& m = access();
    // Computed in 64 bits, since a large typed address or length times the element size would
    // overflow 32 bits before the limit test could catch it.
    const int64_t start = int64_t(AddressStep) * a + AddressBase;
    const int64_t end = start + int64_t(ElementSize) * length;
    const int32_t limit = eepromLimit(m.controllerFamily());
    if (!m.moduleSelected()) {
        sinkBox(LNG_Get_Text(957), Critical, QStringLiteral("cdRead_Click"));
        return;
    }
    // end is one past the last byte, so reaching the limit exactly is allowed. With a limit of
    // 2048 and four-byte elements from 2040, two end at 2048 and pass, three end at 2052 and are
    // refused. The casts to int32_t below depend on this test.
    if (end > limit) {
        sinkBox(readLimitMessage(start, end, limit, ElementSize, length), kiv::prompt::OkOnly);
        return;
    }
    kiv::automaton::QueueHold hold;
    if (m.address(0, err) != 0)
        return;
    c.values.clear();
    std::vector<uint8_t> bytes;
    if (m.readBytes(int32_t(start), bytes, int32_t(end - start), 0, err) != 0) {
        c.values = LNG_Get_Text(930);
        return;
    }
    // Brings the buffer to the exact size that listing and the dump index; missing bytes would
    // become 0.
    bytes.resize(size_t(end - start));
    if (c.logActive)
        writeDump(bytes, start);
    c.values = listing(bytes, a, length);
}

// Reads one element of the current type. A bad address or a failed read is reported in the list
// text, not in a box. The line shows the typed number a, while the read itself uses the mapped
// address.
void EepromValuesService::cdReadByte_Click()
{
    Busy busy(*this);
    c.values.clear();
    int32_t a = 0;
    QString err;
    if (Check_Textboxes(c.address, a, 4, 0, err) != 0 || a < 0) {
        c.values = LNG_Get_Text(983) + c.address;
        return;
    }
    auto& m = access();
    if (!m.moduleSelected()) {
        sinkBox(LNG_Get_Text(958), Critical, QStringLiteral("cdRead_Click"));
        return;
    }
    kiv::automaton::QueueHold hold;
    if (m.address(0, err) != 0)
        return;
    int32_t v = 0;
    const int64_t at = int64_t(AddressStep) * a + AddressBase;
    if (m.readValueOrdered(int32_t(at), v, ElementType, int16_t(c.format == 1 ? 1 : 0), 0, err) == 0)
        c.values = singleReadLine(a, EEPROM_Format_Value(v, ElementSize, SignedValues), v, ElementSize);
    else
        c.values = LNG_Get_Text(934);
}

void EepromValuesService::cdWrite_Click()
{
    Busy busy(*this);
    c.values.clear();
    int32_t v = 0, a = 0;
    QString err;
    // Checked against the current size and sign, so 200 passes as an unsigned byte but not as a
    // signed one.
    if (Check_Textboxes(c.value, v, ElementSize, SignedValues, err) != 0) {
        sinkBox(err, Critical, QStringLiteral("cdWrite_Click"));
        return;
    }
    auto& m = access();
    if (!m.moduleSelected()) {
        sinkBox(LNG_Get_Text(959), Critical, QStringLiteral("cdWrite_Click"));
        return;
    }
    if (Check_Textboxes(c.address, a, 4, 0, err) != 0 || a < 0) {
        sinkBox(LNG_Get_Text(985) + c.address, Critical, QStringLiteral("cdWrite_Click"));
        return;
    }
    if (sinkBox(LNG_Get_Text(936) + c.value + LNG_Get_Text(937) + c.address + LNG_Get_Text(938),
                YesNoCancel | Question, LNG_Get_Text(931)) != Yes)
        return;
    // Held until the method returns, so the write and the read back after a failure share one
    // hold.
    kiv::automaton::QueueHold hold;
    if (m.address(0, err) != 0)
        return;
    const int64_t at = int64_t(AddressStep) * a + AddressBase;
    const int16_t order = int16_t(c.format == 1 ? 1 : 0);
    if (m.writeValueOrdered(int32_t(at), v, ElementType, kArea, order, 0, err) == 0) {
        c.values = LNG_Get_Text(935) + c.value + LNG_Get_Text(984) + c.address + LNG_Get_Text(932);
        return;
    }
    c.values = QStringLiteral("Fehler beim Schreiben an die Adresse ") + QString::number(at) +
               QStringLiteral(" (0x") + QString::number(at, 16).toUpper() + QLatin1Char(')');
    if (!err.trimmed().isEmpty())
        c.values += QStringLiteral("\r\n") + err.trimmed();
    // What the element holds now is read back, not assumed.
    c.values += QStringLiteral("\r\n") + LNG_Get_Text(3724) + QStringLiteral("\r\n");
    int32_t held = 0;
    // Kept apart from the write's error, which is already in the text; a failed read back shows
    // only a fixed message.
    QString readErr;
    if (m.readValueOrdered(int32_t(at), held, ElementType, order, 1, readErr) == 0)
        c.values += LNG_Get_Text(3727) + QStringLiteral("\r\n") +
                    singleReadLine(a, EEPROM_Format_Value(held, ElementSize, SignedValues), held, ElementSize);
    else
        c.values += LNG_Get_Text(3728);
}

// Writes a range from one of three sources: random numbers, the values in the list box, or one
// fixed value. All input is checked and confirmed before the module is written, and the bytes go
// out as one block.
void EepromValuesService::cdWriteAll_Click()
{
    Busy busy(*this);
    ValueRange range = valueRange(ElementSize, SignedValues != 0);
    const WriteSource source = writeSource(c.value);
    double n = 0;
    int32_t fixed = 0;
    std::vector<int32_t> listed;
    QString err;
    if (source == WriteSource::Random) {
        // c.value itself loses the star, so the question below and the value box show the bare
        // limit.
        c.value.remove(QLatin1Char('*'));
        if (!randomLimit(c.value, ElementSize, SignedValues != 0, n, err)) {
            sinkBox(err, Critical, QStringLiteral("cdWriteAll"));
            return;
        }
    } else if (source == WriteSource::Box) {
        // This marker means the text is a listing with settings, so the paste parser applies those
        // first. It reports its own refusal, hence the silent return.
        if (c.values.contains(QLatin1String("=> "))) {
            int16_t pasted = 6;
            Auto_Settings_Paste(pasted);
            if (pasted != 0)
                return;
            // The pasted settings may have changed the type or sign, and the values must fit the
            // new range.
            range = valueRange(ElementSize, SignedValues != 0);
        }
        if (!boxValues(c.values, range, listed, err)) {
            sinkBox(err, Critical, QStringLiteral("cdWriteAll"));
            return;
        }
        if (listed.empty()) {
            sinkBox(LNG_Get_Text(967), Critical, QStringLiteral("cdWriteAll"));
            return;
        }
    } else if (Check_Textboxes(c.value, fixed, ElementSize, SignedValues, err) != 0) {
        sinkBox(err, Critical, QStringLiteral("cdWriteAll_Click"));
        return;
    }
    int32_t a = 0, length = 0;
    const auto startOrLengthFailed = [] {
        sinkBox(QStringLiteral("Fehler mit Startaddresse oder Länge!"), Critical, QStringLiteral("cdWriteAll"));
    };
    if (Check_Textboxes(c.address, a, 4, 0, err) != 0 || a < 0) {
        sinkBox(LNG_Get_Text(987) + c.address, Critical, QStringLiteral("cdWriteAll_Click"));
        startOrLengthFailed();
        return;
    }
    if (source == WriteSource::Box) {
        // The count of listed values replaces the typed length: three values give 3, whatever the
        // box held.
        length = int32_t(listed.size());
        c.length = QString::number(length);
    } else {
        // Cleared only for the other sources; the box values stay visible until the question has
        // been answered.
        c.values.clear();
        if (Check_Textboxes(c.length, length, 4, 0, err) != 0 || length <= 0) {
            sinkBox(LNG_Get_Text(986) + c.length, Critical, QStringLiteral("cdWriteAll_Click"));
            startOrLengthFailed();
            return;
        }
    }
    auto& m = access();
    const int64_t start = int64_t(AddressStep) * a + AddressBase;
    const int64_t end = start + int64_t(ElementSize) * length;
    const int32_t limit = eepromLimit(m.controllerFamily());
    if (!m.moduleSelected()) {
        sinkBox(LNG_Get_Text(960), Critical, QStringLiteral("cdWrite_Click"));
        return;
    }
    if (end > limit) {
        sinkBox(writeLimitMessage(start, limit, ElementSize), kiv::prompt::OkOnly);
        return;
    }
    // The span ends at the start of the last element. In Normal mode, 50 two-byte elements from
    // 512 give 512 + 49 * 2, shown as "512 - 610".
    const QString span = QString::number(a) + QStringLiteral(" - ") +
                         QString::number(int64_t(a) + int64_t(length - 1) * ElementSize);
    const QString question = source == WriteSource::Box
                                 ? LNG_Get_Text(951) + QString::number(length) + LNG_Get_Text(952) + span + LNG_Get_Text(954)
                                 : LNG_Get_Text(936) + c.value + LNG_Get_Text(953) + span + LNG_Get_Text(938);
    if (sinkBox(question, YesNoCancel | Question, QStringLiteral("cdWrite")) != Yes)
        return;
    kiv::automaton::QueueHold hold;
    if (m.address(0, err) != 0)
        return;
    c.values.clear();
    const bool little = c.format == 1;
    std::vector<uint8_t> bytes(size_t(ElementSize) * size_t(length));
    for (int32_t i = 0; i < length; ++i) {
        // Random draws a new number for each element, while the fixed value repeats.
        int32_t v = fixed;
        if (source == WriteSource::Box)
            v = listed[size_t(i)];
        else if (source == WriteSource::Random)
            v = keptValue(kiv::service::sharedRandom() * n);
        elementBytes(v, ElementSize, little, bytes.data() + size_t(ElementSize) * size_t(i));
    }
    if (m.writeBytes(int32_t(start), bytes, kArea, 0, err) != 0) {
        c.values += LNG_Get_Text(988);
        if (!err.trimmed().isEmpty())
            c.values += QStringLiteral(": ") + err.trimmed();
        // How much of the range landed is read back, not assumed.
        c.values += QStringLiteral("\r\n") + LNG_Get_Text(3724) + QStringLiteral("\r\n");
        std::vector<uint8_t> held;
        QString readErr;
        if (m.readBytes(int32_t(start), held, int32_t(bytes.size()), 1, readErr) == 0) {
            held.resize(bytes.size());
            c.values += LNG_Get_Text(3727) + QStringLiteral("\r\n") + listing(held, a, length);
        } else {
            c.values += LNG_Get_Text(3728);
        }
        return;
    }
    for (int32_t i = 0; i < length; ++i) {
        // Decoded from the buffer that was sent, so random values appear as written; the module is
        // not read again here.
        const int32_t v = elementValue(bytes.data() + size_t(ElementSize) * size_t(i), ElementSize, little);
        c.values += reportLine(i, int64_t(a) + int64_t(ElementSize) * i, EEPROM_Format_Value(v, ElementSize, SignedValues), v);
    }
}

// Runs the parser on a copy of the settings and carries the changes over through the click
// methods, so that the derived fields follow. Changes made before a refusal are applied too.
void EepromValuesService::Auto_Settings_Paste(int16_t& result)
{
    PasteSettings s{c.mode, c.typeIndex, c.signedBox, c.address, c.length, c.value};
    const PasteSettings before = s;
    const PasteResult r = kiv::eeprom::Auto_Settings_Paste(c.values, s);
    if (s.mode != before.mode || s.address != before.address) {
        // Must come before the address and type assignments: opMode_Click resets the address, and
        // in EEPROM-User mode also the type.
        opMode_Click(s.mode);
        c.address = s.address;
    }
    if (s.typeIndex != before.typeIndex)
        opType_Click(s.typeIndex);
    c.value = s.value;
    c.length = s.length;
    c.signedBox = s.signedBox;
    chSigned_Click();
    if (!r.message.isEmpty())
        sinkBox(r.message, Critical, QStringLiteral("Auto_Settings_Paste"));
    result = r.result;
}

EepromValuesService& eepromValuesService()
{
    // Created on the first call and kept until the program ends, so the state survives closing the
    // window.
    static EepromValuesService s;
    return s;
}

} // namespace kiv::eeprom
