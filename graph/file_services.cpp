/*
 * Compares files by their MD5 digests to decide whether a new version may take the place of the
 * one on disk, and keeps numbered backups of what it displaces. Both move functions get current
 * digests from Get_File_MD5, hold them against one the caller recorded earlier, and use
 * rotateBackups when the content no longer matches it. Nothing is remembered between calls, so the
 * caller has to supply the recorded digest. Two independent helpers extract quoted text and read
 * the version of an Eagle schematic.
 */
#include "graph/file_services.h"

#include "graph/project/usercode_update.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace P = kiv::prompt;

namespace kiv::graph {

// Works from the oldest backup down, because QFile::rename does not overwrite an existing target.
// With depth 3, .bak3 is deleted, .bak2 becomes .bak3, .bak1 becomes .bak2 and the file becomes
// .bak1. After success the path itself is free; a failure midway can leave the backups partly
// shifted.
bool rotateBackups(const QString& path, int16_t depth)
{
    const auto bak = [&](int i) { return path + QStringLiteral(".bak") + QString::number(i); };
    if (depth < 1)
        depth = 1;
    if (QFile::exists(bak(depth)) && !QFile::remove(bak(depth)))
        return false;
    for (int i = depth - 1; i >= 1; --i)
        if (QFile::exists(bak(i)) && !QFile::rename(bak(i), bak(i + 1)))
            return false;
    return QFile::rename(path, bak(1));
}

// Brings digests to one spelling: trimmed, lower case, and 32 hexadecimal digits followed by "00"
// cut back to the 32. Other text passes with only the trimming and case change.
QString normalFileDigest(const QString& digest)
{
    QString d = digest.trimmed().toLower();
    static const QRegularExpression hex34(QStringLiteral("^[0-9a-f]{32}00$"));
    if (hex34.match(d).hasMatch())
        d.chop(2);
    return d;
}

// An empty digest matches nothing, not even another empty one, so a missing record does not count
// as unchanged.
bool sameFileDigest(const QString& a, const QString& b)
{
    const QString x = normalFileDigest(a);
    return !x.isEmpty() && x == normalFileDigest(b);
}

} // namespace kiv::graph

// Returns 0 and fills digest on success. On 6 the caller's digest is left as it was; a missing
// file gives 6 without a box, a read error shows one.
int16_t Get_File_MD5(const QString& path, QString& digest)
{
    if (!File_Exists(path))
        return 6;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        P::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + QStringLiteral("\""), P::Critical,
                  QStringLiteral("Get_File_MD5"));
        return 6;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&f)) {
        P::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + QStringLiteral("\""), P::Critical,
                  QStringLiteral("Get_File_MD5"));
        return 6;
    }
    digest = QString::fromLatin1(hash.result().toHex());
    return 0;
}

// Returns 21 when the new file took the old one's place without a backup, 20 when both versions
// had changed, 0 when the old file stays, and 6 on failure.
int16_t Move_File_Backward(const QString& newFile, const QString& oldFile, int16_t depth,
                           const QString& storedDigest, bool silent, int16_t kind, int16_t oldLibVersion)
{
    const QString title = QStringLiteral("Move_File_Backward");
    if (!File_Exists(newFile))
        return 6;
    if (!File_Exists(oldFile))
        return QFile::rename(newFile, oldFile) ? 21 : 6;

    enum class Decision { Keep, Replace, BackUp } decision = Decision::Keep;
    QString oldDigest, newDigest;
    if (Get_File_MD5(oldFile, oldDigest) != 0 || Get_File_MD5(newFile, newDigest) != 0) {
        P::msgBox(LNG_Get_Text(403) + oldFile + LNG_Get_Text(404) + newFile, P::Critical, title);
    } else if (oldDigest != newDigest) {
        // The stored digest tells which side changed. If it matches the old file, that file is
        // untouched and can be replaced; if it matches the new one, only the old file was edited
        // and it stays. If it matches neither, both differ from the record and the old content
        // must be preserved.
        if (kiv::graph::sameFileDigest(storedDigest, oldDigest))
            decision = Decision::Replace;
        else if (kiv::graph::sameFileDigest(storedDigest, newDigest))
            decision = Decision::Keep;
        else
            decision = Decision::BackUp;
    }

    const auto failed = [&](const QString& what) {
        P::msgBox(QStringLiteral("ERROR: \"") + what + QStringLiteral("\""), P::Critical, title);
        return int16_t(6);
    };
    switch (decision) {
    case Decision::Keep:
        QFile::remove(newFile);
        return 0;
    case Decision::Replace:
        // The old file has to go first, since QFile::rename refuses an existing target.
        if (!QFile::remove(oldFile) || !QFile::rename(newFile, oldFile))
            return failed(oldFile);
        return 21;
    case Decision::BackUp:
        break;
    }
    // For these kinds the old file stays in place and is updated by Update_Usercode_File; the new
    // file is dropped and no backup is rotated here.
    if (kind == 1 || kind == 2) {
        QFile::remove(newFile);
        Update_Usercode_File(oldFile, oldLibVersion, kind);
        return 20;
    }
    // rotateBackups moves the old file to .bak1, which frees its name for the rename that follows.
    if (!kiv::graph::rotateBackups(oldFile, depth) || !QFile::rename(newFile, oldFile))
        return failed(oldFile);
    if (!silent)
        P::msgBox(LNG_Get_Text(326) + oldFile + LNG_Get_Text(323), P::Information, title);
    return 20;
}

