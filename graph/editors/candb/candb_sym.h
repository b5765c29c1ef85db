// The steps of the editor's symbol-file export and import that need no window: the name
// length questions, the format question, the direction swap through an intermediate file,
// the enumeration test and the import into the database in one transaction.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kiv::candb {

// Names of the shared blocks and data points (their counts).
QStringList blockNames();
QStringList dataPointNames();
// The first name longer than 32 characters is asked about (text askId, the name, a line
// break, text continueId; Yes, No, Cancel): 0 go on (no such name, or Yes), 1 stop.
int askLongName(const QStringList& names, int askId, int continueId, const QString& title);
// The format question (texts 845 to 849) until "0" or "1"; nullopt when cancelled.
std::optional<int16_t> askSymFormat();
// Moves the written file to <path>.bak, writes path from it with send and receive swapped
// and deletes the intermediate file: the swap's status (non-zero: failed).
int16_t swapDirections(const QString& path);
// Whether a "{ENUMS}" line comes before the first "{SEND}", "{SENDRECEIVE}" or "{RECEIVE}" line.
bool symFileHasEnumSection(const QString& path);
// Reads the file into the shared tables and saves data points, blocks and the symbol data of
// the folder's CAN_DP.mdb in one transaction. 0 done; otherwise a message said why, and the
// database and the tables are as they were.
int16_t importSymFile(const QString& path, const QString& projectFolder);
// Saves the shared data points, blocks and symbol data into the folder's CAN_DP.mdb in one
// transaction: 0 saved, else nothing changed (the database layer reported why).
int16_t saveSymTables(const QString& projectFolder);

} // namespace kiv::candb
