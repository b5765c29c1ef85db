// Project export and import through the archive commands, with scripted dialogs.
#include "projects/archive/project_archive.h"

#include "graph/graph_globals.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/projects/zip_fixture.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <unistd.h>

using namespace kiv::archive;
using ztest::RawEntry;

namespace {

// Runs the two archive commands against a temporary projects root. The port replaces file dialogs,
// status line, project opening and closing, date and desktop folder, and the scripted handler
// answers boxes; what passes through them is kept in the members for the test to check. Tests set
// the answers first, call the command, then read the records.
class ArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString projects;
    std::vector<FileChoice> choices;
    // Left without a value, the file dialog counts as cancelled.
    std::optional<QString> answerFile;
    int yesNoAnswer = kiv::prompt::Yes;
    int customAnswer = 2;
    QStringList statuses;
    QStringList opened;
    int closes = 0;
    // When set, closeProject still counts the call but leaves gProjectOpen true, which is how the
    // import learns that closing failed.
    bool closeRefused = false;

    void SetUp() override
    {
        kiv::graph::resetGraphGlobals();
        projects = tmp.path() + "/Projekte";
        QDir().mkpath(projects);
        gProjectPath = projects;
        ArchivePort port;
        port.chooseSaveFile = [this](const FileChoice& c) {
            choices.push_back(c);
            return answerFile;
        };
        // Open and save share one function, so answerFile and choices serve both export and
        // import.
        port.chooseOpenFile = port.chooseSaveFile;
        port.setStatusText = [this](const QString& t) { statuses << t; };
        port.closeProject = [this] {
            ++closes;
            if (!closeRefused)
                gProjectOpen = false;
        };
        port.openProject = [this](const QString& n) { opened << n; };
        // A fixed day makes the proposed archive name predictable: Pumpe_20150824.zip.
        port.today = [] { return QDate(2015, 8, 24); };
        port.desktopFolder = [this] { return tmp.path(); };
        setArchivePort(port);
        kivtest::clearPromptHistory();
        // The low three bits of the style hold the set of buttons. Custom boxes get customAnswer,
        // Yes/No/Cancel boxes get yesNoAnswer, and the rest are answered with Ok. Both members are
        // read when a box appears, so a test can change them between two commands.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a;
            a.button = r.kind == kiv::prompt::Request::Kind::Custom ? customAnswer
                       : (r.style & 7) == kiv::prompt::YesNoCancel ? yesNoAnswer
                                                                   : kiv::prompt::Ok;
            return a;
        });
        // Drops a folder chooser left by an earlier test, whose captured variables no longer
        // exist.
        kiv::helpers::setFolderChooser(nullptr);
    }
    // The handler and the port's functions capture this fixture, so they are removed before it is
    // destroyed.
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        setArchivePort({});
        kiv::graph::resetGraphGlobals();
    }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.text;
        return out;
    }

    // Four files, among them a hidden one and one several folders deep, so an export that skips
    // hidden files or stops at some depth shows up.
    void makePumpe()
    {
        ztest::writeFile(projects + "/Pumpe/Pumpe.sch", "schematic");
        ztest::writeFile(projects + "/Pumpe/.settings", "hidden");
        ztest::writeFile(projects + "/Pumpe/src/data/a.c", "int a;");
        ztest::writeFile(projects + "/Pumpe/prm/x/y/z.prm", "deep");
    }
};

