// Embedding the parsed script into an S19 file as its script records.
#pragma once

#include <QString>
#include <cstdint>

// Replaces the script records of the S19 file target by the lines of gScript_Commands,
// rewriting their DOWNLOAD lines for the file (in place, also when it stops). quiet
// non-zero: no success box; skip 1: a missing target stops without a message. 0 written,
// non-zero when it stopped before writing or the write failed. A line that holds ";" or
// does not fit one record is refused with a message and the file stays as it was.
int16_t Script_Automat_Append_S19(QString& target, int16_t& quiet, int16_t& skip);
