// The OK handler of the new-project dialog over its seams: the checks, new projects and the
// save-as copy's steps, with every step made to fail in turn.
#include "tests/projects/new_project_rig.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projects/newproject/project_name_form.h"
#include "projects/project_windows.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "tests/common/project_templates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using kiv::newproject::Focus;
using kiv::newproject::ProjectNameForm;
namespace P = kiv::prompt;

namespace {

// Runs OKButton_Click of the new-project dialog against real scratch folders, with the project
// services replaced by fakes that log their calls. SetUp loads the form with Noxil_V2 chosen, and
// a test then either creates a new project or calls openOldProject to turn the form to save-as.
// The fakes and the wrapped file functions read failAt when they are called, so a test can pick
// the failing step after SetUp. Outcomes are checked in the folder tree, in the project globals,
// which must keep their old values when a step before the take-over fails, and in the recorded
// calls, boxes and opened projects.
class ProjectCreate : public kivtest::NewProjectRig {
protected:
    void SetUp() override
    {
        NewProjectRig::SetUp();
        makeThreeProducts();
        gZNR = QStringLiteral("1.123.456.01");
        gProduct_Index = 2; // Noxil_V2
        gMcuFamilyIndex = 2;
        // The setter takes a whole port, so the current one is read first and only some members
        // are exchanged; the rest stay as the rig left them.
        kiv::newproject::NewProjectServicePort s = kiv::newproject::newProjectServicePort();
        s.copyProjectFiles = [this](const QString& folder, uint8_t mode, bool changed, bool chosen) {
            calls << QStringLiteral("copy %1 %2 %3").arg(mode).arg(changed).arg(chosen);
            // Mode 0 stands in for the files of a new project. The schematic is named from
            // gProjectName, so the handler must have set that global before this call. The files
            // are written even when the step is to fail, which gives the clean-up something to
            // remove.
            if (mode == 0) {
                QDir().mkpath(folder + "/src");
                kivtest::writeCp1252Lines(folder + "/" + gProjectName + ".sch", {"schematic"});
            }
            return failAt == "8" || failAt == "15" ? int16_t(4) : int16_t(0);
        };
        s.backupRestoreIoArrays = [this](int16_t mode) {
            calls << QStringLiteral("backup %1").arg(mode);
            return int16_t(0);
        };
        s.createVariant = [this](const QString& db, const QString& sums, const QString& number, const QString& rev) {
            calls << "variant " + QFileInfo(db).fileName() + " " + number + " " + rev;
            checksums = sums;
            return failAt == "16.2" ? int16_t(3) : int16_t(0);
        };
        s.takeOverUserData = [this](const QString& db) {
            calls << "takeover " + QFileInfo(db).fileName();
            return failAt == "16.3" ? int16_t(3) : int16_t(0);
        };
        kiv::newproject::setNewProjectServicePort(s);
        kiv::newproject::NewProjectFilePort files = kiv::newproject::fileSystemProjectFiles();
        const auto copyFolder = files.copyFolder;
        files.copyFolder = [this, copyFolder](const QString& from, const QString& to) {
            if (failAt != "11")
                return copyFolder(from, to);
            // Leaves a half-made target behind before failing, so the test can tell whether the
            // handler removes a partial copy.
            QDir().mkpath(to);
            kivtest::writeCp1252Lines(to + "/half.txt", {"half"});
            return false;
        };
        const auto copyFile = files.copyFile;
        files.copyFile = [this, copyFile](const QString& from, const QString& to) {
            return failAt == "14" ? false : copyFile(from, to);
        };
        const auto md5 = kiv::newproject::newProjectServicePort().fileMd5;
        // Read again after the first set, so that the fakes installed above stay in the port.
        auto s2 = kiv::newproject::newProjectServicePort();
        s2.fileMd5 = [this, md5](const QString& path, QString& digest) {
            // Only user_code.h fails, so the checksum run can break off after a file has already
            // been handled.
            if (failAt == "16.1" && path.endsWith("user_code.h"))
                return int16_t(6);
            return md5(path, digest);
        };
        kiv::newproject::setNewProjectServicePort(s2);
        kiv::newproject::setNewProjectFilePort(files);

        f.unload = [this] { ++unloads; };
        f.Form_Load();
        f.Form_Activate();
        // Boxes shown while loading are dropped; the tests count only those raised afterwards.
        kivtest::clearPromptHistory();
    }
    // An open project Noxil_B_old with its schematic, symbol file, build outputs and database.
    void openOldProject()
    {
        // Ten small files and the database make the 11 entries that later tests expect to find
        // untouched.
        old = root + "/Noxil_B_old";
        for (const char* n : {"Noxil_B_old.sch", "Noxil_B_old.sym", "Noxil_B_old.mss", "Noxil_B_old.log",
                              "Noxil_B_old.s19", "Noxil_B_old.s1x", "user_code.c", "user_code.h", "compiler_linker.txt",
                              "src/graph_code.c"})
            ASSERT_TRUE(kivtest::writeCp1252Lines(old + "/" + n, {QString::fromLatin1(n)}));
        // QFile::copy refuses to overwrite, and the looping tests call this helper more than once.
        QFile::remove(old + "/IO_DEF_Noxil_V2.MDB");
        ASSERT_TRUE(QFile::copy(data + "/IO_DEF_Noxil_V2.MDB", old + "/IO_DEF_Noxil_V2.MDB"));
        // The text 'mine' marks this database, so a copy of it can be told from a fresh template.
        sql(old + "/IO_DEF_Noxil_V2.MDB", "UPDATE MCU_HW_DEF SET Project_User_Text='mine'");
        gProjectFolder = old;
        gProjectName = "Noxil_B_old";
        gProjectOpen = true;
        f.presetSaveAs("Save project as...", "copy");
    }
    void chooseProduct(int index, int answer = P::Yes)
    {
        // The answer must be ready before the click, because the handler asks its question at
        // once.
        answers = {answer};
        f.c.productIndex = index;
        f.cbProdukte_Click();
    }
    // The prefix follows the chosen product and revision, "Noxil_B_" for example, so this path is
    // valid only for the current choice.
    QString made() const { return root + "/" + f.c.lbIODEF + "copy"; }

