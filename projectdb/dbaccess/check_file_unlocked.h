// Whether another program holds a file: a SQLite database in a transaction of its own, or
// any file under an exclusive lock.
#pragma once

#include <QString>

// True when the file can be opened for reading and writing with an exclusive lock (a
// SQLite database: an exclusive transaction begins without waiting); it is released at once.
bool Check_File_Unlocked(const QString& path);
