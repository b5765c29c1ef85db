// Shared variables of the download: its result, progress, kind, the announcement flag,
// the module values read by the module check, and the file being flashed.
#pragma once

#include "platform/state/global_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#define KIV_DOWNLOAD_GLOBALS(X)                                                  \
    X(int16_t, gDownloadResult, 0)   /* -1 while a download runs, 1 ok, 0 failed or aborted */ \
    X(int16_t, gFlashProgress, 0)    /* last progress value in percent */          \
    X(int16_t, gFlashSector, 2)      /* download kind: 2 program, 1 library */     \
    X(int16_t, gFlashAnswerSeen, 0)  /* 1 once the bootloader announced itself for flashing */ \
    X(int16_t, gScriptsVisible, 0)   /* 1 while the script window is loaded */     \
    /* Module values read by the module check (fixed length, blank padded). */     \
    X(QString, gModTeilenummer)      /* 12 */                                      \
    X(QString, gModZeichnungsnummer) /* 12 */                                      \
    X(QString, gModHwVersion)        /* 2 */

KIV_DECLARE_GLOBALS(KIV_DOWNLOAD_GLOBALS)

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
