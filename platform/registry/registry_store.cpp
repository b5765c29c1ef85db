// The registry store: parse, edit and rewrite one root file per change.
#include "platform/registry/registry_store.h"

#include "platform/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <mutex>

namespace kiv::registry {

namespace {

// parse accepts a file only if its first line that is neither blank nor a comment equals this
// exactly; serialise writes the same text.
const char kHeader[] = "Windows Registry Editor Version 5.00";

// Guards gFolder only. The root files are guarded between processes by the lock file that change
// takes.
std::mutex gFolderMutex;
QString gFolder;

// One section of the file. Keys form a flat list, and the hierarchy lies only in the paths.
struct Key {
    QString path;   // below the root, "\"-separated; "" for the root itself
    QList<QPair<QString, Value>> values;
};

// A root file in memory. It lives for one operation: load builds it, and change writes it back.
struct Tree {
    QList<Key> keys;
    bool readable = true;   // false: the file exists but is not a registry file

    // Finds only a key with a section of its own; a parent that is merely implied by a descendant
    // gives -1, though exists reports it as present.
    int find(const QString& path) const
    {
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i].path.compare(path, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // A key exists when it has a section of its own or a descendant has one.
    bool exists(const QString& path) const
    {
        if (path.isEmpty())
            return true;
        // The trailing separator keeps "Soft" from matching "Software\A", while "Software" still
        // does.
        const QString prefix = path + QLatin1Char('\\');
        for (const Key& k : keys)
            if (k.path.compare(path, Qt::CaseInsensitive) == 0 || k.path.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }
    // Returns the section of path, appending an empty one at the end when there is none. The
    // reference holds only until keys changes again.
    Key& ensure(const QString& path)
    {
        int i = find(path);
        if (i < 0) {
            keys.append(Key{path, {}});
            i = int(keys.size()) - 1;
        }
        return keys[i];
    }
};

// "A\\B\\" and "\\A" to "A\B".
QString normalise(const QString& path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

// The counterpart of unescape: just the backslash and the quote get a backslash in front.
QString escape(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A quoted text at pos; pos moves past the closing quote. false when unterminated.
bool takeQuoted(const QString& line, int& pos, QString& out)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return false;
    QString raw;
    for (int i = pos + 1; i < line.size(); ++i) {
        // An escaped pair is copied whole so that \" does not end the text; unescape resolves it
        // once the closing quote is found. For "a\"b"=1 the result is a"b and pos stands on the
        // equals sign. Without a closing quote, pos and out stay unchanged.
        if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
            raw += line[i];
            raw += line[i + 1];
            ++i;
            continue;
        }
        if (line[i] == QLatin1Char('"')) {
            pos = i + 1;
            out = unescape(raw);
            return true;
        }
        raw += line[i];
    }
    return false;
}

bool isTextType(uint32_t t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

// Low byte first through shifts, so the file is little-endian on any host. A character outside the
// basic plane goes out as its two surrogates.
QByteArray utf16Bytes(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

QString fromUtf16Bytes(const QByteArray& b)
{
    QString s;
    // Stops before an odd last byte, which is dropped.
    for (int i = 0; i + 1 < b.size(); i += 2)
        s += QChar(char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8)));
    return s;
}

// Reads what stands after the equals sign: a quoted text, dword: or hex. Each branch fills v only
// after its whole input has been accepted, so v is unchanged on false.
bool parseData(const QString& text, Value& v)
{
    const QString d = text.trimmed();
    if (d.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        QString s;
        if (!takeQuoted(d, pos, s))
            return false;
        v.type = REG_SZ;
        // The file shows no terminator for a quoted text, but the stored data has one, so it is
        // added here and taken off again in formatData.
        v.data = codepage::toCp1252(s) + QByteArray(1, '\0');
        return true;
    }
    if (d.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint32_t n = d.mid(6).toUInt(&ok, 16);
        if (!ok)
            return false;
        v.type = REG_DWORD;
        v.data.clear();
        // Lowest byte first: dword:0000000a becomes 0a 00 00 00.
        for (int i = 0; i < 4; ++i)
            v.data.append(char((n >> (8 * i)) & 0xFF));
        return true;
    }
    if (d.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        const int colon = d.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        // Plain "hex" is REG_BINARY; otherwise the type stands in brackets as a hexadecimal
        // number. "hex(2)" has 6 characters, so mid(4, 1) gives "2", REG_EXPAND_SZ.
        const QString head = d.left(colon);
        uint32_t type = REG_BINARY;
        if (head.size() > 3) {
            if (!head.startsWith(QLatin1String("hex("), Qt::CaseInsensitive) || !head.endsWith(QLatin1Char(')')))
                return false;
            bool ok = false;
            type = head.mid(4, head.size() - 5).toUInt(&ok, 16);
            if (!ok)
                return false;
        }
        QByteArray bytes;
        // Empty items are skipped, so "hex:" with nothing behind it is a valid value without data.
        for (const QString& item : d.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint n = item.trimmed().toUInt(&ok, 16);
            if (!ok || n > 255)
                return false;
            bytes.append(char(n));
        }
        v.type = type;
        // Text types stand in the file as UTF-16 but are held as Windows-1252: hex(2):41,00,00,00
        // becomes the two bytes 41 00. Other types keep their bytes.
        v.data = isTextType(type) ? codepage::toCp1252(fromUtf16Bytes(bytes)) : bytes;
        return true;
    }
    return false;
}

QString formatData(const Value& v)
{
    // The quoted form fits only data with exactly one NUL, at the end, because parseData adds
    // exactly that one back. A REG_SZ without it, or with another inside, is written as hex(1) so
    // that its bytes are not altered.
    if (v.type == REG_SZ && v.data.endsWith('\0') && v.data.indexOf('\0') == v.data.size() - 1)
        return QLatin1Char('"') + escape(codepage::fromCp1252(v.data.left(v.data.size() - 1))) + QLatin1Char('"');
    // A REG_DWORD of any other length falls through to the hex form, hex(4), which keeps its
    // length.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= uint32_t(uint8_t(v.data[i])) << (8 * i);
        return QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    const QByteArray bytes = isTextType(v.type) ? utf16Bytes(codepage::fromCp1252(v.data)) : v.data;
    QStringList items;
    for (char c : bytes)
        items << QStringLiteral("%1").arg(uint(uint8_t(c)), 2, 16, QLatin1Char('0'));
    // The type is written in base 16, as parseData reads it.
    const QString head = v.type == REG_BINARY ? QStringLiteral("hex") : QStringLiteral("hex(%1)").arg(v.type, 0, 16);
    return head + QLatin1Char(':') + items.join(QLatin1Char(','));
}

// The byte order mark decides: FF FE means UTF-16, anything else is read as UTF-8, with or without
// its mark.
QString decodeFile(const QByteArray& raw)
{
    if (raw.startsWith("\xFF\xFE"))
        return fromUtf16Bytes(raw.mid(2));
    if (raw.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(raw.mid(3));
    return QString::fromUtf8(raw);
}

// Works in two passes: continued lines are joined first, then header, sections and values are
// read. Lines that cannot be understood are skipped; only a wrong or absent header makes the tree
// unreadable.
Tree parse(const QByteArray& raw)
{
    Tree t;
    QStringList lines = decodeFile(raw).split(QLatin1Char('\n'));
    // Long hex data continues on the next line after a trailing backslash.
    QStringList joined;
    QString carry;
    for (QString l : lines) {
        // The carriage return has to go first, or the test for a trailing backslash below would
        // miss it.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!carry.isEmpty())
            l = carry + l.trimmed();
        carry.clear();
        // The backslash is cut and the next line is added without its indent: "hex:01,02,\" and "
        // 03" give "hex:01,02,03". Lines that start with a bracket are key lines and never
        // continue.
        if (l.endsWith(QLatin1Char('\\')) && !l.trimmed().startsWith(QLatin1Char('['))) {
            carry = l.left(l.size() - 1);
            continue;
        }
        joined << l;
    }
    // A backslash on the last line has nothing to join, so the line is kept without it.
    if (!carry.isEmpty())
        joined << carry;
    bool headerSeen = false;
    int current = -1;
    for (const QString& line : joined) {
        const QString l = line.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char(';')))
            continue;
        if (!headerSeen) {
            if (l != QLatin1String(kHeader)) {
                t.readable = false;
                return t;
            }
            headerSeen = true;
            continue;
        }
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))) {
            QString full = l.mid(1, l.size() - 2);
            // A section whose name starts with a minus opens no key; the value lines below it are
            // skipped until the next section.
            if (full.startsWith(QLatin1Char('-'))) {
                current = -1;
                continue;
            }
            // Everything up to the first backslash is the root's name and is dropped:
            // [HKEY_USERS\A\B] gives "A\B", and [HKEY_USERS] alone gives "", the root itself.
            const int slash = full.indexOf(QLatin1Char('\\'));
            const QString path = slash < 0 ? QString() : normalise(full.mid(slash + 1));
            t.ensure(path);
            // Kept as an index, since a reference into keys could dangle after a later append. A
            // section that appears twice leads to the same index, so its values are merged.
            current = t.find(path);
            continue;
        }
        if (current < 0)
            continue;
        QString name;
        int pos = 0;
        // "@" stands for the default value, whose name stays empty.
        if (l.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!takeQuoted(l, pos, name)) {
            continue;
        }
        while (pos < l.size() && l[pos].isSpace())
            ++pos;
        if (pos >= l.size() || l[pos] != QLatin1Char('='))
            continue;
        Value v;
        if (!parseData(l.mid(pos + 1), v))
            continue;
        auto& values = t.keys[current].values;
        bool replaced = false;
        for (auto& [n, old] : values)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                // For a name given twice the later data wins, while the first spelling and
                // position remain.
                old = v;
                replaced = true;
            }
        if (!replaced)
            values.append({name, v});
    }
    // A file with only blank or comment lines is unreadable too, but one of zero bytes counts as
    // an empty registry.
    if (!headerSeen && !raw.isEmpty())
        t.readable = false;
    return t;
}

