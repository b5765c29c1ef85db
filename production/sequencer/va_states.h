// The sales-order states of the production sequencer after the first search: module checks
// and identity write, download and restart, verification and the programming log.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::production {

class ProduktionAutomatic;

// State 40: checks of the found module, CANopen stop, identity and user-EEPROM write.
void stateModuleChecks(ProduktionAutomatic& a);
// States 50 and 51: start the download (or skip it), wait for it.
void stateDownloadStart(ProduktionAutomatic& a);
void stateDownloadWait(ProduktionAutomatic& a);
// State 60: bootloader pin, heartbeat and power cycle after the download.
void stateDownloadRestart(ProduktionAutomatic& a);
// State 61: read back what was written.
void stateVerify(ProduktionAutomatic& a);
// State 71: programming log, piece count, test-bench question.
void stateLog(ProduktionAutomatic& a);

// The pin word of a port and bit and the baud word of a module baud number: low byte the
// value, high byte its complement.
uint16_t pinWord(int16_t port, int16_t bit);
uint16_t baudWord(int16_t baudNumber);
// Device type (top byte) and serial number (low 24 bits) of a type-and-serial word.
int32_t deviceTypeOf(uint32_t typeAndSerial);
int32_t serialOf(uint32_t typeAndSerial);
// Whether the module's hardware version is one of the allowed ones.
bool hwVersionAllowed(const QStringList& allowed, const QString& moduleVersion);
// Whether the module's bootloader version passes the article's list (empty: any).
bool blVersionAllowed(const QString& articleList, int32_t moduleVersion);

} // namespace kiv::production
