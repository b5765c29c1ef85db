/*
 * Defines the menu's own globals with their reset, and turns MenuVar and MenuText values into
 * names through tables generated from the same lists as the enums.
 */
#include "windows/main/menu_vars.h"

KIV_DEFINE_GLOBALS(KIV_MENU_GLOBALS)

namespace kiv::menu {

KIV_GLOBALS_RESET(KIV_MENU_GLOBALS, resetMenuGlobals)

const char* menuVarName(MenuVar v)
{
#define KIV_MENU_NAME_(name) #name,
    // Numbers come before flags as in MenuVar, so the enum value is the index; the closing empty
    // string answers None.
    static const char* const names[] = {KIV_MENU_NUMBER_VARS(KIV_MENU_NAME_) KIV_MENU_FLAG_VARS(KIV_MENU_NAME_) ""};
#undef KIV_MENU_NAME_
    return names[int(v)];
}

const char* menuTextName(MenuText t)
{
#define KIV_MENU_NAME_(name) #name,
#define KIV_MENU_KEY_(name, key) key,
    static const char* const names[] = {KIV_MENU_TEXT_VARS(KIV_MENU_NAME_) KIV_MENU_SETTING_TEXTS(KIV_MENU_KEY_) ""};
#undef KIV_MENU_NAME_
#undef KIV_MENU_KEY_
    return names[int(t)];
}

} // namespace kiv::menu