// With a project open the export takes that project without asking for a folder. The test follows
// the archive all the way round: proposed name, entries, status lines, final box and extraction.
TEST_F(ArchiveTest, ExportOfTheOpenProjectPacksEveryFileUnderItsName)
{
    makePumpe();
    gProjectOpen = true;
    gProjectName = "Pumpe";
    answerFile = tmp.path() + "/out.zip";
    mProjektexportieren();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].fileName, "Pumpe_20150824.zip");
    EXPECT_EQ(choices[0].defaultExt, "zip");
    EXPECT_EQ(choices[0].title, LNG_Get_Text(2264));

    QStringList names = ztest::entryNames(tmp.path() + "/out.zip");
    for (const QString& n : names)
        EXPECT_TRUE(n.startsWith("Pumpe/")) << n.toStdString();
    EXPECT_TRUE(names.contains("Pumpe/.settings"));
    // Folders have entries of their own, ending in a slash.
    EXPECT_TRUE(names.contains("Pumpe/src/data/"));
    EXPECT_TRUE(names.contains("Pumpe/prm/x/y/z.prm"));
    auto [code, out] = ztest::unzipTest(tmp.path() + "/out.zip");
    // A code of -1 skips this check; the entry names above are checked in either case.
    if (code != -1)
        EXPECT_EQ(code, 0) << out.toStdString();

    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_TRUE(kivtest::promptHistory().back().text.startsWith(LNG_Get_Text(2341) + tmp.path() + "/out.zip"));
    ASSERT_GE(statuses.size(), 2);
    // Accepts either the exact line for a.c at 100% or one adding line for each of the four files,
    // so the packing order does not matter.
    EXPECT_TRUE(statuses.contains("100% - adding: Pumpe/src/data/a.c") || statuses.filter("% - adding:").size() == 4)
        << statuses.join("|").toStdString();
    // The export clears the status text when it is done.
    EXPECT_EQ(statuses.last(), "");

    // extracting into an empty root recreates the project
    QDir().mkpath(tmp.path() + "/empty");
    cUnzip u;
    u.setZipFile(tmp.path() + "/out.zip");
    u.setUseFolderNames(true);
    u.setUnzipFolder(tmp.path() + "/empty");
    // Unzip returns false on success. The extracted tree must then equal the projects root,
    // folders included.
    ASSERT_FALSE(u.Unzip());
    EXPECT_EQ(ztest::treeOf(tmp.path() + "/empty"), ztest::treeOf(projects));
}

// Uses one link to a file in the project and one to a folder outside it. Neither may be packed,
// and both have to be named in the final box.
TEST_F(ArchiveTest, ExportNamesTheLinksItLeavesOutAndStoresOrdinaryModes)
{
    makePumpe();
    const QString p = projects + "/Pumpe";
    ASSERT_TRUE(QFile::link(p + "/src/data/a.c", p + "/src/b.c"));
    ASSERT_TRUE(QFile::link(tmp.path(), p + "/outside"));
    // modes on disk that an archive should not hand on
    QFile(p + "/Pumpe.sch").setPermissions(QFileDevice::Permissions(0x7777));
    // One file now has every permission bit and the other is private to its owner. The modes in
    // the archive must not depend on either.
    QFile(p + "/prm/x/y/z.prm").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gProjectOpen = true;
    gProjectName = "Pumpe";
    answerFile = tmp.path() + "/out.zip";
    mProjektexportieren();

    const QString archive = tmp.path() + "/out.zip";
    const QStringList names = ztest::entryNames(archive);
    EXPECT_FALSE(names.contains("Pumpe/src/b.c"));
    EXPECT_FALSE(names.contains("Pumpe/outside/") || names.contains("Pumpe/outside"));
    EXPECT_TRUE(names.contains("Pumpe/src/data/a.c"));
    ASSERT_FALSE(kivtest::promptHistory().empty());
    const QString done = kivtest::promptHistory().back().text;
    EXPECT_TRUE(done.startsWith(LNG_Get_Text(2341) + archive)) << done.toStdString();
    // The links are listed by path, with outside before src/b.c, although they were created the
    // other way round.
    EXPECT_TRUE(done.contains(LNG_Get_Text(4230) + "\nPumpe/outside\nPumpe/src/b.c\n")) << done.toStdString();

    auto [code, out] = ztest::unzipTest(archive);
    if (code != -1)
        EXPECT_EQ(code, 0) << out.toStdString();
    ASSERT_FALSE(QStandardPaths::findExecutable("zipinfo").isEmpty()) << "zipinfo (package unzip) is missing";
    const QMap<QString, QString> modes = ztest::zipinfoModes(archive);
    // Makes sure that each entry has a mode to compare; an entry absent from the map would
    // otherwise pass unnoticed in the loop below.
    ASSERT_EQ(modes.size(), names.size()) << QStringList(modes.keys()).join(' ').toStdString();
    for (auto it = modes.begin(); it != modes.end(); ++it)
        EXPECT_EQ(it.value(), it.key().endsWith('/') ? "drwxr-xr-x" : "-rw-r--r--") << it.key().toStdString();
}

