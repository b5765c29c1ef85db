// The burn-in station's machine without its window: runs over every module on the bus
// (scan, flash, stop, start, erase), one step per tick while the CAN automaton is idle,
// each closed by verification scans; the error memory of one module. The log is a list of
// coloured records the window shows.
#pragma once

#include "service/burnin/burnin_bench.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::burnin {

inline constexpr uint32_t kBlack = 0;
inline constexpr uint32_t kRed = 255;
inline constexpr uint32_t kGreen = 49152;

struct LogLine {
    QString text;
    uint32_t colour = kBlack;
    bool bold = false;
    bool operator==(const LogLine&) const = default;
};

// Actions of a run, as BurnIn_Action numbers them.
enum Action : int16_t { ScanOnly = 0, Verify = 1, FlashAll = 3, StopAll = 4, StartAll = 5, EraseAll = 6 };

// The error memory: marker, layout and names.
inline constexpr int32_t kErrorMemoryAt = 0x200;
inline constexpr uint8_t kErrorMemoryMarker = 0x79;
QStringList burnInTestNames();
QStringList burnInKindNames();
// The red line of record i of module m (with its line break); valid false when the record
// is damaged and the line names the fault (the report ends there).
QString errorRecordLine(int i, uint8_t b0, uint8_t b1, int m, const QStringList& tests, const QStringList& kinds,
                        bool& valid);

// The label text of the part numbers ("11" and four digits) found anywhere in the path.
QString partNumbersText(const QString& path);

class BurnInMachine {
public:
    BurnInMachine();

    int16_t BurnIn_Phase = 0;
    int16_t BurnIn_Action = 0;
    int16_t BurnIn_Expected_Count = 0;
    int16_t BurnIn_Retry = 0;
    int16_t BurnIn_Index = 0;
    uint32_t BurnIn_Start_Tick = 0;
    QStringList BurnIn_Test_Names;
    QStringList BurnIn_Kind_Names;
    // tbs19File
    QString s19File;
    // What the log pane holds since it was last cleared.
    std::vector<LogLine> log;

    // Reports to the window.
    std::function<void(const LogLine&)> logAppended;
    std::function<void()> logCleared;
    std::function<void(int percent)> progress;
    // The controls and the timer of BurnIn_UI_Idle / BurnIn_UI_Busy.
    std::function<void(bool busy)> uiBusy;

    void Write_Log(const QString& text, uint32_t colour, bool bold = false);
    void clearLog();
    void BurnIn_UI_Idle();
    void BurnIn_UI_Busy();

    // A run button; false when it did not start (its red line says why).
    bool startRun(Action action);
    // One step (tiFlashAll). A tick arriving while an earlier one waits returns at once.
    void tick();
    // cdCancel: at once, or when the running command returns.
    void cancel();
    bool ticking() const { return m_inTick; }

    void cdReadErrors_Click();
    void cdResetModule_Click();

private:
    BurnInBench& bench() const { return burnInBench(); }
    void evaluateScan();
    void fileCheck();
    void flashStep();
    void moduleStep();
    void beginVerification();
    void doCancel();

    bool m_inTick = false;
    bool m_cancelPending = false;
};

} // namespace kiv::burnin
