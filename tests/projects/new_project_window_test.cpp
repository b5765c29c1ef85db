// The new-project dialog offscreen with the real project folder services on a template tree
// and a data folder of three products: a project per controller family, and save-as copies
// along each path (no change, new number, other family, same family with take-over).
#include "tests/projects/new_project_rig.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/project_load.h"
#include "windows/projects/newproject/frm_project_name.h"
#include "projects/project_windows.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/project_templates.h"
#include "tests/common/station_profiles_low.h"
#include "tests/common/window_checks.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using kiv::newproject::projectNameWindow;
namespace P = kiv::prompt;

namespace {

// Adds the three products and the window's life cycle to the rig. Helpers drive the dialog with
// key events, so its own handlers do the filtering and naming as they would for a user.
class NewProjectWindow : public kivtest::NewProjectRig {
protected:
    void SetUp() override
    {
        // The rig has to run first: it creates the data folder that the products are written to.
        NewProjectRig::SetUp();
        makeThreeProducts();
        gZNR.clear();
        // Preselects Noxil_V2. The product box lists Brava_B as 0, Kestra as 1 and Noxil_V2 as 2.
        gProduct_Index = 2;
    }
    // The window goes, and its deferred deletion is carried out, before the rig resets the
    // globals.
    void TearDown() override
    {
        kiv::newproject::unloadProjectNameWindow();
        settle();
        NewProjectRig::TearDown();
    }
    // The result is null if no window came up, so callers that go on to use its controls assert on
    // it first.
    frmProjectName* open()
    {
        kiv::newproject::showProjectNameWindow();
        return projectNameWindow();
    }
    // Selecting all makes the typed keys replace the old content. An empty part sends no keys and
    // leaves its box as it was.
    void typeNumber(frmProjectName* w, const QString& a, const QString& b, const QString& c)
    {
        const QString parts[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            w->tbZNR[i]->selectAll();
            QTest::keyClicks(w->tbZNR[i], parts[i]);
        }
    }
    // Windows closed by the handler are deleted.
    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents alone does not carry out deleteLater for objects released at this level,
        // so the deletions are sent explicitly. Without this a closed window could still exist
        // when the test looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void name(frmProjectName* w, const QString& text)
    {
        w->tbProjectName->selectAll();
        QTest::keyClicks(w->tbProjectName, text);
    }
    // What OpenProject leaves: the project open with its tables in memory.
    void openAsProject(const QString& projectName)
    {
        gProjectName = projectName;
        gProjectFolder = root + "/" + projectName;
        gProjectOpen = true;
        // A failed load ends this helper but not the calling test, which runs on with the failure
        // recorded.
        ASSERT_EQ(DB_ADO_Load_Project_DB(gProjectFolder), 0) << boxes().join("\n").toStdString();
    }
    // Gives a path when the folder holds exactly one product database. None or two give an empty
    // string, so a copy that keeps the old product's database beside the new one fails the
    // comparison.
    QString productDb(const QString& folder)
    {
        const QStringList l = QDir(folder).entryList({"IO_DEF_*.MDB"}, QDir::Files);
        return l.size() == 1 ? folder + "/" + l[0] : QString();
    }
};

} // namespace

