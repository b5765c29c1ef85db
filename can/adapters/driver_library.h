// A driver library loaded by file name from the driver folder, with its exports looked
// up by name. Libraries stay loaded for the life of the process once loaded.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::can {

class DriverLibrary {
public:
    // The loaded library, or nullptr when the file cannot be loaded.
    static DriverLibrary* get(const QString& fileName);
    // Full path of the library file.
    static QString pathOf(const QString& fileName);

    template <typename F>
    F fn(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    void* symbol(const char* name) const;

    // The project's drivers' control entry (transport choice, queued fault codes): 0 done,
    // -1 command not understood or the library not loadable.
    int32_t control(const QString& command) const;
    // The text of the library's last transport failure ("" when none or not offered).
    QString lastError() const;
    // The parts of the library's last SocketCAN failure as one line ("" when none).
    QString lastFailure() const;
    // Frames the device lost since its open (overruns), 0 when not offered.
    uint32_t lost(int32_t device) const;
    // The bus as the device's controller sees it: 0 sound (or not offered), 1 sound again
    // after a bus error, 2 a bus error, 3 bus-off.
    int32_t busCondition(int32_t device) const;
    // Waits up to timeoutMs for a received frame on the device; true when one is there.
    bool wait(int32_t device, int timeoutMs) const;

private:
    explicit DriverLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

// Sends a control command to the driver library of the file name.
int32_t driverControl(const QString& fileName, const QString& command);

} // namespace kiv::can
