// I/O definition table tests: a database of a version made in code, rows put in with SQL,
// the database opened through the program's opener.
#pragma once

#include "projectdb/analog_pin_def.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/index_tables.h"
#include "projectdb/io_def_variant.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/pin_fields.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"
#include "tests/projectdb/projectdb_fixture.h"
#include "tests/common/recorders.h"

#include <QStringList>

namespace kivtest {

inline std::string lastProcedureErrorText() { return kivtest::lastProcedureError().toStdString(); }

class IoDefTest : public ProjectDbTest {
protected:
    // A new file of that version; its path.
    QString ioDef(int version, const kiv::db::CreateOptions& o = {})
    {
        return makeDb(kiv::db::DbKind::IoDef, version, QStringLiteral("io%1/IO_DEF_TEST.MDB").arg(++m_count), o);
    }
    // One row into a table: column names and values.
    static void insert(const QString& path, const QString& table, const QVariantMap& row)
    {
        RawSql raw(path);
        QStringList cols, marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            cols << QStringLiteral("\"%1\"").arg(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')),
                             values))
            << raw.lastError().toStdString();
    }
    static void sql(const QString& path, const QString& statement)
    {
        RawSql raw(path);
        ASSERT_TRUE(raw.exec(statement)) << raw.lastError().toStdString();
    }
    // Values of one column in row order.
    static QStringList column(const QString& path, const QString& table, const QString& col)
    {
        RawSql raw(path);
        QSqlQuery q(raw.db());
        QStringList out;
        if (!q.exec(QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY rowid").arg(col, table)))
            return {QStringLiteral("<error>")};
        while (q.next())
            out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
        return out;
    }
    // Opens the file as the program does: 0 when it opened.
    static int16_t open(const QString& path) { return DB_ADO_Open_IODEF(path); }

    int m_count = 0;
};

// A port row that reads without failure at any version.
inline QVariantMap portRow(const QString& name, const QString& port = QStringLiteral("PORT_A"), const QString& bit = QStringLiteral("1"),
                           const QString& direction = QStringLiteral("PD_IN"), int visible = -1, int version = 33)
{
    QVariantMap m{{QStringLiteral("Bezeichnung"), name}, {QStringLiteral("port"), port}, {QStringLiteral("bit"), bit},
                  {QStringLiteral("direction"), direction}};
    if (version >= 2)
        m[QStringLiteral("visible")] = visible;
    if (version >= 11)
        m[QStringLiteral("multiplex")] = 0;
    return m;
}

inline QVariantMap analogRow(const QString& name, const QString& channel = QStringLiteral("1"), int version = 33)
{
    QVariantMap m{{QStringLiteral("Bezeichnung"), name}, {QStringLiteral("adc_channel"), channel},
                  {QStringLiteral("direction"), QStringLiteral("PD_IN")}};
    if (version >= 2)
        m[QStringLiteral("visible")] = -1;
    if (version >= 13)
        m[QStringLiteral("Toleranz")] = 10;
    return m;
}

} // namespace kivtest
