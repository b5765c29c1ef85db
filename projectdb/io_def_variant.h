// A project's fresh I/O definition database made the variant of its drawing number, and the
// user's pin data carried into the fresh file.
#pragma once

#include <QString>
#include <cstdint>

// Opens the file, reads it, applies the drawing number's rules, stamps checksum, drawing
// number and revision, saves the five tables in one transaction, closes: 0 or the first
// non-zero status (the file unchanged then).
int16_t DB_ADO_Create_IO_DEF_Variant(const QString& databasePath, const QString& checksumText, const QString& drawingNumber,
                                     const QString& revision);
// Writes the user's pin data of the in-memory tables into the matching rows of the open
// fresh database: 0, or 3.
int16_t DB_ADO_Save_IO_DEF_USER_NAMES();

namespace kiv::projectdb {
// Opens the fresh database, carries the user's pin data in and saves the two index tables,
// all in one transaction, and closes: 0 or the first non-zero status (the file unchanged then).
int16_t takeOverUserPinData(const QString& databasePath);
// The whole sequence for a project whose tables are in memory: keep them, create the
// variant, put them back, take the user's data over.
int16_t createVariantKeepingUserData(const QString& databasePath, const QString& checksumText, const QString& drawingNumber,
                                     const QString& revision);
} // namespace kiv::projectdb
