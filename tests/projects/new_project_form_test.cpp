// The new-project dialog's state without its window: loading, the drawing-number filter as
// the boxes are typed, the product box's questions and the save-as presets.
#include "tests/projects/new_project_rig.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projects/newproject/project_name_form.h"
#include "projects/project_windows.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_eagle.h"

using kiv::newproject::ProjectNameForm;
namespace P = kiv::prompt;

namespace {

class NewProjectForm : public kivtest::NewProjectRig {
protected:
    void SetUp() override
    {
        NewProjectRig::SetUp();
        makeThreeProducts();
        gZNR = QStringLiteral("1.123.456.01");
        gProduct_Index = 2; // Noxil_V2 in listing order
    }
    void load()
    {
        f.Form_Load();
        f.Form_Activate();
    }
    void type(int box, const QString& text)
    {
        f.c.tbZNR[size_t(box)] = text;
        f.tbZNR_KeyUp(box, text.isEmpty() ? 8 : text.back().toUpper().unicode());
    }
    QStringList listed() const
    {
        QStringList out;
        for (const auto& e : f.c.listProducts)
            out << e.text.section(u'\t', 0, 0);
        return out;
    }
    ProjectNameForm f;
};

} // namespace

TEST_F(NewProjectForm, LoadingListsProductsFillsBoxesAndThePrefix)
{
    load();
    EXPECT_EQ(gProjectNameOpen, 1);
    EXPECT_EQ(f.c.cbProdukte, (QStringList{"Brava_B", "Kestra", "Noxil_V2"}));
    EXPECT_EQ(f.c.productIndex, 2);
    EXPECT_EQ(f.c.tbZNR, (std::array<QString, 3>{"123", "456", "01"}));
    EXPECT_EQ(f.c.cbRevision, (QStringList{"A", "B"}));
    EXPECT_EQ(f.c.revisionText(), "B");
    EXPECT_EQ(f.c.lbIODEF, "Noxil_B_");
    EXPECT_FALSE(f.c.pbVisible);
    EXPECT_TRUE(f.c.listVisible);
    EXPECT_TRUE(f.c.controlsEnabled);
    // the last number matches alone: selected, the product kept, not counted as chosen
    EXPECT_EQ(listed(), QStringList{"1.123.456.01"});
    EXPECT_EQ(f.c.listIndex, 0);
    EXPECT_EQ(gZNR_Index, 0);
    EXPECT_FALSE(f.drawingNumberChosen);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(f.c.tbFolder, root);
    f.Form_Unload();
    EXPECT_EQ(gProjectNameOpen, 0);
}

TEST_F(NewProjectForm, EachProductsNumbersAreReadWithItsOwnVersionWhateverProjectIsOpen)
{
    struct C { const char* openVersion; };
    for (const C& c : {C{""}, C{"28"}, C{"35"}}) {
        SCOPED_TRACE(c.openVersion);
        kivtest::clearPromptHistory();
        gMCU_HW_DEF.DB_Version = c.openVersion;
        ProjectNameForm g;
        g.Form_Load();
        g.Form_Activate();
        ASSERT_EQ(gProduct_List.size(), 3u);
        EXPECT_EQ(gProduct_List[2].ZNR_List.size(), 2u);
        EXPECT_EQ(gProduct_List[2].ZNR_List[1].ZNR, "1.123.457.01");
        EXPECT_EQ(gMCU_HW_DEF.DB_Version, c.openVersion) << "the open project's version stays";
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
        g.Form_Unload();
    }
}

TEST_F(NewProjectForm, TypingFiltersAndEditingAnEarlierBoxEmptiesTheLaterOnes)
{
    load();
    type(0, "12");
    EXPECT_EQ(f.c.tbZNR[1], "");
    EXPECT_EQ(f.c.tbZNR[2], "");
    EXPECT_EQ(listed(), (QStringList{"1.123.456.01", "1.123.457.01"}));
    type(0, "123");
    EXPECT_EQ(listed(), (QStringList{"1.123.456.01", "1.123.457.01"}));
    type(1, "457");
    EXPECT_EQ(listed(), QStringList{"1.123.457.01"});
    EXPECT_EQ(gZNR_Index, 1);
    EXPECT_EQ(gZNR, "1.123.457.01");
    EXPECT_TRUE(f.drawingNumberChosen);
    // box 0 edited after box 1: boxes 1 and 2 emptied, the filter starts again
    f.c.tbZNR[2] = "01";
    type(0, "23");
    EXPECT_EQ(f.c.tbZNR[1], "");
    EXPECT_EQ(f.c.tbZNR[2], "");
    EXPECT_EQ(listed(), QStringList{"1.234.100.02"});
    // the single match switched the product without the manual-change question
    EXPECT_EQ(gProduct_Index, 0);
    EXPECT_EQ(f.c.lbIODEF, "Brava_C_");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    // keys that do not edit do nothing
    f.c.tbZNR[1] = "9";
    f.tbZNR_KeyUp(0, 37);
    EXPECT_EQ(f.c.tbZNR[1], "9");
}

TEST_F(NewProjectForm, AManualProductChangeIsAskedOnceAndNoUndoesIt)
{
    load();
    answers = {P::No};
    f.c.productIndex = 0;
    f.cbProdukte_Click();
    EXPECT_EQ(f.c.productIndex, 2);
    EXPECT_EQ(gProduct_Index, 2);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("cbProdukte: You changed the product"));
    answers = {P::Yes};
    f.c.productIndex = 0;
    f.cbProdukte_Click();
    EXPECT_EQ(gProduct_Index, 0);
    EXPECT_EQ(f.c.tbZNR, (std::array<QString, 3>{"234", "100", "02"}));
    EXPECT_EQ(f.c.tbProjectName, "");
    f.c.productIndex = 1;
    f.cbProdukte_Click();
    EXPECT_EQ(gProduct_Index, 1);
    EXPECT_EQ(boxes().size(), 2) << "asked once only";
}

