// Reading S19 files beside srecord's tools, in one run on one HCS12X image of about 9.5 MB
// (S2 records of 32 random bytes at C08000h-FCC000h and 4020h-8000h, S0 and S8):
//  - read and check as before a download (the open for a download: S0 header, every
//    record's check, the family's blocks) against `srec_info FILE`, which reads and checks
//    every record and writes nothing; first the first call in a fresh process (a child forked
//    before this process read any S19 file, as a command-line flash makes it; srec_info is a
//    fresh process every time), then the repeated call in this warm process;
//  - read, check and merge with a bootloader image as the merge tool does (both files read,
//    the type guessed, merged, written) against srec_cat merging the same records into a file.
// Each figure is the median of S19_BENCH_ROUNDS runs (5 unless set), ours and the peer's
// taken in turn; the ratio is ours / the peer's wall time (limit < 1.0), with the CPU times
// (ours: this process; the peer: the child) beside it, which a busy machine moves less. Which
// records each side checks is printed beside the figures.
// Then the open for a download of a 1 MB file, as before.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/s19tools/s19_merge.h"
#include "shell/helpers/textfile.h"
#include "shell/texts/lng.h"
#include "tests/common/bench_figures.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void appendHex(QByteArray& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[(v >> 4) & 0xF]).append(digits[v & 0xF]);
}

// An S2 record of n random bytes at address (the generator seeded with seed once), CR LF.
void appendS2(QByteArray& out, uint32_t address, int n, unsigned seed)
{
    static std::mt19937 random(seed);
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        sum += b & 0xFF;
        appendHex(out, b & 0xFF);
    };
    out.append("S2");
    put(unsigned(n + 4));
    put(address >> 16);
    put(address >> 8);
    put(address);
    for (int i = 0; i < n; ++i)
        put(unsigned(random()));
    appendHex(out, ~sum & 0xFF);
    out.append("\r\n");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The application: 4020h-8000h and C08000h-FCC000h in 32-byte S2 records.
QByteArray applicationImage()
{
    QByteArray out;
    out.reserve(10 << 20);
    out.append("S00600004844521B\r\n");
    for (uint32_t a = 0x4020; a < 0x8000; a += 32)
        appendS2(out, a, 32, 7);
    for (uint32_t a = 0xC08000; a < 0xFCC000; a += 32)
        appendS2(out, a, 32, 7);
    out.append("S804C08000BB\r\n");
    return out;
}

// The bootloader: 16 KB at FFC000h, its own header and start record.
QByteArray bootloaderImage()
{
    QByteArray out;
    out.append("S00600004844521B\r\n");
    for (uint32_t a = 0xFFC000; a < 0x1000000; a += 32)
        appendS2(out, a, 32, 3);
    out.append("S804FFC0003C\r\n");
    return out;
}

// A file of about size bytes for the 1 MB figure.
QByteArray sizedImage(qint64 size)
{
    QByteArray out;
    out.append("S00600004844521B\r\n");
    uint32_t a = 0xC08000;
    while (out.size() < size) {
        appendS2(out, a, 32, 7);
        a = a + 32 > 0xFCBFE0 ? 0xC08000 : a + 32;
    }
    out.append("S804C08000BB\r\n");
    return out;
}

QByteArray readAllOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpuMs(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return (double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec))
           / 1000.0;
}

// Wall time of the run, and the CPU time of who (RUSAGE_SELF or RUSAGE_CHILDREN) in cpu.
double msOf(const std::function<bool()>& run, bool& ok, int who, double& cpu)
{
    const double cpu0 = cpuMs(who);
    QElapsedTimer t;
    t.start();
    ok = run() && ok;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    cpu = cpuMs(who) - cpu0;
    return ms;
}

