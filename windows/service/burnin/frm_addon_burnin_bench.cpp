/*
 * Carries out the burn-in bench operations on the loaded system window. Scanning and selecting
 * fall back to the base bench when the window is missing, while clearing the log then does
 * nothing.
 */
#include "windows/service/burnin/frm_addon_burnin_bench.h"

#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace kiv::burnin {

int SystemWindowBench::selectedIndex() const
{
    frmSystem* w = kiv::flasher::systemWindow();
    return w && w->lbTeilnehmer ? w->lbTeilnehmer->currentRow() : BurnInBench::selectedIndex();
}

void SystemWindowBench::startScan()
{
    if (frmSystem* w = kiv::flasher::systemWindow())
        w->cbScan_Click();
    else
        BurnInBench::startScan();
}

void SystemWindowBench::selectModule(int i)
{
    frmSystem* w = kiv::flasher::systemWindow();
    if (!w || !w->lbTeilnehmer || i >= w->lbTeilnehmer->count()) {
        BurnInBench::selectModule(i);
        return;
    }
    // The row is set first because the selection call takes no index.
    w->lbTeilnehmer->setCurrentRow(i);
    w->Teilnehmer_Select_Module();
}

void SystemWindowBench::clearSystemLog()
{
    if (frmSystem* w = kiv::flasher::systemWindow(); w && w->tbLog)
        w->tbLog->clear();
}

void installSystemWindowBench()
{
    // Static, so the registered pointer stays valid after this function returns, and repeated
    // calls register the same object.
    static SystemWindowBench bench;
    setBurnInBench(&bench);
}

} // namespace kiv::burnin
