#include "flasher/automaton/automaton_globals.h"

std::array<std::array<int16_t, kScanBytes>, kScanMax> gScanBytes{};
std::array<QString, kScanMax> gScanIdText;
std::array<QString, kScanMax> gScanBezeichnung;
std::array<QString, kScanMax> gScanModulname;
std::array<QString, kScanMax> gScanSwVersion;
std::array<int16_t, kScanMax> gScanMcuType{};
std::array<QString, kScanMax> gScanLine;

int16_t gModSelected = 0;
int16_t gModSelectFlag = 0;
int16_t gScanRemoteSeen = 0;
int16_t gBootupStartMode = 0;
int16_t gBootupAddressLearned = 0;
int16_t gScanSlow = 0;

QString gModBezeichnung;
QString gModModulname;
QString gModSwVersion;
uint8_t gModMcuType = 0;
int16_t gModHwBootloader = 0;
uint8_t gModResetCounter = 0;
uint8_t gModCopCounter = 0;

namespace kiv::automaton {

void resetAutomatonGlobals()
{
    for (auto& b : gScanBytes)
        b.fill(0);
    for (auto* a : {&gScanIdText, &gScanBezeichnung, &gScanModulname, &gScanSwVersion, &gScanLine})
        a->fill(QString());
    gScanMcuType.fill(0);
    gModSelected = gModSelectFlag = gScanRemoteSeen = 0;
    gBootupStartMode = gBootupAddressLearned = gScanSlow = 0;
    gModBezeichnung.clear();
    gModModulname.clear();
    gModSwVersion.clear();
    gModMcuType = 0;
    gModHwBootloader = 0;
    gModResetCounter = gModCopCounter = 0;
}

} // namespace kiv::automaton
