// Unscrambling a project's source data files (src/data/<x>.<data ext>) into src/<x>.<src ext>.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// For every file <x>.<dataExt> of <project>/src/data (hidden ones too): an existing
// <project>/src/<x>.<srcExt> is left alone and listed in existing, else the data file is
// unscrambled there and the target listed in created. start empties both lists first; the
// counts only grow. 0, or the first non-zero status of the unscrambling (the listing stops).
int16_t Get_Src_Data_Files(const QString& projectFolder, const QString& dataExt, const QString& srcExt,
                           QStringList& created, int32_t& createdCount, QStringList& existing,
                           int32_t& existingCount, bool start);
