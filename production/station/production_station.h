// The production station's state: the sequencer state, the order's flash phase, the run's
// log and error texts, the scan step and the lists of the current order. One object,
// reached through productionStation(). The operator, the two article records and the order
// mode are shared variables (production_globals.h), since other subsystems read them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One module search already run for the current item.
struct SCAN_LIST_STR {
    QString Bootloader_ID;          // hexadecimal text as stored in the article
    int32_t Bootloader_ID_ext = 0;
    int32_t Bootloader_ID_NIBBLE = 0;
    int16_t Baudrate = 0;           // module baud number

    bool operator==(const SCAN_LIST_STR&) const = default;
};

struct ProductionStation {
    int16_t gAutomatState = 0;       // sequencer state: 0 idle, 72 end, ...
    int16_t gWerksdatenOnly = 0;     // 1 during the flash phase of an FA item
    int32_t gFA_SavedSerial = 0;
    QString gFA_SavedOrder;
    int16_t gFA_FlashOk = 0;
    QString gFA_FlashArticle;
    QString gProdLogText;            // every log line of the run
    QString gProdErrText;            // the bold red lines, each with an extra CR LF
    QStringList gHWVersionList;      // hardware revisions the VA article allows
    QStringList gBLVersionList;      // bootloader versions the VA article allows (texts)
    int16_t gScannerActive = 0;
    int16_t gScanStep = 0;           // 0 order, 1 trace codes, 2 label plate, 3 stickers, 5 done
    int16_t gAutomatEarlyStop = 0;
    int16_t gPrinterActive = 0;
    int16_t gLastBaudChecked = 0;
    std::vector<int32_t> gProgrammedList{0};  // last element a spare slot
    int16_t gOrderRescanSkip = 0;
    int16_t gAutomatFoundState = 0;
    int16_t gAutomatTick = 100;
    std::vector<SCAN_LIST_STR> gScanList;
    bool gCountUnread = false;       // the log store's count of the order could not be read
};

ProductionStation& productionStation();

namespace kiv::production {
// The station state back to the program start.
void resetProductionStation();
// The number of serial numbers in gProgrammedList (its upper bound).
int programmedCount();
}
