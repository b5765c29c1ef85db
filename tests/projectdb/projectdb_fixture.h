// Project database tests: a scratch folder with databases made from the column catalogue,
// every box answered and recorded, the shared variables reset, texts in English.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/jet_reader.h"
#include "projectdb/project_db.h"
#include "projectdb/project_load.h"
#include "projectdb/project_recordsets.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/raw_sql.h"
#include "tests/common/test_paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QVariant>
#include <gtest/gtest.h>

namespace kivtest {

inline QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

class ProjectDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A database of that kind and version at folder/name; returns its path.
    QString makeDb(kiv::db::DbKind kind, int version, const QString& name, const kiv::db::CreateOptions& o = {});
    // A project folder with CAN_DP.mdb and IO_DEF_TEST.MDB of the given versions.
    QString makeProject(int ioVersion, int canVersion = 11, const kiv::db::CreateOptions& ioOptions = {},
                        const kiv::db::CreateOptions& canOptions = {});
    // Boxes shown so far as "title: text".
    QStringList boxes() const;

    ScratchDir dir;
};

} // namespace kivtest