    ProjectNameForm f;
    // failAt names the step to fail: 8 and 15 in copyProjectFiles, 11 in copyFolder, 14 in
    // copyFile, 16.1 in fileMd5, 16.2 in createVariant, 16.3 in takeOverUserData. Empty lets them
    // all go through.
    QString failAt, old, checksums;
    QStringList calls;
    int unloads = 0;
};

} // namespace

TEST_F(ProjectCreate, BadNamesAreRefusedAndNothingIsCreated)
{
    struct C { const char* name; const char* box; };
    const C cases[] = {
        {"", "OKButton: Insert a project name!"},
        {"   ", "OKButton: Insert a project name!"},
        {"../x", "OKButton: The project name must not hold any of"},
        {"a/b", "OKButton: The project name must not hold any of"},
        {"..", "OKButton: The project name must not hold any of"},
        {"a\\b", "OKButton: The project name must not hold any of"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        kivtest::clearPromptHistory();
        f.c.tbProjectName = c.name;
        f.OKButton_Click();
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].startsWith(c.box)) << boxes()[0].toStdString();
        EXPECT_EQ(f.c.focus, Focus::tbProjectName);
        EXPECT_TRUE(f.c.okEnabled);
        EXPECT_EQ(unloads, 0);
        // Besides the empty root, the scratch directory is checked for x, since "../x" could lead
        // out of the root.
        EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
    }
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ProjectCreate, OtherChecksNameTheirControlAndKeepTheEntries)
{
    f.c.tbProjectName = "t";
    f.c.tbFolder = root + "/missing";
    f.OKButton_Click();
    EXPECT_EQ(lastOf(boxes()), "OKButton: The folder '" + root + "/missing' does not exist!");
    EXPECT_EQ(f.c.focus, Focus::cdFolder);
    f.c.tbFolder = root;
    f.c.listIndex = -1; // two numbers listed, none taken
    f.c.tbZNR[1].clear();
    f.tbZNR_KeyUp(1, 8);
    ASSERT_GT(f.c.listProducts.size(), 1u);
    f.OKButton_Click();
    EXPECT_EQ(lastOf(boxes()), "OKButton: Select a drawing number from list!");
    QDir().mkpath(root + "/Noxil_B_t");
    f.c.listIndex = 0;
    f.OKButton_Click();
    EXPECT_EQ(lastOf(boxes()), "OKButton: A correspondent project is existing. Choose another name!");
    EXPECT_EQ(f.c.focus, Focus::tbProjectName);
    EXPECT_EQ(f.c.tbProjectName, "t");
    EXPECT_EQ(gProjectName, "");
    EXPECT_EQ(gProjectFolder, "");
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(unloads, 0);
}

