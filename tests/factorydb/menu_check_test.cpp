// The menu command that chooses the factory store takes only a store that passes the check.
#include "factorydb/factorydb_services.h"
#include "shell/main/menu_actions.h"
#include "tests/factorydb/factory_fixture.h"

using namespace kivtest::factory;
using kiv::menu::toolHost;

namespace {

class MenuChoosesFactoryStore : public FactoryStoreTest {
protected:
    void SetUp() override
    {
        FactoryStoreTest::SetUp();
        saved = toolHost();
        toolHost().checkWerksdatenbank = [](const QString& p) { return DB_ADO_Check_Werksdatenbank(p).toInt(); };
        toolHost().saveConfig = [](const QString&) { return 0; };
        toolHost().refreshCaption = [] {};
    }
    void TearDown() override
    {
        toolHost() = saved;
        FactoryStoreTest::TearDown();
    }
    kiv::menu::ToolHost saved;
};

TEST_P(MenuChoosesFactoryStore, AGoodStoreIsTakenAndOneWithoutArticlesRefused)
{
    const QString good = kiv::factorydb::store::StoreSpec::fromSetting(store.setting()).target;
    toolHost().openFile = [&](const kiv::menu::FileChoice&) { return std::optional<QString>(good); };
    QString path = "/alt.mdb";
    int16_t ok = 0;
    kiv::menu::chooseWerksdatenbank(path, ok);
    EXPECT_EQ(path, good);
    EXPECT_EQ(ok, -1);
    EXPECT_TRUE(boxes().empty());

    run("DROP TABLE \"Verkaufsartikel\"");
    ok = 0;
    path = "/alt.mdb";
    kiv::menu::chooseWerksdatenbank(path, ok);
    EXPECT_EQ(path, "/alt.mdb");
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Werksdatenbank ist falsch. Sie hat nicht die erwartete Struktur!");
}

INSTANTIATE_TEST_SUITE_P(Backends, MenuChoosesFactoryStore, ::testing::Values(Backend::Sqlite), paramName);

} // namespace
