// Packing, listing and safe extraction of zip archives.
#include "projects/zip/zip_progress.h"
#include "projects/zip/zip_unzip.h"
#include "tests/projects/zip_fixture.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

using ztest::RawEntry;

namespace {

// Gives each test its own temporary folder, deleted with the fixture. Tests build their sources,
// archives and targets below it through p(), run cZip or cUnzip on them and then check the result
// with the ztest helpers, so no state passes between tests on disk.
class ZipTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path(); }
    QString p(const QString& rel) const { return tmp.path() + "/" + rel; }

    // A project tree with a hidden file, a nested folder, an empty folder and a link.
    void makeProject()
    {
        ztest::writeFile(p("src/Pumpe/Pumpe.sch"), "schematic");
        ztest::writeFile(p("src/Pumpe/.hidden"), "h");
        // The 10000 equal bytes are compared again after extraction. The y.o file below lies four
        // levels under Pumpe, the deepest level that the file specs of exportSetup name.
        ztest::writeFile(p("src/Pumpe/src/data/x.c"), QByteArray(10000, 'x'));
        ztest::writeFile(p("src/Pumpe/obj/deep/deeper/y.o"), "y");
        QDir().mkpath(p("src/Pumpe/empty"));
        // The link target exists, so a packer that followed links would add a second copy of
        // Pumpe.sch instead of failing. That makes the link visible in the name lists the tests
        // compare.
        QFile::link(p("src/Pumpe/Pumpe.sch"), p("src/Pumpe/link.sch"));
    }

    // Sets the options but doesn't start the run, so a test can change single options between this
    // call and Zip().
    void exportSetup(cZip& z, const QString& archive)
    {
        z.setBasePath(p("src"));
        z.ClearFileSpecs();
        // One spec per depth, with backslashes as separators although the tree uses "/".
        // Pumpe\*\*\*\* is the one whose depth fits Pumpe/obj/deep/deeper/y.o.
        for (const char* s : {"Pumpe\\*", "Pumpe\\*\\*", "Pumpe\\*\\*\\*", "Pumpe\\*\\*\\*\\*"})
            z.AddFileSpec(s);
        z.setStoreFolderNames(true);
        z.setRecurseSubDirs(true);
        z.setStoreDirectories(true);
        z.setIncludeSystemAndHiddenFiles(true);
        z.setZipFile(archive);
    }
};