QByteArray serialise(const Tree& t, const QString& root)
{
    QString s = QLatin1String(kHeader) + QStringLiteral("\r\n\r\n");
    for (const Key& k : t.keys) {
        // The root exists without a section, so it is written only when it has values.
        if (k.path.isEmpty() && k.values.isEmpty())
            continue;
        s += QLatin1Char('[') + root + (k.path.isEmpty() ? QString() : QLatin1Char('\\') + k.path) +
             QStringLiteral("]\r\n");
        for (const auto& [name, v] : k.values)
            s += (name.isEmpty() ? QStringLiteral("@") : QLatin1Char('"') + escape(name) + QLatin1Char('"')) +
                 QLatin1Char('=') + formatData(v) + QStringLiteral("\r\n");
        s += QStringLiteral("\r\n");
    }
    // The mark in front makes decodeFile choose UTF-16 when the file is read again.
    return QByteArray("\xFF\xFE", 2) + utf16Bytes(s);
}

Tree load(uint32_t root)
{
    QFile f(filePath(root));
    // A missing file is an empty, readable tree, so the first change can create it. A file that
    // exists but cannot be opened is marked unreadable, which stops change from replacing it.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        Tree t;
        t.readable = false;
        return t;
    }
    return parse(f.readAll());
}

// Re-reads the file under its lock, lets edit change the tree and writes it back when edit
// returns 0. The result is edit's, or 5 when the file cannot be locked or replaced.
template <typename F>
int32_t change(uint32_t root, F&& edit)
{
    // filePath is empty for an unknown root, so the call ends before any folder or lock file is
    // made.
    const QString path = filePath(root);
    if (path.isEmpty())
        return kInvalidHandle;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return kAccessDenied;
    const QFileInfo info(path);
    // A file without write permission is read-only for every user, the superuser too.
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // A path where nothing exists yet passes; a folder in the file's place is refused.
    if (info.exists() && (!info.isFile() || !info.isWritable() || !(info.permissions() & anyWrite)))
        return kAccessDenied;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    // Waits up to 5 seconds for another holder. The lock lasts until the function returns, so
    // reading, editing and committing form one step for all processes that change the store
    // through here.
    if (!lock.tryLock(5000))
        return kAccessDenied;
    // Must follow the lock: a tree read earlier could lack another process's change and would then
    // overwrite it.
    Tree t = load(root);
    if (!t.readable)
        return kAccessDenied;   // not ours to overwrite
    const int32_t r = edit(t);
    // When edit reports an error, nothing is written, and whatever it did to t is dropped with it.
    if (r != kOk)
        return r;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return kAccessDenied;
    const QByteArray bytes = serialise(t, rootName(root));
    // Until commit succeeds the old file stays in place; a short write returns without it, and the
    // new content is discarded.
    if (out.write(bytes) != bytes.size() || !out.commit())
        return kAccessDenied;
    return kOk;
}

} // namespace

