/*
 * Starts a download by opening the file and setting the automaton's state, and closes it by
 * publishing the result. In between, a small record remembers which row's program was erased, so a
 * failed end can report the loss and mark the row, and a later success on that row can take the
 * mark back. The erase must be noted before the end is reported, because without it the loss
 * report does nothing. Flash_Finished works through the windows, the row status and the result in
 * that order, and may end the process last.
 */
#include "flasher/download/flash_start.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/selection_globals.h"
#include "platform/state/reset_registry.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {
constexpr uint8_t kStopProgramOk = 0;   // scan stop status: the program is there
constexpr uint8_t kStopNoProgram = 4;   // scan stop status: no program

// The module whose program the running download erased, while it is not flashed whole.
struct ErasedProgram {
    bool erased = false;
    int row = -1;         // its row in the scan lists
    int markedRow = -1;   // the row marked "NO PROG" by an unfinished download
    bool sending = false; // the block loop runs
};
ErasedProgram& erasedProgram()
{
    static ErasedProgram e;
    return e;
}
void resetErasedProgram() { erasedProgram() = {}; }

// Gives the serial number, with the module name in brackets when there is one. The serial is bytes
// 1 to 3, highest first: 1, 2, 3 gives 65536 + 512 + 3 = 66051. A row outside the scan lists gives
// an empty text.
QString moduleOfRow(int row)
{
    if (row < 0 || row >= kScanMax)
        return QString();
    const auto& b = gScanBytes[size_t(row)];
    const uint32_t serial = (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    const QString name = gScanModulname[size_t(row)].trimmed();
    return QString::number(serial) + (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')'));
}

// The row's status in the module list becomes status; the rest of the line stays.
void setRowStatus(int row, uint8_t status)
{
    if (row < 0 || row >= kScanMax || gFlasherOld == 1)
        return;
    auto& hooks = kiv::automaton::automatonPort();
    auto& b = gScanBytes[size_t(row)];
    const uint32_t serial = (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    const QString lead = QString::number(serial) + QLatin1Char(' ');
    // The old lead text has to be built before b[4] is overwritten, since it is what the line is
    // searched for.
    const QString before = lead + hooks.stopStatusText(uint8_t(b[4]));
    QString& line = gScanLine[size_t(row)];
    b[4] = status;
    const QString after = lead + hooks.stopStatusText(status);
    // Only a line that begins with the expected serial and status is rewritten; a line in another
    // form keeps its text although the status byte has changed.
    if (line.startsWith(before))
        line = after + line.mid(before.size());
    // The selected line is held as a separate copy and would otherwise still show the old status.
    if (row == gModSelected)
        gModSelectedLine = line;
    Scan_List_Update(gModCount);
}
} // namespace
KIV_REGISTER_RESET(Stores, resetErasedProgram)

int16_t Flash_Start_File(QString& file, int16_t& scriptFlag, QString& errText, int16_t silent,
                         QString& s0Text)
{
    auto& services = kiv::download::downloadPort();
    const int16_t code = services.openS19File(file, scriptFlag, errText, silent, s0Text);
    if (code != 0)
        return code;
    // A script takes over here, so none of the download variables below are touched and the
    // automaton's state stays as it is.
    if (scriptFlag == 1) {
        services.scriptStart();
        return 0;
    }
    gFlashAnswerSeen = 0;
    // Set after the reader has run, so the download starts as kind 2 whatever value the reader was
    // given.
    gFlashSector = 2;
    gCanState = 5;
    gCanStep = 0;
    gDownloadResult = -1;
    gFlashProgress = 0;
    // Only the erase note is cleared. markedRow survives, so a successful retry can still find the
    // row an earlier failure marked.
    erasedProgram().erased = false;
    return 0;
}

void Flash_Program_Erased()
{
    erasedProgram().erased = true;
    // The row is fixed at the erase, so a later change of selection does not move the loss report
    // to another module.
    erasedProgram().row = gModSelected;
}

void Flash_Blocks_Sending(bool sending)
{
    erasedProgram().sending = sending;
}

bool Flash_Blocks_Sending()
{
    return erasedProgram().sending;
}

void Flash_Erase_Refused()
{
    erasedProgram().erased = false;
}

void Flash_Report_Program_Lost()
{
    const ErasedProgram e = erasedProgram();
    if (!e.erased)
        return;
    // Cleared before reporting, so a second call for the same erase finds nothing to report.
    erasedProgram().erased = false;
    erasedProgram().markedRow = e.row;
    setRowStatus(e.row, kStopNoProgram);
    const QString text = LNG_Get_Text(3961).arg(moduleOfRow(e.row));
    auto& hooks = kiv::automaton::automatonPort();
    if (gFlasherVisible == 1) {
        Flasher_Write_Log(text + QStringLiteral("\r\n"));
    } else if (hooks.flashCmdMode()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    } else if (!hooks.silentMode()) {
        // the flasher window is gone: the box comes once the automaton has left its step
        QTimer::singleShot(0, qApp, [text] {
            kiv::prompt::msgBox(text, kiv::prompt::Exclamation, LNG_Get_Text(1851));
        });
    }
}

void Flash_Finished(int16_t result)
{
    auto& services = kiv::download::downloadPort();
    auto& hooks = kiv::automaton::automatonPort();
    if (gScriptsVisible == 1 || gFlasherVisible == 1)
        services.scriptSetDownloadResult(result);
    if (gFlasherVisible == 1 && !hooks.silentMode()) {
        services.productionLog(QStringLiteral("s19-Datei geflasht: ") + gS19FileName,
                               QStringLiteral("Nix"));
        services.screenshot();
    }
    if (result == 1) {
        // flashed whole: a row this window marked "NO PROG" holds a program again
        const ErasedProgram e = erasedProgram();
        resetErasedProgram();
        // Needs the mark and the latest erase on the same row. If row 3 failed and is then flashed
        // whole, its status returns to 0; a success on row 5 leaves row 3 marked.
        if (e.markedRow >= 0 && e.markedRow == e.row)
            setRowStatus(e.markedRow, kStopProgramOk);
    } else {
        Flash_Report_Program_Lost();
    }
    gDownloadResult = result;
    // Comes last because the exit hook may end the process, and the result and reports must be
    // done by then.
    if (hooks.flashCmdMode() && !hooks.cmdScriptGiven())
        hooks.preExitProcess(result == 1 ? 0 : 1, QString());
}
