#include "flasher/download/download_globals.h"

KIV_DEFINE_GLOBALS(KIV_DOWNLOAD_GLOBALS)

namespace kiv::download {

DownloadFile& downloadFile()
{
    static DownloadFile file;
    return file;
}

void resetDownloadGlobals()
{
    KIV_RESET_GLOBALS(KIV_DOWNLOAD_GLOBALS)
    downloadFile() = DownloadFile{};
}

} // namespace kiv::download