// Setters and getters are checked together with the raw option fields, because a field doesn't
// always hold the plain value of its property.
TEST_F(ZipTest, NewObjectsHaveTheirDefaultsAndPropertiesReadBack)
{
    cZip z;
    EXPECT_FALSE(z.StoreDirectories());
    EXPECT_FALSE(z.StoreFolderNames());
    EXPECT_FALSE(z.RecurseSubDirs());
    EXPECT_EQ(z.MessageLevel(), 2);
    // These two fields are 1 while StoreDirectories and StoreFolderNames read false. They say what
    // is left out, so their sense is the reverse of the properties.
    EXPECT_EQ(z.options().fNoDirEntries, 1);
    EXPECT_EQ(z.options().fJunkDir, 1);
    EXPECT_EQ(z.options().fRecurse, 0);
    z.setRecurseSubDirs(true);
    // Recursion is stored as 2, not 1, so code that compares the field with 1 would miss it.
    EXPECT_EQ(z.options().fRecurse, 2);
    for (int level : {0, 1, 2}) {
        z.setMessageLevel(level);
        EXPECT_EQ(z.MessageLevel(), level);
    }
    using G = bool (cZip::*)() const;
    using S = void (cZip::*)(bool);
    // Getter and setter pairs as member pointers let one loop cover the flags. A pair that shares
    // a field with the wrong property fails when its value is read back.
    const std::vector<std::pair<G, S>> zipFlags = {
        {&cZip::Encrypt, &cZip::setEncrypt}, {&cZip::AddComment, &cZip::setAddComment},
        {&cZip::IncludeSystemAndHiddenFiles, &cZip::setIncludeSystemAndHiddenFiles},
        {&cZip::StoreVolumeLabel, &cZip::setStoreVolumeLabel}, {&cZip::StoreDirectories, &cZip::setStoreDirectories},
        {&cZip::StoreFolderNames, &cZip::setStoreFolderNames}, {&cZip::RecurseSubDirs, &cZip::setRecurseSubDirs},
        {&cZip::UpdateOnlyIfNewer, &cZip::setUpdateOnlyIfNewer}, {&cZip::FreshenFiles, &cZip::setFreshenFiles},
        {&cZip::ConvertCRLFToLF, &cZip::setConvertCRLFToLF}, {&cZip::ConvertLFToCRLF, &cZip::setConvertLFToCRLF},
        {&cZip::AllowAppend, &cZip::setAllowAppend}};
    // Each flag goes on and then off again, so no flag is still set when the next pair is tried.
    // The default isn't checked here, only the two written values.
    for (auto [get, set] : zipFlags) {
        (z.*set)(true);
        EXPECT_TRUE((z.*get)());
        (z.*set)(false);
        EXPECT_FALSE((z.*get)());
    }
    z.AddFileSpec("a");
    z.AddFileSpec("b");
    EXPECT_EQ(z.FileSpecCount(), 2);
    // Specs count from 1: with "a" and "b" added, 2 gives "b". An index past the count gives an
    // empty string.
    EXPECT_EQ(z.FileSpec(2), "b");
    EXPECT_EQ(z.FileSpec(3), "");

    cUnzip u;
    using UG = bool (cUnzip::*)() const;
    using US = void (cUnzip::*)(bool);
    const std::vector<std::pair<UG, US>> unzipFlags = {
        {&cUnzip::ExtractOnlyNewer, &cUnzip::setExtractOnlyNewer}, {&cUnzip::SpaceToUnderScore, &cUnzip::setSpaceToUnderScore},
        {&cUnzip::PromptToOverwrite, &cUnzip::setPromptToOverwrite}, {&cUnzip::TestZip, &cUnzip::setTestZip},
        {&cUnzip::UseFolderNames, &cUnzip::setUseFolderNames}, {&cUnzip::OverwriteExisting, &cUnzip::setOverwriteExisting},
        {&cUnzip::ConvertCRToCRLF, &cUnzip::setConvertCRToCRLF},
        {&cUnzip::CaseSensitiveFileNames, &cUnzip::setCaseSensitiveFileNames}};
    // Unlike the loop for cZip, this one reads the flag before writing it, so it also pins the
    // default of false.
    for (auto [get, set] : unzipFlags) {
        EXPECT_FALSE((u.*get)());
        (u.*set)(true);
        EXPECT_TRUE((u.*get)());
    }
    // The level is neither clamped nor refused: 7 lies outside the 0 to 2 tried on cZip and still
    // reads back.
    u.setMessageLevel(7);
    EXPECT_EQ(u.MessageLevel(), 7);
}

