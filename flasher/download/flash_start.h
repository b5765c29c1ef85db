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
