// What the benchmarks print beside their figures: the machine's load and the bus time of a
// download.
#pragma once

#include <QString>

namespace kivtest {

// The one-minute load average, "?" when it cannot be read.
QString loadAverage();

// Bus time of the download blocks of an S1 image of 16-byte records, each frame with its
// two-byte answer, extended frames, at bitsPerSecond.
double s1DownloadBusSeconds(int size, double bitsPerSecond);

} // namespace kivtest