// A name with a line break is packed under its name; a name whose bytes are not UTF-8 cannot
// be read under any text, so it is named as left out and the export is not called a success.
TEST_F(ArchiveTest, ExportPacksNamesWithALineBreakAndNamesThoseThatAreNotUtf8)
{
    makePumpe();
    const QString p = projects + "/Pumpe";
    ztest::writeFile(p + "/src/line\nbreak.c", "int b;");
    // The byte 0xff can't occur in UTF-8. It is appended after encodeName, because a QString could
    // not carry it through to the file system unchanged.
    const QByteArray bad = QFile::encodeName(p + "/src/bad") + "\xff.c";
    // Created with the POSIX call, which takes the raw bytes of the name as they are.
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "int c;", 6), 6);
    ::close(fd);
    gProjectOpen = true;
    gProjectName = "Pumpe";
    answerFile = tmp.path() + "/out.zip";
    mProjektexportieren();

    const QString archive = tmp.path() + "/out.zip";
    const QStringList names = ztest::entryNames(archive);
    EXPECT_TRUE(names.contains("Pumpe/src/line\nbreak.c")) << names.join(" | ").toStdString();
    EXPECT_TRUE(names.contains("Pumpe/src/data/a.c"));
    ASSERT_FALSE(kivtest::promptHistory().empty());
    const QString done = kivtest::promptHistory().back().text;
    EXPECT_FALSE(done.contains(LNG_Get_Text(2341))) << done.toStdString();
    EXPECT_TRUE(done.startsWith(LNG_Get_Text(5403).arg(archive))) << done.toStdString();
    // The unreadable byte is shown as the replacement character U+FFFD, so the user can still
    // recognise the file.
    EXPECT_TRUE(done.contains(LNG_Get_Text(5402) + "\nPumpe/src/bad" + QChar(0xFFFD) + ".c")) << done.toStdString();
}

// A killed export leaves the zip library's temporary archive beside the target; the next
// export of that archive removes it and leaves other files alone.
TEST_F(ArchiveTest, ExportRemovesTheTemporaryArchiveOfAKilledExport)
{
    makePumpe();
    // The three names mark the limits of the clean-up. The first is the archive's name, a dot and
    // six characters, and goes. The ending notes has five characters, and other.zip belongs to
    // another archive, so both stay.
    ztest::writeFile(tmp.path() + "/out.zip.Xy12Ab", "half an archive");
    ztest::writeFile(tmp.path() + "/out.zip.notes", "mine");
    ztest::writeFile(tmp.path() + "/other.zip.Xy12Ab", "another archive's");
    gProjectOpen = true;
    gProjectName = "Pumpe";
    answerFile = tmp.path() + "/out.zip";
    mProjektexportieren();
    EXPECT_TRUE(ztest::entryNames(tmp.path() + "/out.zip").contains("Pumpe/Pumpe.sch"));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/out.zip.Xy12Ab"));
    EXPECT_TRUE(QFile::exists(tmp.path() + "/out.zip.notes"));
    EXPECT_TRUE(QFile::exists(tmp.path() + "/other.zip.Xy12Ab"));
    // Also shows that this export has left no temporary archive of its own, hidden files included.
    EXPECT_EQ(QDir(tmp.path()).entryList({"out.zip.*"}, QDir::Files | QDir::Hidden), QStringList{"out.zip.notes"});
}

TEST_F(ArchiveTest, AProjectWithoutLinksIsExportedWithoutANote)
{
    makePumpe();
    gProjectOpen = true;
    gProjectName = "Pumpe";
    answerFile = tmp.path() + "/out.zip";
    mProjektexportieren();
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_FALSE(kivtest::promptHistory().back().text.contains(LNG_Get_Text(4230)));
}

