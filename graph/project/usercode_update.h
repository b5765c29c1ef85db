// The migration of a project's user_code.c / user_code.h into a newer library version, and
// the user-tuned lines of the generated sources carried across an update.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Kind 1 user_code.c, 2 user_code.h. Adds the blocks the library brought after version U
// (each marked with its version): 0 rewritten (the user's file kept first as .bak1), 6 when
// the file is missing, the kind unknown, the anchor line missing or too early, or a failure.
int16_t Update_Usercode_File(const QString& path, int16_t oldLibVersion, int16_t kind);

// Appends to out the function block key + rest (with its marker when tag is not empty)
// unless a line of lines contains the key. Always 0.
int16_t Update_Usercode_Check_Line(QStringList& out, const QStringList& lines, const QString& key, const QString& rest,
                                   const QString& tag);

// Mode 0 remembers the tuned lines of the project's generated source chosen by the family
// and version, mode 1 writes them back: 0, or 6 for another mode or a failure.
int16_t Update_src_Files(int16_t mode, int16_t libVersion);

namespace kiv::graph {
// The migrated lines of a user-code file (no file work); false when the anchor is missing or
// at index 10 or earlier.
bool migrateUsercodeLines(const QStringList& lines, int16_t family, int16_t oldLibVersion, int16_t kind,
                          QStringList& out);
// The marker line of a block: "//================>>>>>>>>>>>> Added " + tag.
QString migrationMarker(const QString& tag);
}
