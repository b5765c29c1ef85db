// File and folder tests, tree counts, opening files and addresses, the clipboard list and
// the control helpers.
#include "shell/helpers/control_helpers.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/texts/lng.h"
#include "tests/common/non_regular_file.h"
#include "tests/common/test_paths.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Checks the file, folder, clipboard and control helpers against scratch folders and real widgets.
// Where a helper would reach out to the desktop, the test puts itself in between: a URL handler
// records what would be opened, a scripted handler answers prompts, and a replaced chooser answers
// the folder dialog. These hooks are process-wide, so each is taken out again when its test ends.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileHelpers, ExistsTellsFilesFromFolders)
{
    kivtest::ScratchDir d;
    touch(d.file("f.txt"));
    EXPECT_TRUE(File_Exists(d.file("f.txt")));
    EXPECT_FALSE(File_Exists(d.path()));
    EXPECT_FALSE(File_Exists(""));
    EXPECT_FALSE(File_Exists(d.file("missing.txt")));
    EXPECT_TRUE(Folder_Exists(d.path()));
    EXPECT_FALSE(Folder_Exists(d.file("f.txt")));
    EXPECT_FALSE(Folder_Exists(""));
    // a pipe or a device is no file: its reader would wait
    ASSERT_TRUE(kivtest::makeFifo(d.file("pipe.s19")));
    EXPECT_FALSE(File_Exists(d.file("pipe.s19")));
    EXPECT_FALSE(File_Exists("/dev/null"));
}

TEST(FileHelpers, FolderFilesCountsTheWholeTreeAndAdds)
{
    kivtest::ScratchDir d;
    for (const char* f : {"a/1", "a/2", "a/3", "b/1", "b/2", "b/3", "b/c/1"})
        touch(d.file(f));
    int32_t folders = 0, files = 0;
    // The folders are a, b and b/c; the start folder itself is not counted. The files are 3 + 3 +
    // 1 = 7.
    Get_Folder_Files(d.path(), folders, files);
    EXPECT_EQ(folders, 3);
    EXPECT_EQ(files, 7);
    // The counters are added to and not reset, so a second run gives 6 and 14. A caller that wants
    // one tree has to start from zero. The trailing slash makes no difference.
    Get_Folder_Files(d.path() + "/", folders, files);
    EXPECT_EQ(folders, 6);
    EXPECT_EQ(files, 14);
    // A folder that does not exist adds nothing and leaves the earlier counts as they are.
    Get_Folder_Files(d.file("none"), folders, files);
    EXPECT_EQ(folders, 6);
    EXPECT_EQ(files, 14);
}

// QDesktopServices calls its handler as a slot looked up by name, so this has to be a QObject with
// a meta object. That is also why the moc output is included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Addresses of these four schemes go to the catcher, so no browser or viewer is started.
        for (const char* s : {"file", "http", "https", "ftp"})
            QDesktopServices::setUrlHandler(s, &catcher, "open");
        kivtest::clearPromptHistory();
        // Gives each prompt its default answer, so an error message cannot block the test with a
        // modal window.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        // The handlers point at the catcher, which is destroyed with the fixture, so they must be
        // removed before that.
        for (const char* s : {"file", "http", "https", "ftp"})
            QDesktopServices::unsetUrlHandler(s);
        kiv::prompt::clearScriptedHandler();
    }
    UrlCatcher catcher;
    kivtest::ScratchDir dir;
};

TEST_F(OpenFileTest, AddressesAndExistingFilesOpenMissingOnesAreReported)
{
    touch(dir.file("manual.pdf"));
    open_file_with_program(dir.file("manual.pdf"));
    open_file_with_program("http://example.com/a");
    open_file_with_program("https://example.com/b");
    // An address without a scheme is passed on as well and not looked up as a file, so it makes
    // the fourth entry and raises no message.
    open_file_with_program("www.example.com");
    ASSERT_EQ(catcher.urls.size(), 4);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(dir.file("manual.pdf")));
    EXPECT_EQ(catcher.urls[2].scheme(), "https");
    EXPECT_TRUE(kivtest::promptHistory().empty());

    open_file_with_program(dir.file("missing.pdf"));
    open_file_with_program(dir.path()); // a folder counts as missing
    EXPECT_EQ(catcher.urls.size(), 4);
    // One message for the missing file and one for the folder, in the order of the calls. The
    // first is examined below.
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    const auto& r = kivtest::promptHistory()[0];
    EXPECT_EQ(r.title, "open_file_with_program");
    EXPECT_EQ(r.text, LNG_Get_Text(19) + dir.file("missing.pdf") + LNG_Get_Text(20));
    EXPECT_TRUE(r.style & kiv::prompt::Critical);
}

