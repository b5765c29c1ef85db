// Starting a download from an S19 file and closing it with its result.
#pragma once

#include <QString>
#include <cstdint>

// Opens the file (the dialog when it is empty) and starts the download, or the script the
// file carries when scriptFlag is 1. 0 started; else the reader's code (nothing started).
int16_t Flash_Start_File(QString& file, int16_t& scriptFlag, QString& errText, int16_t silent,
                         QString& s0Text);
// Ends a download: result 1 ok, 0 failed or aborted. In command-line flashing without a
// script the process ends here (exit code 0 for 1, else 1).
void Flash_Finished(int16_t result);

// The selected module's program is gone from the erase of a download on: the download
// notes the erase, a refused erase takes the note back, a finished download clears it.
void Flash_Program_Erased();
void Flash_Erase_Refused();
// A download that ended without success after its erase: says that the module has no
// program now and must be flashed again (the flasher's log; a box when the flasher window is
// closed; standard error in command-line flashing) and marks the module's row in the module
// list "NO PROG". Does nothing without an erase noted since the download started.
void Flash_Report_Program_Lost();
// While the block loop of a download runs it ends the download itself and reports its end.
void Flash_Blocks_Sending(bool sending);
bool Flash_Blocks_Sending();
