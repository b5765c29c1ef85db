// The module search of the production sequencer: starting a scan at a baud rate (a search
// already run for the item is not repeated), choosing the module of the item from the
// scan results, logging the found modules, and the allowed-bootloader list.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One entry of an allowed-bootloader list.
struct BL_VERSION_STR {
    int32_t Value = 0;
    int16_t Kind = 0;   // 0 exactly, 1 this or lower, 2 this or higher

    bool operator==(const BL_VERSION_STR&) const = default;
};

// Logs the search, switches channel 0 to the baud and starts the scan; gAutomatState becomes
// nextState (73 on a bad baud). reuse 0 begins a new series. 0 started or skipped, else the
// baud change's status.
int16_t Scan_Module_Start(const QString& title, const QString& bootloaderId, int32_t idExt, int32_t idNibble,
                          int16_t baudNumber, int16_t nextState, const QString& userBaud, int16_t reuse);
// 0 one module selected; 2 none found; 7 ambiguous or none of the type (logged).
int16_t Scan_Module_Evaluate(int16_t deviceType);
// Logs the found modules and enters foundState; CAN polling off.
void Scan_Module_Found(const QString& title, int16_t foundState);
// 0 ok, 6 invalid list (errText says where).
int16_t Check_BL_Versions(const QString& list, std::vector<BL_VERSION_STR>& versions, QString& errText);
