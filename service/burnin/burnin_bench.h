// What the burn-in station uses of the bus bench: the CAN automaton's state, the last scan,
// the system window's scan, module list and log, and the download start. The defaults work
// on the shared state without a window; the station's window binds the system window.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::burnin {

class BurnInBench {
public:
    virtual ~BurnInBench() = default;

    virtual bool channelOpen() const;         // main CAN channel
    virtual int16_t canState() const;         // gCanState, 0 idle
    virtual void abandonCanJob();             // gCanState := 0
    virtual int16_t modulesFound() const;     // gModCount
    virtual QString designation(int i) const; // gScanBezeichnung
    virtual QString moduleName(int i) const;  // gScanModulname
    virtual int16_t downloadResult() const;   // gDownloadResult: 1 ok
    // gModCount >= 1 and gModSelectFlag 1.
    virtual bool moduleSelected() const;
    // Position of the selected module in the scan list (0 first).
    virtual int selectedIndex() const;
    // Starts a bus scan; the automaton runs it.
    virtual void startScan();
    // Selects module i of the last scan for the following commands.
    virtual void selectModule(int i);
    virtual void clearSystemLog();
    // 0 when the download runs in the automaton.
    virtual int16_t startDownload(const QString& file);
    virtual void enableSystemButtons(bool enable);
    // Millisecond tick count.
    virtual uint32_t nowMs() const;
};

BurnInBench& burnInBench();
void setBurnInBench(BurnInBench* bench);   // null: the default one again

} // namespace kiv::burnin
