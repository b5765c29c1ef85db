// Pure rules of the module data window: the access gate, the stored forms of the settings,
// the display formats and the input checks.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kiv::moduledata {

// What the access gate looks at.
struct Gate {
    bool channelOpen = false;
    bool busy = false;
    bool productionDownload = false;
    bool moduleSelected = false;
    bool dataRead = false;
    bool readOnly = false;
    bool noScanNeeded = false;
};
// 0 when the access may start, else the id of the refusal text (1362, 1361, 1363, 1364, 1365).
int16_t gateRefusal(const Gate& g);

// A single-byte setting stored as two bytes: 255 - v, then v; as one 16-bit value.
int32_t guardedWord(int32_t v);
// Port and bit of the hardware bootloader in one byte (four bits each).
int32_t portBitByte(int32_t port, int32_t bit);
// Highest accepted port number for a controller family (four bits stored).
int32_t maxPortNumber(int16_t family);

// Display of a read record.
QString ucTypeText(int16_t ucType);
QString canActiveText(int16_t ucType, int16_t mask);
QString infoExtendedText(const WERKSDATEN_STR& rec);
// List entry shown for a stored COP time-out / bootloader CAN bus (entry 0 when out of range).
int copEntry(int32_t cop);
int blCanBusEntry(int32_t bus);
QStringList copEntries();
QStringList blCanBusEntries();

// Text id of the status line: kind 1 read, 2 command, other write.
int16_t statusTextId(int kind, bool error);

// The number check of a settings box: 0 ok (value set), 6 with message text.
struct NumberCheck {
    int16_t result = 0;
    int32_t value = 0;
    QString message;
};
NumberCheck checkTextboxNumber(const QString& text, const QString& name, int32_t maximum);

// A bootloader id digit box after it was left: upper case, hex digits only, the top digit
// kept to the identifier's range.
QString canIdBoxText(const QString& text, int index, bool extended);

// The module name as stored: cut or padded with blanks to 30 characters.
QString storedModuleName(const QString& text);

// Baud rates 800k and 1M need bootloader version 20 on HCS08 modules.
bool baudNeedsVersionCheck(int16_t family, int16_t baudNumber);
QString baudVersionMessage(int version);

// The six bytes of the bootloader identifier block.
std::array<uint8_t, 6> canIdBlock(int32_t id, int32_t extended, int32_t nibble);

// Expert access: the setting holds the SHA-256 (hex) of the code.
QString expertCodeHash(const QString& code);
bool expertCodeMatches(const QString& typed, const QString& storedHash);

// Window widths in twips.
constexpr int kNormalWidthTwips = 6480;
constexpr int kExpertWidthTwips = 11010;
constexpr int kHeightTwips = 6795;

} // namespace kiv::moduledata