// One product is given a different controller in each round, and the family index and the created
// files are checked after OK. The name, number and revision stay the same, so the controller is
// what varies.
TEST_F(NewProjectWindow, AProjectPerControllerFamily)
{
    struct C { const char* mcu; int16_t family; const char* lib; };
    const C cases[] = {{"HCS08", 2, "library 30"}, {"HCS12", 3, "library 30"}, {"HCS12XEQ", 4, "library 30"},
                       {"HCS12XEG", 5, "library 30"}, {"HCS08DZ128", 6, "library 30"}};
    int n = 0;
    for (const C& c : cases) {
        SCOPED_TRACE(c.mcu);
        // Written before the window opens, so the dialog finds the controller of this round in the
        // data folder.
        sql(data + "/IO_DEF_Brava_B.MDB", QStringLiteral("UPDATE MCU_HW_DEF SET MCU_TYP='%1'").arg(c.mcu));
        frmProjectName* w = open();
        ASSERT_TRUE(w);
        EXPECT_EQ(gProjectNameOpen, 1);
        EXPECT_EQ(w->cbProdukte->count(), 3);
        typeNumber(w, "234", "100", "0");
        ASSERT_EQ(w->listProducts->count(), 1);
        EXPECT_EQ(w->listProducts->item(0)->text(), "1.234.100.02\tBrava");
        EXPECT_EQ(w->cbProdukte->currentText(), "Brava_B");
        // The prefix is the product name without its _B ending, then revision C, then an
        // underscore.
        EXPECT_EQ(w->lbIODEF->text(), "Brava_C_");
        // The free part is typed directly behind the prefix, so the two read as one name.
        EXPECT_EQ(w->tbProjectName->x(), w->lbIODEF->x() + w->lbIODEF->width());
        // The blank becomes an underscore in the project name: fam 1 gives Brava_C_fam_1.
        const QString free = QStringLiteral("fam %1").arg(++n);
        name(w, free);
        if (n == 1)
            grab(w, "frmProjectName");
        QTest::mouseClick(w->OKButton, Qt::LeftButton);
        settle();
        const QString p = root + "/Brava_C_fam_" + QString::number(n);
        EXPECT_EQ(gMcuFamilyIndex, c.family);
        EXPECT_TRUE(QFileInfo(p + "/Brava_C_fam_" + QString::number(n) + ".sch").isFile()) << boxes().join("\n").toStdString();
        EXPECT_TRUE(QFileInfo(p + "/obj/project.lib").isFile());
        EXPECT_TRUE(QFileInfo(p + "/prm/Project.prm").isFile());
        EXPECT_TRUE(QFileInfo(p + "/IO_DEF_Brava_B.MDB").isFile());
        // The full number of the list entry is stored, not the parts as typed, which ended in 0.
        EXPECT_EQ(scalar(p + "/IO_DEF_Brava_B.MDB", "SELECT Project_ZNR FROM MCU_HW_DEF"), "1.234.100.02");
        EXPECT_EQ(lastOf(opened), "Brava_C_fam_" + QString::number(n));
        EXPECT_FALSE(projectNameWindow()) << "the dialog is gone";
        EXPECT_EQ(gProjectNameOpen, 0);
    }
}

TEST_F(NewProjectWindow, AFailedTemplateCopyLeavesNoFolder)
{
    // Taking one template file away makes the copy fail after OK, so the test can check that no
    // folder is left and no project is opened or named.
    QFile::remove(code + "/obj/project.lib");
    frmProjectName* w = open();
    typeNumber(w, "123", "456", "01");
    name(w, "broken");
    QTest::mouseClick(w->OKButton, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(root + "/Noxil_B_broken"));
    EXPECT_TRUE(boxes().join("\n").contains("Copy_Project_Files")) << boxes().join("\n").toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(gProjectName, "");
}

// Creates one project through the dialog and then copies it four times. Each round reopens the
// same original, so the rounds do not build on each other's copies.
TEST_F(NewProjectWindow, SaveAsCopiesAlongEachPath)
{
    // the project to copy
    frmProjectName* w = open();
    // The product lists revisions A,B and the name takes the B, hence Noxil_B_base.
    typeNumber(w, "123", "456", "01");
    name(w, "base");
    QTest::mouseClick(w->OKButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(opened, QStringList{"Noxil_B_base"}) << boxes().join("\n").toStdString();
    const QString base = root + "/Noxil_B_base";
    // Marks this database, so a copy that kept it can be told from one made afresh out of the data
    // folder.
    kivtest::NewProjectRig::sql(base + "/IO_DEF_Noxil_V2.MDB", "UPDATE MCU_HW_DEF SET Project_User_Text='kept'");
    // Two files with the project's name that a copy treats differently: the .s19 is a build output
    // and must not show up under the old name, the .sym must appear under the new one.
    kivtest::writeCp1252Lines(base + "/Noxil_B_base.s19", {"S0"});
    kivtest::writeCp1252Lines(base + "/Noxil_B_base.sym", {"FormatVersion=5.0"});

    struct C {
        const char* name;
        int product;          // -1 keeps the product
        QStringList number;   // typed boxes, empty: none chosen
        const char* expectDb;
        const char* expectZnr;
        int closes;
        QStringList status;
    };
    makeProduct("Kestra", "HCS08", "A", {{"1.345.200.03", "T300", "Kestra"}}); // same family as Noxil
    // The rows cover an unchanged copy, another number of the same product, a product of another
    // controller family and a product of the same family. The second and fourth close a project
    // once; the family change writes a status line instead. An empty number in the expectations
    // means it is not checked.
    const C cases[] = {
        {"same", -1, {}, "IO_DEF_Noxil_V2.MDB", "1.123.456.01", 0, {}},
        {"number", -1, {"123", "457", "01"}, "IO_DEF_Noxil_V2.MDB", "1.123.457.01", 1, {}},
        {"family", 0, {}, "IO_DEF_Brava_B.MDB", "", 0, {"Project folder successfully updated because of other uC - type."}},
        {"takeover", 1, {}, "IO_DEF_Kestra.MDB", "", 1, {}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        kivtest::clearPromptHistory();
        statusLines.clear();
        closed = 0;
        // Earlier rounds may have moved both values, so they are put back to Noxil_V2 and its
        // family 2.
        gProduct_Index = 2;
        gMcuFamilyIndex = 2;
        // The rig's openProject loads nothing, so the original's tables are loaded here before the
        // save-as dialog reads them.
        openAsProject("Noxil_B_base");
        kiv::newproject::showProjectNameSaveAs(LNG_Get_Text(1092), "");
        w = projectNameWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1092));
        EXPECT_EQ(w->form().CopyProject, 1);
        if (!c.number.isEmpty())
            typeNumber(w, c.number[0], c.number[1], c.number[2]);
        if (c.product >= 0) {
            // Queued before the selection changes, because the change itself raises the question.
            answers = {P::Yes};
            w->cbProdukte->setCurrentIndex(c.product);
            EXPECT_EQ(boxes().filter("Would you really like to change the product?").size(), 1);
        }
        name(w, c.name);
        if (QString(c.name) == "same")
            grab(w, "frmProjectName_save_as");
        QTest::mouseClick(w->OKButton, Qt::LeftButton);
        settle();
        const QString made = root + "/" + lastOf(opened);
        // The prefix depends on the chosen product, so just the typed ending is compared.
        ASSERT_TRUE(lastOf(opened).endsWith(c.name)) << boxes().join("\n").toStdString();
        const QString stem = lastOf(opened);
        EXPECT_TRUE(QFileInfo(made + "/" + stem + ".sch").isFile());
        EXPECT_TRUE(QFileInfo(made + "/" + stem + ".sym").isFile());
        EXPECT_FALSE(QFileInfo::exists(made + "/Noxil_B_base.sch"));
        EXPECT_FALSE(QFileInfo::exists(made + "/Noxil_B_base.s19"));
        EXPECT_EQ(productDb(made), made + "/" + c.expectDb);
        const QString userText = scalar(productDb(made), "SELECT Project_User_Text FROM MCU_HW_DEF");
        if (QString(c.name) == "same")
            EXPECT_EQ(userText, "kept") << "the old database is kept";
        if (*c.expectZnr)
            EXPECT_EQ(scalar(productDb(made), "SELECT Project_ZNR FROM MCU_HW_DEF"), c.expectZnr);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(statusLines, c.status);
        EXPECT_FALSE(boxes().join("\n").contains("Error while taking over")) << boxes().join("\n").toStdString();
        EXPECT_TRUE(QFileInfo(base + "/Noxil_B_base.sch").isFile()) << "the original is untouched";
    }
}