TEST_F(ProjectCreate, ANewProjectTakesBlanksAsUnderscoresAndIsOpened)
{
    // Outer blanks are cut in the box itself, but the inner one becomes an underscore only in the
    // folder and project names: "a b" gives Noxil_B_a_b.
    f.c.tbProjectName = "  a b ";
    f.OKButton_Click();
    EXPECT_EQ(f.c.tbProjectName, "a b");
    EXPECT_EQ(calls, QStringList{"copy 0 0 0"});
    EXPECT_TRUE(QFileInfo::exists(root + "/Noxil_B_a_b/Noxil_B_a_b.sch"));
    EXPECT_EQ(opened, QStringList{"Noxil_B_a_b"});
    EXPECT_EQ(gProjectName, "Noxil_B_a_b");
    EXPECT_EQ(gProjectPath, root);
    EXPECT_EQ(gZNR_Rev, "B");
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(gProjectNameOpen, 0);
}

TEST_F(ProjectCreate, ACopyWithoutChangesKeepsTheDatabaseAndRenamesTheSchematic)
{
    openOldProject();
    f.OKButton_Click();
    const QString c = made();
    EXPECT_EQ(c, root + "/Noxil_B_copy");
    // Of the 11 old files, 7 arrive: .mss, .log, .s19 and .s1x are left out, and the schematic and
    // symbol file take the new name.
    EXPECT_EQ(tree(c), (QStringList{"IO_DEF_Noxil_V2.MDB", "Noxil_B_copy.sch", "Noxil_B_copy.sym", "compiler_linker.txt",
                                    "src/graph_code.c", "user_code.c", "user_code.h"}));
    EXPECT_EQ(scalar(c + "/IO_DEF_Noxil_V2.MDB", "SELECT Project_User_Text FROM MCU_HW_DEF"), "mine");
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(opened, QStringList{"Noxil_B_copy"});
    EXPECT_EQ(f.CopyProject, 0);
    EXPECT_EQ(tree(old).size(), 11) << "the original stays whole";
}

TEST_F(ProjectCreate, ACopyToANewNumberTakesTheTemplateTheVariantAndTheUserData)
{
    openOldProject();
    f.c.tbZNR = {"123", "457", ""};
    // The key-up runs the filter; 123 and 457 leave one match, which is selected and counts as
    // chosen. That choice sends OK down the path with a new variant.
    f.tbZNR_KeyUp(1, '7');
    ASSERT_TRUE(f.drawingNumberChosen);
    f.OKButton_Click();
    // The order matters: the open project's tables are backed up before the variant is made and
    // restored before the user data is taken over.
    EXPECT_EQ(calls, (QStringList{"backup 0", "variant IO_DEF_Noxil_V2.MDB 1.123.457.01 B", "backup 1",
                                  "takeover IO_DEF_Noxil_V2.MDB"}));
    EXPECT_TRUE(checksums.startsWith("user_code.c=")) << checksums.toStdString();
    EXPECT_EQ(checksums.count(','), 3);
    // takeOverUserData is a fake and writes nothing back, so a missing 'mine' can only mean that
    // the template is in place.
    EXPECT_NE(scalar(made() + "/IO_DEF_Noxil_V2.MDB", "SELECT Project_User_Text FROM MCU_HW_DEF"), "mine")
        << "the template replaced the copied database";
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, QStringList{"Noxil_B_copy"});
    EXPECT_EQ(gProjectName, "Noxil_B_copy");
    EXPECT_EQ(gProjectFolder, made());
}

