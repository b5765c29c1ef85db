// Start-up of graphical programming, the project paths and the lookup of EAGLE installations.
#pragma once

#include "graph/graph_globals.h"

#include <QString>
#include <cstdint>

// Sets the program folders (gAppPath, gDataPath, gManualPath), the graph folders, the
// default projects root and the graph device tables; called once by the main window's load.
void Init_Eagle_Module();
// gProjectFolder, gProjectPath and gProjectName from the path of a project's schematic.
void Set_Project_Paths(const QString& schematicPath);
// Every "\" replaced by "/".
QString Convert_Path_Slashes(const QString& path);
// Adds the installations eagle-<version> below the root folder to the list (view 0; the
// view 256 adds none). 0 done (also for a missing root), 6 a version name was rejected
// (errText says why; the entries accepted before it stay).
int16_t Read_Eagle_Registry(const QString& root, EagleInstallations& list, int16_t& count, QString& errText,
                            int32_t view);
// Rebuilds gEagleInstallations from the roots of the setting EagleInstallRoots and chooses
// one: 0 at least one found, 4 none or a faulty installation name (told in a box).
int16_t Find_Eagle();
// Makes sure gEaglePath names an existing program: 0 usable, 4 none.
int16_t Check_Eagle_Path();

namespace kiv::graph {
// The installation roots: setting EagleInstallRoots (section Eagle, ";"-separated, "/opt").
QStringList eagleInstallRoots();
}
