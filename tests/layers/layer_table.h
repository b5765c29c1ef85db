// The layers of the code and the includes they may make. A file belongs to the layer of
// the longest folder prefix below that matches its path; it may include a header of its own
// layer or of a lower one. A window of a later subsystem (a file named frm_…) belongs to the
// top layer; the shell's own dialogs are services of the shell. sim/ may use the layers up to the flasher; tests/ may use
// anything; no other folder includes sim/ or tests/.
//
// The exceptions are single files that still include upward, each with its reason; the
// list may only shrink. When it is empty the subsystem libraries can link in layer order.
#pragma once

namespace kivlayers {

struct FolderLayer {
    const char* prefix;
    int layer;
};

constexpr int kPlatform = 0, kShell = 1, kCan = 2, kFlasher = 3, kLater = 4, kTop = 5;
constexpr int kSim = 100, kTests = 101;

inline constexpr FolderLayer kFolders[] = {
    {"platform/", kPlatform},
    {"shell/", kShell},
    {"shell/main/", kTop},                 // main window, menus, start-up, the wiring place
    {"can/", kCan},
    {"flasher/", kFlasher},
    {"flasher/system_window/", kTop},      // the system window and its controls' logic
    {"flasher/moduletest/", kLater},       // module-test receiver: the project's CAN tables, the log table
    {"flasher/s19manager/", kTop},         // the S19 manager window
    {"scripts/", kLater},
    {"projectdb/", kLater},
    {"graph/", kLater},
    {"codegen/", kLater},
    {"editors/", kLater},
    {"service/", kLater},
    {"projects/", kLater},
    {"factorydb/", kLater},
    {"production/", kLater},
    {"sim/", kSim},
    {"tests/", kTests},
};

struct LayerException {
    const char* file;       // the including file
    const char* included;   // folder prefix of what it includes
    const char* reason;
};

inline constexpr LayerException kExceptions[] = {
    {"shell/settings/settings.cpp", "can/", "the settings file holds the adapter keys of the CAN layer"},
    {"shell/settings/settings.cpp", "graph/", "the settings file holds the project and EAGLE keys"},
    {"shell/settings/settings.cpp", "projectdb/", "the settings file holds the product list keys"},
    {"shell/settings/legacy_def.cpp", "graph/", "the old settings file holds the project and EAGLE keys"},
    {"shell/settings/legacy_def.cpp", "projectdb/", "the old settings file holds the product list keys"},
    {"service/moduledata/module_access_system_window.cpp", "flasher/system_window/",
     "the module data window's module access goes through the loaded system window"},
    {"service/moduledata/moduledata_rules.cpp", "flasher/system_window/",
     "the module data rules use the system window's identifier rules"},
    {"scripts/script_log.cpp", "flasher/system_window/", "script log lines go into the system window's log box"},
    {"shell/settings/instance_slots.cpp", "graph/", "the EAGLE slot flags read gEagleActive"},
    {"shell/command_line/command_line_parse.cpp", "can/", "the /BAUD option is checked against the baud table"},
    {"flasher/automaton/can_automaton.cpp", "service/", "the module test flags of the service windows"},
    {"flasher/automaton/download_state.cpp", "graph/", "the S0 check update after a download"},
    {"flasher/download/flasher_window.cpp", "graph/", "the S19 file dialog starts in the open project's folder"},
    {"flasher/module_data/module_data.h", "factorydb/", "the module data record is the factory database's record"},
    {"flasher/protocol/module_messages.cpp", "production/", "gSilentMode and the production log of module messages"},
};

} // namespace kivlayers
