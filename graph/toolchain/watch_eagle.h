// The 500 ms watch of the EAGLE handshake: reads finished.txt, checks the generated graph
// code or makes the device-specific code, starts the build and reports its end.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::graph {

// What the watch needs of the windows; the graphical-programming window binds it while
// loaded, the defaults do nothing.
struct EagleWatchPort {
    std::function<void()> restoreMainWindow; // a minimized main window back to its saved state, to the front
    std::function<void()> raiseMainWindow;   // to the front again after a build
    std::function<void()> showBuildRunning;  // lStatusDisplay: text 261, yellow
};
void setEagleWatchPort(EagleWatchPort port);
EagleWatchPort& eagleWatchPort();
void resetEagleWatchPort();

class EagleWatch {
public:
    static constexpr int64_t kIntervalMs = 500;
    // One poll step; the result codes of WatchEagle.
    int16_t tick();
    // tick() when kIntervalMs have passed since the last tick by the clock; -1 when not due.
    int16_t poll();
    void setClock(std::function<int64_t()> nowMs);
    // A build started by the watch runs (ticks give 1).
    bool building() const { return m_building; }
    // A build ended and its result waits for the next tick.
    bool resultPending() const { return m_pending >= 0; }
    // Why the last build stopped before a tool ran (with result 7; "" when not known).
    const QString& refusal() const { return m_refusal; }
    void reset();

private:
    int16_t step();
    void buildEnded(int16_t result);
    bool m_inTick = false;
    bool m_building = false;
    int16_t m_pending = -1;
    int64_t m_lastTick = -1;
    std::function<int64_t()> m_clock;
    QString m_refusal;
};

// The program's one watch.
EagleWatch& eagleWatch();

} // namespace kiv::graph

// 1 nothing to do yet (also while a build or a box of the watch runs); 0 EAGLE ended and no
// build without EAGLE is pending; 3 built without error and 4 failed, given on the first
// tick after the build ended (4 also for a missing graph_code.c or a failed check);
// 5 / 6 device-specific code generated / not generated; 7 the build stopped before a tool
// ran (a box said why, EagleWatch::refusal() holds the text).
int16_t WatchEagle();

// The software version of <folder of path>/user_code.c: the quoted text or the define named
// by the first uncommented cpy(EEPROM_SW_Version, ...) call; "" when none or no file.
QString Get_SW_Version_Usercode(const QString& path);
