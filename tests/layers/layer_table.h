// The layers of the code and the includes they may make, lowest first, in the order the
// subsystems are built. A file belongs to the layer of the longest folder prefix below that
// matches its path; it may include a header of its own layer or of a lower one. A window of
// a subsystem above the flasher (a file named frm_…) belongs to the top layer; the shell's
// own dialogs are services of the shell. sim/ may use the layers up to the flasher; tests/
// may use anything; no other folder includes sim/ or tests/.
//
// Each layer is one library (graph/ and graph/editors/ use each other and are one), and each
// library links only the libraries of the layers below it, so the program links in layer
// order. There are no exceptions: an include that points up is a fault of the shape, mended
// with a port bound in the wiring place, a record in records/ or a helper moved down.
#pragma once

namespace kivlayers {

struct FolderLayer {
    const char* prefix;
    int layer;
};

constexpr int kPlatform = 0, kShell = 1, kCan = 2, kFlasher = 3, kProjectDb = 4, kModuleTest = 5, kScripts = 6,
              kCodegen = 7, kGraph = 8, kService = 9, kProjects = 10, kFactoryDb = 11, kProduction = 12, kTop = 13;
constexpr int kSim = 100, kTests = 101;

inline constexpr FolderLayer kFolders[] = {
    {"platform/", kPlatform},
    {"shell/", kShell},                    // services of the shell; records/: records and flags read by several subsystems
    {"windows/main/", kTop},                 // main window, menus, start-up, the wiring place
    {"can/", kCan},
    {"flasher/", kFlasher},
    {"windows/system/", kTop},      // the system window and its controls' logic
    {"windows/s19manager/", kTop},         // the S19 manager window
    {"projectdb/", kProjectDb},
    // The module-test receiver decodes with the project's CAN tables and writes the log
    // table of the project database, so it sits above the project databases; the flasher's
    // automaton hands it its frames through the wiring.
    {"moduletest/", kModuleTest},
    {"scripts/", kScripts},                // its EEPROM-database lines read the project databases
    {"codegen/", kCodegen},
    {"graph/", kGraph},
    {"graph/editors/", kGraph},                  // the editors and the graph window use each other
    {"service/", kService},
    {"projects/", kProjects},
    {"factorydb/", kFactoryDb},
    {"production/", kProduction},
    {"sim/", kSim},
    {"tests/", kTests},
};

} // namespace kivlayers