QString folder()
{
    {
        // The inner block releases the mutex before the environment and the standard paths are
        // consulted.
        std::lock_guard lock(gFolderMutex);
        if (!gFolder.isEmpty())
            return gFolder;
    }
    const QString env = qEnvironmentVariable("KIV_REGISTRY_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kiv-tevarin/registry");
}

void setFolder(const QString& f)
{
    std::lock_guard lock(gFolderMutex);
    gFolder = f;
}

QString rootName(uint32_t root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    default: return {};
    }
}

QString filePath(uint32_t root)
{
    const QString name = rootName(root);
    return name.isEmpty() ? QString() : folder() + QLatin1Char('/') + name + QStringLiteral(".reg");
}

int32_t keyExists(uint32_t root, const QString& path)
{
    // Needed before load: an unknown root would load as an empty tree, and the empty path would
    // then be reported as existing.
    if (rootName(root).isEmpty())
        return kInvalidHandle;
    return load(root).exists(normalise(path)) ? kOk : kFileNotFound;
}

int32_t createKey(uint32_t root, const QString& pathIn)
{
    const QString path = normalise(pathIn);
    return change(root, [&](Tree& t) {
        if (path.isEmpty())
            return kOk;
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString p;
        for (const QString& part : parts) {
            // Grows the path one level at a time. With "Software" present, creating "software\New"
            // first finds "Software", takes over that spelling and then appends "Software\New".
            // Each level without a section gets one, so parents come before their children.
            p = p.isEmpty() ? part : p + QLatin1Char('\\') + part;
            // Parents keep the spelling they already have.
            const int i = t.find(p);
            if (i >= 0)
                p = t.keys[i].path;
            else
                t.ensure(p);
        }
        return kOk;
    });
}