// Without an open project the export asks for a folder. An empty answer means cancelled, and then
// no file dialog, box or status text may follow.
TEST_F(ArchiveTest, ExportWithoutProjectAndCancelledFolderDoesNothing)
{
    makePumpe();
    int asked = 0;
    kiv::helpers::setFolderChooser([&](const kiv::helpers::FolderRequest&) {
        ++asked;
        return QString();
    });
    mProjektexportieren();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_TRUE(statuses.isEmpty());
}

// The old archive holds an entry that the project lacks. Answering No must leave the file
// identical byte for byte; after Yes that entry must be gone, which would not be so if the new
// files were merged into the old archive.
TEST_F(ArchiveTest, ExportOverAnArchiveAsksAndReplacesItWhole)
{
    makePumpe();
    kiv::helpers::setFolderChooser([&](const kiv::helpers::FolderRequest&) { return projects + "/Pumpe"; });
    answerFile = tmp.path() + "/out.zip";
    ASSERT_TRUE(ztest::writeArchive(*answerFile, {{"Pumpe/deleted.txt", "x"}}));
    const QByteArray old = ztest::readFile(*answerFile);
    yesNoAnswer = kiv::prompt::No;
    mProjektexportieren();
    EXPECT_EQ(ztest::readFile(*answerFile), old);
    yesNoAnswer = kiv::prompt::Yes;
    mProjektexportieren();
    const QStringList names = ztest::entryNames(*answerFile);
    EXPECT_FALSE(names.contains("Pumpe/deleted.txt"));
    EXPECT_TRUE(names.contains("Pumpe/Pumpe.sch"));
}

// The target's folder does not exist, so the archive cannot be created there. The box has to carry
// the zip library's message below the program's own text.
TEST_F(ArchiveTest, ExportFailureShowsTheLastMessage)
{
    makePumpe();
    gProjectOpen = true;
    gProjectName = "Pumpe";
    answerFile = tmp.path() + "/missing/folder/out.zip";
    mProjektexportieren();
    ASSERT_FALSE(kivtest::promptHistory().empty());
    const QString text = kivtest::promptHistory().back().text;
    EXPECT_TRUE(text.startsWith(LNG_Get_Text(2267) + "\n" + "zip error: ")) << text.toStdString();
    EXPECT_EQ(statuses.last(), "");
}

// One archive and its expected outcome. The entries are written in the given order, which matters
// because the import takes the project's name from the first file.
struct ImportCase {
    const char* label;
    std::vector<RawEntry> entries;
    int16_t textId;   // 0: imported
    bool extracted = false; // refused after the extraction, which stays
};

// GoogleTest finds this by the argument's type and prints the label in place of the struct's raw
// bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.label; }

