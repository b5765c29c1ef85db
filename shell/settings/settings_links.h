// What the settings reader and writer use of other modules, in one place: the program
// name and mode flags of the shell, the command-line values, the project and EAGLE
// variables, the product list, the baud-rate table and CAN client slot 0.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::settings::links {

// Shell
int16_t& flashCmdMode();
int16_t& startMode();
int16_t& kivMode();
QString& appPath();
QString& iniFileName();
QString& defFileName();
QString exeName();                 // program file name without extension

// Command line (flashing run)
int32_t cmdBaudCode();
int32_t cmdBlId();
int32_t cmdBlIdExt();
int32_t cmdBlIdNibble();

// Projects and EAGLE
QString& projectPath();            // projects root
QString& projectFolder();          // current project folder
QString& eaglePath();
int16_t& eagleVersionSet();
int16_t& eagleVersionLocked();
bool eagleActive();                // an EAGLE run of this instance is in progress

// Product list
int16_t readProductList();         // 0 reloaded
QStringList productNames();
int16_t& productIndex();
void setSingleEmptyProduct();

// Baud-rate table: the code of a table name (ok false when unknown) and the name of a code
// ("USER" when not in the table).
int32_t baudNameToCode(const QString& name, bool& ok);
QString baudCodeToName(int32_t code);

// CAN client slot 0
QString& apiNetName();
QString& apiDeviceName();
int16_t& apiActive();
int16_t& apiReconnect();
uint8_t& pcanBasicHandle();

// Database locations (maker mode)
void locateDatabases();

// Back to the defaults (tests).
void resetLinks();

} // namespace kiv::settings::links

namespace kiv::settings::links {
// Bootloader identifier texts: 0 parsed, 33 not exactly one "X", 34 not hexadecimal.
int32_t parseBlIdText(QString& text, QString& valueText, int32_t& extended, int32_t& nibble);
QString formatBlIdText(const QString& hexText, int16_t extended, int16_t nibble);
}
