// Pure rules of the EEPROM values window: number input, element bytes and values, listing
// and report lines, the size limit and its messages, dump files, the "Write all" value
// sources and the paste parser.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kiv::eeprom {

inline const QString kCrLf = QStringLiteral("\r\n");

// 0 when text is a number within the range of an element of size bytes (signed or not);
// value then holds it (size 4 unsigned as its 32-bit pattern). Else 6, value unchanged,
// err the message.
int16_t Check_Textboxes(const QString& text, int32_t& value, int16_t size, int16_t isSigned, QString& err);

// Decimal display of an element value held as a 32-bit pattern.
QString EEPROM_Format_Value(int32_t v, int16_t size, int16_t signedValues);
// Upper-case hex of the pattern (8 digits for a negative value), padded to digits.
QString hexOf(int32_t v, int digits = 0);

// Value of size bytes from bytes[0] in the byte order (little: first byte least significant).
int32_t elementValue(const uint8_t* bytes, int size, bool littleEndian);
// The size bytes of v in the byte order.
void elementBytes(int32_t v, int size, bool littleEndian, uint8_t* out);

struct ValueRange {
    double minimum = 0;
    double maximum = 0;
};
ValueRange valueRange(int size, bool isSigned);
QString rangeText(const ValueRange& r);   // "min - max"

// 2048, or 3072 for controller family 3.
int32_t eepromLimit(int16_t controller);

// Listing lines (each with CR LF). a: the number in the address box.
QString normalListingLine(int i, int64_t address, const QString& shown, int32_t v, int size);
QString userListingLine(int i, const QString& shown, int32_t v);
QString reportLine(int i, int64_t address, const QString& shown, int32_t v);
QString singleReadLine(int64_t a, const QString& shown, int32_t v, int size);

// The messages of a block beyond the limit.
QString readLimitMessage(int64_t start, int64_t end, int32_t limit, int size, int64_t length);
QString writeLimitMessage(int64_t start, int32_t limit, int size);

// Dump files.
QString dumpFileName(const QString& typed, bool binary);
// A relative name is taken in folder.
QString dumpFilePath(const QString& name, const QString& folder);
QByteArray textDump(int64_t start, const std::vector<uint8_t>& bytes);

// The number that text begins with, read as a decimal (0 when none).
double leadingNumber(const QString& text);

// Sources of "Write all" by the value box's text.
enum class WriteSource { Random, Box, Fixed };
WriteSource writeSource(const QString& value);

// Random source: the limit n (0 → the type's unsigned maximum). False with the message.
bool randomLimit(const QString& value, int size, bool isSigned, double& n, QString& err);
// A number rounded half to even, kept as its unsigned 32-bit pattern when above 0.
int32_t keptValue(double v);

// Values listed in the list box text (CR LF lines). False with the message (and the
// offending line) on the first bad line.
bool boxValues(const QString& text, const ValueRange& range, std::vector<int32_t>& values, QString& err);

// The window settings the paste parser reads and changes.
struct PasteSettings {
    int mode = 0;            // 0 Normal, 1 EEPROM-User
    int typeIndex = 0;       // 0 uint8, 1 uint16, 2 uint32
    bool signedBox = false;
    QString address;
    QString length;
    QString value;
};
struct PasteResult {
    int16_t result = 6;      // 0 taken, 6 refused
    QString message;         // the refusal's message, empty when taken
};
// The paste parser over the whole list box text. Settings made before a refusal stay.
PasteResult Auto_Settings_Paste(const QString& text, PasteSettings& s);

// Lines of a list box text, split at CR LF (a lone LF counts the same).
QStringList splitLines(const QString& text);

} // namespace kiv::eeprom
