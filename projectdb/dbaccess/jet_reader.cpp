/*
 * Loads a whole Access file by running the mdbtools programs as child processes and parsing the
 * text they print. The table list comes first, then the schema and the CSV export of each table,
 * and each record is fitted to the column count so that values and columns match by position. The
 * first tool run that fails ends the load with its error text. A replacement reader is kept in a
 * function-local static, with the mdbtools reader as fallback.
 */
#include "projectdb/dbaccess/jet_reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kiv::db {
namespace {

std::shared_ptr<JetReader>& current()
{
    static std::shared_ptr<JetReader> r;
    return r;
}

// The arguments go to the program as a list and not through a shell, so blanks in a path or table
// name need no quoting. out is written only on success, error only on failure.
bool runTool(const QString& program, const QStringList& args, QString& out, QString& error)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        error = program + QStringLiteral(" not found");
        return false;
    }
    QProcess p;
    p.start(exe, args);
    // Allows 10 s to start and 120 s to finish. waitForFinished also takes in the output while it
    // waits, so a large export does not stall on a full pipe.
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        error = program + QStringLiteral(": ") + p.errorString();
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

QVariant defaultFromText(QString t)
{
    t = t.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    // The outer quotes go and a doubled quote inside becomes one: 'it''s' gives it's. Unquoted
    // defaults stay text as well, so DEFAULT 5 gives "5".
    if (t.size() >= 2 && ((t.startsWith(u'"') && t.endsWith(u'"')) || (t.startsWith(u'\'') && t.endsWith(u'\'')))) {
        const QChar q = t.at(0);
        t = t.mid(1, t.size() - 2);
        t.replace(QString(2, q), QString(q));
    }
    return t;
}

} // namespace

void setJetReader(std::shared_ptr<JetReader> reader) { current() = std::move(reader); }

// The reference does not keep a replacement reader alive, so it must not be held across a call of
// setJetReader.
const JetReader& jetReader()
{
    static MdbToolsReader mdb;
    return current() ? *current() : mdb;
}

bool MdbToolsReader::available(QString& why) const
{
    // The three programs belong to one package, so why names the package whichever of them is
    // missing.
    for (const char* tool : {"mdb-tables", "mdb-schema", "mdb-export"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            why = QStringLiteral("mdbtools");
            return false;
        }
    return true;
}

bool MdbToolsReader::readAll(const QString& path, std::vector<JetTable>& tables, QString& error) const
{
    // After a failure the list still holds the tables finished before it, so it counts only when
    // true is returned.
    tables.clear();
    QString out;
    if (!runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}, out, error))
        return false;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            continue;
        JetTable t;
        t.name = name;
        QString schema;
        // The access dialect puts names in brackets, which parseMdbSchema relies on; the --no
        // options keep other statements and notes out of its input.
        if (!runTool(QStringLiteral("mdb-schema"),
                     {QStringLiteral("--default-values"), QStringLiteral("--no-not-null"), QStringLiteral("--no-indexes"),
                      QStringLiteral("--no-relations"), QStringLiteral("--no-comments"), QStringLiteral("-T"), name, path,
                      QStringLiteral("access")},
                     schema, error))
            return false;
        t.columns = parseMdbSchema(schema);
        QString csv;
        // -H leaves out the heading line, which would otherwise be taken for a row.
        if (!runTool(QStringLiteral("mdb-export"), {QStringLiteral("-H"), QStringLiteral("-b"), QStringLiteral("strip"),
                                                    QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), path, name},
                     csv, error))
            return false;
        for (QVariantList& row : parseMdbCsv(csv)) {
            // With three columns, a record of two values gets a Null at the end and a record of
            // four loses its last.
            while (row.size() < qsizetype(t.columns.size()))
                row.append(QVariant());
            row.resize(qsizetype(t.columns.size()));
            t.rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    return true;
}

std::vector<JetColumn> parseMdbSchema(const QString& schemaText)
{
    // Column lines look like:  [name]   Text (50) DEFAULT "x",
    static const QRegularExpression rx(
        QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s+(.*?)(?:\\s+DEFAULT\\s+(.*?))?\\s*,?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<JetColumn> cols;
    bool inBody = false;
    for (const QString& line : schemaText.split(u'\n')) {
        const QString l = line.trimmed();
        // Only lines after the opening bracket count, which keeps the CREATE TABLE line out; the
        // bracket line itself does not fit the pattern.
        if (l.startsWith(u'('))
            inBody = true;
        if (!inBody)
            continue;
        if (l.startsWith(QLatin1String(");")) || l == QLatin1String(")")) {
            inBody = false;
            continue;
        }
        const auto m = rx.match(line);
        if (!m.hasMatch())
            continue;
        JetColumn c;
        c.name = m.captured(1);
        c.type = m.captured(2).trimmed();
        if (c.type.endsWith(u','))
            c.type.chop(1);
        c.defaultValue = defaultFromText(m.captured(3));
        cols.push_back(c);
    }
    return cols;
}

std::vector<QVariantList> parseMdbCsv(const QString& csvText)
{
    std::vector<QVariantList> rows;
    QVariantList row;
    QString field;
    // quoted outlasts the closing quote so that endField can tell an empty text from Null; any
    // says that a record has begun. The line a,"x ""y""", gives a, x "y" and Null.
    bool quoted = false, inQuotes = false, any = false;
    auto endField = [&] {
        row.append(quoted || !field.isEmpty() ? QVariant(field) : QVariant());
        field.clear();
        quoted = false;
    };
    const qsizetype n = csvText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = csvText.at(i);
        any = true;
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && csvText.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            quoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            // Takes CR LF as one break; otherwise the LF would add a record with a single Null.
            if (c == u'\r' && i + 1 < n && csvText.at(i + 1) == u'\n')
                ++i;
            endField();
            rows.push_back(row);
            row.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // Stores a last record that has no line break; after a final break any is false and no extra
    // record appears.
    if (any) {
        endField();
        rows.push_back(row);
    }
    return rows;
}

QString sqliteTypeForJet(const QString& jetType)
{
    // Compares beginnings only, so a size after the name does not matter: "Numeric (10, 2)" gives
    // REAL. Text, Memo and unrecognised types end as TEXT.
    const QString t = jetType.toLower();
    if (t.startsWith(QLatin1String("long integer")) || t.startsWith(QLatin1String("integer")) ||
        t.startsWith(QLatin1String("byte")) || t.startsWith(QLatin1String("boolean")) ||
        t.startsWith(QLatin1String("yes/no")))
        return QStringLiteral("INTEGER");
    if (t.startsWith(QLatin1String("double")) || t.startsWith(QLatin1String("single")) ||
        t.startsWith(QLatin1String("currency")) || t.startsWith(QLatin1String("numeric")))
        return QStringLiteral("REAL");
    if (t.startsWith(QLatin1String("ole")) || t.startsWith(QLatin1String("binary")))
        return QStringLiteral("BLOB");
    return QStringLiteral("TEXT");
}

} // namespace kiv::db
