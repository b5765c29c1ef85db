// File services of graphical programming: file digests, replacing a file by a newer one
// with numbered backups, the text between double quotes and the EAGLE version of a schematic.
#pragma once

#include <QString>
#include <cstdint>

// 0 and the MD5 of the file's bytes as 32 lower-case hexadecimal digits; 6 when the file
// does not exist or cannot be read (digest then unchanged).
int16_t Get_File_MD5(const QString& path, QString& digest);

// Replaces oldFile by newFile as their digests and the stored digest decide: 6 newFile
// missing; 21 oldFile created or replaced; 0 oldFile kept, newFile deleted; 20 oldFile kept
// in numbered backups (oldFile.bak1 newest, depth of them) and replaced, or migrated for
// kind 1 (user_code.c) and 2 (user_code.h).
int16_t Move_File_Backward(const QString& newFile, const QString& oldFile, int16_t depth,
                           const QString& storedDigest, bool silent, int16_t kind, int16_t oldLibVersion);

// Moves the file into its numbered backups when its digest differs from the stored one (or,
// with rotateWithoutDigest, when no digest is stored): 0 a digest was compared, 6 not.
int16_t Move_File_Backward_MD5(const QString& path, int16_t depth, const QString& storedDigest,
                               bool deleteIfUnchanged, bool silent, bool rotateWithoutDigest);

// The text between the first double quote at or after start (counted from 1) and the next
// one, trimmed; "" when there is no such pair.
QString Get_Quoted_Text(const QString& text, int32_t start = 1);

// The EAGLE version that saved the schematic: from the header of a binary EAGLE 4/5 file,
// else from "<eagle version=" within the first eleven lines (-1/-1 when none). Always 0.
int16_t Get_Sch_Eagle_Version(const QString& path, int16_t& major, int16_t& minor);

namespace kiv::graph {
// path.bak<depth> deleted, path.bak<i> renamed to path.bak<i+1>, path renamed to path.bak1;
// false when a rename failed.
bool rotateBackups(const QString& path, int16_t depth);
// A stored file digest in the one form this program writes: 32 lower-case hexadecimal
// digits. Older installations stored the digest with a trailing NUL byte, 34 digits ending
// in "00"; that form gives the same 32 digits. Any other text is returned trimmed and
// lower-cased.
QString normalFileDigest(const QString& digest);
// Whether two digests, each in either form, name the same file contents (empty matches
// nothing).
bool sameFileDigest(const QString& a, const QString& b);
}
