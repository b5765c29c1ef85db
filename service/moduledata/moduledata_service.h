// The module data window's work without the window: the access gate and busy state, the
// block read, the single-setting writes with their read-back and the module commands.
// The window passes its control values in and shows what the callbacks report.
#pragma once

#include "factorydb/werksdaten.h"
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

    // Reports to the window: the record to show, the status line (kind 1 read, 2 command,
    // 0 write), the system window's baud list to follow.
    std::function<void()> showData;
    std::function<void(int kind, bool error)> setStatus;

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
    void status(int kind, int32_t result);
    // Addressing, the write, the read-back and the write status.
    void writeStep(const std::function<int32_t(QString& err)>& write);

    int m_listener = 0;
};

// The one state of the window for the program run.
ModuleDataService& moduleDataService();

} // namespace kiv::moduledata
