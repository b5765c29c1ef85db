/*
 * Turns lines of text into Windows-1252 bytes in memory and only then replaces the target file
 * through a temporary one, so that unmappable characters lead to warnings and file errors to a
 * result without ok.
 */
#include "codegen/writers/generated_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kiv::codegen {

namespace {
// Code points of the bytes 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// ASCII and 0xA0 to 0xFF equal their code points; the rest is searched in the table: U+2013 stands
// at index 22 and gives 0x96. U+0080 to U+009F are not in it and give -1.
int byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

QByteArray encodeWindows1252(const QString& text, QStringList* warnings)
{
    QByteArray out;
    out.reserve(text.size());
    // Whole code points, so a character stored as a surrogate pair becomes one "?" and not two.
    const auto ucs4 = text.toUcs4();
    for (char32_t c : ucs4) {
        int b = byteOf(c);
        if (b < 0) {
            out.append('?');
            if (warnings) {
                QString shown = QString::fromUcs4(&c, 1);
                QString w = QStringLiteral("Character not in Windows-1252 written as \"?\": ") + shown;
                if (!warnings->contains(w))
                    warnings->append(w);
            }
        } else {
            out.append(char(b));
        }
    }
    return out;
}

FileWriteResult writeGeneratedFile(const QString& path, const QStringList& lines)
{
    FileWriteResult r;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encodeWindows1252(line, &r.warnings);
        bytes += "\r\n";
    }
    QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        r.error = QStringLiteral("Path not found: ") + path;
        return r;
    }
    QSaveFile file(path);
    // If no temporary file can be created, open fails instead of writing straight over the old
    // file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = file.errorString() + QStringLiteral(": ") + path;
        return r;
    }
    if (file.write(bytes) != bytes.size()) {
        r.error = file.errorString() + QStringLiteral(": ") + path;
        file.cancelWriting();
        return r;
    }
    // Until this succeeds the target keeps its old content, so ok may be set only afterwards.
    if (!file.commit()) {
        r.error = file.errorString() + QStringLiteral(": ") + path;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace kiv::codegen