class ImportCaseTest : public ArchiveTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportCaseTest, RefusesOrImports)
{
    const ImportCase& c = GetParam();
    answerFile = tmp.path() + "/in.zip";
    ASSERT_TRUE(ztest::writeArchive(*answerFile, c.entries));
    // A ZIP file keeps its directory at the end, so half a file has lost it and cannot be listed.
    if (QString(c.label) == "cut")
        ztest::writeFile(*answerFile, ztest::readFile(*answerFile).left(int(QFileInfo(*answerFile).size() / 2)));
    mProjekimportieren();
    ASSERT_FALSE(kivtest::promptHistory().empty());
    // The first box is compared, because an import refused after the extraction shows the success
    // text before the refusal.
    const QString first = kivtest::promptHistory().front().text;
    if (c.textId == 0) {
        EXPECT_EQ(first, LNG_Get_Text(2258) + projects + "/Pumpe" + LNG_Get_Text(2290));
        EXPECT_EQ(opened, QStringList{"Pumpe"});
        EXPECT_TRUE(QFile::exists(projects + "/Pumpe/Pumpe.sch"));
    } else if (c.extracted) {
        // the success text first, then the refusal; the extracted project stays
        EXPECT_EQ(first, LNG_Get_Text(2258) + projects + "/Pumpe" + LNG_Get_Text(2290));
        const QString last = kivtest::promptHistory().back().text;
        EXPECT_TRUE(last.startsWith(LNG_Get_Text(c.textId))) << last.toStdString();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(ztest::treeOf(projects), QStringList({"Pumpe/", "Pumpe/Other.sch"}))
            << ztest::treeOf(projects).join(" ").toStdString();
    } else {
        EXPECT_TRUE(first.startsWith(LNG_Get_Text(c.textId))) << first.toStdString();
        EXPECT_TRUE(opened.isEmpty());
        // A refusal before the extraction must leave the projects root empty, hidden files
        // included.
        EXPECT_TRUE(QDir(projects).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << ztest::treeOf(projects).join(" ").toStdString();
    }
}

// The first group turns on the first file: its top folder names the project, so a file at the root
// or a top folder called src is refused. The entry Pumpe/../../x begins with the right folder but
// leads out of it, and mode 0120777 marks a symbolic link. Other.sch lets the extraction go ahead,
// but the project then lacks a schematic with its own name, which gives 2291 afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportCaseTest,
    ::testing::Values(
        ImportCase{"imported_from_src_first", {{"Pumpe/src/a.c", "a"}, {"Pumpe/Pumpe.sch", "s"}}, 0},
        ImportCase{"first_file_at_root", {{"Pumpe.sch", "s"}, {"Pumpe/Pumpe.sch", "s"}}, 2255},
        ImportCase{"first_file_in_src", {{"src/a.c", "a"}, {"src/Pumpe.sch", "s"}}, 2255},
        ImportCase{"upper_case_schematic", {{"Pumpe/PUMPE.SCH", "s"}}, 2260},
        ImportCase{"folder_entries_only", {{"Pumpe/", {}, true}, {"Pumpe/src/", {}, true}}, 2261},
        ImportCase{"other_folder", {{"Pumpe/Pumpe.sch", "s"}, {"Q/y", "y"}}, 2259},
        ImportCase{"other_folder_entry", {{"Pumpe/Pumpe.sch", "s"}, {"Q/", {}, true}}, 2259},
        ImportCase{"dotdot", {{"Pumpe/Pumpe.sch", "s"}, {"Pumpe/../../x", "x"}}, 2259},
        ImportCase{"link", {{"Pumpe/Pumpe.sch", "s"}, {"Pumpe/l", "/etc", false, 0120777}}, 2259},
        ImportCase{"no_named_schematic", {{"Pumpe/Other.sch", "s"}}, 2291, true},
        ImportCase{"cut", {{"Pumpe/Pumpe.sch", QByteArray(50000, 's')}, {"Pumpe/b", QByteArray(50000, 'b')}}, 2259}),
    [](const auto& info) { return std::string(info.param.label); });

// Imports the same archive three times over an existing project: declined, then with a project
// that refuses to close, then through to the end. The files differ from the archive's, so contents
// show which step replaced them.
TEST_F(ArchiveTest, ImportOverAnExistingProjectAsksSwapsAndKeepsFilesTheArchiveLacks)
{
    makePumpe();
    const QStringList before = ztest::treeOf(projects);
    answerFile = tmp.path() + "/in.zip";
    ASSERT_TRUE(ztest::writeArchive(*answerFile, {{"Pumpe/Pumpe.sch", "new schematic"}, {"Pumpe/new.txt", "n"}}));

    yesNoAnswer = kiv::prompt::No;
    mProjekimportieren();
    EXPECT_EQ(ztest::treeOf(projects), before);
    EXPECT_TRUE(opened.isEmpty());

    // the open project cannot be closed: the import stops after the extraction, which stays
    yesNoAnswer = kiv::prompt::Yes;
    gProjectOpen = true;
    closeRefused = true;
    kivtest::clearPromptHistory();
    mProjekimportieren();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(2365));
    EXPECT_EQ(ztest::readFile(projects + "/Pumpe/Pumpe.sch"), "new schematic");
    EXPECT_TRUE(opened.isEmpty());

    closeRefused = false;
    // The project still counts as open after the refused close, so closing is tried again and the
    // count reaches 2.
    mProjekimportieren();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(opened, QStringList{"Pumpe"});
    EXPECT_EQ(ztest::readFile(projects + "/Pumpe/Pumpe.sch"), "new schematic");
    EXPECT_EQ(ztest::readFile(projects + "/Pumpe/new.txt"), "n");
    EXPECT_EQ(ztest::readFile(projects + "/Pumpe/src/data/a.c"), "int a;");
    EXPECT_EQ(ztest::readFile(projects + "/Pumpe/.settings"), "hidden");
    QStringList after = ztest::treeOf(projects);
    after.removeAll("Pumpe/new.txt");
    EXPECT_EQ(after, before);   // no temporary folders left
}