TEST(FileHelpers, ClipboardHoldsTheFileList)
{
    kivtest::ScratchDir d;
    touch(d.file("a.zip"));
    touch(d.file("b.zip"));
    ASSERT_TRUE(Copy_To_Clipboard({d.file("a.zip"), d.file("b.zip")}));
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m);
    // The list must keep both the order and the number of the files passed in.
    EXPECT_EQ(m->urls(), (QList<QUrl>{QUrl::fromLocalFile(d.file("a.zip")), QUrl::fromLocalFile(d.file("b.zip"))}));
}

TEST(FileHelpers, BrowseForFolderClearsTheDollarTitle)
{
    kiv::helpers::FolderRequest seen;
    // The chooser writes to a local through a reference, so it has to be reset before this test
    // returns.
    kiv::helpers::setFolderChooser([&](const kiv::helpers::FolderRequest& r) {
        seen = r;
        return QStringLiteral("/chosen");
    });
    QString title = "$";
    // With the last argument true a title of "$" comes back empty, and with false it stays. The
    // title is an in-out parameter, so it is set anew before the second call.
    EXPECT_EQ(Browse_For_Folder(title, "/start", nullptr, true), "/chosen");
    EXPECT_EQ(title, "");
    EXPECT_EQ(seen.startFolder, "/start");
    title = "$";
    Browse_For_Folder(title, "/start", nullptr, false);
    EXPECT_EQ(title, "$");
    kiv::helpers::setFolderChooser(nullptr);
}

TEST(FileHelpers, WaitForWindowReportsAProgramThatDoesNotStart)
{
    // Starts at -1, so the 0 checked below must have been written by the call.
    int64_t task = -1;
    QString err;
    EXPECT_EQ(Wait_For_Window("/nonexistent/program", {}, task, "X", 100, err), 0);
    EXPECT_EQ(task, 0);
    EXPECT_TRUE(err.startsWith(LNG_Get_Text(43)));
}

TEST(ControlHelpers, IdentifierBoxesAndBulkEnable)
{
    QWidget w;
    QList<QLineEdit*> boxes;
    for (int i = 0; i < 8; ++i)
        boxes << new QLineEdit(&w);
    QList<QLabel*> labels{new QLabel(&w), new QLabel(&w)};
    // Needed for the visibility checks, since a child of a hidden window never counts as visible.
    w.show();
    int32_t ext = 0;
    EXPECT_EQ(Set_BL_ID_Text_Format(ext, boxes, labels), 0);
    QString shown;
    // Box 0 holds the rightmost character, so reading from the highest index down gives the
    // identifier as displayed.
    for (int i = 2; i >= 0; --i)
        shown += boxes[i]->text();
    // The short form uses three boxes, so box 3 is the first hidden one. The extended form fills
    // all eight.
    EXPECT_EQ(shown, "7FX");
    EXPECT_FALSE(boxes[3]->isVisible());
    EXPECT_FALSE(labels[1]->isVisible());
    ext = 1;
    Set_BL_ID_Text_Format(ext, boxes, labels);
    shown.clear();
    for (int i = 7; i >= 0; --i)
        shown += boxes[i]->text();
    EXPECT_EQ(shown, "1FFFFFFX");
    EXPECT_TRUE(boxes[7]->isVisible());
    EXPECT_TRUE(labels[0]->isVisible());

    // Lives on the stack but has a parent. It is declared after w and so destroyed first, which
    // detaches it before w deletes its children.
    QWidget inner(&w);
    auto* child = new QLineEdit(&inner);
    // Both fields are in the list, but only the one inside the given container is switched off.
    Set_Controls_Enabled({boxes[0], child}, &inner, false);
    EXPECT_FALSE(child->isEnabled());
    EXPECT_TRUE(boxes[0]->isEnabled());
}

} // namespace

#include "helpers_file_test.moc"
