/*
 * Carries progress, log lines, status texts and module lines from the automaton to the windows
 * through two replaceable ports. The routines test the window's loaded flag before using its port,
 * and the port defaults do nothing, so callers need no check of their own. Progress is also kept
 * in a global, and log lines go to the run report in command-line flashing, whether or not a
 * window is open. The file chooser additionally keeps the last S19 folder in the settings.
 */
#include "flasher/download/flasher_window.h"

#include "platform/state/port.h"
#include "platform/state/reset_registry.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/download/download_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

#include "records/graph_records.h"
#include "shell/helpers/run_report.h"
#include "shell/shell_globals.h"

using kiv::download::flasherWindowPort;

namespace kiv::download {

namespace {

// Every callback gets a body, because calling an empty std::function throws. The list counts
// answer 0 and the dialog answers as cancelled.
FlasherWindowPort emptyPort()
{
    FlasherWindowPort p;
    p.setProgress = [](int) {};
    p.enableButtons = [](int16_t) {};
    p.writeLogLocal = [](const QString&) {};
    p.clearLog = [] {};
    p.setStatusPanel = [](const QString&) {};
    p.listCount = [] { return 0; };
    p.selectListLine = [](int) {};
    p.moduleListCount = [] { return 0; };
    p.moduleListLine = [](int) { return QString(); };
    p.addModuleLine = [](const QString&) {};
    p.setModuleLine = [](int, const QString&) {};
    p.openFileDialog = [](const QString&, const QString&, const QString&, QString&) { return false; };
    p.setReFlashText = [](const QString&) {};
    p.selectBaudNumber = [](int) {};
    return p;
}

using Slot = kiv::state::PortSlot<FlasherWindowPort, emptyPort>;

} // namespace

// Folder part of a path written with "/" or "\".
QString folderOf(const QString& path)
{
    // The later of the two separators wins, so "C:\a/b.s19" gives "C:\a". With neither present
    // both searches return -1 and the folder is empty.
    const int cut = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    return cut < 0 ? QString() : path.left(cut);
}

FlasherWindowPort& flasherWindowPort() { return Slot::get(); }
void setFlasherWindowPort(FlasherWindowPort port) { Slot::set(std::move(port)); }

void resetFlasherWindowPort()
{
    Slot::reset();
}
KIV_REGISTER_RESET(Stores, resetFlasherWindowPort)

namespace {
FactoryDataProgressPort progressDefaults()
{
    FactoryDataProgressPort p;
    p.setProgress = [](int) {};
    return p;
}
using ProgressSlot = kiv::state::PortSlot<FactoryDataProgressPort, progressDefaults>;
} // namespace

FactoryDataProgressPort& factoryDataProgressPort() { return ProgressSlot::get(); }
void setFactoryDataProgressPort(FactoryDataProgressPort port) { ProgressSlot::set(std::move(port)); }
void resetFactoryDataProgressPort() { ProgressSlot::reset(); }

} // namespace kiv::download

bool kiv::download::progressToShow(ProgressThrottle& t, int percent, uint32_t nowMs)
{
    // After a value shown at 1000 ms, one at 1049 is dropped and one at 1050 passes. The unsigned
    // difference also holds across a wrap of the millisecond counter.
    if (t.shownOnce && percent != 0 && percent != 100 && uint32_t(nowMs - t.lastShownMs) < kProgressIntervalMs)
        return false;
    t.shownOnce = true;
    // Noted only for values that pass; noting dropped ones too would let a steady stream of
    // updates hold the bar back indefinitely.
    t.lastShownMs = nowMs;
    return true;
}

void Flasher_Set_Progress(int16_t percent)
{
    const auto& p = flasherWindowPort();
    if (gFlasherVisible == 1 && percent >= p.progressMin && percent <= p.progressMax)
        p.setProgress(percent);
    // Stored even when the window is closed or the value lies outside the bar's range.
    gFlashProgress = percent;
}

void Werksdaten_Set_Progress(int16_t value)
{
    if (gModuldatenDBLoaded == 1)
        kiv::download::factoryDataProgressPort().setProgress(value);
}

