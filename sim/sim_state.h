// Keeping simulated modules' flash and EEPROM in a folder across runs:
// module<N>.s19 (flash image) and module<N>.eeprom (EEPROM bytes).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

namespace kiv::sim {

class Simulator;

QString flashFileName(int index);
QString eepromFileName(int index);

// S19 text of the programmed bytes (S2 records of up to 16 bytes, S804 end record).
QByteArray flashToS19(const std::map<uint32_t, uint8_t>& flash);
// Bytes of S1/S2/S3 records; false with error text on a bad line or checksum.
bool s19ToFlash(const QByteArray& text, std::map<uint32_t, uint8_t>& flash, QString& error);

// Loads what the folder holds for each module (missing files leave the module as it is).
bool loadState(Simulator& sim, const QString& dir, QString& error);
// Writes every module's files (temporary file, then rename).
bool saveState(const Simulator& sim, const QString& dir, QString& error);

} // namespace kiv::sim
