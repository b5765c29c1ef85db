// Private-profile reader and writer.
#include "platform/ini/ini_file.h"

#include "platform/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

namespace kiv::ini {
namespace {

// A file as lines without their line ends, plus the one line end used to write them all back. A
// new file gets CRLF.
struct Lines {
    QStringList lines;
    QString eol = QStringLiteral("\r\n");
};

bool loadLines(const QString& path, Lines& out, QString* error)
{
    QFile f(path);
    // A missing file is an empty one, not an error: readKey then finds no section, and writeKey
    // goes on to create the file.
    if (!f.exists())
        return true;
    // A pipe, device or folder in the file's place is never opened: its reader would block.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("not a regular file: ") + path;
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QString text = kiv::codepage::fromCp1252(f.readAll());
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    // The first line break decides for the whole file, so a file with mixed line ends becomes
    // uniform when it is next written.
    if (lf >= 0 && (lf == 0 || text[lf - 1] != QLatin1Char('\r')))
        out.eol = QStringLiteral("\n");
    out.lines = text.split(QLatin1Char('\n'));
    for (QString& l : out.lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // "a\r\nb\r\n" splits into "a", "b" and "", and the last goes. An empty file splits into a
    // single "" and ends with no lines at all.
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast(); // the line break after the last line
    return true;
}

// The section name of a "[Name]" line, or nullopt for any other line.
std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // Text after the first closing bracket is ignored: "[ Main ] x" names the section "Main".
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The key of a "Key=Value" line, or nullopt.
std::optional<QString> keyName(const QString& line)
{
    // The first equals sign separates, so "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    const QString k = line.left(eq).trimmed();
    if (k.startsWith(QLatin1Char(';')))
        return std::nullopt;
    return k;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first line of the section's body and one past its end; nullopt when absent.
std::optional<std::pair<qsizetype, qsizetype>> findSection(const QStringList& lines,
                                                            const QString& section)
{
    // When a section name occurs twice, the first one is used and the later one is never reached.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name || !same(*name, section))
            continue;
        qsizetype end = i + 1;
        // A line with "[" but no "]" is no header and stays in the body.
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        // For the lines "[A]", "x=1", "[B]" and section A this is (1, 2); a section without a body
        // gives two equal indexes.
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

qsizetype findKey(const QStringList& lines, qsizetype begin, qsizetype end, const QString& key)
{
    // The first match wins over later duplicates in the same section.
    for (qsizetype i = begin; i < end; ++i) {
        const auto k = keyName(lines[i]);
        if (k && same(*k, key))
            return i;
    }
    return -1;
}

// Trims outside the quotes first, so spaces inside them survive: the value " x " in quotes keeps
// both blanks. A single quote character is too short to be a pair and stays. The length limit
// applies after the quotes are gone.
QString cleanValue(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            v = v.mid(1, v.size() - 2);
    }
    if (v.size() > kMaxValueLength)
        v.truncate(kMaxValueLength);
    return v;
}

} // namespace

std::optional<QString> readKey(const QString& path, const QString& section, const QString& key)
{
    Lines file;
    // No error text is asked for: an unreadable file looks like an absent key to the caller.
    if (!loadLines(path, file, nullptr))
        return std::nullopt;
    const auto range = findSection(file.lines, section);
    if (!range)
        return std::nullopt;
    const qsizetype i = findKey(file.lines, range->first, range->second, key);
    if (i < 0)
        return std::nullopt;
    const QString& line = file.lines[i];
    return cleanValue(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

QString readKey(const QString& path, const QString& section, const QString& key,
                const QString& fallback)
{
    // A key that is present with nothing after the equals sign gives an empty string, not the
    // fallback.
    return readKey(path, section, key).value_or(fallback);
}

WriteResult writeKey(const QString& path, const QString& section, const QString& key,
                     const std::optional<QString>& value)
{
    WriteResult res;
    // An equals sign in the key would be read back as the start of the value, and the key would
    // never be found again.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || key.contains(QLatin1Char('='))) {
        res.error = QStringLiteral("invalid section or key name");
        return res;
    }
    // The rest of the value would become a line of its own and could pass for a key or a section
    // header.
    if (value && (value->contains(QLatin1Char('\n')) || value->contains(QLatin1Char('\r')))) {
        res.error = QStringLiteral("a value cannot hold a line break");
        return res;
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        res.error = QStringLiteral("file is read-only: ") + path;
        return res;
    }

    // The lock is a separate file because saving replaces the settings file itself. It is taken
    // before the file is read, so that no other writer can change the file between reading and
    // replacing, and is released on every return. A lock older than 10 seconds counts as stale;
    // waiting ends after 5.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) {
        res.error = QStringLiteral("cannot lock ") + path;
        return res;
    }

    Lines file;
    if (!loadLines(path, file, &res.error))
        return res;
    QStringList& lines = file.lines;
    const auto range = findSection(lines, section);
    const QString newLine = key.trimmed() + QLatin1Char('=') + value.value_or(QString());
    if (range) {
        const qsizetype i = findKey(lines, range->first, range->second, key.trimmed());
        if (i >= 0) {
            if (!value)
                lines.removeAt(i);
            else {
                // keep the key as the file spells it
                const QString& old = lines[i];
                // Spaces around the equals sign are not kept: "Name = x" set to y becomes
                // "Name=y".
                lines[i] = old.left(old.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + *value;
            }
        } else if (value) {
            qsizetype at = range->second;
            // Steps back over the blank lines that set off the next section. With "[A]", "x=1",
            // "", "[B]" the range is (1, 3), and the new key goes in at 2, above the blank line.
            while (at > range->first && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, newLine);
        } else {
            // Returns without saving, so deleting an absent key neither touches nor creates the
            // file.
            return {true, {}}; // nothing to delete
        }
    } else {
        if (!value)
            return {true, {}};
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(newLine);
    }

    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += kiv::codepage::toCp1252(l);
        // The last line gets a line end too, even if the file had none there.
        bytes += file.eol.toLatin1();
    }
    // Writes to a temporary file that takes the place of the old one only in commit(); after any
    // earlier failure the old file is still whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        res.error = out.errorString();
        return res;
    }
    res.ok = true;
    return res;
}

} // namespace kiv::ini