// Rotates the file away when its digest differs from the stored one; an unchanged file stays or is
// deleted, as deleteIfUnchanged says. Without a stored digest no comparison takes place,
// rotateWithoutDigest alone decides, and the result is 6 even after a rotation.
int16_t Move_File_Backward_MD5(const QString& path, int16_t depth, const QString& storedDigest,
                               bool deleteIfUnchanged, bool silent, bool rotateWithoutDigest)
{
    if (!File_Exists(path))
        return 6;
    bool rotate = false;
    int16_t result = 6;
    if (storedDigest.isEmpty()) {
        rotate = rotateWithoutDigest;
    } else {
        QString digest;
        if (Get_File_MD5(path, digest) != 0) {
            P::msgBox(LNG_Get_Text(324) + path, P::Critical, QStringLiteral("Move_File_Backward"));
            return 6;
        }
        result = 0;
        if (!kiv::graph::sameFileDigest(digest, storedDigest))
            rotate = true;
        else if (deleteIfUnchanged)
            QFile::remove(path);
    }
    if (rotate) {
        if (!kiv::graph::rotateBackups(path, depth)) {
            P::msgBox(QStringLiteral("ERROR: \"") + path + QStringLiteral("\""), P::Critical,
                      QStringLiteral("Move_File_Backward_MD5"));
            return 6;
        }
        if (!silent)
            P::msgBox(LNG_Get_Text(322) + path + LNG_Get_Text(325), P::Information,
                      QStringLiteral("Move_File_Backward_MD5"));
    }
    return result;
}

// start counts from 1, and values below 1 search from the beginning. In a="x y" b="z", start 1
// gives x y and start 8 gives z. A missing opening or closing quote gives an empty string.
QString Get_Quoted_Text(const QString& text, int32_t start)
{
    const qsizetype first = text.indexOf(u'"', qMax<qsizetype>(0, start - 1));
    if (first < 0)
        return {};
    const qsizetype second = text.indexOf(u'"', first + 1);
    if (second < 0)
        return {};
    return text.mid(first + 1, second - first - 1).trimmed();
}

// The return value is 0 on every path, so callers must look at major and minor. Both stay
// untouched when the file cannot be opened or has fewer than 16 bytes.
int16_t Get_Sch_Eagle_Version(const QString& path, int16_t& major, int16_t& minor)
{
    const QString title = QStringLiteral("Get_Sch_Eagle_Version");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        P::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + QStringLiteral("\""), P::Critical, title);
        return 0;
    }
    const QByteArray head = f.read(16);
    if (head.size() < 16) {
        P::msgBox(LNG_Get_Text(373), P::Critical, title);
        return 0;
    }
    const int binMajor = uint8_t(head[8]);
    const int binMinor = uint8_t(head[9]);
    // Binary schematics are recognised by bytes 8 and 9. A text file starting "<?xml version" has
    // the letter r (114) at byte 8, so it falls through to the line search.
    if ((binMajor == 4 || binMajor == 5) && binMinor <= 20) {
        major = int16_t(binMajor);
        minor = int16_t(binMinor);
        return 0;
    }
    major = -1;
    minor = -1;
    f.seek(0);
    const QString marker = QStringLiteral("<eagle version=\"");
    for (int n = 0; n < 11 && major <= 0 && !f.atEnd(); ++n) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype from = at + marker.size();
        const qsizetype lastQuote = line.lastIndexOf(u'"');
        const QString version = lastQuote >= from ? line.mid(from, lastQuote - from) : line.mid(from);
        const qsizetype dot1 = version.indexOf(u'.');
        if (dot1 >= 0) {
            const qsizetype dotN = version.lastIndexOf(u'.');
            bool ok = false;
            const int ma = version.left(dot1).toInt(&ok);
            if (ok)
                major = int16_t(ma);
            // The minor number lies between the first and last dot, or after the only one: "9.6.2"
            // gives 9 and 6, "7.5" gives 7 and 5.
            const QString minorText = dotN > dot1 ? version.mid(dot1 + 1, dotN - dot1 - 1) : version.mid(dot1 + 1);
            const int mi = minorText.toInt(&ok);
            if (ok)
                minor = int16_t(mi);
        }
        if (major < 0 || minor < 0)
            P::msgBox(LNG_Get_Text(448) + path + LNG_Get_Text(449) + line + QStringLiteral("\r\n") + LNG_Get_Text(450),
                      P::Critical, title);
    }
    return 0;
}
