// A fresh factory store per test on each back-end, the globals reset, boxes scripted and
// recorded, and every recorded text checked for the store's password.
#pragma once

#include "factorydb/factorydb_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/store_kit.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace kivtest::factory {

// Gives each test a newly created store on the back-end named by its parameter and a known set of
// globals around it. SetUp resets settings and globals, pins clock and station, installs a box
// handler that gives the default answer, then creates the store and publishes its setting in
// gWerksdatenbank_Path for the code under test. Tests fill the store through insert and run and
// read the recorded boxes. TearDown searches those boxes for the password before it clears them.
class FactoryStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::factorydb::resetFactorydbGlobals();
        gErrorHandlersOn = true;
        installFixedClockAndStation();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        QString err;
        ASSERT_TRUE(store.create(GetParam(), dir, QStringLiteral("factory"), err)) << err.toStdString();
        // Reached only after a successful create, because a failed ASSERT returns from SetUp.
        gWerksdatenbank_Path = store.setting();
    }
    void TearDown() override
    {
        // An empty secret is skipped, since every string contains the empty string and each box
        // would fail.
        if (!store.secret().isEmpty())
            for (const auto& r : kivtest::promptHistory())
                EXPECT_FALSE(r.text.contains(store.secret()) || r.title.contains(store.secret()))
                    << "password shown in a box";
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        restoreClockAndStation();
        gErrorHandlersOn = false;
    }
    const std::vector<kiv::prompt::Request>& boxes() const { return kivtest::promptHistory(); }
    void insert(const QString& table, const QVariantMap& values)
    {
        QString err;
        // A failure here leaves only this helper; the calling test runs on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(store.insert(table, values, err)) << err.toStdString();
    }
    void run(const QString& sql)
    {
        QString err;
        ASSERT_TRUE(store.run(sql, err)) << err.toStdString();
    }
    bool isSqliteFile() const { return GetParam() != Backend::OdbcPostgres; }

    ScratchDir dir;
    TestStore store;
};

inline std::string paramName(const ::testing::TestParamInfo<Backend>& i) { return backendName(i.param); }

#define KIV_ALL_BACKENDS(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                              \
                             ::testing::Values(kivtest::factory::Backend::Sqlite,                         \
                                               kivtest::factory::Backend::OdbcSqlite,                     \
                                               kivtest::factory::Backend::OdbcPostgres),                  \
                             kivtest::factory::paramName)

} // namespace kivtest::factory
