// A throw-away ERP on the PostgreSQL test server: one database per test with the schema
// infor and the ERP stand-in tables, dropped at the end.
#pragma once

#include "tests/factorydb/store_kit.h"

#include <QString>
#include <QVariantMap>

namespace kivtest::factory {

class TestErp {
public:
    TestErp() = default;
    ~TestErp();
    TestErp(const TestErp&) = delete;
    TestErp& operator=(const TestErp&) = delete;

    bool create(QString& error);
    // odbc: setting without the password; the password goes separately (as ErpPassword).
    const QString& setting() const { return m_setting; }
    const QString& password() const { return m_password; }
    // The setting with the password, for the kit's own writes.
    QString fullSetting() const;
    // Inserts one row into infor.<table> (lower-case names, as the ERP resolves them).
    bool insert(const QString& table, const QVariantMap& values, QString& error);

private:
    QString m_database;
    QString m_admin;
    QString m_setting;
    QString m_password;
};

} // namespace kivtest::factory
