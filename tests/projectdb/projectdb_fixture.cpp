/*
 * Brings the process-wide state to a known condition around each test and builds scratch databases
 * for it. SetUp resets the shared variables, installs a single product and language 2, then clears
 * the prompt history before it sets the handler, so boxes() sees just what the test itself caused.
 * makeProject calls makeDb twice inside the scratch folder and returns the folder, not a file.
 */
#include "tests/projectdb/projectdb_fixture.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles_low.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>

namespace kivtest {

void ProjectDbTest::SetUp()
{
    kiv::projectdb::resetProjectDbGlobals();
    kiv::shell::resetShellGlobals();
    kiv::shell::fillMcuFamilyNames();
    kiv::db::setJetReader(nullptr);
    kivtest::clearProcedureError();
    gErrorHandlersOn = true;
    kivtest::profiles::language(2);
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_TEST.MDB"), .Product_Name = QStringLiteral("TEST"), .ZNR_List = {}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    kivtest::clearPromptHistory();
    // Each prompt gets its default answer at once, so no test waits for a user.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
}

void ProjectDbTest::TearDown()
{
    kiv::prompt::clearScriptedHandler();
    kiv::projectdb::resetProjectDbGlobals();
    kiv::shell::resetShellGlobals();
    kiv::db::setJetReader(nullptr);
    gLngId = 0;
}

QString ProjectDbTest::makeDb(kiv::db::DbKind kind, int version, const QString& name, const kiv::db::CreateOptions& o)
{
    const QString path = dir.file(name);
    // The name may hold a subfolder, as in project/CAN_DP.mdb, which must exist before the
    // database is created.
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    // A failed creation marks the test as failed but still returns the path.
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(path, kind, version, error, o)) << error.toStdString();
    return path;
}

QString ProjectDbTest::makeProject(int ioVersion, int canVersion, const kiv::db::CreateOptions& ioOptions,
                                   const kiv::db::CreateOptions& canOptions)
{
    makeDb(kiv::db::DbKind::CanDp, canVersion, QStringLiteral("project/CAN_DP.mdb"), canOptions);
    makeDb(kiv::db::DbKind::IoDef, ioVersion, QStringLiteral("project/IO_DEF_TEST.MDB"), ioOptions);
    return dir.file(QStringLiteral("project"));
}

QStringList ProjectDbTest::boxes() const
{
    QStringList out;
    for (const auto& r : kivtest::promptHistory())
        out << r.title + QStringLiteral(": ") + r.text;
    return out;
}

} // namespace kivtest