TEST_F(ZipTest, PackingAProjectTreeKeepsNamesFoldersAndHiddenFilesAndSkipsLinks)
{
    makeProject();
    const QString before = QDir::currentPath();
    cZip z;
    QStringList progress;
    // Collects the messages for the checks below and requires a count of 1 per event, which is
    // what lets a receiver add the counts up as steps.
    z.events.Progress = [&](int32_t count, const QString& m) {
        EXPECT_EQ(count, 1);
        progress << m;
    };
    exportSetup(z, p("Pumpe_20150824.zip"));
    z.Zip();
    ASSERT_TRUE(z.Success()) << z.lastError().toStdString();
    // Packing works relative to the base path, but the working directory of the process has to be
    // the same afterwards, since it is shared by all code in the process.
    EXPECT_EQ(QDir::currentPath(), before);

    QStringList names = ztest::entryNames(p("Pumpe_20150824.zip"));
    for (const QString& n : names)
        EXPECT_TRUE(n.startsWith("Pumpe/")) << n.toStdString();
    // Sorted because only the set of names matters here, not the order in which the packer met
    // them.
    names.sort();
    // Eleven entries: four files and seven folders, the latter ending in "/". The empty folder
    // survives only through its own entry, and link.sch is missing.
    EXPECT_EQ(names, (QStringList{"Pumpe/", "Pumpe/.hidden", "Pumpe/Pumpe.sch", "Pumpe/empty/", "Pumpe/obj/",
                                  "Pumpe/obj/deep/", "Pumpe/obj/deep/deeper/", "Pumpe/obj/deep/deeper/y.o",
                                  "Pumpe/src/", "Pumpe/src/data/", "Pumpe/src/data/x.c"}));
    EXPECT_TRUE(progress.filter("skipped link: Pumpe/link.sch").size() == 1) << progress.join("|").toStdString();
    // Only the four files report "adding:"; the seven folder entries don't, so these messages
    // can't be used to count entries.
    EXPECT_EQ(progress.filter("adding:").size(), 4);

    auto [code, out] = ztest::unzipTest(p("Pumpe_20150824.zip"));
    // A code of -1 means that unzip isn't installed; the check is then left out instead of failing
    // the test.
    if (code != -1)
        EXPECT_EQ(code, 0) << out.toStdString();
    QStringList listed = ztest::zipinfoNames(p("Pumpe_20150824.zip"));
    if (!listed.isEmpty()) {
        listed.sort();
        EXPECT_EQ(listed, names);
    }

    // extracting into an empty root recreates every file at every depth
    QDir().mkpath(p("dst"));
    cUnzip u;
    u.setZipFile(p("Pumpe_20150824.zip"));
    u.setUseFolderNames(true);
    u.setUnzipFolder(p("dst"));
    u.Directory();
    // The listing counts files only, so the seven folder entries of the archive don't show up
    // here.
    EXPECT_EQ(u.FileCount(), 4);
    // Unzip() returns true on failure, the opposite of Success() on cZip. The same reading holds
    // in the tests below.
    ASSERT_FALSE(u.Unzip()) << u.lastError().toStdString();
    QStringList src = ztest::treeOf(p("src"));
    // treeOf lists the link as a plain path, but it was never packed, so it has to go from the
    // expected tree first.
    src.removeAll("Pumpe/link.sch");
    EXPECT_EQ(ztest::treeOf(p("dst")), src);
    EXPECT_EQ(ztest::readFile(p("dst/Pumpe/src/data/x.c")), QByteArray(10000, 'x'));
}

TEST_F(ZipTest, HiddenFilesStayOutUnlessAskedFor)
{
    makeProject();
    cZip z;
    exportSetup(z, p("a.zip"));
    // Has to follow exportSetup, which switches hidden files on.
    z.setIncludeSystemAndHiddenFiles(false);
    z.Zip();
    ASSERT_TRUE(z.Success());
    EXPECT_FALSE(ztest::entryNames(p("a.zip")).contains("Pumpe/.hidden"));
}

TEST_F(ZipTest, PackingOverAnArchiveReplacesItWhole)
{
    makeProject();
    // The old entry matches no source file, so a packer that merely updated the archive would keep
    // it. Its absence shows that the archive was built anew.
    ASSERT_TRUE(ztest::writeArchive(p("a.zip"), {{"Pumpe/gone.txt", "old"}}));
    cZip z;
    exportSetup(z, p("a.zip"));
    z.Zip();
    ASSERT_TRUE(z.Success());
    EXPECT_FALSE(ztest::entryNames(p("a.zip")).contains("Pumpe/gone.txt"));
}

TEST_F(ZipTest, CancelAndUnsupportedOptionsLeaveTheOldArchiveIntact)
{
    // Names run from f00.txt to f19.txt. With 20 files, a cancel at the tenth call falls in the
    // middle of the run, after work has begun.
    for (int i = 0; i < 20; ++i)
        ztest::writeFile(p(QString("src/P/f%1.txt").arg(i, 2, 10, QChar('0'))), QByteArray(100, char('a' + i)));
    ASSERT_TRUE(ztest::writeArchive(p("a.zip"), {{"old.txt", "old archive"}}));
    const QByteArray old = ztest::readFile(p("a.zip"));

    cZip z;
    z.setBasePath(p("src"));
    z.AddFileSpec("P/*");
    z.setRecurseSubDirs(true);
    z.setStoreFolderNames(true);
    z.setZipFile(p("a.zip"));
    int seen = 0;
    // Becomes true at the tenth call only. That seen is still 10 afterwards shows that the
    // callback isn't asked again once it has cancelled.
    z.events.Cancel = [&](const QString&, bool& cancel) { cancel = ++seen == 10; };
    z.Zip();
    EXPECT_FALSE(z.Success());
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(ztest::readFile(p("a.zip")), old);
    // The archive is the only file in the folder, so no half-written temporary file stays beside
    // it after the cancel.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList{"a.zip"});

    // Without the handler, a failure in the next two runs can only come from the unsupported
    // option. Each option is reset before the next is tried, so each is judged alone.
    z.events.Cancel = nullptr;
    z.setStoreVolumeLabel(true);
    z.Zip();
    EXPECT_EQ(z.result(), ZIP_RESULT_PARMS);
    z.setStoreVolumeLabel(false);
    z.setConvertLFToCRLF(true);
    z.Zip();
    EXPECT_EQ(z.result(), ZIP_RESULT_PARMS);
    EXPECT_EQ(ztest::readFile(p("a.zip")), old);

    // nothing matched: the archive is not emptied
    z.setConvertLFToCRLF(false);
    z.ClearFileSpecs();
    z.AddFileSpec("Q/*");
    z.Zip();
    EXPECT_EQ(z.result(), ZIP_RESULT_NONE);
    EXPECT_EQ(ztest::readFile(p("a.zip")), old);
}

