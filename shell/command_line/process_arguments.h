// The words the process was started with, as the system handed them over. Qt gets none of
// them: the command line belongs to the program's own parser.
#pragma once

#include <QStringList>

namespace kiv::cmdline {

// Keeps argv[1..] (decoded as the system's file names are); main() calls it first.
void setProcessArguments(int argc, char** argv);
// The kept words without the program's own name; without a kept set, the application's.
QStringList processArguments();
// False when word index of processArguments() holds bytes that the system's encoding does not
// read (a file name that is not UTF-8): its text then names another file than the one given.
bool argumentIsExact(int index);

} // namespace kiv::cmdline
