// The layers of the code and the includes they may make, lowest first, in the order the
// layers are built. A file belongs to the layer of its top folder; it may include a header of
// its own layer or of a lower one. Each top folder is one library, which links the libraries
// of the lower layers its files include. sim/ may use the layers
// up to the flasher; tests/ may use anything; no other folder includes sim/ or tests/.
//
// There are no exceptions: an include that points up is a fault of the shape, mended with a
// port bound in the wiring place (windows/main/), a record in records/ or a helper moved down.
#pragma once

namespace kivlayers {

struct FolderLayer {
    const char* prefix;  // a top folder
    int layer;
    const char* library; // its library, nullptr for the tests
};

constexpr int kPlatform = 0, kRecords = 1, kShell = 2, kCan = 3, kFlasher = 4, kProjectDb = 5, kModuleTest = 6,
              kScripts = 7, kCodegen = 8, kGraph = 9, kService = 10, kProjects = 11, kFactoryDb = 12,
              kProduction = 13, kWindows = 14;
constexpr int kSim = 100, kTests = 101;

inline constexpr FolderLayer kFolders[] = {
    {"platform/", kPlatform, "kiv_platform"},
    {"records/", kRecords, "kiv_records"},        // records and flags read by several subsystems
    {"shell/", kShell, "kiv_shell"},              // the shell's services and its dialogs
    {"can/", kCan, "kiv_can"},                    // with each adapter family's settings window
    {"flasher/", kFlasher, "kiv_flasher"},
    {"projectdb/", kProjectDb, "kiv_projectdb"},
    // The module-test receiver decodes with the project's CAN tables and writes the log
    // table of the project database; the flasher's automaton hands it its frames through
    // the wiring.
    {"moduletest/", kModuleTest, "kiv_moduletest"},
    {"scripts/", kScripts, "kiv_scripts"},        // its EEPROM-database lines read the project databases
    {"codegen/", kCodegen, "kiv_codegen"},
    {"graph/", kGraph, "kiv_graph"},              // with the editors (graph/editors/): they use each other
    {"service/", kService, "kiv_service"},
    {"projects/", kProjects, "kiv_projects"},
    {"factorydb/", kFactoryDb, "kiv_factorydb"},
    {"production/", kProduction, "kiv_production"},
    {"windows/", kWindows, "kiv_main"},           // main window and wiring place, every subsystem's windows
    {"sim/", kSim, "kiv_sim"},
    {"tests/", kTests, nullptr},
};

} // namespace kivlayers
