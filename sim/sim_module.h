// One simulated control module: identity, EEPROM, flash, stop status, power and mode,
// and its answers to both protocol generations.
#pragma once

#include "can/can_message.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_config.h"

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace kiv::sim {

// A frame the module puts on the bus at baud (module baud number) once due (ms).
struct Outgoing {
    CAN_Message frame;
    int baud = 0;
    uint64_t due = 0;
};

class SimModule {
public:
    explicit SimModule(const ModuleConfig& config);

    // A frame seen on the bus at the module's current rate.
    void receive(const CAN_Message& frame, uint64_t nowMs);
    // Runs the module's timers (bootloader window).
    void advance(uint64_t nowMs);
    // Frames due by nowMs, in order.
    std::vector<Outgoing> takeDue(uint64_t nowMs);
    bool hasPending() const { return !m_out.empty(); }

    // Control.
    void powerOff();
    void powerOn(uint64_t nowMs);
    bool powered() const { return m_powered; }
    // Holds the module's hardware-bootloader pin, whatever the pin word names.
    // Off the bus (its CAN lines open) the module hears nothing and its frames are lost.
    void setOnBus(bool on)
    {
        m_onBus = on;
        if (!on)
            m_out.clear();
    }
    bool onBus() const { return m_onBus; }
    // Whether the module's own hardware-bootloader pin is held.
    bool hwBootloaderPin() const { return m_heldPin == -1; }
    void setHwBootloaderPin(bool held, uint64_t nowMs);
    // Holds pin (port * 16 + bit): it acts only when it is the pin the pin word at 87 named
    // at the last start. Held at power-up the module stays in its bootloader; released while
    // powered it starts the application (at once after a download that ended held on HCS12).
    void holdPin(int pin, bool held, uint64_t nowMs);
    bool pinHeld() const;
    // The pin the module took from its pin word at the last start (0 none).
    int latchedPin() const { return m_pinNow; }
    void setLocked(bool locked);
    // Puts a remote frame on the base identifier.
    void sendRemoteOnBase(uint64_t nowMs);
    void addFault(const Fault& fault) { m_faults.push_back(fault); }
    void clearFaults() { m_faults.clear(); }
    // Takes the rate up again from the mode and the EEPROM (after the EEPROM was replaced).
    void settle()
    {
        m_baudNow = m_bootloader ? blBaudFromEeprom() : m_config.appBaud;
        latchIdentifiers();
    }

    // State as the module holds it.
    int currentBaud() const;          // module baud number the module listens and sends at
    bool inBootloader() const { return m_bootloader; }
    int stopStatus() const;
    bool addressed() const { return m_addressed; }
    bool locked() const { return m_locked; }
    bool eepromOpen() const { return m_openArea >= 0; }
    Generation generation() const { return m_config.generation; }
    Family family() const { return m_config.family; }
    const ModuleConfig& config() const { return m_config; }

    // Identity and settings as they stand in the EEPROM.
    uint8_t deviceType() const;
    uint32_t serial() const;
    uint32_t blIdFromEeprom() const;
    bool blExtFromEeprom() const;
    int blNibbleFromEeprom() const;
    int blBaudFromEeprom() const;
    int pinFromEeprom() const;

    QByteArray& eeprom() { return m_eeprom; }
    const QByteArray& eeprom() const { return m_eeprom; }
    // Programmed flash bytes by address (erased bytes read FFh).
    std::map<uint32_t, uint8_t>& flash() { return m_flash; }
    const std::map<uint32_t, uint8_t>& flash() const { return m_flash; }

    // The bootloader's flashing (erase, blocks) and its options.
    SimBootloader& bootloader() { return m_bl; }
    const SimBootloader& bootloader() const { return m_bl; }

    // Counters tests read.
    int eepromWrites() const { return m_eepromWrites; }
    int framesSeen() const { return m_framesSeen; }

private:
    // NEW generation
    void receiveNew(const CAN_Message& f, uint64_t now);
    void commandNew(const CAN_Message& f, uint64_t now);
    void eepromDataNew(const CAN_Message& f, uint64_t now);
    // OLD generation
    void receiveOld(const CAN_Message& f, uint64_t now);
    // Bootloader flashing, both generations
    void bootloaderErase(uint64_t now, int32_t answerId, uint8_t type, bool library = false);
    void bootloaderData(const CAN_Message& f, uint64_t now, int32_t answerId, uint8_t type);

    int32_t idFor(int role) const;
    // The bootloader identifiers the module answers on: taken from the EEPROM at power-on,
    // restart and settle, so a written identifier takes effect at the next start.
    void latchIdentifiers();
    uint8_t frameType() const;
    void answer(FaultTarget target, int32_t id, std::initializer_list<uint8_t> bytes, uint64_t now);
    void answerBytes(FaultTarget target, int32_t id, uint8_t type, const uint8_t* bytes, int len,
                     uint64_t now);
    void scanAnswer(uint64_t now, uint8_t kind);
    void ack(FaultTarget target, uint8_t sub, uint8_t code, uint64_t now);
    // The first Refuse fault still active for the target; null when none.
    Fault* refuseFault(FaultTarget target);
    // The code of that fault, one use of it taken; 0 when none.
    uint8_t takeRefusal(FaultTarget target);
    void enterBootloader(uint64_t now, bool announce);
    void startApplication(uint64_t now);
    void heartbeat(uint64_t now);
    void writeIdentityDefaults();
    bool guardsMatch(const CAN_Message& f, int first, const uint8_t* guard, int n) const;
    // 0 ok, else module error code.
    uint8_t eepromWriteCheck(int address, int len) const;
    // The identity block and complement pairs as they would stand after writing bytes at
    // address: 0 consistent, else the module error code of the refusal.
    uint8_t eepromContentCheck(int address, const uint8_t* bytes, int len) const;
    // The bootloader-identifier block at 95 holds its checksum in byte 100.
    bool blIdBlockValid() const;
    void refuseProgramCommand(uint8_t sub, uint64_t now);

    ModuleConfig m_config;
    QByteArray m_eeprom;
    std::map<uint32_t, uint8_t> m_flash;
    std::deque<Outgoing> m_out;
    std::vector<Fault> m_faults;
    bool m_powered = true;
    bool m_bootloader = false;
    bool m_addressed = false;
    bool m_locked = false;
    int m_heldPin = 0;                // 0 none, -1 the module's own pin, else port * 16 + bit
    int m_pinNow = 0;                 // latched from the pin word at the start
    bool m_waitRelease = false;       // download ended with the pin held: release starts
    bool m_downloaded = false;        // a download completed since the simulator started
    uint64_t m_nextHeartbeat = 0;     // 0 none
    bool m_onBus = true;
    int m_stopStatus = 0;
    int m_openArea = -1;              // EEPROM area opened for writing; -1 closed
    int m_baudNow = 5;
    uint32_t m_idNow = 0;
    bool m_extNow = true;
    int m_nibbleNow = 0;
    uint64_t m_windowEnd = 0;         // bootloader window after power-on; 0 none
    int m_eepromWrites = 0;
    int m_framesSeen = 0;
    SimBootloader m_bl{m_config.family, m_flash};
};

} // namespace kiv::sim
