// EEPROM contents a simulated module can be given on top of its identity defaults: the
// identity fields the defaults leave blank, the reset statistics and settings, and the
// user-area images of the customer parameter sets. Each writes into an EEPROM image.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kiv::sim {

struct IdentityFields {
    QString drawingNumber;      // 20, 12 characters
    QString productionOrder;    // 52, 8 characters
    QString testDate;           // 60, 8 characters
    QString hwVersion;          // 68, 2 characters
    uint16_t libraryVersion = 0;                 // 71, word
    uint8_t resetCounter = 0;                    // 70
    std::array<uint8_t, 5> resetReasons{};       // 73..77
    uint8_t canMask = 1;                         // 79
    uint16_t programState = 0;                   // 85, word
    uint8_t blCanBus = 0;                        // 157
    uint8_t copTimeout = 0;                      // 158/159, guarded byte
};
void writeIdentityFields(QByteArray& eeprom, const IdentityFields& f);

// Big-endian words from at.
void writeWords(QByteArray& eeprom, int at, const std::vector<uint16_t>& words);
// The Velk set at 200h: layout word, then six parameters.
void writeVelkImage(QByteArray& eeprom, uint16_t layout, const std::array<uint16_t, 6>& parameters);
// The parameter-mask set at 200h: marker 5115, word 0, then the row values.
void writeOrnImage(QByteArray& eeprom, const std::vector<int16_t>& values);
// The user area from 200h erased (FFh) for count bytes.
void eraseUserArea(QByteArray& eeprom, int count);

} // namespace kiv::sim
