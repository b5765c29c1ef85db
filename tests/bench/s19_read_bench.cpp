// Reading S19 files into download blocks: one pass over a generated file of 1 MB and 10 MB.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "shell/helpers/textfile.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

QString s2Record(uint32_t address, int n)
{
    QByteArray bytes;
    bytes.append(char(n + 4));
    bytes.append(char(address >> 16)).append(char(address >> 8)).append(char(address));
    for (int i = 0; i < n; ++i)
        bytes.append(char((address + uint32_t(i)) * 7));
    unsigned sum = 0;
    QString line = QStringLiteral("S2");
    for (char c : bytes) {
        sum += uchar(c);
        line += hex2(uchar(c));
    }
    return line + hex2(int(~sum));
}

// An HCS12X file of about the given size: S0, S2 records of 32 bytes inside the window, S8.
void writeFile(const QString& path, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("S00600004844521B\r\n");
    uint32_t address = 0xC08000;
    while (f.size() < size) {
        f.write(s2Record(address, 32).toLatin1() + "\r\n");
        address += 32;
        if (address > 0xFCBFE0)
            address = 0xC08000;
    }
    f.write("S804C08000BB\r\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::profiles::language(1);
    QTemporaryDir dir;
    for (qint64 size : {qint64(1) << 20, qint64(10) << 20}) {
        const QString path = dir.filePath(QStringLiteral("bench.s19"));
        writeFile(path, size);
        QString p = path, err, baudErr;
        int script = 0;
        QElapsedTimer t;
        t.start();
        const int result = kiv::s19::openS19File(S19_FAMILY_HCS12, 2, p, script, err, 1, baudErr);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        QStringList lines;
        t.restart();
        Read_Textfile(path, lines);
        const double readMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        s19_Parse_S0_Info(path, err, baudErr);
        const double s0Ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("  same file: Read_Textfile %.1f ms, S0 parse alone %.1f ms\n", readMs, s0Ms);
        std::printf("s19 read: %.2f MB file, %lld blocks, result %d, %.1f ms (%.1f MB/s)\n",
                    double(QFileInfo(path).size()) / (1 << 20), static_cast<long long>(gS19Blocks.size()), result,
                    ms, double(QFileInfo(path).size()) / (1 << 20) / (ms / 1000.0));
    }
    return 0;
}
