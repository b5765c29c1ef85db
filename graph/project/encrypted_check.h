// At the close of a project: plain sources in src/ that have an encoded counterpart in
// src/data are compared with it, and the user is asked whether to encode a changed one and
// whether to delete the plain source.
#pragma once

#include <QString>
#include <cstdint>

// Runs the check for .bin/.c and then .bif/.h when <project>/src/data exists.
void Check_Data_Enrypted(const QString& projectFolder);

// The check for one pair of extensions: 0 done, else the failing status of the encoding or
// of a digest (the walk ends there).
int16_t Check_Encrypted_Files(const QString& projectFolder, const QString& dataExt, const QString& srcExt);
