// What a simulated module is made of when it starts, and the faults a test can inject.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kiv::sim {

// Controller families, numbered as the program numbers them.
enum class Family : int { HCS08 = 2, HCS12 = 3, HCS12XEQ = 4, HCS12XEG = 5, HCS08DZ128 = 6 };
enum class Generation { New, Old };

struct ModuleConfig {
    Family family = Family::HCS08;
    Generation generation = Generation::New;
    uint8_t deviceType = 3;
    uint32_t serial = 1;               // 24 bits
    uint32_t blId = 0x1FFFFFF0;        // bootloader identifier, counting digit 0
    bool blExt = true;
    int blNibble = 0;                  // position of the counting digit
    int blBaud = 5;                    // module baud number of the bootloader (5 = 125k)
    int appBaud = 5;                   // module baud number of the application
    int stopStatus = 0;                // 0 OK, 1 NOT_STOP, 2 STOP_PROG(Reset), 3 STOP_USER_PROG, 4 NO PROG
    uint16_t blVersion = 70;
    bool programPresent = true;
    bool locked = false;
    int canOpenNode = 0;               // > 0: the application sends a boot-up on 700h + node
    int hwBootloaderPin = 0;           // port * 16 + bit of the hardware-bootloader pin; 0 none
    bool startupRemote = false;        // NEW: a remote frame on the base identifier follows each start-up message
    bool startupMessage = true;        // NEW: the bootloader sends its start-up message after power-on
    bool answersIdZero = false;        // NEW: a standard frame on identifier 0 is answered by the start-up message
    int bootWindowMs = 1000;           // how long the bootloader waits after power-on before the application starts
    QString description = "SIM MODULE";
    QString name = "Simulated module";
    QString swVersion = "SIM 1.0";
    QString partNumber;
    QString oldName = "SIMOLD";        // OLD generation: the name of the identify answers
    // Identification fields written at the first start (blank when empty).
    QString drawingNumber;             // 20, 12 characters
    QString productionOrder;           // 52, 8 characters
    QString testDate;                  // 60, 8 characters
    QString hwVersion;                 // 68, 2 characters
    int blCanBus = 0;                  // 157
    // The software version a completed download reports at the next application start;
    // empty: the version stays as it was.
    QString downloadSwVersion;
    // CANopen heartbeat of the application (canOpenNode > 0): every heartbeatPeriodMs
    // (0 none) from heartbeatFirstMs after the start, heartbeatDlc bytes, the first the state.
    int heartbeatPeriodMs = 200;
    int heartbeatFirstMs = 0;
    int heartbeatState = 0x7F;
    int heartbeatDlc = 1;
    QByteArray eeprom;                 // when not empty: the EEPROM image (identity bytes kept)
};

// Which answers a fault acts on.
enum class FaultTarget {
    Any, Scan, Address, Program, Restart, EepromOpen, EepromData, EepromLock, EepromRead, Release,
    Erase, FlashData
};

enum class FaultKind {
    NoAnswer,        // the answer is not sent
    Delay,           // sent value ms later
    Dlc,             // data length value
    CorruptByte,     // DATA(index) = value
    Refuse,          // EEPROM: refusal with code value
    OtherFrameType,  // standard instead of extended and vice versa
    FirstBytes,      // DATA(0), DATA(1) = index, value
};

struct Fault {
    FaultTarget target = FaultTarget::Any;
    FaultKind kind = FaultKind::NoAnswer;
    int index = 0;
    int value = 0;
    int remaining = -1;    // answers it still acts on; -1 for ever
    int skip = 0;          // answers of its target it lets pass before it acts (not Refuse)
};

// Module baud numbers and their display names.
int eepromSize(Family family);
uint8_t controllerTypeByte(Family family);
bool validBaudNumber(int number);

} // namespace kiv::sim
