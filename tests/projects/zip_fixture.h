// Archives and folder trees made in code for the zip and archive tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace ztest {

struct RawEntry {
    QByteArray name;
    QByteArray data;
    bool dir = false;
    unsigned mode = 0;   // Unix mode stored in the external attributes (0: none)
};

// Writes an archive holding the entries exactly as named.
inline bool writeArchive(const QString& path, const std::vector<RawEntry>& entries, bool store = false)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const RawEntry& e : entries) {
        zip_int64_t idx;
        if (e.dir) {
            idx = zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            idx = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        if (idx < 0) {
            zip_discard(za);
            return false;
        }
        if (store)
            zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        if (e.mode)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
    }
    return zip_close(za) == 0;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every path below root, "/" separated and sorted (folders end in "/").
inline QStringList treeOf(const QString& root)
{
    QStringList out;
    QDir base(root);
    std::vector<QString> stack{root};
    while (!stack.empty()) {
        QDir d(stack.back());
        stack.pop_back();
        for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            const QString rel = base.relativeFilePath(fi.filePath());
            if (fi.isDir() && !fi.isSymLink()) {
                out << rel + "/";
                stack.push_back(fi.filePath());
            } else {
                out << rel;
            }
        }
    }
    out.sort();
    return out;
}

// Entry names of an archive in their order.
inline QStringList entryNames(const QString& path)
{
    QStringList names;
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
    zip_discard(za);
    return names;
}

// Debian's own checker, when installed: exit code and output of "unzip -t".
inline std::pair<int, QString> unzipTest(const QString& archive)
{
    const QString prog = QStandardPaths::findExecutable("unzip");
    if (prog.isEmpty())
        return {-1, QString()};
    QProcess p;
    p.start(prog, {"-t", archive});
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput())};
}

// The entry names Debian's "zipinfo -1" lists; empty when it is not installed.
inline QStringList zipinfoNames(const QString& archive)
{
    const QString prog = QStandardPaths::findExecutable("zipinfo");
    if (prog.isEmpty())
        return {};
    QProcess p;
    p.start(prog, {"-1", archive});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Entry name -> mode text ("-rw-r--r--") as Debian's "zipinfo" lists them; empty when it is
// not installed.
inline QMap<QString, QString> zipinfoModes(const QString& archive)
{
    QMap<QString, QString> modes;
    const QString prog = QStandardPaths::findExecutable("zipinfo");
    if (prog.isEmpty())
        return modes;
    QProcess p;
    p.start(prog, {"-s", archive});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        // mode, version, system, size, type, method, date, time, name
        if (f.size() >= 9 && f[0].size() == 10 && (f[0][0] == '-' || f[0][0] == 'd' || f[0][0] == 'l'))
            modes[f.mid(8).join(' ')] = f[0];
    }
    return modes;
}

// Rewrites the uncompressed size that the local header and the central record of each entry
// declare (a 32-bit archive without zip64 fields): size(name, stored size) gives the new one.
template <class F>
inline bool setDeclaredSizes(const QString& path, F size)
{
    QByteArray z = readFile(path);
    const auto u16 = [&](qsizetype at) { return uint32_t(uint8_t(z[at])) | uint32_t(uint8_t(z[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const auto put32 = [&](qsizetype at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            z[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const qsizetype end = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return false;
    const uint32_t count = u16(end + 10);
    qsizetype at = qsizetype(u32(end + 16));
    for (uint32_t i = 0; i < count; ++i) {
        if (z.mid(at, 4) != QByteArray("PK\x01\x02", 4))
            return false;
        const uint32_t nameLength = u16(at + 28);
        const uint32_t extra = u16(at + 30);
        const uint32_t comment = u16(at + 32);
        const QByteArray name = z.mid(at + 46, nameLength);
        const uint32_t declared = size(name, u32(at + 24));
        put32(at + 24, declared);
        const qsizetype local = qsizetype(u32(at + 42));
        if (z.mid(local, 4) != QByteArray("PK\x03\x04", 4))
            return false;
        put32(local + 22, declared);
        at += 46 + nameLength + extra + comment;
    }
    return writeFile(path, z);
}

} // namespace ztest
