// Shared variables of the download: its result, progress, kind, the announcement flag,
// the module values read by the module check, and the file being flashed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// -1 while a download runs, 1 ok, 0 failed or aborted.
extern int16_t gDownloadResult;
// Last progress value in percent.
extern int16_t gFlashProgress;
// Download kind: 2 program, 1 library.
extern int16_t gFlashSector;
// 1 once the bootloader announced itself for flashing.
extern int16_t gFlashAnswerSeen;
// 1 while the script window is loaded.
extern int16_t gScriptsVisible;
// Module values read by the module check (fixed length, blank padded).
extern QString gModTeilenummer;        // 12
extern QString gModZeichnungsnummer;   // 12
extern QString gModHwVersion;          // 2

namespace kiv::download {

// What the S19 reader handed over for the download: the blocks (one byte per character,
// index 0..blockCount, the last being the end block), the file and its S0 check lists.
struct DownloadFile {
    std::vector<QByteArray> blocks;
    int blockCount = 0;
    QString fileName;
    int lowFlash = 0;          // the file writes into 1080h-13FFh (HCS08)
    QStringList s0Znr;         // drawing numbers
    QStringList s0Tnr;         // part numbers
    QStringList s0HwRev;       // hardware revisions
    int32_t s0ProgBaud = -1;   // bit-timing code of the program's baud rate, -1 none
};

DownloadFile& downloadFile();

// Every variable above back to its start value (tests).
void resetDownloadGlobals();

} // namespace kiv::download
