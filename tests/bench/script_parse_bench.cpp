// Parses a script of 10,000 lines and prints the time beside its limit of 0.2 s; parses an
// 8 MB script file of 10^6 short lines and a file of one 1 MiB line and prints the peak
// memory and the time beside their limits.
#include "scripts/script_command.h"
#include "scripts/script_parser.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when not there.
long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole field name match. From "VmRSS:   1234 kB" the rest is trimmed and
    // cut at the space, which leaves 1234.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak memory is measured from here on.
void resetPeak()
{
    // On Linux, writing 5 here sets VmHWM back to the present resident size. If the file cannot be
    // opened, VmHWM keeps its earlier high.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct FileRun {
    int16_t result = -1;
    double seconds = 0;
    double peakMb = 0;   // peak resident memory above the start
};

// Hands over the path with an empty text, unlike the first measurement in main, which passes the
// script text itself.
FileRun parseFile(const QString& path)
{
    QString name = path, text, err;
    int16_t silent = 1;
    int16_t fromS19 = 0;
    // clear() alone keeps the capacity. Giving it back as well keeps the entries of the previous
    // parse out of the starting level.
    gScript_Commands.clear();
    gScript_Commands.shrink_to_fit();
    resetPeak();
    // Read after the reset and before the parse, so that the peak and this level start from the
    // same point.
    const long before = statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    FileRun r;
    r.result = Read_Script_File(name, silent, text, fromS19, err);
    r.seconds = t.nsecsElapsed() / 1e9;
    // Both values are in kB: 30000 before and a peak of 50480 give 20.0 MB.
    r.peakMb = (statusKb("VmHWM") - before) / 1024.0;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::profiles::language(1);
    QStringList lines;
    const char* const samples[] = {
        "WAIT 10 # pause", "CAN_WRITE 7F0H,0,8,1,2,3,4,5,6,7,8", "CAN_READ 500,0x7FF,1,4,0xFF,255",
        "EEPROM_WRITE 10,UINT16,4660,1,2,3", "EEPROM_READ 0,4,UINT8,12 34 AB FF", "# comment only",
        "MODULE_SELECT MODULNAME = \"Door\", Seat", "BL_ID 1FFFFFFX", "BAUD 250k", "SHOW_MESSAGE \"a # b\" # c",
    };
    // The ten samples take turns, so each kind of line comes 1,000 times.
    for (int i = 0; i < 10000; ++i)
        lines << QString::fromLatin1(samples[i % 10]);
    QString name = QStringLiteral("bench.txt");
    QString text = lines.join(QStringLiteral("\r\n"));
    QString err;
    int16_t silent = 1;
    int16_t fromS19 = 0;
    QElapsedTimer t;
    t.start();
    const int16_t result = Read_Script_File(name, silent, text, fromS19, err);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("script parse: 10000 lines in %.4f s (limit 0.2 s), result %d, %zu entries\n", s, result,
                gScript_Commands.size());

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    const QString wide = dir.filePath(QStringLiteral("wide.txt"));
    {
        // The block ends the life of both files, which flushes and closes them before their size
        // is taken and they are parsed.
        QFile f(big);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // 1,000 lines of 8 bytes make a chunk of 8,000 bytes; written 1,000 times it gives
        // 8,000,000 bytes, printed as 7.6 MB.
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += "WAIT 1\r\n";
        for (int i = 0; i < 1000; ++i)
            f.write(chunk);
        QFile g(wide);
        if (!g.open(QIODevice::WriteOnly))
            return 1;
        g.write(QByteArray(1 << 20, '1') + "\r\n");
    }
    const double fileMb = QFileInfo(big).size() / (1024.0 * 1024.0);
    const FileRun b = parseFile(big);
    std::printf("script parse: %.1f MB file of 1000000 lines: peak memory +%.1f MB (limit %.1f MB = 4 x the file), "
                "%.3f s, result %d (more lines than a 16-bit index counts)\n",
                fileMb, b.peakMb, 4 * fileMb, b.seconds, b.result);
    const FileRun w = parseFile(wide);
    std::printf("script parse: one line of 1 MiB: %.4f s (limit 1 s), peak memory +%.1f MB (limit 4.0 MB = 4 x the "
                "file), result %d (line longer than 64 KiB)\n",
                w.seconds, w.peakMb, w.result);
    // Only the result codes decide the exit: 0 for the 10,000 lines and 6 for both oversized
    // files. Times and memory are printed for the reader and do not change it.
    return result == 0 && b.result == 6 && w.result == 6 ? 0 : 1;
}
