// What the module service windows do with the selected module, in one interface: the
// protocol routines by default, a scripted fake in tests. Every call blocks and lets
// window events run while it waits.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kiv::service {

class ModuleAccess {
public:
    virtual ~ModuleAccess() = default;

    // Environment of the access.
    virtual bool channelOpen() const;             // main CAN channel
    virtual bool moduleSelected() const;          // gModSelectFlag
    virtual int16_t controllerFamily() const;     // gModController: 2 HCS08, 3 HCS12X, 6 HCS08DZ128
    virtual int16_t modulesFound() const;         // gModCount
    virtual bool systemWindowLoaded() const;      // gFlasherVisible
    // Selected entry of the system window's module list has a text.
    virtual bool selectedEntryHasText() const;

    // One try each; silent suppresses the protocol's own message boxes. 0 ok.
    virtual int16_t address(int16_t silent, QString& err);
    virtual int32_t readDataBlock(WERKSDATEN_STR& rec, int16_t silent, QString& err);
    virtual int16_t readValue(int32_t at, int32_t& value, const QString& type, int16_t silent, QString& err);
    virtual int16_t writeValue(int32_t at, int32_t value, const QString& type, int16_t area, int16_t silent,
                               QString& err);
    virtual int16_t readBytes(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t silent,
                              QString& err);
    // The same with a number of tries.
    virtual int16_t readBytesTries(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t tries,
                                   int16_t silent, QString& err);
    // Typed values in a byte order (0 most significant byte first, 1 least).
    virtual int16_t readValueOrdered(int32_t at, int32_t& value, const QString& type, int16_t byteOrder,
                                     int16_t silent, QString& err);
    virtual int16_t writeValueOrdered(int32_t at, int32_t value, const QString& type, int16_t area,
                                      int16_t byteOrder, int16_t silent, QString& err);
    // The operating system's stop and start commands.
    virtual int16_t kivStop(int16_t quiet, QString& err);
    virtual int16_t kivStart(int16_t quiet, QString& err);
    virtual int16_t writeBytes(int32_t at, const std::vector<uint8_t>& data, int16_t area, int16_t silent,
                               QString& err);
    virtual int16_t writeText(int32_t at, const QString& text, int32_t count, int16_t area, int16_t silent,
                              QString& err);
    virtual int16_t userStart(QString& err);
    virtual int16_t userStop(QString& err);
    virtual int16_t restart(QString& err);
    // 0 go on, 6 declined; baud: bootloader baud number to follow, or 0.
    virtual int16_t stopCheckBaudrate(int16_t& baud);
    // The system window's baud list follows the module baud number.
    virtual void followSystemBaud(int16_t baud);
    // Sends the lock release once on the configured identifiers, then starts a scan.
    virtual void releaseLockAndScan();
    // Starts a scan from the system window and waits for it: 0 one module found.
    virtual int16_t scanAndWait();
    // Waits ms, letting events run.
    virtual void pause(int ms);
};

// The access the windows use (the protocol one unless a test set another).
ModuleAccess& moduleAccess();
void setModuleAccess(ModuleAccess* access);   // null: the protocol one again

// How the windows tell and ask the user: a plain message box (returns its result) and the
// hidden one-line prompt (nullopt when cancelled).
struct MessageSink {
    std::function<int(const QString& text, int style, const QString& title)> box;
    std::function<std::optional<QString>(const QString& prompt, const QString& title)> secret;
};
// Defaults to the program's prompt service.
MessageSink& messageSink();
int sinkBox(const QString& text, int style, const QString& title = {});

} // namespace kiv::service
