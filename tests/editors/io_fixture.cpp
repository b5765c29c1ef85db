/*
 * Gives the I/O editor tests a reset global state, scripted answers to prompts and direct access
 * to the SQLite files behind the window. SetUp installs a handler that serves prompts from two
 * queues, and TearDown removes it before resetting the state again. The SQL helpers open a
 * short-lived connection of their own per call, so they see what is committed in the file and not
 * what a grid holds. The row builders add the columns a layout version has, and their maps go to
 * insert as they are.
 */
#include "tests/editors/io_fixture.h"

#include "tests/common/all_state.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPixmap>
#include <QWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace kivtest {

namespace {

// A connection that lives as long as the object. Declare it before any query that uses it: the
// query is then destroyed first, as Qt requires before removeDatabase.
class Raw {
public:
    explicit Raw(const QString& path)
    {
        // addDatabase replaces a connection that has the same name, so the counter gives each
        // object a name of its own.
        static std::atomic<int> n{0};
        m_name = QStringLiteral("io_test_raw_%1").arg(++n);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(path);
            db.open();
        }
    }
    ~Raw() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

private:
    QString m_name;
};

} // namespace

void IoEditorsTest::SetUp()
{
    // The reset comes first, or it would wipe the globals set below.
    resetAllState();
    kiv::shell::fillMcuFamilyNames();
    gErrorHandlersOn = true;
    kivtest::profiles::language(2);
    // The single product names the same file that the tests create, IO_DEF_TEST.MDB, and index 0
    // selects it.
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_TEST.MDB"), .Product_Name = QStringLiteral("TEST"), .ZNR_List = {}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    kivtest::clearPromptHistory();
    // The lambda captures this, so it must not outlive the fixture; TearDown clears it.
    kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
        // An empty queue leaves the default answer in place. With one Yes queued, the first button
        // prompt gets Yes and the second its default.
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        if (r.kind == kiv::prompt::Request::Kind::Input) {
            if (!m_inputs.empty()) {
                a.text = m_inputs.front();
                m_inputs.pop_front();
            }
        } else if (!m_buttons.empty()) {
            a.button = m_buttons.front();
            m_buttons.pop_front();
        }
        return a;
    });
}

void IoEditorsTest::TearDown()
{
    kiv::prompt::clearScriptedHandler();
    resetAllState();
    gLngId = 0;
}

QString IoEditorsTest::makeIoDef(const QString& name, int version, const kiv::db::CreateOptions& o)
{
    const QString path = dir.file(name);
    // name may contain a folder, as in proj/IO_DEF_TEST.MDB, which has to exist before the file is
    // created.
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::IoDef, version, error, o)) << error.toStdString();
    return path;
}

void IoEditorsTest::sql(const QString& path, const QString& statement, const QVariantList& values)
{
    Raw raw(path);
    QSqlQuery q(raw.db());
    ASSERT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString();
    // Values are bound by position from 0, so they must be in the order of the question marks.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << statement.toStdString();
}

void IoEditorsTest::insert(const QString& path, const QString& table, const QVariantMap& row)
{
    QStringList cols, marks;
    QVariantList values;
    // One loop fills the three lists, which keeps them in step. The map iterates by key, so {name,
    // init} becomes ("init","name") VALUES (?,?).
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << QStringLiteral("\"%1\"").arg(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    sql(path, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')), values);
}

QStringList IoEditorsTest::column(const QString& path, const QString& table, const QString& col, const QString& where)
{
    Raw raw(path);
    QSqlQuery q(raw.db());
    QStringList out;
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // Sorting by rowid makes the order predictable for list comparisons. A failed query returns
    // "<error>", so it cannot pass for an empty table.
    if (!q.exec(QStringLiteral("SELECT \"%1\" FROM \"%2\"%3 ORDER BY rowid").arg(col, table, filter)))
        return {QStringLiteral("<error>")};
    // NULL becomes "<null>" to keep it apart from an empty string.
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

QByteArray IoEditorsTest::digest(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, unlike the 32 hex digits of a file that was read.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

QStringList IoEditorsTest::boxes() const
{
    QStringList out;
    for (const auto& r : kivtest::promptHistory())
        out << r.title + QStringLiteral(": ") + r.text;
    return out;
}

QVariantMap ioPortRow(const QString& name, const QString& direction, int visible, int version)
{
    QVariantMap m{{QStringLiteral("Bezeichnung"), name}, {QStringLiteral("port"), QStringLiteral("PORT_A")},
                  {QStringLiteral("bit"), QStringLiteral("1")}, {QStringLiteral("direction"), direction}};
    // Older layouts lack these columns, and naming one in the INSERT would make it fail.
    if (version >= 2)
        m[QStringLiteral("visible")] = visible;
    if (version >= 11)
        m[QStringLiteral("multiplex")] = 0;
    return m;
}

QVariantMap ioAnalogRow(const QString& name, int visible, int version)
{
    QVariantMap m{{QStringLiteral("Bezeichnung"), name}, {QStringLiteral("adc_channel"), QStringLiteral("1")},
                  {QStringLiteral("direction"), QStringLiteral("PD_IN")}};
    if (version >= 2)
        m[QStringLiteral("visible")] = visible;
    // The tolerance column is filled from version 13 on, while the port rows get their extra
    // column from 11.
    if (version >= 13)
        m[QStringLiteral("Toleranz")] = 10;
    return m;
}

QString ioScreenshot(QWidget* w, const QString& name)
{
    QString bin = binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    // An empty result means that the picture could not be saved, which callers test with isEmpty.
    return w->grab().save(path) ? path : QString();
}

} // namespace kivtest