TEST_F(NewProjectForm, InCopyModeAProductChangeAsksAndRemembersThePreviousProduct)
{
    load();
    f.presetSaveAs("Save project as...", "test");
    EXPECT_EQ(f.CopyProject, 1);
    EXPECT_EQ(f.c.tbProjectName, "test");
    EXPECT_TRUE(f.c.selectAllName);
    answers = {P::No};
    f.c.productIndex = 1;
    f.cbProdukte_Click();
    EXPECT_EQ(f.previousProductIndex, "-1") << "No keeps the product";
    EXPECT_EQ(gProduct_Index, 2);
    answers = {P::Yes};
    f.c.productIndex = 1;
    f.cbProdukte_Click();
    EXPECT_EQ(f.previousProductIndex, "2");
    EXPECT_EQ(gProduct_Index, 1);
    EXPECT_EQ(f.c.tbProjectName, "test") << "the name stays in copy mode";
    for (const QString& b : boxes())
        EXPECT_TRUE(b.startsWith("cbProdukte: Would you really like to change the product?")) << b.toStdString();
}

TEST_F(NewProjectForm, BadNumbersAreReportedOnEveryRunAndProductsWithoutNumbersStaySelectable)
{
    makeProduct("Zeta", "HCS08", "A", {{"1.777.1", "T9", "three parts"}});
    makeProduct("Empty", "HCS08", "D", {});
    load();
    // Brava_B, Empty, Kestra, Noxil_V2, Zeta
    const auto count1677 = [this] { return boxes().filter("Update_ZNR_List: Error in drawing number").size(); };
    const int first = count1677();
    EXPECT_GE(first, 1);
    type(0, "7");
    EXPECT_EQ(count1677(), first + 1);
    EXPECT_FALSE(listed().contains("1.777.1"));
    kivtest::clearPromptHistory();
    f.c.productIndex = 1;
    f.cbProdukte_Click();
    EXPECT_EQ(gProduct_Index, 1);
    EXPECT_EQ(f.c.lbIODEF, "Empty_D_");
    // the box says the product's database in the data folder lists no drawing numbers
    EXPECT_EQ(boxes().filter("cbProdukte_Click: Error: At list entry Empty has no drawing numbers: the product database '"
                             + data + "/IO_DEF_Empty.MDB' lists none (table ZNR_TNR_DEF).")
                  .size(),
              1)
        << boxes().join("\n").toStdString();
}

TEST_F(NewProjectForm, NoProductsSaysSoAndLeavesThePrefixEmpty)
{
    for (const QString& n : QDir(data).entryList({"IO_DEF_*"}, QDir::Files))
        QFile::remove(data + "/" + n);
    load();
    EXPECT_EQ(f.c.productText, "No products found!");
    EXPECT_EQ(f.c.lbIODEF, "");
    EXPECT_EQ(boxes(), QStringList{"frmProjectName: No products found! Check folder '" + data + "'."});
}

TEST_F(NewProjectForm, EagleChoiceIsHiddenWithOneInstallationAndAMissingProgramIsNotSaved)
{
    gEagleInstallations = {{dir.file("eagle7"), "EAGLE 7", 7, 0}};
    gEagleInstallCount = 1;
    load();
    EXPECT_FALSE(f.c.eagleVisible);
    ProjectNameForm g;
    gEagleInstallations.push_back({dir.file("eagle6"), "EAGLE 6", 6, 0});
    gEagleInstallCount = 2;
    QStringList saved;
    auto s = kiv::newproject::newProjectServicePort();
    s.saveSetting = [&saved](const QString& k) { saved << k; return int16_t(0); };
    kiv::newproject::setNewProjectServicePort(s);
    g.Form_Load();
    EXPECT_TRUE(g.c.eagleVisible);
    EXPECT_EQ(g.c.cbeagle, (QStringList{"EAGLE 7", "EAGLE 6"}));
    g.c.eagleIndex = 1;
    g.cbeagle_Click();
    EXPECT_EQ(gEaglePath, dir.file("eagle6"));
    EXPECT_EQ(gEagleVersionSet, 6);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(lastOf(boxes()), "opEagle: The file '" + dir.file("eagle6") + "' doesn't exist!");
    QFile e(dir.file("eagle6"));
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    g.cbeagle_Click();
    EXPECT_EQ(saved, (QStringList{"EaglePath", "EagleVersionSet"}));
}

TEST_F(NewProjectForm, LoadingClosesTheRunningEagleOfTheGraphWindow)
{
    gEagleActive = -1;
    QStringList calls;
    auto s = kiv::newproject::newProjectServicePort();
    s.graphWindowLoaded = [] { return true; };
    s.setCloseEagleEnabled = [&calls](bool on) { calls << (on ? "enable" : "disable"); };
    s.closeEagle = [&calls](std::function<void(int16_t)> done) {
        calls << "close";
        done(0);
        return int16_t(3);
    };
    s.eagleCleanup = [&calls] { calls << "cleanup"; return int16_t(6); };
    kiv::newproject::setNewProjectServicePort(s);
    f.Form_Load();
    EXPECT_EQ(calls, (QStringList{"disable", "close", "cleanup", "enable"}));
}
