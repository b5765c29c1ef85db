// The module's side of flashing: erase and block frames handed to its bootloader, the
// answers sent back, and the application start after the end block.
#include "sim/sim_module.h"

#include "flasher/protocol/module_wire.h"

namespace kiv::sim {

void SimModule::bootloaderErase(uint64_t now, int32_t answerId, uint8_t type, bool library)
{
    if (!m_bootloader)
        return;
    if (m_locked) {
        // The security lock keeps the flash: one final answer with the module's code.
        const BootloaderAnswer a = SimBootloader::eraseRefused(kiv::wire::kErrProtect);
        answerBytes(FaultTarget::Erase, answerId, type, a.bytes, a.len, now);
        return;
    }
    // A refused erase leaves the flash as it is: one final answer with the code as status.
    if (const uint8_t code = takeRefusal(FaultTarget::Erase)) {
        const uint8_t refused[4] = {code, 0, 0, 1};
        answerBytes(FaultTarget::Erase, answerId, type, refused, 4, now);
        return;
    }
    if (library) {
        for (const BootloaderAnswer& a : m_bl.eraseLibrary(now))
            answerBytes(FaultTarget::Erase, answerId, type, a.bytes, a.len, now + a.delayMs);
        return;
    }
    m_config.programPresent = false;
    // the program state word follows: no program from the erase on
    if (m_eeprom.size() > 86) {
        m_eeprom[85] = 0;
        m_eeprom[86] = char(stopStatus());
    }
    for (const BootloaderAnswer& a : m_bl.erase(now))
        answerBytes(FaultTarget::Erase, answerId, type, a.bytes, a.len, now + a.delayMs);
}

void SimModule::bootloaderData(const CAN_Message& f, uint64_t now, int32_t answerId, uint8_t type)
{
    if (!m_bootloader || !m_addressed || f.LEN < 1)
        return;
    if (m_locked) {
        const BootloaderAnswer a = SimBootloader::frameRefused(kiv::wire::kErrProtect);
        answerBytes(FaultTarget::FlashData, answerId, type, a.bytes, a.len, now);
        return;
    }
    // A refused frame is answered with the code as its error and never reaches the bootloader.
    if (const uint8_t code = takeRefusal(FaultTarget::FlashData)) {
        const uint8_t refused[2] = {code, 0};
        answerBytes(FaultTarget::FlashData, answerId, type, refused, 2, now);
        return;
    }
    const uint16_t version = m_eeprom.size() > 84 ? uint16_t((uint8_t(m_eeprom[83]) << 8) | uint8_t(m_eeprom[84])) : 0;
    for (const BootloaderAnswer& a : m_bl.dataFrame(f.DATA, f.LEN, version, now))
        answerBytes(a.erase ? FaultTarget::Erase : FaultTarget::FlashData, answerId, type, a.bytes, a.len,
                    now + a.delayMs);
    if (!m_bl.takeFinished())
        return;
    m_config.programPresent = true;
    m_stopStatus = 0;
    if (m_eeprom.size() > 86) {
        m_eeprom[85] = 0;
        m_eeprom[86] = char(stopStatus());
    }
    m_windowEnd = 0;
    m_downloaded = true;
    if (!m_config.downloadSwVersion.isEmpty())
        m_config.swVersion = m_config.downloadSwVersion;
    // HCS12: a download that ends with the pin held stays in the bootloader until release.
    const bool hcs12 = m_config.family == Family::HCS12 || m_config.family == Family::HCS12XEQ
                       || m_config.family == Family::HCS12XEG;
    if (hcs12 && pinHeld()) {
        m_waitRelease = true;
        return;
    }
    startApplication(now);
}

} // namespace kiv::sim
