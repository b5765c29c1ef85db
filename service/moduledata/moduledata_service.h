// The module data window's work without the window: the access gate and busy state, the
// block read, the single-setting writes with their read-back and the module commands.
// The window passes its control values in and shows what the callbacks report.
#pragma once

#include "records/werksdaten.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/selection/module_selection.h"
#include "service/moduledata/module_access.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kiv::moduledata {

class ModuleDataService {
public:
    // The busy state of one allowed access: the busy flag and the automaton's receive queue,
    // both given back when it ends (Moduldaten_Release_Busy).
    class Transfer {
    public:
        explicit Transfer(int16_t& busy) : m_busy(busy) { m_busy = 1; }
        ~Transfer() { m_busy = 0; }
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

    private:
        int16_t& m_busy;
        kiv::automaton::QueueHold m_hold;
    };

    ModuleDataService();
    ~ModuleDataService();

    // Window state; the record, the data-read flag and the expert flag outlive the window.
    WERKSDATEN_STR record;
    int16_t busy = 0;
    int16_t dataRead = 0;
    int16_t activated = 0;
    int16_t expert = 0;

    // The settings a write changes; after a write that was cut off and could not be read
    // back the window shows them as unknown.
    enum class Field { CopTimeout, BlCanBus, Baudrate, CanId, HwBootloader, ModuleName, Resets };

    // Reports to the window: the record to show, the status line (kind 1 read, 2 command,
    // 0 write; detail: the module's or the protocol's error text, empty when none), the
    // fields whose module value is unknown.
    std::function<void()> showData;
    std::function<void(int kind, bool error, const QString& detail)> setStatus;
    std::function<void(Field field)> showUnknown;

    // Result 0 and a transfer when allowed, else 2 after the refusal's message box.
    std::unique_ptr<Transfer> Check_Parameter_Start_Write(int16_t readOnly, int16_t noScanNeeded,
                                                           int16_t& result);
    // Block read into the record; 0 shows it and sets the data-read flag.
    int32_t Moduldaten_Read_Module(int16_t silent = 0);

    // Handlers; the caller disables its button around each.
    void firstActivation();
    void readData();
    void writeCopTimeout(int entry);
    void writeBlCanBus(int entry);
    void writeBaudrate(int16_t baudNumber);
    void writeCanId(BlIdControls controls);
    void writeHwBootloader(const QString& port, const QString& bit);
    void writeModuleName(const QString& name);
    void writeResets(const std::array<QString, 6>& boxes);
    void startUserProgram();
    void stopUserProgram();
    void restartModule();
    void releaseLock();

private:
    kiv::service::ModuleAccess& access() const;
    void status(int kind, int32_t result, const QString& detail = QString());
    // Addressing, the write, the read-back and the write status. A write that failed once
    // its transfer had begun is said to the user and read back silently; when that read
    // fails too, the field is shown as unknown and a new read is needed before a write.
    void writeStep(Field field, const QString& title, const std::function<int32_t(QString& err)>& write);

    int m_listener = 0;
};

// The one state of the window for the program run.
ModuleDataService& moduleDataService();

} // namespace kiv::moduledata