bool srecCat(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s: %s\n", qPrintable(program), qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The open for a download as a command-line flash makes it.
bool openForDownload(const QString& path, long long* blocks = nullptr)
{
    QString p = path, err, baudErr;
    int script = 0;
    const int r = kiv::s19::openS19File(S19_FAMILY_HCS12, 2, p, script, err, 1, baudErr);
    if (blocks)
        *blocks = static_cast<long long>(gS19Blocks.size());
    if (r != 0)
        std::fprintf(stderr, "open: %d %s\n", r, qPrintable(err));
    return r == 0;
}

// The first open for a download in a fresh process: a child forked before this process read
// any S19 file times its one call. Its wall time in ms (its CPU time in cpu), or -1 when it
// could not be made.
double firstCallMs(const QString& path, double& cpu)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(fds[0]);
        const double cpu0 = cpuMs(RUSAGE_SELF);
        QElapsedTimer t;
        t.start();
        const bool ok = openForDownload(path);
        const double figures[2] = {ok ? double(t.nsecsElapsed()) / 1e6 : -1, cpuMs(RUSAGE_SELF) - cpu0};
        const bool written = write(fds[1], figures, sizeof figures) == ssize_t(sizeof figures);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double figures[2] = {-1, 0};
    if (read(fds[0], figures, sizeof figures) != ssize_t(sizeof figures))
        figures[0] = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    cpu = figures[1];
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? figures[0] : -1;
}