TEST_F(ProjectCreate, ACopyToAnotherFamilyUpdatesTheTemplatesWithTheFamilyFlag)
{
    struct C { int product; const char* base; const char* call; int16_t family; };
    // The middle digit of the call is the family flag. Going from family 2 to 6 keeps it 0, from 2
    // to 3 sets it to 1.
    const C cases[] = {
        {1, "Kestra_A_", "copy 1 0 1", 6},  // HCS08 to HCS08DZ128: one family for the flag
        {0, "Brava_C_", "copy 1 1 1", 3},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.base);
        openOldProject();
        gMcuFamilyIndex = 2;
        // Put back to "-1" so that the "2" asserted below must come from this round's click.
        f.previousProductIndex = "-1";
        chooseProduct(c.product);
        ASSERT_EQ(f.previousProductIndex, "2");
        f.c.tbProjectName = "copy";
        calls.clear();
        statusLines.clear();
        f.OKButton_Click();
        EXPECT_EQ(calls, QStringList{c.call});
        EXPECT_EQ(gMcuFamilyIndex, c.family);
        EXPECT_EQ(statusLines, QStringList{"Project folder successfully updated because of other uC - type."});
        const QString m = root + "/" + c.base + "copy";
        EXPECT_FALSE(QFileInfo::exists(m + "/IO_DEF_Noxil_V2.MDB"));
        // The prefix keeps only the part of the product name before its first underscore, so
        // "Brava" needs "_B" added again to give IO_DEF_Brava_B.MDB; Kestra needs nothing.
        EXPECT_TRUE(QFileInfo::exists(m + "/IO_DEF_" + QString(c.base).section('_', 0, 0) + (c.product == 0 ? "_B" : "")
                                      + ".MDB"));
        EXPECT_EQ(lastOf(opened), QString(c.base) + "copy");
        // back to the first product for the next case
        gProduct_Index = 2;
        f.c.productIndex = 2;
        f.CopyProject = 1;
        gProjectOpen = true;
    }
}

