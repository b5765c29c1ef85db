// The menu command that chooses the factory store takes only a store that passes the check.
#include "factorydb/factorydb_services.h"
#include "windows/main/menu_actions.h"
#include "tests/factorydb/factory_fixture.h"

using namespace kivtest::factory;
using kiv::menu::toolPort;

namespace {

// Drives the menu's store chooser with the real structure check behind it, while lambdas replace
// the file dialog, the configuration write and the caption refresh. The fixture swaps these in
// through the process-wide tool port and puts the saved port back afterwards.
class MenuChoosesFactoryStore : public FactoryStoreTest {
protected:
    void SetUp() override
    {
        FactoryStoreTest::SetUp();
        // The copy has to be taken before the members are overwritten, because TearDown assigns it
        // back as a whole.
        saved = toolPort();
        toolPort().checkWerksdatenbank = [](const QString& p) { return DB_ADO_Check_Werksdatenbank(p).toInt(); };
        toolPort().saveConfig = [](const QString&) { return 0; };
        toolPort().refreshCaption = [] {};
    }
    void TearDown() override
    {
        toolPort() = saved;
        FactoryStoreTest::TearDown();
    }
    kiv::menu::ToolPort saved;
};

TEST_P(MenuChoosesFactoryStore, AGoodStoreIsTakenAndOneWithoutArticlesRefused)
{
    const QString good = kiv::factorydb::store::StoreSpec::fromSetting(store.setting()).target;
    toolPort().openFile = [&](const kiv::menu::FileChoice&) { return std::optional<QString>(good); };
    QString path = "/alt.mdb";
    int16_t ok = 0;
    kiv::menu::chooseWerksdatenbank(path, ok);
    EXPECT_EQ(path, good);
    EXPECT_EQ(ok, -1);
    EXPECT_TRUE(boxes().empty());

    // The same file stays in place and lacks just one table, so the refusal comes from its
    // structure. Path and ok are reset first, or the results of the accepted call could pass for
    // those of this one.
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