int32_t deleteKey(uint32_t root, const QString& pathIn)
{
    const QString path = normalise(pathIn);
    // The empty path is the root, which cannot be deleted.
    if (path.isEmpty())
        return kAccessDenied;
    return change(root, [&](Tree& t) {
        if (!t.exists(path))
            return kFileNotFound;
        const QString prefix = path + QLatin1Char('\\');
        // Looks for descendants before anything is removed. Once there are none, the key can exist
        // only through its own section, which goes together with its values.
        for (const Key& k : t.keys)
            if (k.path.startsWith(prefix, Qt::CaseInsensitive))
                return kAccessDenied;
        const int i = t.find(path);
        if (i >= 0)
            t.keys.removeAt(i);
        return kOk;
    });
}

int32_t readValue(uint32_t root, const QString& pathIn, const QString& name, Value& out)
{
    if (rootName(root).isEmpty())
        return kInvalidHandle;
    const Tree t = load(root);
    const int i = t.find(normalise(pathIn));
    // A key that is only implied by a descendant has no section and so no values; the result is
    // the same as for an absent value. out is written only on success.
    if (i < 0)
        return kFileNotFound;
    for (const auto& [n, v] : t.keys[i].values)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            out = v;
            return kOk;
        }
    return kFileNotFound;
}

