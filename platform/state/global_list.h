/* One list per subsystem gives the declaration, the definition and the reset of its shared
   variables, so that the three cannot drift apart.

     #define KIV_SCRIPTS_GLOBALS(X) \
         X(int16_t, gScript_Count, 0) \
         X(QString, gScript_Path)
     KIV_DECLARE_GLOBALS(KIV_SCRIPTS_GLOBALS)        // in the header
     KIV_DEFINE_GLOBALS(KIV_SCRIPTS_GLOBALS)         // in one .cpp
     void resetScriptsGlobals() { KIV_RESET_GLOBALS(KIV_SCRIPTS_GLOBALS) }

   The start value follows the name (none: the type's default). A type with a comma in it
   gets an alias first (using ChannelFlags = std::array<int16_t, 33>). */
#pragma once

#define KIV_GLOBAL_DECLARE_(type, name, ...) extern type name;
#define KIV_GLOBAL_DEFINE_(type, name, ...) type name{__VA_ARGS__};
#define KIV_GLOBAL_RESET_(type, name, ...) name = type{__VA_ARGS__};

#define KIV_DECLARE_GLOBALS(list) list(KIV_GLOBAL_DECLARE_)
#define KIV_DEFINE_GLOBALS(list) list(KIV_GLOBAL_DEFINE_)
#define KIV_RESET_GLOBALS(list) list(KIV_GLOBAL_RESET_)

/* A list that resets itself: defines resetFn (and the check that every variable is at its
   start value) and registers both with the reset registry.
     KIV_GLOBALS_RESET(KIV_SCRIPTS_GLOBALS, resetScriptsGlobals)   // in the .cpp, in the
                                                                   // namespace of resetFn */
#include "platform/state/reset_registry.h"

#define KIV_GLOBAL_AT_DEFAULT_(type, name, ...) \
    && ::kiv::state::equalsDefault<type>(name, type{__VA_ARGS__})

// Whether every variable of the list is at its start value (for a reset written by hand:
//     KIV_REGISTER_RESET(Stores, resetCanGlobals, &canGlobalsAtDefaults)
// with canGlobalsAtDefaults() returning KIV_GLOBALS_AT_DEFAULTS(KIV_CAN_GLOBALS) && …).
#define KIV_GLOBALS_AT_DEFAULTS(list) (true list(KIV_GLOBAL_AT_DEFAULT_))

#define KIV_GLOBALS_RESET(list, resetFn)                                   \
    void resetFn() { KIV_RESET_GLOBALS(list) }                             \
    namespace {                                                            \
    bool KIV_RESET_CAT_(resetFn, _atDefaults)() { return KIV_GLOBALS_AT_DEFAULTS(list); } \
    }                                                                      \
    KIV_REGISTER_RESET(Stores, resetFn, &KIV_RESET_CAT_(resetFn, _atDefaults))
