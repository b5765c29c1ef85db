// The log viewer: missing, empty, code-page and large files, size limits, open flag.
#include "shell/dialogs/frm_log_window.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include "tests/common/test_paths.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the log viewer on files in a scratch folder and compares the window with their content.
// showLog keeps one window, which existing returns until it is unloaded, so files can be loaded in
// turn. An empty file clears the pane, but a missing or unreadable one leaves the old text.
// writeFile stores the bytes as given, which lets a test fix the code page and the line ends.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct LogWindow : ::testing::Test {
    kivtest::ScratchDir dir;
    // The viewer outlives the fixture, and the next test may expect gLogWindowOpen to be 0 and no
    // window to exist.
    void TearDown() override { frmLogWindow::unload(); }
};

} // namespace

// The title in the language of the run, from the text table.
TEST_F(LogWindow, TitleInTheLanguageOfTheRun)
{
    const int16_t was = gLngId;
    for (auto [lng, title] : {std::pair{1, "Protokollfenster"}, {2, "Log Window"}}) {
        gLngId = int16_t(lng);
        // A missing file is enough here, because the window is created and titled even when there
        // is nothing to show.
        frmLogWindow::showLog(dir.file("fehlt.txt"));
        ASSERT_NE(frmLogWindow::existing(), nullptr);
        EXPECT_EQ(frmLogWindow::existing()->windowTitle(), QString::fromUtf8(title));
        // Without the unload the second round would meet the window built for the first language.
        frmLogWindow::unload();
    }
    gLngId = was;
}

TEST_F(LogWindow, MissingFileLeavesAHiddenEmptyViewer)
{
    EXPECT_EQ(gLogWindowOpen, 0);
    frmLogWindow::showLog(dir.file("fehlt.txt"));
    frmLogWindow* w = frmLogWindow::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gLogWindowOpen, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->tbLog->toPlainText().isEmpty());
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(4525));
    frmLogWindow::unload();
    EXPECT_EQ(gLogWindowOpen, 0);
    EXPECT_EQ(frmLogWindow::existing(), nullptr);
}

TEST_F(LogWindow, FileTextReplacesTheShownTextAndAnEmptyFileClearsIt)
{
    // The literal is split after \xdf because the e that follows is a hex digit and would be read
    // as part of the escape. The bytes f6 and df are ö and ß in Windows-1252 and are not valid
    // UTF-8 here.
    writeFile(dir.file("log.txt"), "Gr\xf6\xdf" "e 1\r\nZeile 2\r\n");
    writeFile(dir.file("leer.txt"), "");
    frmLogWindow::showLog(dir.file("log.txt"));
    frmLogWindow* w = frmLogWindow::existing();
    EXPECT_EQ(w->tbLog->toPlainText(), QString::fromUtf8("Größe 1\nZeile 2\n"));
    EXPECT_TRUE(QFontInfo(w->tbLog->font()).fixedPitch());
    EXPECT_TRUE(QFontDatabase::isFixedPitch(QFontInfo(w->tbLog->font()).family())) << QFontInfo(w->tbLog->font()).family().toStdString();
    EXPECT_FALSE(w->tbLog->isReadOnly());
    frmLogWindow::showLog(dir.file("fehlt.txt"));
    EXPECT_EQ(w->tbLog->toPlainText().left(7), QString::fromUtf8("Größe 1"));
    frmLogWindow::showLog(dir.file("leer.txt"));
    EXPECT_TRUE(w->tbLog->toPlainText().isEmpty());
    EXPECT_EQ(frmLogWindow::existing(), w);
}

TEST_F(LogWindow, TenMegabyteFileLoadsWhole)
{
    QByteArray line = QByteArray("compiler line with some text 0123456789").leftJustified(99, '.') + "\n";
    QByteArray big;
    big.reserve(10 * 1024 * 1024);
    // Lines of 100 bytes are added until the size reaches 10485760, so 104858 lines give 10485800
    // bytes.
    while (big.size() < 10 * 1024 * 1024)
        big += line;
    writeFile(dir.file("big.log"), big);
    frmLogWindow::showLog(dir.file("big.log"));
    frmLogWindow* w = frmLogWindow::existing();
    // The document counts one character more than its text, for the closing paragraph mark. The
    // last newline opens an empty block, so there is one block more than there are newlines.
    EXPECT_EQ(w->tbLog->document()->characterCount() - 1, big.size());
    EXPECT_EQ(w->tbLog->document()->blockCount(), big.count('\n') + 1);
}

TEST_F(LogWindow, UnreadableFileIsReportedAndTheOldTextStays)
{
    writeFile(dir.file("log.txt"), "alt\n");
    frmLogWindow::showLog(dir.file("log.txt"));
    // A file that opens but cannot be read: without read rights, or the process memory
    // file (its first page is unmapped) when running with rights that read any file.
    QString bad = dir.file("log.txt");
    QFile::setPermissions(bad, QFileDevice::Permissions());
    QFile probe(bad);
    if (probe.open(QIODevice::ReadOnly))
        bad = "/proc/self/mem";
    std::vector<QString> titles;
    // The handler notes the title and answers at once, so showLog does not wait. It refers to the
    // local list and is therefore removed right after the call.
    kiv::prompt::setScriptedHandler([&](const kiv::prompt::Request& r) {
        titles.push_back(r.title);
        return kiv::prompt::Answer{1};
    });
    frmLogWindow::showLog(bad);
    kiv::prompt::clearScriptedHandler();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "showLog");
    EXPECT_EQ(frmLogWindow::existing()->tbLog->toPlainText(), "alt\n");
}

TEST_F(LogWindow, SizeSnapsToTheLeastAndTheTextBoxFollowsTheWindow)
{
    frmLogWindow::showLog(dir.file("fehlt.txt"));
    frmLogWindow* w = frmLogWindow::existing();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The size asked for is below the minimum, so the window must stop at its least size.
    w->resize(50, 50);
    QTest::qWait(20);
    EXPECT_GE(w->width(), w->minimumWidth());
    EXPECT_GE(w->height(), w->minimumHeight());
    EXPECT_GE(w->minimumWidth(), kiv::dialogs::twipsToPx(7000, w));
    // Measured only after the first resize has settled, since the next check compares growth: 300
    // wider and 200 higher for window and text box alike.
    QSize box = w->tbLog->size();
    w->resize(w->width() + 300, w->height() + 200);
    QTest::qWait(20);
    EXPECT_EQ(w->tbLog->size(), box + QSize(300, 200));
    EXPECT_EQ(w->tbLog->pos(), QPoint(kiv::dialogs::twipsToPx(120, w), kiv::dialogs::twipsToPx(120, w)));
    w->close();
    // Closing posts the deletion, which is carried out here before the open flag is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gLogWindowOpen, 0);
}