// The window lays its controls out by their size hints: no control lies on another (the name
// box not under OK and Abbrechen), none is cut or outside the window, in both languages, with
// one drawing program and with the choice of two, before and after a number was typed.
TEST_F(NewProjectWindow, NoControlLiesOnAnotherAndEveryCaptionShowsWhole)
{
    for (int installations : {1, 2}) {
        gEagleInstallations = {{dir.file("eagle7"), "EAGLE 7", 7, 0}};
        if (installations == 2)
            gEagleInstallations.push_back({dir.file("eagle6"), "EAGLE 6", 6, 0});
        // Count and list are separate globals and have to be kept in step by hand.
        gEagleInstallCount = int16_t(installations);
        for (int lng : {1, 2}) {
            SCOPED_TRACE(QStringLiteral("language %1, %2 drawing programs").arg(lng).arg(installations).toStdString());
            kivtest::profiles::language(int16_t(lng));
            frmProjectName* w = open();
            ASSERT_TRUE(w);
            // Lets pending layout events run first, otherwise the geometry would be measured
            // before the controls are in place.
            settle();
            EXPECT_EQ(w->cbeagle->isVisible(), installations == 2);
            EXPECT_EQ(kivtest::geometryFaults(w).join(u'\n').toStdString(), "") << "as opened";
            // Choosing a product fills the prefix label, which pushes the name box to the right,
            // so the layout is measured a second time.
            typeNumber(w, "234", "100", "0");
            settle();
            ASSERT_EQ(w->lbIODEF->text(), "Brava_C_");
            EXPECT_EQ(kivtest::geometryFaults(w).join(u'\n').toStdString(), "") << "with a product chosen";
            // Controls can have different parents; their rectangles are comparable once mapped to
            // the window.
            auto inWindow = [w](QWidget* c) { return QRect(c->mapTo(w, QPoint()), c->size()); };
            for (QWidget* b : {static_cast<QWidget*>(w->OKButton), static_cast<QWidget*>(w->CancelButton)})
                EXPECT_FALSE(inWindow(w->tbProjectName).intersects(inWindow(b))) << b->objectName().toStdString();
            // Each round needs a new window, built with the language and installations then set.
            kiv::newproject::unloadProjectNameWindow();
            settle();
        }
    }
}
