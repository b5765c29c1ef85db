/*
 * Implements the default bench by reading and writing the global scan, selection and CAN state
 * directly. Callers go through burnInBench, which returns the replacement set by setBurnInBench or
 * else one static default object.
 */
#include "service/burnin/burnin_bench.h"

#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "shell/settings/settings_flasher.h"

#include <QElapsedTimer>

namespace kiv::burnin {

namespace {
BurnInBench*& current()
{
    static BurnInBench* b = nullptr;
    return b;
}
// Guards both scan lists but measures only gScanBezeichnung, so gScanModulname must be at least as
// long.
bool inScan(int i) { return i >= 0 && i < int(gScanBezeichnung.size()); }
} // namespace

bool BurnInBench::channelOpen() const { return gCanChannelOpen[0] != 0; }
int16_t BurnInBench::canState() const { return gCanState; }
void BurnInBench::abandonCanJob() { gCanState = 0; }
int16_t BurnInBench::modulesFound() const { return gModCount; }
QString BurnInBench::designation(int i) const { return inScan(i) ? gScanBezeichnung[size_t(i)] : QString(); }
QString BurnInBench::moduleName(int i) const { return inScan(i) ? gScanModulname[size_t(i)] : QString(); }
int16_t BurnInBench::downloadResult() const { return gDownloadResult; }
bool BurnInBench::moduleSelected() const { return gModCount >= 1 && gModSelectFlag == 1; }
int BurnInBench::selectedIndex() const { return gModSelected; }
void BurnInBench::startScan() { SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble); }
void BurnInBench::selectModule(int i) { Modul_Select_Found(int16_t(i)); }
void BurnInBench::clearSystemLog() {}

int16_t BurnInBench::startDownload(const QString& file)
{
    // Flash_Start_File works on local variables; its error text is dropped and only the return
    // code reaches the caller.
    QString f = file, err, s0;
    int16_t script = 0;
    return Flash_Start_File(f, script, err, 0, s0);
}

void BurnInBench::enableSystemButtons(bool enable) { Flasher_Enable_Buttons(enable ? 1 : 0); }

uint32_t BurnInBench::nowMs() const
{
    // The clock starts at the first call and wraps after about 49.7 days, so callers should
    // compare times by unsigned subtraction.
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return uint32_t(t.elapsed());
}

BurnInBench& burnInBench()
{
    static BurnInBench bench;
    return current() ? *current() : bench;
}

// Only the pointer is kept: the object must outlive its use here or be replaced by null first.
void setBurnInBench(BurnInBench* bench) { current() = bench; }

} // namespace kiv::burnin
