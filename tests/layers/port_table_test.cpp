// The port table of docs/architecture.md against the code: every port of the program's
// headers is in the table with its header, every port of the table is in the header it
// names, and every file named as binding a port exists and names it. And each binding of
// the wiring place reaches a layer above the port's owner.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <algorithm>
#include <QStringList>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"
#include "layer_table.h"

namespace {

QString sourceDir() { return QStringLiteral(KIV_SOURCE_DIR); }

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Row {
    QStringList ports;     // the names in the port column
    QStringList headers;   // header paths, or folders ending in "/"
    QString boundIn;       // the third column as written
    QStringList files;     // the .cpp files the third column names, relative to the source folder
    QStringList missing;   // named files that do not exist
};

// The texts in backquotes of a table cell.
QStringList quoted(const QString& cell)
{
    static const QRegularExpression rx(QStringLiteral("`([^`]+)`"));
    QStringList out;
    for (auto m = rx.globalMatch(cell); m.hasNext();)
        out << m.next().captured(1);
    return out;
}

// Every source file of the program (not the tests, the simulator or the tools), relative paths.
const QStringList& programFiles()
{
    static const QStringList files = [] {
        const QSet<QString> skipped = {QStringLiteral("tests"), QStringLiteral("sim"), QStringLiteral("docs"),
                                       QStringLiteral("tools"), QStringLiteral("cmake")};
        QStringList out;
        const QString top = sourceDir();
        for (const QString& folder : QDir(top).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (skipped.contains(folder) || folder.startsWith(QLatin1String("build")))
                continue;
            QDirIterator it(top + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                out << it.next().mid(top.size() + 1);
        }
        out.sort();
        return out;
    }();
    return files;
}

// A file named without its folder: the wiring place first, then the folder of the row's
// header, then the one program file of that name.
QString findFile(const QString& name, const QStringList& headers)
{
    const QString top = sourceDir() + QLatin1Char('/');
    if (name.contains(QLatin1Char('/')))
        return QFileInfo::exists(top + name) ? name : QString();
    QStringList places = {QStringLiteral("windows/main/")};
    for (const QString& h : headers)
        places << (h.endsWith(QLatin1Char('/')) ? h : h.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'));
    for (const QString& p : places)
        if (QFileInfo::exists(top + p + name))
            return p + name;
    QStringList found;
    for (const QString& f : programFiles())
        if (f.section(QLatin1Char('/'), -1) == name)
            found << f;
    return found.size() == 1 ? found.first() : QString();
}

std::vector<Row> portTable()
{
    const QString page = readText(sourceDir() + QStringLiteral("/docs/architecture.md"));
    const qsizetype start = page.indexOf(QLatin1String("## Seams"));
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(QLatin1String("\n## "), start + 1);
    const QStringList lines = page.mid(start, end < 0 ? -1 : end - start).split(QLatin1Char('\n'));
    std::vector<Row> rows;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('|')))
            continue;
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 5 || cells[1].trimmed() == QLatin1String("port") || cells[1].startsWith(QLatin1String("---")))
            continue;
        Row r;
        r.ports = quoted(cells[1]);
        // a header named without its folder lies in the folder of the one before it
        QString folder;
        for (const QString& h : quoted(cells[2])) {
            const QString path = h.contains(QLatin1Char('/')) ? h : folder + h;
            folder = path.endsWith(QLatin1Char('/')) ? path : path.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
            r.headers << path;
        }
        r.boundIn = cells.mid(3, cells.size() - 4).join(QLatin1Char('|')).trimmed();
        for (const QString& q : quoted(r.boundIn)) {
            if (!q.endsWith(QLatin1String(".cpp")))
                continue;
            const QString found = findFile(q, r.headers);
            if (found.isEmpty())
                r.missing << q;
            else
                r.files << found;
        }
        rows.push_back(r);
    }
    return rows;
}