// Ours beside the peer's (median of rounds each, taken in turn).
void compare(const char* what, int rounds, const std::function<bool()>& ours, const QString& srec,
             const QStringList& srecArgs, const QString& srecShown)
{
    std::vector<double> a, b, aCpu, bCpu;
    bool ok = true, srecOk = true;
    for (int i = 0; i < rounds; ++i) {
        double cpu = 0;
        a.push_back(msOf(ours, ok, RUSAGE_SELF, cpu));
        aCpu.push_back(cpu);
        if (!srec.isEmpty()) {
            b.push_back(msOf([&] { return srecCat(srec, srecArgs); }, srecOk, RUSAGE_CHILDREN, cpu));
            bCpu.push_back(cpu);
        }
    }
    std::printf("%s: ours %.1f ms (min %.1f, cpu %.1f ms)%s\n", what, median(a), *std::min_element(a.begin(), a.end()),
                median(aCpu), ok ? "" : "  ** FAILED **");
    if (srec.isEmpty()) {
        std::printf("  the peer was not found on this machine: no ratio\n");
        return;
    }
    const double ratio = median(a) / median(b);
    std::printf("  %s %.1f ms (min %.1f, cpu %.1f ms)%s;  ratio %.2f (limit < 1.0)%s, cpu ratio %.2f;"
                "  load %s\n",
                qPrintable(QFileInfo(srec).fileName() + QStringLiteral(" ") + srecShown), median(b), *std::min_element(b.begin(), b.end()), median(bCpu),
                srecOk ? "" : "  ** FAILED **", ratio, ratio < 1.0 ? "" : "  ** SHORT OF LIMIT **",
                median(aCpu) / median(bCpu), qPrintable(kivtest::loadAverage()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::profiles::language(1);
    QTemporaryDir dir;
    bool okRounds = false;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("S19_BENCH_ROUNDS", &okRounds));
    const int n = okRounds ? rounds : 5;
    const QString srec = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    std::printf("srec_cat: %s; load average %s\n", srec.isEmpty() ? "not found" : qPrintable(srec),
                qPrintable(kivtest::loadAverage()));

    const QString appPath = dir.filePath(QStringLiteral("app.s19")), blPath = dir.filePath(QStringLiteral("bl.s19"));
    const QString outPath = dir.filePath(QStringLiteral("merged.s19")), srecOut = dir.filePath(QStringLiteral("srec.s19"));
    writeBytes(appPath, applicationImage());
    writeBytes(blPath, bootloaderImage());
    std::printf("image: %.2f MB (%lld bytes), bootloader %lld bytes, %d round(s) each\n",
                double(QFileInfo(appPath).size()) / 1e6, static_cast<long long>(QFileInfo(appPath).size()),
                static_cast<long long>(QFileInfo(blPath).size()), n);

    const QString info = QStandardPaths::findExecutable(QStringLiteral("srec_info"));
    std::printf("srec_info: %s\n", info.isEmpty() ? "not found" : qPrintable(info));
    const QByteArray appBytes = readAllOf(appPath);
    const long long records = appBytes.count('\n');
    const long long dataRecords = records - 2;

    // first calls: each of ours in a child forked before this process read an S19 file
    {
        std::vector<double> a, b, aCpu, bCpu;
        bool ok = true, infoOk = true;
        for (int i = 0; i < n; ++i) {
            double cpu = 0;
            const double ms = firstCallMs(appPath, cpu);
            ok = ok && ms >= 0;
            a.push_back(ms);
            aCpu.push_back(cpu);
            if (!info.isEmpty()) {
                b.push_back(msOf([&] { return srecCat(info, {appPath}); }, infoOk, RUSAGE_CHILDREN, cpu));
                bCpu.push_back(cpu);
            }
        }
        if (info.isEmpty() || !ok || !infoOk) {
            std::printf("first call: ours %.1f ms%s; srec_info %s: no ratio  ** FAILED **\n", median(a),
                        ok ? "" : " (could not be made)", info.isEmpty() ? "not found" : "failed");
        } else {
            const double ratio = median(a) / median(b);
            std::printf("first call (a fresh process each): ours %.1f ms (min %.1f, cpu %.1f ms), srec_info FILE %.1f ms"
                        " (min %.1f, cpu %.1f ms);  ratio %.2f (limit < 1.0)%s, cpu ratio %.2f;  load %s\n",
                        median(a), *std::min_element(a.begin(), a.end()), median(aCpu), median(b),
                        *std::min_element(b.begin(), b.end()), median(bCpu), ratio,
                        ratio < 1.0 ? "" : "  ** SHORT OF LIMIT **", median(aCpu) / median(bCpu),
                        qPrintable(kivtest::loadAverage()));
        }
    }
    long long blocks = 0;
    compare("repeated call: read and check before a download", n, [&] { return openForDownload(appPath, &blocks); }, info,
            {appPath}, QStringLiteral("FILE"));
    std::printf("  checked: ours every one of the %lld records up to the end record (count, hex digits, checksum)"
                " and the S0 header, then %lld blocks of the %lld data records in the windows;"
                " srec_info every one of the %lld records (checksum, count) and the address ranges\n",
                records, blocks, dataRecords, records);

    long long mergedLines = 0;
    // srec_cat takes the records the HCS12X merge keeps: the bootloader's, the application's
    // at 4000h-7FFFh and from E08000h on.
    const QStringList mergeArgs{blPath,
                                appPath,
                                QStringLiteral("-crop"),
                                QStringLiteral("0x4000"),
                                QStringLiteral("0x8000"),
                                QStringLiteral("0xE08000"),
                                QStringLiteral("0x1000000"),
                                QStringLiteral("-o"),
                                srecOut,
                                QStringLiteral("-obs=32")};
    compare("read, check and merge with a bootloader", n,
            [&] {
                QStringList bl, appLines, merged;
                if (Read_Textfile(blPath, bl) != 0 || Read_Textfile(appPath, appLines) != 0)
                    return false;
                QString err;
                const int16_t type = Merge_S19_Guess_Type(appLines);
                if (type != MERGE_HCS12X || Merge_S19_Lines(type, bl, appLines, merged, &err) != 0) {
                    std::fprintf(stderr, "merge: %s\n", qPrintable(err));
                    return false;
                }
                mergedLines = static_cast<long long>(merged.size());
                return Save_Textfile(outPath, &merged, 0) == 0;
            },
            srec, mergeArgs, QStringLiteral("BOOT APP -crop 4000h-8000h E08000h-1000000h -o OUT -obs=32"));
    std::printf("  checked: ours the records the merge keeps (bootloader, application at 4000h-7FFFh and from"
                " E08000h on); srec_cat every record of both files\n");
    std::printf("  %lld merged lines, %lld bytes; srec_cat's file %lld bytes\n", mergedLines,
                static_cast<long long>(QFileInfo(outPath).size()), static_cast<long long>(QFileInfo(srecOut).size()));

    // the 1 MB file opened for a download, as before
    const QString small = dir.filePath(QStringLiteral("small.s19"));
    writeBytes(small, sizedImage(qint64(1) << 20));
    QString p = small, err, baudErr;
    int script = 0;
    QElapsedTimer t;
    t.start();
    const int result = kiv::s19::openS19File(S19_FAMILY_HCS12, 2, p, script, err, 1, baudErr);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("s19 read: %.2f MB file, %lld blocks, result %d, %.1f ms (%.1f MB/s)\n",
                double(QFileInfo(small).size()) / (1 << 20), static_cast<long long>(gS19Blocks.size()), result, ms,
                double(QFileInfo(small).size()) / (1 << 20) / (ms / 1000.0));
    return 0;
}