// Delete() picks its entries with the same file specs as Zip(), so the specs have to be cleared
// before the names to delete are added.
TEST_F(ZipTest, DeleteRemovesEntriesAndKeepsTheLastZipResult)
{
    ztest::writeFile(p("src/a.txt"), "a");
    ztest::writeFile(p("src/b.txt"), "b");
    cZip z;
    z.setBasePath(p("src"));
    z.AddFileSpec("*.txt");
    z.setZipFile(p("a.zip"));
    z.Zip();
    ASSERT_TRUE(z.Success());
    z.ClearFileSpecs();
    z.AddFileSpec("b.txt");
    z.Delete();
    EXPECT_TRUE(z.Success());
    // The delete switch is back at 0 after the call; left on, a later Zip() on the same object
    // would delete instead of pack.
    EXPECT_EQ(z.options().fDeleteEntries, 0);
    EXPECT_EQ(ztest::entryNames(p("a.zip")), QStringList{"a.txt"});
    z.setZipFile(p("none.zip"));
    z.Delete();
    // There is no none.zip, yet Success() still holds the value from the Zip() above. It therefore
    // says nothing about whether a Delete() worked.
    EXPECT_TRUE(z.Success());
}

TEST_F(ZipTest, EncryptedArchivesAskTwiceAndAskAgainForAWrongPassword)
{
    ztest::writeFile(p("src/s.txt"), "secret text");
    cZip z;
    z.setBasePath(p("src"));
    z.AddFileSpec("s.txt");
    z.setZipFile(p("e.zip"));
    z.setEncrypt(true);
    std::vector<bool> confirms;
    z.events.PasswordRequest = [&](QString& pw, int32_t, bool confirm, bool&) {
        confirms.push_back(confirm);
        // The blanks are cut off before the password is used: the archive opens below with plain
        // "geheim".
        pw = " geheim ";
    };
    z.Zip();
    ASSERT_TRUE(z.Success()) << z.lastError().toStdString();
    // The first request asks for the password, the second asks to confirm it.
    EXPECT_EQ(confirms, (std::vector<bool>{false, true}));

    QDir().mkpath(p("dst"));
    cUnzip u;
    u.setZipFile(p("e.zip"));
    u.setUnzipFolder(p("dst"));
    u.Directory();
    ASSERT_EQ(u.FileCount(), 1);
    EXPECT_TRUE(u.FileEncrypted(1));
    QStringList answers{"wrong", "geheim"};
    int asked = 0;
    // Past the end of the list, value() returns an empty string, which stops the run. A third
    // request would thus fail the test instead of looping forever.
    u.events.PasswordRequest = [&](QString& pw, bool&) { pw = answers.value(asked++); };
    ASSERT_FALSE(u.Unzip()) << u.lastError().toStdString();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ztest::readFile(p("dst/s.txt")), "secret text");

    // an empty answer stops, nothing left
    QFile::remove(p("dst/s.txt"));
    u.events.PasswordRequest = [&](QString& pw, bool&) { pw.clear(); };
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(u.result(), UNZIP_RESULT_ABORT);
    EXPECT_TRUE(QDir(p("dst")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // an empty password when packing stops the run before anything is written
    z.setZipFile(p("e2.zip"));
    int requests = 0;
    z.events.PasswordRequest = [&](QString& pw, int32_t, bool, bool&) {
        ++requests;
        pw.clear();
    };
    z.Zip();
    EXPECT_FALSE(z.Success());
    // An empty first answer ends the run at once, without the request to confirm.
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(QFile::exists(p("e2.zip")));
}

TEST_F(ZipTest, ListingSplitsFoldersAndSkipsFolderEntries)
{
    ASSERT_TRUE(ztest::writeArchive(p("l.zip"), {{"proj/a.txt", "a"}, {"proj/src/", {}, true}, {"proj/src/b.c", "bb"}}));
    cUnzip u;
    u.setZipFile(p("l.zip"));
    u.Directory();
    ASSERT_EQ(u.FileCount(), 2);
    EXPECT_EQ(u.Filename(1), "a.txt");
    EXPECT_EQ(u.FileDirectory(1), "proj");
    EXPECT_EQ(u.Filename(2), "b.c");
    EXPECT_EQ(u.FileDirectory(2), "proj/src");
    EXPECT_EQ(u.FileSize(2), 2);
    EXPECT_TRUE(u.FileSelected(1));
    u.Directory();
    // Directory() appends to the list: two files listed twice give four. Setting the archive
    // clears the list, even when the path is the same.
    EXPECT_EQ(u.FileCount(), 4);   // listed twice without setting ZipFile
    u.setZipFile(p("l.zip"));
    EXPECT_EQ(u.FileCount(), 0);
}

TEST_F(ZipTest, UnzipPassesAllOrTheSelectedNames)
{
    ASSERT_TRUE(ztest::writeArchive(p("l.zip"), {{"p/a.txt", "a"}, {"p/b.txt", "b"}, {"c.txt", "c"}}));
    QDir().mkpath(p("dst"));
    cUnzip u;
    // With no archive set the result is false, which here means no failure, not that something was
    // extracted.
    EXPECT_FALSE(u.Unzip());   // no archive: nothing done
    u.setZipFile(p("l.zip"));
    u.setUnzipFolder(p("dst"));
    u.setUseFolderNames(true);
    u.Directory();
    ASSERT_FALSE(u.Unzip());
    for (const char* name : {"dst/p/a.txt", "dst/p/b.txt", "dst/c.txt"})
        EXPECT_TRUE(QFileInfo::exists(p(name))) << name << ": every entry without a selection";
    // Number 2 is p/b.txt, as the listing keeps the order of the archive. Selections need a prior
    // Directory(), which fills that list.
    u.setFileSelected(2, false);
    // The first run left all three files in place; without overwriting, the changed ones would
    // stay and the content checks below would fail.
    u.setOverwriteExisting(true);
    ztest::writeFile(p("dst/c.txt"), "changed");
    ztest::writeFile(p("dst/p/a.txt"), "changed");
    // Removed so that its absence afterwards proves the entry was skipped. A file left from the
    // first run would prove nothing.
    ASSERT_TRUE(QFile::remove(p("dst/p/b.txt")));
    ASSERT_FALSE(u.Unzip()) << u.lastError().toStdString();
    EXPECT_EQ(ztest::readFile(p("dst/c.txt")), "c");
    EXPECT_EQ(ztest::readFile(p("dst/p/a.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(p("dst/p/b.txt"))) << "only the selected names";
}

TEST_F(ZipTest, ExistingFilesStayUnlessOverwriteOrThePromptSaysSo)
{
    ASSERT_TRUE(ztest::writeArchive(p("l.zip"), {{"a.txt", "new"}}));
    QDir().mkpath(p("dst"));
    ztest::writeFile(p("dst/a.txt"), "old");
    cUnzip u;
    u.setZipFile(p("l.zip"));
    u.setUnzipFolder(p("dst"));
    // Keeping an existing file isn't an error: the run reports success and the old content stays.
    ASSERT_FALSE(u.Unzip());
    EXPECT_EQ(ztest::readFile(p("dst/a.txt")), "old");
    u.setPromptToOverwrite(true);
    QString asked;
    u.events.OverwritePrompt = [&](const QString& f, int32_t& r) {
        asked = f;
        // The answer comes in preset to no, so a handler that leaves it alone keeps the file.
        EXPECT_EQ(r, REPLACE_NO);
        r = REPLACE_YES;
    };
    ASSERT_FALSE(u.Unzip());
    EXPECT_TRUE(asked.endsWith("dst/a.txt"));
    EXPECT_EQ(ztest::readFile(p("dst/a.txt")), "new");
}

// One archive that has to be refused. The bad entry must be the last one, because the test takes
// the name it expects in the error from entries.back().
struct HostileCase {
    const char* label;
    std::vector<RawEntry> entries;
};

// Makes googletest print the label for a failed case instead of the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, IsRefusedWithTheEntryNamedAndNothingWritten)
{
    QTemporaryDir tmp;
    const QString archive = tmp.path() + "/h.zip";
    ASSERT_TRUE(ztest::writeArchive(archive, GetParam().entries));
    // The target lies one level down, so that "../x" or "a/../../x" would land in root, where
    // treeOf would show it.
    QDir().mkpath(tmp.path() + "/root/dst");
    QDir().mkpath(tmp.path() + "/outside");
    // A link already on disk inside the target. Entry out/x has a harmless name, but writing it
    // would follow the link into the outside folder.
    QFile::link(tmp.path() + "/outside", tmp.path() + "/root/dst/out");
    cUnzip u;
    u.setZipFile(archive);
    u.setUnzipFolder(tmp.path() + "/root/dst");
    u.setUseFolderNames(true);
    u.setOverwriteExisting(true);
    u.Directory();
    EXPECT_TRUE(u.Unzip());
    const QString bad = QString::fromUtf8(GetParam().entries.back().name);
    EXPECT_TRUE(u.lastError().contains(bad)) << u.lastError().toStdString();
    // Only the prepared folder and link may remain. P/ok.txt comes before the bad entry and is
    // missing too, so one bad entry keeps the whole archive from being extracted.
    EXPECT_EQ(ztest::treeOf(tmp.path() + "/root"), (QStringList{"dst/", "dst/out"}));
    EXPECT_TRUE(QDir(tmp.path() + "/outside").isEmpty());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"h.zip"});
}

const std::vector<RawEntry> kGood = {{"P/ok.txt", "ok"}};

// The link, device and fifo rows have ordinary names; only the file type in their stored Unix mode
// can get them refused. The labels become part of the test names, so they have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchiveTest,
    ::testing::Values(HostileCase{"dotdot", {kGood[0], {"../x", "x"}}},
                      HostileCase{"inner_dotdot", {kGood[0], {"a/../../x", "x"}}},
                      HostileCase{"absolute", {kGood[0], {"/etc/x", "x"}}},
                      HostileCase{"drive", {kGood[0], {"C:/x", "x"}}},
                      HostileCase{"backslash_dotdot", {kGood[0], {"a\\..\\x", "x"}}},
                      HostileCase{"dot", {kGood[0], {"./x", "x"}}},
                      HostileCase{"link", {kGood[0], {"P/l", "/etc/passwd", false, S_IFLNK | 0777}}},
                      HostileCase{"device", {kGood[0], {"P/d", "", false, S_IFCHR | 0666}}},
                      HostileCase{"fifo", {kGood[0], {"P/f", "", false, S_IFIFO | 0666}}},
                      HostileCase{"through_link_on_disk", {kGood[0], {"out/x", "x"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ZipTest, DamagedDataFailsAndLeavesNoFile)
{
    QByteArray data(200000, '\0');
    // Varied bytes, so that the first 64 can be searched for. The largest product, 199999 * 7919,
    // is about 1.58 billion and still fits a 32-bit int.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7919) >> 3);
    // Stored without compression, so the data stands in the archive byte for byte and can be found
    // and changed in place.
    ASSERT_TRUE(ztest::writeArchive(p("s.zip"), {{"a.bin", data}}, true));
    QByteArray bytes = ztest::readFile(p("s.zip"));
    const int at = bytes.indexOf(data.left(64));
    ASSERT_GT(at, 0);
    bytes[at + 100] = char(bytes[at + 100] ^ 1);   // CRC no longer matches
    ztest::writeFile(p("crc.zip"), bytes);
    // The first half ends inside the data, so the central directory at the end of the archive is
    // gone.
    ztest::writeFile(p("cut.zip"), ztest::readFile(p("s.zip")).left(bytes.size() / 2));
    QDir().mkpath(p("dst"));
    for (const char* archive : {"crc.zip", "cut.zip"}) {
        cUnzip u;
        u.setZipFile(p(archive));
        u.setUnzipFolder(p("dst"));
        EXPECT_TRUE(u.Unzip()) << archive;
        EXPECT_EQ(u.result(), UNZIP_RESULT_DAMAGED) << archive;
        // Both runs share the target folder, so a partial file left by the first would also show
        // up in the second.
        EXPECT_TRUE(QDir(p("dst")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << archive;
    }
}

struct ProgressCase {
    const char* label;
    int32_t total;
    int32_t eventsBefore;
    QString message;
    // No value means that nothing is to be shown, which differs from an empty text.
    std::optional<QString> shown;
    QString stored;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.label; }

class ZipProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ZipProgressTest, ShowsPercentAndTrimmedMessage)
{
    const ProgressCase& c = GetParam();
    ZipProgressState s;
    s.expectedTotal = c.total;
    s.eventCount = c.eventsBefore;
    // The percentage uses the count before this event: 6 of 10 gives 60%, though the count is 7
    // afterwards. 5 of 2 would be 250% and is capped at 100%. A total of 0 shows nothing, yet the
    // message is stored and the event counted.
    EXPECT_EQ(m_cZip_Progress(s, 1, c.message), c.shown);
    EXPECT_EQ(s.lastMessage, c.stored);
    EXPECT_EQ(s.eventCount, c.eventsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipProgressTest,
    ::testing::Values(
        ProgressCase{"lf_and_nul", 10, 6, QString("  adding: P/a.txt\n") + QChar(0), QString("60% - adding: P/a.txt"),
                     "adding: P/a.txt"},
        ProgressCase{"capped", 2, 5, "  adding: x\n", QString("100% - adding: x"), "adding: x"},
        ProgressCase{"no_total", 0, 3, "  adding: x\n", std::nullopt, "adding: x"}),
    [](const auto& info) { return std::string(info.param.label); });

// The archive's refusals and a cancelled run are said in the language of the run, from the
// text table.
TEST(UnzipWords, RefusalAndCancelInTheLanguageOfTheRun)
{
    struct Case {
        int language;
        const char *refused, *cancelled;
    };
    // For the refusal, only the text up to the colon is compared; the reason that follows is left
    // open.
    const Case cases[] = {
        {1, "Eintrag \"../x\" abgelehnt: ", "Abgebrochen bei P/ok.txt"},
        {2, "refused entry \"../x\": ", "cancelled at P/ok.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The setting outlives the loop pass, so the last line of the test puts language 1 back
        // for the tests that run later.
        kivtest::profiles::language(int16_t(c.language));
        QTemporaryDir tmp;
        ASSERT_TRUE(ztest::writeArchive(tmp.path() + "/h.zip", {{"P/ok.txt", "ok"}, {"../x", "x"}}));
        ASSERT_TRUE(ztest::writeArchive(tmp.path() + "/g.zip", {{"P/ok.txt", "ok"}}));
        QDir().mkpath(tmp.path() + "/dst");
        cUnzip refused;
        refused.setZipFile(tmp.path() + "/h.zip");
        refused.setUnzipFolder(tmp.path() + "/dst");
        refused.setUseFolderNames(true);
        EXPECT_TRUE(refused.Unzip());
        EXPECT_TRUE(refused.lastError().contains(QString::fromUtf8(c.refused))) << refused.lastError().toStdString();
        cUnzip cancelled;
        cancelled.setZipFile(tmp.path() + "/g.zip");
        cancelled.setUnzipFolder(tmp.path() + "/dst");
        cancelled.setUseFolderNames(true);
        // Cancels at the first question, which is why the message names P/ok.txt, the only entry.
        cancelled.events.Cancel = [](const QString&, bool& cancel) { cancel = true; };
        cancelled.Unzip();
        EXPECT_EQ(cancelled.result(), UNZIP_RESULT_ABORT);
        EXPECT_TRUE(cancelled.lastError().contains(QString::fromUtf8(c.cancelled))) << cancelled.lastError().toStdString();
    }
    kivtest::profiles::language(1);
}

} // namespace