// Archives that unpack to more than they weigh: the declared sizes are checked against the
// setting ProjectImportMaxMB (default 512 MiB) and the free space before anything is written,
// the written bytes during the extraction; a refusal leaves nothing behind.
struct BombCase {
    const char* label;
    const char* limitMiB;    // ProjectImportMaxMB; "" not set
    int zerosMiB;            // each bomb entry holds this many MiB of zeros (0: 1 KiB)
    int copies;              // bomb entries beside the schematic
    // Lets the sizes in the archive's listing differ from the data really packed, so the check of
    // the listing and the check during extraction can be tested apart.
    int64_t declaredEach;    // -1 as written, else the size each bomb entry declares
    int16_t textId;          // the cause's text, 0 any cause
    const char* first;       // its first argument
    const char* second;      // its second argument ("" computed)
};
void PrintTo(const BombCase& c, std::ostream* os) { *os << c.label; }

class ImportBombTest : public ArchiveTest, public ::testing::WithParamInterface<BombCase> {};

// 64 bits wide, so that the products below, such as 1000 entries of almost 4 GiB, do not overflow.
constexpr int64_t kMiB = 1024 * 1024;

TEST_P(ImportBombTest, IsRefusedAndLeavesNothing)
{
    const BombCase& c = GetParam();
    // The 1000 entries declare about 4.3 TB together. On a disk with more free space than that the
    // refusal would not come, so the case is skipped.
    if (c.textId == kImportNoSpaceText
        && QStorageInfo(projects).bytesAvailable() > int64_t(c.copies) * c.declaredEach)
        GTEST_SKIP() << "the disk has more room than the archive declares";
    gAppPath = tmp.path();
    // An empty limit removes the key, which puts the default of 512 MiB in force.
    ASSERT_EQ(INI_Write_Key("General", "ProjectImportMaxMB",
                            *c.limitMiB ? std::optional<QString>(QString::fromLatin1(c.limitMiB)) : std::nullopt),
              0);
    const QByteArray zeros(c.zerosMiB ? c.zerosMiB * kMiB : 1024, '\0');
    std::vector<RawEntry> entries{{"Pumpe/Pumpe.sch", "schematic"}};
    for (int i = 0; i < c.copies; ++i)
        entries.push_back({"Pumpe/bomb" + QByteArray::number(i) + ".bin", zeros});
    answerFile = tmp.path() + "/in.zip";
    ASSERT_TRUE(ztest::writeArchive(*answerFile, entries));
    if (c.zerosMiB >= 64)
        EXPECT_LT(QFileInfo(*answerFile).size(), kMiB) << "a real bomb: small packed, large unpacked";
    // The sizes are changed after the archive is written, and just for entries with bomb in their
    // name, so the schematic keeps its true 9 bytes. The largest value used, 0xFFFFFFF0, still
    // fits the 32-bit field and stays below 0xFFFFFFFF, which ZIP reserves to point to a 64-bit
    // size.
    if (c.declaredEach >= 0)
        ASSERT_TRUE(ztest::setDeclaredSizes(*answerFile, [&](const QByteArray& name, uint32_t size) {
            return name.contains("bomb") ? uint32_t(c.declaredEach) : size;
        }));

    mProjekimportieren();
    // The setting and the path are put back before the assertions, since a failed one would leave
    // the test and hand them on to the next.
    INI_Write_Key("General", "ProjectImportMaxMB", std::nullopt);
    gAppPath.clear();

    ASSERT_EQ(kivtest::promptHistory().size(), 1u) << boxTexts().join("|").toStdString();
    const QString box = kivtest::promptHistory().front().text;
    ASSERT_TRUE(box.startsWith(LNG_Get_Text(2259) + "\n")) << box.toStdString();
    // The first line is the general refusal; the cause follows from the second line on.
    const QString why = box.section('\n', 1);
    if (c.textId == kImportTooLargeText) {
        EXPECT_EQ(why, LNG_Get_Text(c.textId).arg(QString::fromLatin1(c.first), QString::fromLatin1(c.second)));
    } else if (c.textId == kImportNoSpaceText) {
        // the free space is the disk's: the text around it is checked
        const int64_t declared = int64_t(c.copies) * c.declaredEach + 9;
        // The 9 added above is the length of the schematic's content. The sum is rounded up to
        // whole MiB: 1000 times 4294967280 plus 9 bytes gives 4096000.
        const QString mib = QString::number((declared + kMiB - 1) / kMiB);
        // The character 1 stands in for the amount of free space, which changes from run to run.
        // Splitting there leaves the fixed text before and after it.
        const QStringList around = LNG_Get_Text(c.textId).arg(projects, mib, QStringLiteral("\x01")).split(QChar(1));
        EXPECT_TRUE(why.startsWith(around[0]) && why.endsWith(around[1])) << why.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QDir(projects).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        << ztest::treeOf(projects).join(" ").toStdString();
}

// The expected sizes include the schematic and are rounded up: 64 MiB and 9 bytes are reported as
// 65, 600 MiB as 601, and twenty entries of 1 MiB as 21, although each alone is far below 16. The
// limit for the free-space case is set so high that the size check lets the archive through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportBombTest,
    ::testing::Values(
        // 64 MiB of zeros in a file of some 64 KiB
        BombCase{"declared_beyond_the_setting", "16", 64, 1, -1, kImportTooLargeText, "65", "16"},
        BombCase{"declared_beyond_the_default", "", 0, 1, 600 * kMiB, kImportTooLargeText, "601", "512"},
        // every entry declares almost 4 GiB: far more than the disk holds, below the limit
        BombCase{"declared_beyond_the_free_space", "1073741824", 0, 1000, 0xFFFFFFF0LL, kImportNoSpaceText, "", ""},
        // the listing says 1 MiB, the data is 64 MiB: the extraction stops and takes back what it wrote
        BombCase{"declared_smaller_than_its_data", "16", 64, 1, kMiB, 0, "", ""},
        BombCase{"entries_together_beyond_the_setting", "16", 0, 20, kMiB, kImportTooLargeText, "21", "16"}),
    [](const auto& info) { return std::string(info.param.label); });