TEST_F(ProjectCreate, AFailureAtAnyStepLeavesNoFolderAndTheOldProjectNamed)
{
    struct C { const char* step; bool newNumber; int product; QString box; bool stays; };
    // Product -1 means a new project, 2 a save-as with the same product, 0 a save-as to Brava_B.
    // An empty box text is not checked, and stays marks the failure after which the dialog remains
    // open. The new-project row comes first because openOldProject switches the form to copy mode
    // and the loop does not switch it back.
    const C cases[] = {
        {"8", false, -1, "", false},
        {"11", false, 2, "OKButton_Click: Failure occured while copying project to '", false},
        {"14", true, 2, "OKButton: ERROR: \"File operation failed: ", true},
        {"15", false, 0, "", false},
        {"16.1", true, 2, "", false},
        {"16.2", true, 2, "", false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.step);
        kivtest::clearPromptHistory();
        unloads = 0;
        failAt = c.step;
        if (c.product >= 0) {
            openOldProject();
            if (c.newNumber) {
                f.c.tbZNR = {"123", "457", ""};
                f.tbZNR_KeyUp(1, '7');
            }
            if (c.product == 0)
                chooseProduct(0);
            f.c.tbProjectName = "copy";
        } else {
            gProjectFolder = "/before";
            gProjectName = "before";
            f.c.tbProjectName = "copy";
        }
        // Worked out after the product choice, which changes the prefix: step 15 aims at
        // Brava_C_copy, not Noxil_B_copy.
        const QString target = root + "/" + f.c.lbIODEF + "copy";
        const QString oldFolder = gProjectFolder, oldName = gProjectName;
        const int16_t oldFamily = gMcuFamilyIndex;
        f.OKButton_Click();
        EXPECT_FALSE(QFileInfo::exists(target)) << target.toStdString();
        EXPECT_EQ(gProjectFolder, oldFolder);
        EXPECT_EQ(gProjectName, oldName);
        EXPECT_EQ(gMcuFamilyIndex, oldFamily) << "the open project keeps its controller family";
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(closed, 0);
        if (!c.box.isEmpty())
            EXPECT_TRUE(boxes().join("\n").contains(c.box)) << boxes().join("\n").toStdString();
        EXPECT_EQ(unloads, c.stays ? 0 : 1);
        if (c.stays)
            EXPECT_TRUE(f.c.okEnabled);
        // The restore has to run although the variant failed, or the open project would go on with
        // the tables of the abandoned copy.
        if (QString(c.step) == "16.2")
            EXPECT_TRUE(calls.contains("backup 1")) << "the open project's tables come back";
        if (QString(c.step) == "15")
            EXPECT_EQ(lastOf(statusLines), "Error while updating project folder because of other uC - type.");
        // the next case starts afresh
        gProduct_Index = 2;
        f.c.productIndex = 2;
        f.previousProductIndex = "-1";
        // Left true, it would send the next case through the new-number path. The prefix is also
        // set by hand, because assigning productIndex does not run the click handler.
        f.drawingNumberChosen = false;
        f.c.lbIODEF = "Noxil_B_";
        calls.clear();
    }
}

TEST_F(ProjectCreate, AFailedTakeOverIsReportedAndTheCopyOpened)
{
    // By this step the copy is complete, so unlike the earlier failures this one is only reported:
    // the folder stays, the old project is closed and the new one opened.
    failAt = "16.3";
    openOldProject();
    f.c.tbZNR = {"123", "457", ""};
    f.tbZNR_KeyUp(1, '7');
    f.OKButton_Click();
    EXPECT_TRUE(boxes().contains("OKButton: Error while taking over data of IO_DEF...MDB")) << boxes().join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(made()));
    EXPECT_EQ(opened, QStringList{"Noxil_B_copy"});
    EXPECT_EQ(closed, 1);
}

TEST_F(ProjectCreate, ASaveAsIntoTheOpenProjectsOwnFolderIsRefused)
{
    openOldProject();
    f.c.tbFolder = old;
    f.OKButton_Click();
    EXPECT_EQ(boxes(), QStringList{"OKButton: The copy cannot be made inside the project's own folder: '" + old + "'!"});
    EXPECT_EQ(tree(old).size(), 11);
    EXPECT_EQ(gProjectFolder, old);
    EXPECT_EQ(unloads, 0);
    // Copy mode survives the refusal, so the next OK is still a save-as. That second try shows
    // that a subfolder is refused like the folder itself.
    EXPECT_EQ(f.CopyProject, 1);
    f.c.tbFolder = old + "/src";
    f.OKButton_Click();
    EXPECT_EQ(boxes().size(), 2);
    EXPECT_EQ(tree(old).size(), 11);
}

TEST_F(ProjectCreate, AMissingOpenProjectFolderIsReported)
{
    openOldProject();
    // The globals still name the deleted folder; the handler must notice this before it creates a
    // target, and must leave gProjectFolder as it was.
    QDir(old).removeRecursively();
    f.OKButton_Click();
    EXPECT_EQ(boxes(), QStringList{"OKButton_Click: The project folder to be copied '" + old + "' was not found!"});
    EXPECT_FALSE(QFileInfo::exists(made()));
    EXPECT_EQ(gProjectFolder, old);
}
