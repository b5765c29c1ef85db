// Whether a file is in use: held under a lock, or open in another process of this machine.
#pragma once

#include <QString>

// True when the file can be opened for reading and nobody holds it: no whole-file write
// lock could be refused (an OFD lock test: it sees SQLite connections inside a transaction
// and peers that lock over a share), no flock is held, and no other process of this machine
// has it open (the open descriptors of /proc that may be read). A peer on another machine
// that holds the file open without a lock cannot be seen. False for a missing file.
bool Check_File_Unlocked(const QString& path);

namespace kiv::platform {
// The pids of other processes of this machine with the file open (those /proc shows us).
QList<qint64> processesHoldingFile(const QString& path);
}
