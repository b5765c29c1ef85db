// The shared variables the main menu reads and sets, by type: an item can name only a
// variable of these lists, and each list entry is bound to the variable of that name
// (menu_wiring.cpp), so a name without a variable does not compile.
#pragma once

#include "platform/state/global_list.h"

#include <cstdint>

// Numbers (int16_t).
#define KIV_MENU_NUMBER_VARS(X) \
    X(gFlasherOld) X(gFlasherVisible) X(gFlasherOldOption) X(gModuldatenOpen) X(gModuldatenDBLoaded) \
    X(gUpdateZNROpen) X(gLogDbMssql) X(gProjectNameOpen) X(gGraphWindowOpen) X(gEagleInstallCount) \
    X(gEagleInstallIndex) X(gEagleVersionSet) X(gEagleVersionLocked) X(gKivMode) X(gStartMode) \
    X(gFlashCmdMode) X(gMcuFamilyIndex) X(gProduct_Count) X(gSilentMode) X(gLoginOpen) X(gProjectLibVersion) \
    X(gUpdateCheckAsked) X(gCanClientConfigOpen) X(gUpdateProjectsFirstStart)
// Flags (bool; read as -1 or 0).
#define KIV_MENU_FLAG_VARS(X) \
    X(gProjectOpen) X(gWerksdatenbank_OK) X(gLogdatenbank_OK) X(gLogdatenbankOldPath_OK)
// Texts (QString).
#define KIV_MENU_TEXT_VARS(X) \
    X(gProjectPath) X(gProjectFolder) X(gEaglePath) X(gManualPath) X(gAppPath) X(gMainCaptionPrefix)
// Installation settings of section General: the name and its key.
#define KIV_MENU_SETTING_TEXTS(X) \
    X(ProductionManualFolder, "ProductionManualFolder") X(RemoteSupportProgram, "RemoteSupportProgram") \
    X(UpdateDownloadFolder, "UpdateDownloadFolder") X(cdlEEPROM_DB_InitDir, "cdlEEPROM_DB.InitDir")

#define KIV_MENU_GLOBALS(X)                                                                            \
    /* 1 while the CAN client settings window is loaded (the window is not built yet). */              \
    X(int16_t, gCanClientConfigOpen, 0)                                                                \
    /* The first-start flag the project update window is opened with (1 after a program update). */    \
    X(int16_t, gUpdateProjectsFirstStart, 0)
KIV_DECLARE_GLOBALS(KIV_MENU_GLOBALS)

namespace kiv::menu {

void resetMenuGlobals();

#define KIV_MENU_ENUM_(name) name,
#define KIV_MENU_ENUM2_(name, key) name,
enum class MenuVar : int { KIV_MENU_NUMBER_VARS(KIV_MENU_ENUM_) KIV_MENU_FLAG_VARS(KIV_MENU_ENUM_) None };
enum class MenuText : int { KIV_MENU_TEXT_VARS(KIV_MENU_ENUM_) KIV_MENU_SETTING_TEXTS(KIV_MENU_ENUM2_) None };
#undef KIV_MENU_ENUM_
#undef KIV_MENU_ENUM2_

// The variable's name ("gFlasherOld"); a setting's key.
const char* menuVarName(MenuVar v);
const char* menuTextName(MenuText t);

} // namespace kiv::menu