bool inHeader(const QString& header, const QString& path)
{
    return header.endsWith(QLatin1Char('/')) ? path.startsWith(header) : path == header;
}

bool namesWord(const QString& text, const QString& word)
{
    return QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(word) + QStringLiteral("\\b"))
        .match(text)
        .hasMatch();
}

// The names by which code reaches a port: its type, its accessor and its set function.
QStringList namesOf(const QString& port)
{
    QString accessor = port;
    accessor[0] = accessor[0].toLower();
    return {port, accessor, QStringLiteral("set") + port};
}

// The program's ports: a struct …Port with a set or reset function in its header, and every
// struct kept in a PortSlot. Name → header.
QMap<QString, QString> codePorts()
{
    static const QRegularExpression structRx(QStringLiteral("^\\s*struct\\s+(\\w+)\\s*\\{"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression slotRx(QStringLiteral("PortSlot<\\s*([\\w:]+)\\s*,"));
    static const QRegularExpression commentRx(QStringLiteral("//[^\\n]*"));
    QMap<QString, QString> structHeader;   // every struct of a header
    QSet<QString> slotted;
    QMap<QString, QString> out;
    const QString top = sourceDir() + QLatin1Char('/');
    for (const QString& f : programFiles()) {
        const QString text = readText(top + f);
        if (f.endsWith(QLatin1String(".h"))) {
            for (auto m = structRx.globalMatch(text); m.hasNext();) {
                const QString name = m.next().captured(1);
                structHeader.insert(name, f);
                if (name.endsWith(QLatin1String("Port"))
                    && (namesWord(text, QStringLiteral("set") + name) || namesWord(text, QStringLiteral("reset") + name)))
                    out.insert(name, f);
            }
        }
        const QString code = QString(text).remove(commentRx);
        for (auto m = slotRx.globalMatch(code); m.hasNext();)
            slotted.insert(m.next().captured(1).section(QStringLiteral("::"), -1));
    }
    slotted.remove(QStringLiteral("P"));   // the template's own parameter
    for (const QString& name : slotted)
        out.insert(name, structHeader.value(name));
    return out;
}

TEST(PortTable, TableIsFound)
{
    const std::vector<Row> rows = portTable();
    ASSERT_FALSE(rows.empty()) << "docs/architecture.md below " << sourceDir().toStdString();
    for (const Row& r : rows) {
        EXPECT_FALSE(r.ports.isEmpty()) << r.boundIn.toStdString();
        EXPECT_FALSE(r.headers.isEmpty()) << r.ports.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(PortTable, EveryPortOfTheCodeIsInTheTableWithItsHeader)
{
    const std::vector<Row> rows = portTable();
    QStringList faults;
    const QMap<QString, QString> ports = codePorts();
    for (auto it = ports.begin(); it != ports.end(); ++it) {
        bool listed = false;
        for (const Row& r : rows)
            if (r.ports.contains(it.key()))
                for (const QString& h : r.headers)
                    listed = listed || inHeader(h, it.value());
        if (!listed)
            faults << it.key() + QStringLiteral(" (") + it.value() + QStringLiteral(")");
    }
    EXPECT_TRUE(faults.isEmpty()) << "not in the table:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(PortTable, EveryPortOfTheTableIsInTheHeaderItNames)
{
    QStringList faults;
    const QString top = sourceDir() + QLatin1Char('/');
    for (const Row& r : portTable()) {
        for (const QString& port : r.ports) {
            bool found = false;
            for (const QString& h : r.headers) {
                if (h.endsWith(QLatin1Char('/'))) {
                    for (const QString& f : programFiles())
                        if (f.startsWith(h) && f.endsWith(QLatin1String(".h")) && namesWord(readText(top + f), port))
                            found = true;
                } else if (namesWord(readText(top + h), port)) {
                    found = true;
                }
            }
            if (!found)
                faults << port + QStringLiteral(" in ") + r.headers.join(QStringLiteral(", "));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(PortTable, EveryBindingFileExistsAndBindsItsPort)
{
    QStringList faults;
    const QString top = sourceDir() + QLatin1Char('/');
    for (const Row& r : portTable()) {
        const QString row = r.ports.join(QStringLiteral(", "));
        for (const QString& m : r.missing)
            faults << row + QStringLiteral(": no file ") + m;
        const bool unbound = r.boundIn.startsWith(QLatin1String("nothing:"))
                             || r.boundIn.startsWith(QLatin1String("handed in:"));
        if (unbound)
            continue;
        if (r.files.isEmpty() && r.missing.isEmpty())
            faults << row + QStringLiteral(": names no file that binds it");
        for (const QString& f : r.files) {
            const QString text = readText(top + f);
            bool binds = false;
            for (const QString& port : r.ports)
                for (const QString& name : namesOf(port))
                    binds = binds || namesWord(text, name);
            if (!binds)
                faults << row + QStringLiteral(": ") + f + QStringLiteral(" names none of them");
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The bindings of the wiring place (windows/main/wiring*.cpp): each lambda handed to a
// port of a lower layer must reach a layer above the port's owner, or it is that layer's
// own code and belongs in the port's defaults.
//
// How it is read, and its limits: the test compares names, not types. A name of the body
// reaches above when the lowest layer whose headers declare it (a type, a function, a
// member, a variable, a global of an X list) lies above the port's owner, or is the owner's
// layer but none of those headers lies in the owner's folder (a port between two parts of
// one layer keeps an include circle out, graph/controller/ and graph/toolchain/); names the
// program does not declare (Qt's, the standard library's, the body's own parameters and
// locals) reach nothing. A name that a lower header declares too counts as lower, so a
// body that reaches up only through such a name fails and must say what it uses more
// plainly. Helper functions and local lambdas of the wiring file count with their bodies.
// The port's owner is found from the statement: `var.member = [...]` with var declared in
// the file as the port (or from its accessor), `accessor().member = [...]`,
// `accessor() = [...]` or `setter(..., [...])`; a lambda that is returned or kept in a
// local is a helper. Ports of windows/ itself have no higher layer and are not checked.

int layerOf(const QString& path)
{
    for (const kivlayers::FolderLayer& f : kivlayers::kFolders)
        if (path.startsWith(QLatin1String(f.prefix)))
            return f.layer;
    return -1;
}

// The part of a layer a file lies in: its first two folders ("graph/window"), or its top
// folder for a file directly in it.
QString partOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() > 2 ? parts[0] + QLatin1Char('/') + parts[1] : parts[0];
}

// Where a name is declared: the lowest layer, and the parts of that layer.
struct Where {
    int layer = -1;
    QSet<QString> parts;
};

// Comments become a space, strings and characters "".
QString withoutCommentsAndStrings(const QString& text)
{
    static const QRegularExpression rx(QStringLiteral(R"(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])')"),
                                       QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype at = 0;
    for (auto m = rx.globalMatch(text); m.hasNext();) {
        const auto hit = m.next();
        out += text.mid(at, hit.capturedStart() - at);
        out += hit.captured(0).startsWith(QLatin1Char('/')) ? QStringLiteral(" ") : QStringLiteral("\"\"");
        at = hit.capturedEnd();
    }
    return out + text.mid(at);
}

bool isKeyword(const QString& w)
{
    static const QSet<QString> words = {
        "alignas", "auto", "bool", "break", "case", "catch", "char", "class", "const", "constexpr", "continue",
        "decltype", "default", "delete", "do", "double", "else", "enum", "explicit", "false", "float", "for",
        "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "nullptr", "operator",
        "private", "protected", "public", "return", "short", "signed", "sizeof", "static", "static_assert",
        "static_cast", "dynamic_cast", "reinterpret_cast", "const_cast", "struct", "switch", "template", "this",
        "throw", "true", "try", "typedef", "typename", "union", "unsigned", "using", "virtual", "void",
        "volatile", "while", "override", "final", "size_t", "int8_t", "int16_t", "int32_t", "int64_t",
        "uint8_t", "uint16_t", "uint32_t", "uint64_t", "std", "kiv", "X", "emit", "signals", "slots"};
    return words.contains(w) || QRegularExpression(QStringLiteral("^[Qq][A-Z_]")).match(w).hasMatch();
}

// Name → the lowest layer whose headers declare it.
const QMap<QString, Where>& declaringLayers()
{
    static const QMap<QString, Where> index = [] {
        static const QRegularExpression typeRx(
            QStringLiteral(R"(\b(?:(?:struct|class|enum(?:\s+class)?)\s+(\w+)(?!\s*;)|using\s+(\w+)\s*=))"));
        static const QRegularExpression callRx(QStringLiteral(R"((?<![.>:\w])(\w+)\s*\()"));
        static const QRegularExpression memberRx(QStringLiteral(R"([\w>&*]\s+[&*]?(\w+)\s*(?:;|=|\{|\[))"));
        static const QRegularExpression listRx(QStringLiteral(R"(\bX\(([^()]*)\))"));
        QMap<QString, Where> out;
        QString part;
        auto note = [&out, &part](const QString& name, int layer) {
            if (name.isEmpty() || isKeyword(name))
                return;
            auto it = out.find(name);
            if (it == out.end() || layer < it->layer)
                out.insert(name, Where{layer, {part}});
            else if (layer == it->layer)
                it->parts.insert(part);
        };
        const QString top = sourceDir() + QLatin1Char('/');
        for (const QString& f : programFiles()) {
            const int layer = layerOf(f);
            if (!f.endsWith(QLatin1String(".h")) || layer < 0 || layer > kivlayers::kWindows)
                continue;
            // a namespace declares no name of its own here
            static const QRegularExpression namespaceRx(QStringLiteral(R"(\bnamespace\s+[\w:]+)"));
            const QString text = withoutCommentsAndStrings(readText(top + f)).remove(namespaceRx);
            part = partOf(f);
            for (auto m = typeRx.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                note(hit.captured(1).isEmpty() ? hit.captured(2) : hit.captured(1), layer);
            }
            for (const QRegularExpression* rx : {&callRx, &memberRx})
                for (auto m = rx->globalMatch(text); m.hasNext();)
                    note(m.next().captured(1), layer);
            for (auto m = listRx.globalMatch(text); m.hasNext();) {
                const QStringList args = m.next().captured(1).split(QLatin1Char(','));
                note(args.value(args.size() == 1 ? 0 : 1).trimmed(), layer);
            }
        }
        return out;
    }();
    return index;
}

qsizetype closing(const QString& t, qsizetype open)
{
    const QChar o = t[open], c = o == QLatin1Char('{') ? QLatin1Char('}') : o == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t[i] == o)
            ++depth;
        else if (t[i] == c && --depth == 0)
            return i;
    }
    return -1;
}

// The names a body uses: not its parameters, its locals or namespace qualifiers.
QSet<QString> namesUsed(const QString& body, const QString& params)
{
    static const QRegularExpression wordRx(QStringLiteral(R"(\b[A-Za-z_]\w*\b)"));
    static const QRegularExpression qualifierRx(QStringLiteral(R"(\b(\w+)\s*::)"));
    static const QRegularExpression localRx(QStringLiteral(R"((\w[\w:<>]*)\s*[&*]?\s+[&*]?(\w+)\s*(?:=|;|\{|:(?!:)|\())"));
    static const QRegularExpression paramRx(QStringLiteral(R"((\w+)\s*(?:,|$|=))"));
    QSet<QString> out;
    for (auto m = wordRx.globalMatch(body); m.hasNext();)
        out.insert(m.next().captured(0));
    for (auto m = qualifierRx.globalMatch(body); m.hasNext();)
        out.remove(m.next().captured(1));
    static const QSet<QString> notTypes = {"return", "else", "new", "delete", "case", "throw", "co_return"};
    for (auto m = localRx.globalMatch(body); m.hasNext();) {
        const auto hit = m.next();
        if (!notTypes.contains(hit.captured(1)))
            out.remove(hit.captured(2));
    }
    for (const QString& p : params.split(QLatin1Char(','))) {
        auto m = paramRx.match(p.trimmed());
        if (m.hasMatch())
            out.remove(m.captured(1));
    }
    return out;
}

struct Binding {
    QString owner;     // the port (or setter) as the statement names it
    int ownerLayer = -1;
    QString ownerPart;
    QString target;    // the statement before the lambda
    QSet<QString> names;
};

// Where a port named by its type, accessor or setter lives; layer -1 unknown.
Where portWhere(const QString& name)
{
    static const QMap<QString, QString> ports = codePorts();
    for (auto it = ports.begin(); it != ports.end(); ++it)
        for (const QString& n : namesOf(it.key()))
            if (n == name)
                return Where{layerOf(it.value()), {partOf(it.value())}};
    return declaringLayers().value(name);
}

std::vector<Binding> bindingsOf(const QString& source, QStringList& unread)
{
    const QString t = withoutCommentsAndStrings(source);
    // helpers of the file: functions and local lambdas, with their bodies
    QMap<QString, QString> helpers;
    static const QRegularExpression helperRx(
        QStringLiteral(R"((?:^[\w:<>*&][\w:<>*& ]*?\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?|\bauto\s+(\w+)\s*=\s*\[[^\]]*\]\s*(?:\([^)]*\))?\s*(?:->[^{]+)?)\{)"),
        QRegularExpression::MultilineOption);
    for (auto m = helperRx.globalMatch(t); m.hasNext();) {
        const auto hit = m.next();
        const QString name = hit.captured(1).isEmpty() ? hit.captured(2) : hit.captured(1);
        const qsizetype open = hit.capturedEnd() - 1;
        const qsizetype close = closing(t, open);
        if (close > open && !name.startsWith(QLatin1String("wire")))
            helpers.insert(name, t.mid(open, close - open));
    }
    static const QRegularExpression lambdaRx(QStringLiteral(R"(\[[^\[\];]*\]\s*(\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*(?:mutable\s*)?(?:->\s*[^{;]+)?\{)"));
    static const QRegularExpression memberRx(QStringLiteral(R"(^([\w:]+)(\(\))?\.[\w.]+\s*=$)"));
    static const QRegularExpression accessorRx(QStringLiteral(R"(^([\w:]+)\(\)\s*=$)"));
    static const QRegularExpression callRx(QStringLiteral(R"(^([\w:]+)\s*\()"));
    static const QRegularExpression helperStmtRx(QStringLiteral(R"(^(?:return\b|(?:const\s+)?auto\s*&?\s*\w+\s*=$))"));
    std::vector<Binding> out;
    qsizetype from = 0;
    for (auto m = lambdaRx.globalMatch(t); m.hasNext();) {
        const auto hit = m.next();
        if (hit.capturedStart() < from)
            continue;   // inside a lambda already read
        const QString before = t.left(hit.capturedStart()).trimmed();
        if (before.isEmpty() || !QStringLiteral("=(,{").contains(before.back()))
            continue;   // an array index, not a lambda
        const qsizetype open = hit.capturedEnd() - 1;
        const qsizetype close = closing(t, open);
        if (close < 0)
            break;
        from = close;
        // the statement starts after the last ; or } or a { that opens a block (not an initialiser)
        qsizetype start = hit.capturedStart() - 1;
        for (; start >= 0; --start) {
            const QChar c = t[start];
            if (c == QLatin1Char(';') || c == QLatin1Char('}'))
                break;
            if (c == QLatin1Char('{')) {
                const QString lead = t.left(start).trimmed();
                if (lead.isEmpty() || !QStringLiteral("(,=").contains(lead.back()))
                    break;
            }
        }
        const QString stmt = t.mid(start + 1, hit.capturedStart() - start - 1).simplified();
        if (helperStmtRx.match(stmt).hasMatch())
            continue;   // a helper, counted where it is used
        Binding b;
        b.target = stmt;
        if (auto mm = memberRx.match(stmt); mm.hasMatch()) {
            QString var = mm.captured(1).section(QStringLiteral("::"), -1);
            if (mm.captured(2).isEmpty()) {
                // the variable's last declaration before the lambda: its type, or its accessor
                const QRegularExpression declRx(QStringLiteral(R"(([\w:]+)\s*&?\s+%1\s*(?:;|=\s*([\w:]+)\s*\(|=))")
                                                    .arg(QRegularExpression::escape(var)));
                QString type;
                for (auto d = declRx.globalMatch(t.left(hit.capturedStart())); d.hasNext();) {
                    const auto decl = d.next();
                    type = decl.captured(1) == QLatin1String("auto") ? decl.captured(2) : decl.captured(1);
                }
                var = type.section(QStringLiteral("::"), -1);
            }
            b.owner = var;
        } else if (auto am = accessorRx.match(stmt); am.hasMatch()) {
            b.owner = am.captured(1).section(QStringLiteral("::"), -1);
        } else if (auto cm = callRx.match(stmt); cm.hasMatch()) {
            b.owner = cm.captured(1).section(QStringLiteral("::"), -1);
        }
        const Where owner = b.owner.isEmpty() ? Where{} : portWhere(b.owner);
        b.ownerLayer = owner.layer;
        b.ownerPart = owner.parts.isEmpty() ? QString() : *owner.parts.begin();
        if (b.ownerLayer < 0) {
            unread << stmt;
            continue;
        }
        const QString params = hit.captured(1);
        b.names = namesUsed(t.mid(open, close - open), params.size() >= 2 ? params.mid(1, params.size() - 2) : QString());
        // helpers count with their bodies, one level deep
        const QSet<QString> direct = b.names;
        for (const QString& n : direct)
            if (helpers.contains(n))
                b.names.unite(namesUsed(helpers.value(n), QString()));
        out.push_back(b);
    }
    return out;
}

// The names of the body declared only above the owner's layer, or only in other parts of it.
QStringList reachedAbove(const Binding& b)
{
    QStringList out;
    for (const QString& n : b.names) {
        const Where w = declaringLayers().value(n);
        if (w.layer > b.ownerLayer || (w.layer == b.ownerLayer && !w.parts.contains(b.ownerPart)))
            out << n;
    }
    out.sort();
    return out;
}

// The writes into a port in use in a source text: "xxxPort().member = …", "xxxPort() = …"
// and a member written through a reference bound to xxxPort() in the same function.
QStringList writesIntoAPortInUse(const QString& text)
{
    QStringList out;
    static const QRegularExpression direct(QStringLiteral("\\b(\\w+Port)\\(\\)\\s*(\\.\\s*\\w+\\s*)?=(?!=)"));
    for (auto m = direct.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        out << match.captured(0).simplified();
    }
    static const QRegularExpression reference(
        QStringLiteral("(?:\\bauto|\\b\\w+Port)\\s*&\\s*(\\w+)\\s*=\\s*(?:\\w+::)*(\\w+Port)\\(\\)\\s*;"));
    for (auto m = reference.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        const qsizetype start = match.capturedEnd(0);
        qsizetype end = text.indexOf(QStringLiteral("\n}"), start);
        if (end < 0)
            end = text.size();
        const QString body = text.mid(start, end - start);
        const QRegularExpression write(QStringLiteral("\\b") + QRegularExpression::escape(match.captured(1))
                                       + QStringLiteral("\\s*\\.\\s*(\\w+)\\s*=(?!=)"));
        for (auto w = write.globalMatch(body); w.hasNext();)
            out << match.captured(2) + QStringLiteral("() through ") + match.captured(1) + QLatin1Char('.')
                       + w.next().captured(1);
    }
    return out;
}

TEST(PortTable, AWriteIntoAPortInUseIsFound)
{
    const QString text = QStringLiteral(
        "void a()\n{\n    auto& p = kiv::download::flasherWindowPort();\n    p.setProgress = [](int) {};\n"
        "    if (p.listCount() == 0) {}\n}\n"
        "void b()\n{\n    MenuPort& host = menuPort();\n    host.delegate(item);\n}\n"
        "void c()\n{\n    kiv::menu::menuPort().downloadFile = nullptr;\n    toolPort() = ToolPort{};\n"
        "    MenuPort m = menuPort();\n    m.show = nullptr;\n    setMenuPort(m);\n}\n"
        "void d()\n{\n    p.clearLog = nullptr;\n}\n");
    EXPECT_EQ(writesIntoAPortInUse(text),
              (QStringList{"menuPort().downloadFile =", "toolPort() =", "flasherWindowPort() through p.setProgress"}));
}

// The program binds a port by copy and set: a write into the port in use would change what a
// running step holds and escape the slot's defaults for the members left empty.
TEST(PortTable, NoProgramFileWritesIntoAPortInUse)
{
    QStringList faults;
    for (const QString& rel : programFiles())
        for (const QString& w : writesIntoAPortInUse(readText(sourceDir() + QLatin1Char('/') + rel)))
            faults << rel + QStringLiteral(": ") + w;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(PortTable, ABindingThatReachesNoHigherLayerIsFound)
{
    // a port of the CAN layer bound to the shell's file helper, and one bound to a window
    const QString lower = QStringLiteral(
        "void wireX()\n{\n    kiv::can::CanAccessPort p;\n"
        "    p.flashCmdMode = [] { return File_Exists(QStringLiteral(\"x\")); };\n"
        "    p.systemLog = [](const QString& text) { frmSystem_tbLog_Append(text); };\n"
        "    kiv::can::setCanAccessPort(std::move(p));\n}\n");
    QStringList unread;
    const std::vector<Binding> bindings = bindingsOf(lower, unread);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_TRUE(unread.isEmpty()) << unread.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bindings[0].owner, QStringLiteral("CanAccessPort"));
    EXPECT_EQ(bindings[0].ownerLayer, kivlayers::kCan);
    EXPECT_TRUE(reachedAbove(bindings[0]).isEmpty()) << reachedAbove(bindings[0]).join(' ').toStdString();
    EXPECT_EQ(reachedAbove(bindings[1]), QStringList{QStringLiteral("frmSystem_tbLog_Append")});
}

TEST(PortTable, EveryBindingOfTheWiringPlaceReachesAHigherLayer)
{
    QStringList faults;
    int checked = 0;
    const QString top = sourceDir() + QLatin1Char('/');
    const QStringList files = QDir(top + QStringLiteral("windows/main")).entryList({QStringLiteral("wiring*.cpp")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QStringList unread;
        for (const Binding& b : bindingsOf(readText(top + QStringLiteral("windows/main/") + f), unread)) {
            if (b.ownerLayer >= kivlayers::kWindows)
                continue;
            ++checked;
            if (reachedAbove(b).isEmpty()) {
                QStringList names;
                for (const QString& n : b.names)
                    if (declaringLayers().contains(n))
                        names << n + QLatin1Char('@') + QString::number(declaringLayers().value(n).layer);
                names.sort();
                faults << f + QStringLiteral(": ") + b.target + QStringLiteral(" (") + b.owner + QStringLiteral(", layer ")
                              + QString::number(b.ownerLayer) + QStringLiteral(") reaches no higher layer: ")
                              + names.join(QLatin1Char(' '));
            }
        }
        for (const QString& u : unread)
            faults << f + QStringLiteral(": no port found for \"") + u + QLatin1Char('"');
    }
    EXPECT_GT(checked, 50);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
