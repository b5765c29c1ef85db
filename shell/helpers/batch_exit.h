// The end of a command-line run with its exit code and the driver library load test.
#pragma once

#include <QString>
#include <cstdint>

// Ends the process with exitCode after the exit cleanup. In an S0 stamping run a non-empty
// text is first written as the report file "S0_Generate_Err.txt" beside the run's S19 file;
// when that file cannot be written the report goes to standard error. After a terminate
// signal the code is 2.
[[noreturn]] void PreExitProcess(int16_t exitCode, const QString& text);

// 0 the library cannot be loaded, 1 it can, 2 it can and exports "DllRegisterServer".
// A bare file name is looked for in the program folder first.
int32_t Check_Dll(const QString& libraryFileName);

namespace kiv::batch {
// Name of the report file of a failed S0 stamping run.
inline constexpr const char* kS0ReportFileName = "S0_Generate_Err.txt";
// The report file path for the run's S19 file.
QString s0ReportPath(const QString& s19File);
// Writes the report of an S0 stamping run (step one of PreExitProcess): true when nothing
// had to be written or the file was written; otherwise the report went to standard error.
bool writeS0Report(const QString& text);
// A terminate or interrupt signal arrived: from then on the process ends with 2 (aborted),
// whatever state it ends from. Safe to call from a signal handler.
void noteTerminateSignal();
bool terminateSignalled();
}
