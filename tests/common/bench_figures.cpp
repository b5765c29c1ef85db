/*
 * Supplies benchmarks with the machine's load, a bus time worked out by arithmetic alone, and a
 * restart of their own program.
 */
#include "tests/common/bench_figures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <algorithm>

namespace kivtest {

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 0);
}

double s1DownloadBusSeconds(int size, double bitsPerSecond)
{
    auto frame = [](int n) { return 67.0 + 8.0 * n; };
    double bits = 0;
    auto block = [&](int len) {
        for (int at = 0; at < len; at += 8)
            bits += frame(std::min(8, len - at)) + frame(2);
    };
    // Each record is split into frames of up to 8 bytes, each answered by a 2-byte frame. For size
    // 20 the records are 22 and 10 bytes long: 626 and 380 bits, plus 182 for the closing block,
    // 1188 in all.
    for (int off = 0; off < size; off += 16)
        block(2 + 1 + 2 + std::min(16, size - off) + 1);
    block(4);   // "S900"
    return bits / bitsPerSecond;
}

void startSelf(QProcess& process, const char* benchmark, const QStringList& args)
{
    process.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(benchmark)} + args);
}

} // namespace kivtest
