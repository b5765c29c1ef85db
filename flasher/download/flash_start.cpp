#include "flasher/download/flash_start.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/protocol/protocol_globals.h"

int16_t Flash_Start_File(QString& file, int16_t& scriptFlag, QString& errText, int16_t silent,
                         QString& s0Text)
{
    auto& services = kiv::download::downloadPort();
    const int16_t code = services.openS19File(file, scriptFlag, errText, silent, s0Text);
    if (code != 0)
        return code;
    if (scriptFlag == 1) {
        services.scriptStart();
        return 0;
    }
    gFlashAnswerSeen = 0;
    gFlashSector = 2;
    gCanState = 5;
    gCanStep = 0;
    gDownloadResult = -1;
    gFlashProgress = 0;
    return 0;
}

void Flash_Finished(int16_t result)
{
    auto& services = kiv::download::downloadPort();
    auto& hooks = kiv::automaton::automatonPort();
    if (gScriptsVisible == 1 || gFlasherVisible == 1)
        services.scriptSetDownloadResult(result);
    if (gFlasherVisible == 1 && !hooks.silentMode()) {
        services.productionLog(QStringLiteral("s19-Datei geflasht: ") + kiv::download::downloadFile().fileName,
                               QStringLiteral("Nix"));
        services.screenshot();
    }
    gDownloadResult = result;
    if (hooks.flashCmdMode() && !hooks.cmdScriptGiven())
        hooks.preExitProcess(result == 1 ? 0 : 1, QString());
}
