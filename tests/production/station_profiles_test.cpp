// The named stations of the tests: what each one gives after its start, and that the reset
// takes all of it back.
#include "can/can_globals.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "platform/state/reset_registry.h"
#include "production/station/production_station.h"
#include "records/production_globals.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"
#include "tests/common/test_paths.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace kivtest::profiles;

// The reset runs on both sides of a test: before it, so that globals left by other tests cannot
// satisfy a check, and after it, so that the station does not leak into the next one. The stations
// of one test share the directory.
class StationProfiles : public ::testing::Test {
protected:
    void SetUp() override { kivtest::resetAllState(); }
    void TearDown() override { kivtest::resetAllState(); }
    kivtest::ScratchDir dir;
};

TEST_F(StationProfiles, AVaStationHoldsTheArticleAndItsPartFromTheStoresAndTheOrderFromTheCache)
{
    const ProductionProfile st = productionStationVa(dir.path(), sequencerVaOrder());
    // The checks below read globals that the load fills; without a loaded article they would fail
    // one by one and hide the cause, so the test stops here with the station's own error.
    ASSERT_TRUE(st.loaded()) << st.error.toStdString();
    EXPECT_EQ(gFA_Mode, 0);
    EXPECT_EQ(gLngId, 1);
    EXPECT_EQ(gVA.Auftrag.ANR, "VA261234");
    EXPECT_EQ(gVA.Auftrag.MENG, 5);
    EXPECT_EQ(gVA.Auftrag.Auftrag_OK, 1);
    EXPECT_EQ(gVA.Auftrag.MNR, "VA500000");
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500000");
    EXPECT_EQ(gVA.Teilenummer, "100000");
    EXPECT_EQ(gVA.Bootloader_ID, "1F123450");
    EXPECT_EQ(gVA.Programm_Baudrate, 4);
    EXPECT_EQ(gVA.Programm_Disable, 1);
    EXPECT_EQ(gVA.Programmed_Count, 3) << "the runs of the order in the log store";
    EXPECT_EQ(productionStation().gHWVersionList, QStringList{"A"});
    // Both records are filled in this mode. gVA holds the article's own settings, for example baud
    // rate 4 and a bootloader ID as text, while gFA holds those of the underlying part: baud rate
    // 5 and a numeric ID. The differing values show that neither record overwrites the other.
    EXPECT_EQ(gFA.Teilenummer, "100000");
    EXPECT_EQ(gFA.Bezeichnung, "Platine 0");
    EXPECT_EQ(gFA.Bootloader_ID, 0x1FFFFFF0);
    EXPECT_EQ(gFA.Baudrate, 5);
    EXPECT_EQ(gFA.Geraetetypnummer, 3);
    // The globals hold a store setting, meaning the backend prefix followed by the file, and not
    // the bare path.
    EXPECT_EQ(gWerksdatenbank_Path, "sqlite:" + st.factoryFile);
    EXPECT_EQ(gLogdatenbank_Path, "sqlite:" + st.logFile);
}

TEST_F(StationProfiles, AnFaStationTakesTheOrderIntoTheFactoryDataAndCountsItsLoggedModules)
{
    const ProductionProfile st = productionStationFa(dir.path(), sequencerFaOrder());
    ASSERT_TRUE(st.loaded()) << st.error.toStdString();
    EXPECT_EQ(gFA_Mode, 1);
    EXPECT_EQ(gFA.Fertigungsauftrag, "FA250001");
    EXPECT_EQ(gFA.Stueck, 4);
    // No module of this order is in the log yet, so the count is 0 although the order asks for 4
    // pieces.
    EXPECT_EQ(gFA.Stueck_Geloggt, 0);
    EXPECT_EQ(gFA.Teilenummer, "100000");
    EXPECT_EQ(gFA.Bezeichnung, "Platine 0") << "the factory store's name, not the order's short text";
    EXPECT_EQ(gFA.Geraetetypnummer, 3);
}

TEST_F(StationProfiles, AnArticleTheLoadRefusesLeavesTheStationWithoutIt)
{
    // Each entry is the good article with one field changed, so the refusal can have just that one
    // cause.
    const std::pair<const char*, Row> articles[] = {
        {"part not in the factory store", merged(sequencerArticle(), {{"Teilenummer", "199999"}})},
        {"no hardware version", merged(sequencerArticle(), {{"HW_Version", ""}})},
    };
    for (const auto& [name, article] : articles) {
        SCOPED_TRACE(name);
        // The second pass must not find the first one's globals, so the state is reset inside the
        // loop as well as in SetUp.
        kivtest::resetAllState();
        Order o = sequencerVaOrder();
        o.article = article;
        const ProductionProfile st = productionStationVa(dir.path(), o);
        // The lookup still succeeds, because the article itself exists; it is the load that
        // refuses it. Checking both statuses keeps a failed lookup from passing as the expected
        // refusal.
        EXPECT_EQ(st.lookUp, 0) << st.error.toStdString();
        EXPECT_NE(st.load, 0);
        EXPECT_FALSE(st.loaded());
        EXPECT_FALSE(st.error.isEmpty());
    }
}

