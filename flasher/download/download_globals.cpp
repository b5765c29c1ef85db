#include "flasher/download/download_globals.h"

int16_t gDownloadResult = 0;
int16_t gFlashProgress = 0;
int16_t gFlashSector = 2;
int16_t gFlashAnswerSeen = 0;
int16_t gScriptsVisible = 0;
QString gModTeilenummer;
QString gModZeichnungsnummer;
QString gModHwVersion;

namespace kiv::download {

DownloadFile& downloadFile()
{
    static DownloadFile file;
    return file;
}

void resetDownloadGlobals()
{
    gDownloadResult = 0;
    gFlashProgress = 0;
    gFlashSector = 2;
    gFlashAnswerSeen = 0;
    gScriptsVisible = 0;
    gModTeilenummer.clear();
    gModZeichnungsnummer.clear();
    gModHwVersion.clear();
    downloadFile() = DownloadFile{};
}

} // namespace kiv::download
