// Screenshots on the share fixture: the PNG decodes, a missing Pics folder does nothing, a
// read-only folder and a target name taken by a folder give the type-60 row.
#include "production/screenshot/production_screenshot.h"
#include "tests/common/read_only_folder.h"
#include "tests/production/order_fakes.h"
#include "shell/settings/settings_stores.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// Runs the screenshot function against a temporary folder standing in for the production share and
// checks what it leaves behind: the picture, the return code and the recorded event rows. SetUp
// points the share path at that folder and sets the station name that the target file name is
// built from, while a replaced wait hook notes each requested delay instead of sleeping. Every
// screenshot call here returns 0, even when saving fails, so failures are visible only in the
// events. A separate test calls the image writer directly for its error texts.
class Screenshot : public kivtest::orders::IntakeFixture {
protected:
    void SetUp() override
    {
        IntakeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        gProductionShare_Path = dir.path();
        kiv::factorydb::store::setStation(kiv::factorydb::store::StationInfo{"PC-PROD-7", "bediener", "werk"});
        kiv::production::setScreenshotWait([this](int ms) { waits.push_back(ms); });
        window.setText(QStringLiteral("Produktion"));
        window.resize(200, 80);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to be dropped before the fixture is destroyed.
        kiv::production::setScreenshotWait({});
        kiv::factorydb::store::setStation(std::nullopt);
        // Owner rights are put back so that the temporary folder can be deleted; where a test made
        // no Pics folder the call merely fails.
        QFile::setPermissions(pics(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        IntakeFixture::TearDown();
    }
    QString pics() const { return dir.filePath(QStringLiteral("Pics")); }
    QString target() const { return pics() + QStringLiteral("/PC-PROD-7.png"); }

    QTemporaryDir dir;
    QLabel window;
    std::vector<int> waits;
};

TEST_F(Screenshot, PictureReplacesTheFileAndDecodes)
{
    ASSERT_TRUE(QDir().mkpath(pics()));
    {
        // The inner scope closes the file, so its content is on disk before the screenshot
        // replaces it.
        QFile old(target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_EQ(Production_Log_Screenshot(&window), 0);
    QImageReader reader(target());
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
    // Compared with a fresh grab, not with 200 x 80, because a grab is in device pixels: a ratio
    // of 2 would give 400 x 160.
    EXPECT_EQ(img.size(), window.grab().size());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(QDir(pics()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary file left
}

TEST_F(Screenshot, OffscreenThereIsNoFrameToTakeOnlyTheInside)
{
    // the test platform (offscreen) has no window manager drawing a frame
    window.show();
    EXPECT_EQ(Image_Capture_Form(&window).size(), window.grab().size());
}

TEST_F(Screenshot, NoPicsFolderDoesNothing)
{
    EXPECT_EQ(Production_Log_Screenshot(&window), 0);
    EXPECT_FALSE(QFileInfo::exists(pics()));
    EXPECT_TRUE(events.empty());
}

TEST_F(Screenshot, TargetTakenByAFolderIsTriedTwentyTimes)
{
    // Creates Pics and, inside it, a folder bearing the picture's name, so no file can take that
    // name.
    ASSERT_TRUE(QDir().mkpath(target()));
    EXPECT_EQ(Production_Log_Screenshot(&window), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].log_type, 60);
    EXPECT_EQ(events[0].prog_state, 5);
    EXPECT_EQ(events[0].log_category, 1);
    EXPECT_EQ(events[0].log_title, QStringLiteral("Fehler Screenshot ") + target());
    EXPECT_TRUE(events[0].log_text.endsWith(", i=20")) << events[0].log_text.toStdString();
    // Twenty tries have 19 gaps, so no wait follows the last one.
    EXPECT_EQ(waits.size(), 19u);
    EXPECT_EQ(waits.front(), 200);
    // Only files are listed, so the blocking folder doesn't count and any leftover temporary file
    // would.
    EXPECT_EQ(QDir(pics()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(Screenshot, ReadOnlyFolderGivesTheRow)
{
    ASSERT_TRUE(QDir().mkpath(pics()));
    kivtest::ReadOnlyFolder readOnly(pics());
    ASSERT_TRUE(readOnly.error().isEmpty()) << readOnly.error().toStdString();
    EXPECT_EQ(Production_Log_Screenshot(&window), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].log_type, 60);
    EXPECT_TRUE(events[0].log_text.contains("ret=")) << events[0].log_text.toStdString();
    // Unlike the blocked name, which ends at i=20, this failure is reported with the counter still
    // at 0.
    EXPECT_TRUE(events[0].log_text.endsWith(", i=0"));
    EXPECT_FALSE(QFileInfo::exists(target()));
}

} // namespace

namespace {

TEST(ImageSaveFile, UnknownExtensionAndUnwritablePathAreFailuresWithTheirText)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QString err;
    EXPECT_EQ(Image_Save_File(img, QStringLiteral("/tmp/x.xyz"), QStringLiteral(".xyz"), err, 80, 24, 6), 1);
    EXPECT_EQ(err, "Unbekannte Dateiendung: .xyz");
    QTemporaryDir dir;
    // Cleared so that the text of the previous failure can't satisfy the next check.
    err.clear();
    EXPECT_NE(Image_Save_File(img, dir.filePath(QStringLiteral("missing/a.png")), QStringLiteral(".png"), err, 80, 24, 6), 0);
    EXPECT_TRUE(err.startsWith("QImageWriter = ")) << err.toStdString();
    err.clear();
    EXPECT_EQ(Image_Save_File(img, dir.filePath(QStringLiteral("a.jpg")), QStringLiteral(".jpg"), err, 80, 24, 6), 0);
    EXPECT_FALSE(QImageReader(dir.filePath(QStringLiteral("a.jpg"))).read().isNull());
}

} // namespace