TEST_F(StationProfiles, AFlasherStationReadsItsSettingsFileAtStart)
{
    struct Case {
        const char* settings;
        int16_t lngId, canInterface, blMsgType;
        int32_t bootloaderId;
    };
    // The empty settings text shows the defaults. In the second case the bootloader ID 6X0 comes
    // out as 0x600, the X counting as 0, and the message type changes from the default 2 to 0.
    const Case cases[] = {
        {"", 1, 5, 2, 0x1FFFFFF0},
        {"[LngPtnr]\r\nLngId=2\r\n[Flasher]\r\nCanInterface=8\r\nBootloaderID=6X0\r\nBootloaderIDExt=0\r\n", 2, 8, 0, 0x600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        kivtest::resetAllState();
        const FlasherStation st = flasherStation(dir.path(), c.settings);
        // The settings file has to lie in the test's own directory, or the values below could come
        // from some other file.
        EXPECT_EQ(QFileInfo(st.settingsFile).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_EQ(gLngId, c.lngId);
        EXPECT_EQ(gCanInterface, c.canInterface);
        EXPECT_EQ(gBootloaderID, c.bootloaderId);
        EXPECT_EQ(gBlMsgType, c.blMsgType);
    }
}

TEST_F(StationProfiles, AnEditorStationHasTheProjectItsNewProjectDialogMadeOpen)
{
    // The history is emptied first, so that whatever the loop below finds was raised while the
    // project was being made.
    kivtest::clearPromptHistory();
    const EditorStation st = editorWithProject(dir.path());
    // Creating the project should ask nothing. Each prompt becomes a failure of its own with title
    // and text, which says more than a wrong count would.
    for (const auto& r : kivtest::promptHistory())
        ADD_FAILURE() << r.title.toStdString() << ": " << r.text.toStdString();
    EXPECT_EQ(st.opened, 0);
    EXPECT_TRUE(gProjectOpen);
    EXPECT_EQ(QFileInfo(st.settingsFile).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(gDataPath, dir.file("DATA")) << "the editors look for the product there";
    EXPECT_EQ(st.dataFolder, gDataPath);
    // Stops the test if the list is empty, because the next line reads its first element.
    ASSERT_EQ(gProduct_Count, 1) << "the product list read from the data folder";
    EXPECT_EQ(gProduct_List[0].Product_Name, "TEST");
    EXPECT_EQ(gProduct_Index, 0);
    EXPECT_EQ(st.projectName, "TEST_A_proj");
    EXPECT_EQ(gProjectName, st.projectName);
    EXPECT_EQ(st.project, dir.file("Quadrel/projects/TEST_A_proj"));
    EXPECT_EQ(gProjectFolder, st.project);
    // Covers the two databases and the files expected inside the project folder. EXPECT lets the
    // loop go on after a file that is absent, so one run names all of them.
    for (const QString& f : {st.canDb, st.ioDb, st.project + "/TEST_A_proj.sch", st.project + "/src/graph_code.c",
                             st.project + "/obj/project.lib", st.project + "/prm/Project.prm",
                             st.project + "/compiler_linker.txt"})
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    EXPECT_EQ(gMcuFamilyIndex, 4) << "the product's controller";
    EXPECT_EQ(gCANDP_DB_Version, "11");
    EXPECT_EQ(gMCU_HW_DEF.DB_Version, "33");
    EXPECT_EQ(gProjectLibVersion, 40);
    EXPECT_EQ(gMCU_HW_DEF.Project_ZNR, "1.100.200.01");
}

TEST_F(StationProfiles, TheResetTakesBackWhatEveryStationSet)
{
    // The starts are wrapped in functions so that each station is set up inside the loop, after
    // the previous one was reset, and not while this table is being built.
    const std::pair<const char*, std::function<void()>> stations[] = {
        {"flasher", [this] { flasherStation(dir.path(), "[LngPtnr]\r\nLngId=2\r\n"); }},
        {"VA", [this] { productionStationVa(dir.path(), sequencerVaOrder()); }},
        {"FA", [this] { productionStationFa(dir.path(), sequencerFaOrder()); }},
        {"editor", [this] { editorWithProject(dir.path()); }},
    };
    for (const auto& [name, start] : stations) {
        SCOPED_TRACE(name);
        start();
        kivtest::resetAllState();
        // Not every registered reset brings a check of its defaults, so those without one are
        // skipped. The direct checks below cover the main globals whether or not a registered
        // check looks at them.
        for (const kiv::state::RegisteredReset& r : kiv::state::registeredResets()) {
            if (r.atDefaults)
                EXPECT_TRUE(r.atDefaults()) << r.name;
        }
        // The stations run with language 1 or 2, so a 0 here can only come from the reset.
        EXPECT_EQ(gLngId, 0);
        EXPECT_TRUE(gVA.VA_Artikelnummer.isEmpty());
        EXPECT_TRUE(gFA.Teilenummer.isEmpty());
        EXPECT_TRUE(gWerksdatenbank_Path.isEmpty());
        EXPECT_TRUE(gAppPath.isEmpty());
        EXPECT_TRUE(gDataPath.isEmpty());
        EXPECT_TRUE(gProjectFolder.isEmpty());
        EXPECT_FALSE(gProjectOpen);
        EXPECT_EQ(gProduct_Count, 0);
    }
}

} // namespace