// The counterpart to the refusals: 15 MiB of zeros and a one-byte schematic stay below the limit
// of 16 MiB, although the archive itself is tiny. A high ratio of unpacked to packed size is no
// reason to refuse.
TEST_F(ArchiveTest, AnArchiveWithinTheLimitIsImported)
{
    gAppPath = tmp.path();
    ASSERT_EQ(INI_Write_Key("General", "ProjectImportMaxMB", QStringLiteral("16")), 0);
    answerFile = tmp.path() + "/in.zip";
    ASSERT_TRUE(ztest::writeArchive(*answerFile, {{"Pumpe/Pumpe.sch", "s"}, {"Pumpe/big.bin", QByteArray(15 * kMiB, '\0')}}));
    mProjekimportieren();
    INI_Write_Key("General", "ProjectImportMaxMB", std::nullopt);
    gAppPath.clear();
    EXPECT_EQ(opened, QStringList{"Pumpe"});
    EXPECT_EQ(QFileInfo(projects + "/Pumpe/big.bin").size(), 15 * kMiB);
}

// answerFile has no value here, so the dialog is recorded in choices but returns nothing, and the
// import must end without a box.
TEST_F(ArchiveTest, CancelledImportDialogDoesNothing)
{
    mProjekimportieren();
    EXPECT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].title, LNG_Get_Text(2254));
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

} // namespace