void Flasher_Enable_Buttons(int16_t mode)
{
    if (gFlasherVisible == 1)
        flasherWindowPort().enableButtons(mode);
}

void Flasher_Write_Log(const QString& text)
{
    // Comes before the window test, so the run report gets the text without a window.
    if (gFlashCmdMode == 1)
        kiv::batch::noteRunReport(text, false);
    if (gFlasherVisible == 1)
        flasherWindowPort().writeLogLocal(text);
}

void Flasher_Status_Text(const QString& text)
{
    if (gFlasherVisible == 1)
        flasherWindowPort().setStatusPanel(text);
}

void Flasher_List_Scroll()
{
    if (gFlasherVisible != 1)
        return;
    const int n = flasherWindowPort().listCount();
    // Up to 10 lines the selection is left alone; from 11 on the last line is selected.
    if (n > 10)
        flasherWindowPort().selectListLine(n - 1);
}

void Scan_List_Update(int16_t n)
{
    if (gFlasherVisible != 1)
        return;
    auto& p = flasherWindowPort();
    for (int i = 0; i < n; ++i) {
        // The count is read again on each pass because adding a line raises it. With 2 lines shown
        // and n = 4, rows 0 and 1 are compared and rows 2 and 3 added.
        if (i > p.moduleListCount() - 1) {
            // Rows beyond the scan arrays are logged instead of added, as gScanLine has no entry
            // for them.
            if (i > kScanMax - 1) {
                Flasher_Write_Log(LNG_Get_Text(2771) + QString::number(i) + LNG_Get_Text(2772)
                                  + QString::number(kScanMax - 1) + QStringLiteral("!"));
                continue;
            }
            p.addModuleLine(gScanLine[size_t(i)]);
        } else if (i < kScanMax && p.moduleListLine(i) != gScanLine[size_t(i)]) {
            p.setModuleLine(i, gScanLine[size_t(i)]);
        }
    }
}

QString Scan_Status_Text()
{
    static const char* const families[] = {"ST7521", "ARM", "HCS08", "HCS12", "HCS12XEQ", "HCS12XEG", "HCS08DZ128"};
    QString part;
    if (gModCount > 0 && gModSelectFlag > 0) {
        // The range test guards the table of seven names; a controller number outside 0 to 6
        // appears as the number itself.
        const QString family = gModController >= 0 && gModController < 7
                                   ? QString::fromLatin1(families[gModController]) : QString::number(gModController);
        // A controller type outside 1 to 254, or a selection outside the lists, adds " [?]" behind
        // the family name.
        const bool known = gModSelected >= 0 && gModSelected < kScanMax
                           && gScanMcuType[size_t(gModSelected)] >= 1 && gScanMcuType[size_t(gModSelected)] <= 254;
        // Rows count from 0 but are shown from 1, so row 0 with controller 1 reads "1 (ARM)".
        part = LNG_Get_Text(2666) + QString::number(gModSelected + 1) + QStringLiteral(" (") + family
               + (known ? QString() : QStringLiteral(" [?]")) + QStringLiteral(")");
    }
    return QString::number(gModCount) + LNG_Get_Text(2667) + part;
}

QString S19_File_Choose()
{
    if (gFlasherVisible != 1)
        return {};
    auto& p = flasherWindowPort();
    const QString title = LNG_Get_Text(2524);
    const QString filter = LNG_Get_Text(gModController == 1 ? 2525 : 2526);
    if (gProjectOpenedForS19) {
        // The flag is used up here, so the project folder is the starting folder once and later
        // choices start from the last one used.
        gProjectOpenedForS19 = 0;
        gS19Path = gProjectFolder;
        Save_Config_INI(QStringLiteral("S19Path"));
    }
    QString path;
    // An accepted dialog with an empty path counts as cancelled, and the folder is not taken from
    // it.
    if (!p.openFileDialog(title, filter, gS19Path, path) || path.isEmpty())
        return {};
    gS19Path = kiv::download::folderOf(path);
    Save_Config_INI(QStringLiteral("S19Path"));
    return path;
}
