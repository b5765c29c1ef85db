// The production sequencer: one state of one production item per tick (start checks,
// module search, end of the run); the module checks, factory-data, download, verification and
// log states live beside it (va_states.h, werksdaten_states.h).
#pragma once

#include "production/user_eeprom_init.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// The values of the current item, kept from tick to tick.
struct ProduktionAutomaticValues {
    int32_t ElapsedMs = 0;
    int32_t DownloadTimeMs = 0;
    int32_t DownloadSliceMs = 0;
    int16_t BlinkMs = 0;
    int16_t FoundWithArticleIds = 0;
    int32_t CheckValue = 0;
    int16_t FlashRunningLogged = 0;
    int16_t ItemDone = 0;
    int16_t RescanRetries = 0;
    uint32_t StartTick = 0;
    int16_t HwBlPinArticle = 0;
    int16_t HwBlPinModule = 0;
    int16_t LedOn = 0;
    int16_t PowerCycleAsked = 0;
    int16_t RelayResetResult = 0;
    std::vector<USER_EEPROM_INIT_STR> UserEepromList;
    QDateTime StartTime;   // the item's start (the article's date)
};

// Sequencer states.
enum ProduktionState : int16_t {
    PA_START = 1,
    PA_SCAN_VA_START = 2,
    PA_SCAN_VA_START_FA_DATA = 3,
    PA_SCAN_VA_START_VA_DATA = 4,
    PA_SCAN_VA_START_FAVA_DATA = 5,
    PA_SCAN_VA_START_LAST_VA_DATA = 6,
    PA_RESCAN_VA_DOWNLOAD = 10,
    PA_RESCAN_VA_DOWNLOAD_VA_DATA = 11,
    PA_RESCAN_VA_DOWNLOAD_FAVA_DATA = 12,
    PA_RESCAN_VA_FINISH = 15,
    PA_RESCAN_VA_FINISH_VA_DATA = 16,
    PA_SCAN_FA_START = 20,
    PA_SCAN_FA_START_DEFAULT_DATA = 21,
    PA_SCAN_FA_START_FA_DATA = 22,
    PA_SCAN_FA_START_VA_DATA = 23,
    PA_WERKSDATEN_WRITE = 30,
    PA_WERKSDATEN_COMPARE = 31,
    PA_WERKSDATEN_FINISH = 32,
    PA_WERKSDATEN_CHECK = 40,
    PA_DOWNLOAD_START = 50,
    PA_DOWNLOAD_WAIT = 51,
    PA_DOWNLOAD_RESTART = 60,
    PA_VERIFY = 61,
    PA_USER_STOP = 70,
    PA_LOG = 71,
    PA_END = 72,
    PA_ERROR = 73,
    PA_ABORT = 74,
};

namespace kiv::production {

// The tries of one module exchange of a state.
inline constexpr int16_t kModuleTries = 1;

class ProduktionAutomatic {
public:
    ProduktionAutomatic();

    // One step of the current state, then ElapsedMs advances by gAutomatTick.
    void tick();
    // The start button while a run is active: state 70 at the next tick; a step still running
    // (a question open) finishes first.
    void requestStop();
    bool inTick() const { return m_inTick; }

    ProduktionAutomaticValues& values() { return m_v; }
    const ProduktionAutomaticValues& values() const { return m_v; }

    // Milliseconds since the start of the item (system ticks).
    uint32_t Dauer() const { return clock() - m_v.StartTick; }

    // System tick count in ms, the current time, and the short waits inside a step; tests
    // replace them.
    std::function<uint32_t()> clock;
    std::function<QDateTime()> now;
    std::function<void(int ms)> wait;

    // Item values and everything else back to the program start.
    void reset();

    // Log lines of the kinds the states use (a CR LF is appended).
    static void errorLine(const QString& text);
    static void promptLine(const QString& text);
    static void noteLine(const QString& text);
    static void bigNoteLine(const QString& text);
    static void infoLine(const QString& text);
    static void successLine(const QString& text);
    static void line(const QString& text, int32_t colour, bool bold, int16_t size);
    // A step that failed: its line (an error line unless given), then the next state (the
    // error end unless given).
    static void fail(const QString& text, int16_t next = PA_ERROR, void (*show)(const QString&) = &errorLine);
    // A yes/no question titled "produktion_automatic"; No without a question with the box.
    static bool askYesNo(const QString& text);

private:
    void dispatch(int16_t state);
    void stateStart();
    void stateSearchVa(int16_t state);
    void stateRescanDownload(int16_t state);
    void stateRescanFinish(int16_t state);
    void stateSearchFa(int16_t state);
    void stateStop();
    void stateEnd(int16_t state);
    bool s19Checks();
    void writeTraceFile();

    ProduktionAutomaticValues m_v;
    bool m_inTick = false;
    bool m_stopPending = false;
};

// The program's sequencer.
ProduktionAutomatic& produktionAutomatic();

} // namespace kiv::production

// 1 from the start of a run to its end (module writes elsewhere are refused meanwhile).
extern int16_t gProductionBusy;

// One tick of the program's sequencer (the production window's Timer_Programm).
void produktion_automatic();
