// What the benchmarks print beside their figures: the machine's load and the bus time of a
// download; how a benchmark starts itself again and how it ends.
#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace kivtest {

// The one-minute load average, "?" when it cannot be read.
QString loadAverage();

// Bus time of the download blocks of an S1 image of 16-byte records, each frame with its
// two-byte answer, extended frames, at bitsPerSecond.
double s1DownloadBusSeconds(int size, double bitsPerSecond);

// A benchmark's exit codes: every figure within its limit; a figure short of its limit;
// a run that could not be made at all (said on the output, naming the run).
constexpr int kBenchWithinLimits = 0;
constexpr int kBenchShortOfLimit = 1;
constexpr int kBenchNoRun = 3;

// Starts the running benchmark again as another process: its group's program with the
// benchmark's own name first, then args (the group program runs the benchmark its first
// argument names, see bench_main.cpp).
void startSelf(QProcess& process, const char* benchmark, const QStringList& args);

} // namespace kivtest
