// The factory-database folder dialog: the start folder, the drive and folder lists, the typed
// folder and the choice of the first KIV*.MDB as the factory database.
#include "windows/projects/folders/frm_netz_form.h"
#include "windows/projects/folders/netz_form_state.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

using kiv::netzform::NetzFormState;
namespace P = kiv::prompt;

namespace {

// Drives the folder dialog's state object directly and, in the last test, its real window. SetUp
// empties the shared settings, answers prompts with their default and points the home-folder hook
// into a scratch directory, so a run doesn't depend on the user's own folders. A test stores a
// folder in gWerksdatenbank_Path, lets Form_Load turn it into the start folder and then calls the
// handlers as the controls would. Results are read from the state's fields, the recorded prompts
// and gWerksdatenbank_Path, which OK changes when it finds a database.
class NetzForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        folder = dir.file("factory");
        QDir().mkpath(folder);
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        s.homeFolder = [this] { return dir.file("home"); };
        QDir().mkpath(dir.file("home"));
    }
    void TearDown() override
    {
        // The window goes first, while the prompt handler and settings it may use still exist. Its
        // deferred deletion is delivered by hand because no event loop runs between tests.
        kiv::netzform::unloadNetzForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        P::clearScriptedHandler();
        kivtest::resetAllState();
        gLngId = 0;
    }
    void file(const QString& path)
    {
        // The file stays empty, as the tests depend on names alone. A failed ASSERT leaves this
        // helper but not the calling test.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    kivtest::ScratchDir dir;
    QString folder;
    NetzFormState s;
};

} // namespace

// Order ignores case: by plain character codes "KIV_b.MDB" would precede "kiv_a.mdb", yet the
// latter is wanted. The star may match nothing, so KIV.MDB counts, while xKIV.MDB fails at its
// start.
TEST_F(NetzForm, TheFirstMatchingFileInListingOrderIsTaken)
{
    struct C { QStringList files; QString want; };
    const C cases[] = {
        {{"KIV_b.MDB", "kiv_a.mdb"}, "kiv_a.mdb"},
        {{"other.mdb", "KIV.MDB"}, "KIV.MDB"},
        {{"KIV.txt", "xKIV.MDB"}, ""},
        {{}, ""},
    };
    for (const C& c : cases)
        EXPECT_EQ(kiv::netzform::firstFactoryDatabase(c.files), c.want) << c.files.join(",").toStdString();
}

TEST_F(NetzForm, ItStartsInTheStoredFolderElseAtHome)
{
    struct C { QString stored; QString start; };
    // The file must exist, so that the second case falls back to home because it is no folder and
    // not because the path is missing.
    file(folder + "/KIV_Werk.MDB");
    const C cases[] = {
        {folder, folder},
        {folder + "/KIV_Werk.MDB", dir.file("home")}, // a file, not a folder
        {"", dir.file("home")},
        {"sqlite:" + folder + "/KIV_Werk.MDB", dir.file("home")},
    };
    for (const C& c : cases) {
        gWerksdatenbank_Path = c.stored;
        NetzFormState st;
        st.homeFolder = s.homeFolder;
        st.Form_Load();
        EXPECT_EQ(st.dirPath, c.start) << c.stored.toStdString();
        EXPECT_EQ(st.tbPath, c.start);
        EXPECT_EQ(st.drives.value(0), "/");
        EXPECT_EQ(st.drives.value(st.driveIndex), kiv::netzform::driveOf(c.start, st.drives));
    }
}

TEST_F(NetzForm, OkTakesTheFirstDatabaseAndRefusesAFolderWithoutOne)
{
    gWerksdatenbank_Path = folder;
    s.Form_Load();
    // Two clicks give the same box twice, which shows that a refusal leaves the dialog open and
    // usable and the stored path untouched.
    s.b_ok_Click();
    s.b_ok_Click();
    EXPECT_EQ(boxes(), (QStringList(2, "Configuration: File: " + folder + " holds no file KIV*.MDB!")));
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(gWerksdatenbank_Path, folder);
    file(folder + "/KIV_b.MDB");
    file(folder + "/kiv_a.mdb");
    s.b_ok_Click();
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(gWerksdatenbank_Path, folder + "/kiv_a.mdb");
}

TEST_F(NetzForm, ATypedFolderMustHoldFiles)
{
    s.Form_Load();
    const QString empty = dir.file("empty");
    QDir().mkpath(empty);
    // The blanks around the path are trimmed, as the message shows. An existing folder without
    // files gets the same answer as a missing one.
    s.tbPath_Enter(" " + empty + " ");
    s.tbPath_Enter(dir.file("nowhere"));
    EXPECT_EQ(boxes(), (QStringList{"PATH DEFINITION: Path: " + empty + " not available",
                                    "PATH DEFINITION: Path: " + dir.file("nowhere") + " not available"}));
    EXPECT_EQ(s.dirPath, dir.file("home"));
    // A file of another kind is enough here; the search for KIV*.MDB waits until OK.
    file(folder + "/notes.txt");
    s.tbPath_Enter(folder);
    EXPECT_EQ(s.dirPath, folder);
    s.dirList_Change(dir.path());
    EXPECT_EQ(s.tbPath, dir.path());
}

TEST_F(NetzForm, AnUnreadableDriveIsReportedAndTheFolderStays)
{
    s.Form_Load();
    // Set after Form_Load, which fills the drive list itself.
    s.drives = {"/", "/mnt/locked"};
    s.driveReadable = [](const QString& d) { return d == "/"; };
    s.drvList_Change(1);
    EXPECT_EQ(boxes(), QStringList{"DrvList_Change: ERROR : \"Path: /mnt/locked not available\""});
    EXPECT_EQ(s.driveIndex, 0);
    EXPECT_EQ(s.dirPath, dir.file("home"));
}

TEST_F(NetzForm, TheWindowSetsTheFactoryDatabasePath)
{
    file(folder + "/KIV_Moduldaten.MDB");
    gWerksdatenbank_Path = folder;
    kiv::netzform::showNetzForm();
    Netz_Form* w = kiv::netzform::netzForm();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Net settings");
    EXPECT_EQ(w->b_Exit->text(), "Exit");
    EXPECT_EQ(w->tb_Path->text(), folder);
    const QString out = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(out);
    EXPECT_TRUE(w->grab().save(out + "/Netz_Form.png"));
    std::printf("screenshot: %s\n", qPrintable(out + "/Netz_Form.png"));
    QTest::mouseClick(w->b_ok, Qt::LeftButton);
    // The closed window is destroyed only when its deferred deletion is delivered; after that
    // netzForm() must return null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gWerksdatenbank_Path, folder + "/KIV_Moduldaten.MDB");
    EXPECT_FALSE(kiv::netzform::netzForm());
}
