// A graphical project folder created from the templates of its controller family, or
// brought up to the program's templates with a backup in bak/, and the default graph code.
#pragma once

#include <QString>
#include <cstdint>

// Mode 0 creates a new project in the folder, 1 updates the open project, 2 updates a
// project that is not open. keepVersion treats the project's library version as the
// program's; chosenNumber takes the drawing number and revision chosen for a new project.
// 0 when the run went to its end; 4 when it stopped (a box said why; an update that stops
// after its backup puts the folder back as it was).
int16_t Copy_Project_Files(const QString& projectFolder, uint8_t mode, bool reserved, bool& keepVersion,
                           bool& chosenNumber);

// Writes src/graph_code.c and src/graph_defines.h of a new project: 0 when both were written,
// 4 otherwise (an existing graph_code.c leaves both alone).
int16_t Save_Default_Graphcode(const QString& projectFolder, const QString& projectName);

namespace kiv::graph {
// The digest of a file in the MD5_Checksums text ("" when it has none).
QString storedDigest(const QString& checksums, const QString& fileName);
// The MD5_Checksums text of the three files.
QString digestList(const QString& userCodeC, const QString& userCodeH, const QString& compilerLinker);

// The template folders of a family below the template folder; false for an unknown family.
struct FamilyTemplates {
    QString sourceFolder;   // "src", "src12", "src12xeq"
    QString objectFolder;   // "obj", "obj12", "obj12xeq"
    QString libraryFile;    // copied to obj/project.lib
    QString paramFolder;    // "prm", "prm/prm12", ...
    QString paramFile;      // copied to prm/Project.prm
};
bool familyTemplates(int16_t family, FamilyTemplates& t);
// The schematic template name for the EAGLE version in use.
QString schematicTemplateName(int16_t eagleVersion);
// Puts the project's files and src/, obj/, prm/ back from bak/ (the state before an update).
bool restoreProjectFromBak(const QString& projectFolder);
}
