// The library builder window driven offscreen: the project file through a scripted file
// choice, the markers, the type switch, moves between the lists and a run with its summary.
#include "windows/graph/libbuilder/frm_generate_lib.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/graph/lib_builder_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// Keeps the row order, so a comparison with a QStringList checks the sorting as well as the
// content.
QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Leaves exactly the entries with these texts selected. A name the list does not hold is passed
// over without a failure, so only the later comparison of the lists would show it.
void select(QListWidget* list, const QStringList& names)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (names.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
}

// The marker's state is a dynamic property; one that was never set reads as false, the same as not
// found.
bool green(QFrame* f) { return f->property("found").toBool(); }

class GenerateLibWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rig and its project have to exist before the window is shown, because the window
        // fills in the library maker and destination paths from them while it opens.
        rig = std::make_unique<kivtest::LibBuilderRig>();
        rig->makeStandardProject();
        kiv::wiring::wireGenerateLibWindow();
        kiv::windows::showWindow(kiv::windows::Window::frmGenerateLib);
        w = kiv::graph::generateLibWindow();
        // A fatal failure here keeps the test body from running with a null window; TearDown still
        // runs.
        ASSERT_NE(w, nullptr);
        // Each request is recorded and answered from the front of the queue. An empty queue
        // returns nullopt, which stands for a cancelled choice.
        w->builder().chooseFile = [this](const kiv::graph::LibFileChoice& c) -> std::optional<QString> {
            choices.push_back(c);
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
    }
    void TearDown() override
    {
        // The window goes first, while the rig's files still exist, and queued events are handled
        // before the registry is reset.
        kiv::graph::unloadGenerateLibWindow();
        QCoreApplication::processEvents();
        kiv::windows::resetWindowRegistry();
        rig.reset();
    }
    std::unique_ptr<kivtest::LibBuilderRig> rig;
    frmGenerateLib* w = nullptr;
    std::vector<kiv::graph::LibFileChoice> choices;
    QStringList answers;
};