int32_t writeValue(uint32_t root, const QString& pathIn, const QString& name, const Value& value)
{
    const QString path = normalise(pathIn);
    return change(root, [&](Tree& t) {
        if (!t.exists(path))
            return kFileNotFound;
        // The key may exist only through a descendant, or be the root; ensure then gives it the
        // section that holds the value.
        Key& k = t.ensure(path);
        for (auto& [n, v] : k.values)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                // Replaces type and data but keeps the name as first spelled, and its position.
                v = value;
                return kOk;
            }
        k.values.append({name, value});
        return kOk;
    });
}

int32_t deleteValue(uint32_t root, const QString& pathIn, const QString& name)
{
    const QString path = normalise(pathIn);
    return change(root, [&](Tree& t) {
        const int i = t.find(path);
        if (i < 0)
            return kFileNotFound;
        auto& values = t.keys[i].values;
        for (int j = 0; j < values.size(); ++j)
            if (values[j].first.compare(name, Qt::CaseInsensitive) == 0) {
                values.removeAt(j);
                // Leaves the loop at once, since the removal has shifted the later indexes. Names
                // are unique regardless of case, so there is no second match.
                return kOk;
            }
        return kFileNotFound;
    });
}

int32_t enumKeys(uint32_t root, const QString& pathIn, QStringList& names)
{
    names.clear();
    if (rootName(root).isEmpty())
        return kInvalidHandle;
    const QString path = normalise(pathIn);
    const Tree t = load(root);
    if (!t.exists(path))
        return kFileNotFound;
    // For the root the prefix is empty and every path starts with it; elsewhere the separator
    // keeps out the key itself and names that merely begin alike.
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('\\');
    for (const Key& k : t.keys) {
        if (k.path.isEmpty() || !k.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Below "Software", the path "Software\A\B" leaves "A\B" and then "A". So a subkey is
        // listed even when only its descendants have sections, and the check below keeps it to one
        // entry, in the first spelling met.
        const QString child = k.path.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        bool seen = false;
        for (const QString& n : names)
            seen = seen || n.compare(child, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << child;
    }
    return kOk;
}

int32_t enumValues(uint32_t root, const QString& pathIn, QStringList& names)
{
    names.clear();
    if (rootName(root).isEmpty())
        return kInvalidHandle;
    const QString path = normalise(pathIn);
    const Tree t = load(root);
    if (!t.exists(path))
        return kFileNotFound;
    const int i = t.find(path);
    // A key without a section is still a success, with an empty list. The default value appears as
    // an empty name.
    if (i >= 0)
        for (const auto& [n, v] : t.keys[i].values)
            names << n;
    return kOk;
}

Value textValue(const QString& text, uint32_t type)
{
    // The NUL belongs to the data, so "A" is the two bytes 41 00. REG_SZ data of this form is what
    // formatData can write quoted.
    return Value{type, codepage::toCp1252(text) + QByteArray(1, '\0')};
}

Value dwordValue(int32_t v)
{
    Value out{REG_DWORD, {}};
    // The cast to unsigned keeps the bit pattern of negative numbers: -2 is FFFFFFFE and is stored
    // as FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        out.data.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
    return out;
}

} // namespace kiv::registry
