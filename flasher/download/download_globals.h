// Shared variables of the download: its result, progress, kind, the announcement flag,
// and the module values read by the module check. The file being flashed is the S19
// reader's (flasher/s19/s19_readers.h, s0_header.h).
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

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

// Every variable above back to its start value (tests).
void resetDownloadGlobals();

} // namespace kiv::download