TEST_F(GenerateLibWindow, OpensFromTheRegistryWithItsControls)
{
    EXPECT_TRUE(kiv::windows::windowBuilt(kiv::windows::Window::frmGenerateLib));
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1033));
    EXPECT_EQ(w->cbMCUType->count(), 4);
    EXPECT_EQ(w->cbMCUType->itemText(3), "HCS12XEQ");
    EXPECT_EQ(w->cbMCUType->currentIndex(), 0);
    EXPECT_TRUE(w->chSrcActive->isChecked());
    EXPECT_EQ(w->tbLibmaker->text(), rig->path("tools/libmaker.exe"));
    EXPECT_TRUE(green(w->shLib));
    EXPECT_EQ(w->tbDestinationPath->text(), rig->path("app/Quadrel/_code"));
    EXPECT_TRUE(green(w->shDestinationPath));
    // No project has been chosen yet, so this marker stays off although library and destination
    // were already found.
    EXPECT_FALSE(green(w->shProject));
    // Looks the controls up by object name, so a renamed one fails here with its name in the
    // message.
    for (const char* name : {"tbProject", "tbobjFolder", "tbsrcFolder", "cdChooseProject", "cdChooseObj", "cdChooseSrc",
                             "cdlibmaker", "cdDestinationPath", "listLeft", "listRight", "cdToLeft", "cdToRight", "cdDoIt",
                             "shProject", "shObj", "shSrc", "shLib", "shDestinationPath", "Label1", "Label7"})
        EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(GenerateLibWindow, ChoosesAProjectMovesEntriesAndRuns)
{
    // A cancelled choice changes nothing.
    QTest::mouseClick(w->cdChooseProject, Qt::LeftButton);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].title, LNG_Get_Text(1009));
    EXPECT_EQ(choices[0].defaultExt, "mcp");
    EXPECT_TRUE(w->tbProject->text().isEmpty());

    // The field takes the folder of the chosen file: proj/Lib.mcp gives proj.
    answers << rig->path("proj/Lib.mcp");
    QTest::mouseClick(w->cdChooseProject, Qt::LeftButton);
    EXPECT_EQ(w->tbProject->text(), rig->path("proj"));
    EXPECT_EQ(w->tbobjFolder->text(), "/Lib_data/Lib/ObjectCode");
    EXPECT_EQ(w->tbobjFolder->toolTip(), "/Lib_data/Lib/ObjectCode");
    EXPECT_EQ(w->tbsrcFolder->text(), "/Sources");
    EXPECT_TRUE(green(w->shProject) && green(w->shObj) && green(w->shSrc));
    // The order ignores case: by character code B.c.o would come before a.c.o.
    EXPECT_EQ(items(w->listLeft), QStringList({"a.c.o", "B.c.o", "x.c.o.lib"}));

    // A moved entry is sorted into the other list: B.c.o lands ahead of graph_code.c.o, and x.c.o
    // later goes between a.c.o and x.c.o.lib.
    select(w->listLeft, {"B.c.o"});
    QTest::mouseClick(w->cdToRight, Qt::LeftButton);
    EXPECT_EQ(items(w->listRight), QStringList({"B.c.o", "graph_code.c.o", "x.c.o"}));
    select(w->listRight, {"x.c.o"});
    QTest::mouseClick(w->cdToLeft, Qt::LeftButton);
    EXPECT_EQ(items(w->listLeft), QStringList({"a.c.o", "x.c.o", "x.c.o.lib"}));

    w->opChoice[1]->click();
    EXPECT_EQ(items(w->listRight), QStringList({"graph_defines.h", "util.c"}));
    w->opChoice[0]->click();

    const QString shotFolder = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    // QPixmap::save does not create folders, so the folder has to be there first.
    QDir().mkpath(shotFolder);
    EXPECT_TRUE(w->grab().save(shotFolder + "/frmGenerateLib.png"));

    kivtest::clearPromptHistory();
    QTest::mouseClick(w->cdDoIt, Qt::LeftButton);
    EXPECT_TRUE(w->cdDoIt->isEnabled());
    // Everything up to the first tab of the recorded call is cut off. The rest joins the left list
    // as it stands after the moves, so x.c.o is in and B.c.o is out. Without a call, value(0) is
    // empty and the comparison fails.
    EXPECT_EQ(rig->libmakerCalls().value(0).section('\t', 1), "-cmda.c.o + x.c.o + x.c.o.lib = project.lib");
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1029))) << rig->boxes().join("|").toStdString();
    EXPECT_TRUE(QFileInfo(rig->path("app/Quadrel/_code/src/user_code.c")).isFile());
}

TEST_F(GenerateLibWindow, TheTypeSwitchEmptiesTheFieldsAndTheSourceStepFollows)
{
    answers << rig->path("proj/Lib.mcp");
    QTest::mouseClick(w->cdChooseProject, Qt::LeftButton);
    // Emptying the lists proves something only if the project filled them before.
    ASSERT_FALSE(items(w->listLeft).isEmpty());
    kivtest::clearPromptHistory();
    w->cbMCUType->setCurrentIndex(1);
    EXPECT_TRUE(rig->boxed("cbMCUType", "ACHTUNG: Beim DZ128 darf der src-Ordner nicht generiert werden"));
    EXPECT_FALSE(w->chSrcActive->isChecked());
    EXPECT_FALSE(w->tbsrcFolder->isEnabled());
    EXPECT_FALSE(w->opChoice[1]->isEnabled());
    EXPECT_TRUE(w->tbProject->text().isEmpty());
    EXPECT_EQ(w->listLeft->count(), 0);
    EXPECT_FALSE(green(w->shObj));
    // Uses click() because setChecked() would not emit clicked.
    w->chSrcActive->click();
    EXPECT_TRUE(w->chSrcActive->isChecked());
    EXPECT_TRUE(w->tbsrcFolder->isEnabled());
    EXPECT_TRUE(rig->boxed("chSrcActive", "ACHTUNG: Beim DZ128 sollten die c/h-Dateien nicht erzeugt werden!"));
}

} // namespace
