// The port table of docs/architecture.md against the code: every port of the program's
// headers is in the table with its header, every port of the table is in the header it
// names, and every file named as binding a port exists and names it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"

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

} // namespace
