// The about box offscreen: captions, version and build lines, the links that follow the
// stored language, clicks that open links and the release notes, and a screenshot.
#include "shell/dialogs/frm_impressum.h"
#include "shell/dialogs/impressum_rules.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles_low.h"
#include "tests/common/test_paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Opens the about box and checks its texts, links and buttons. UrlRecorder stands in for the
// desktop: SetUp registers its slot for https and file addresses, so a click adds a string to urls
// instead of starting a browser. The site, video and company values come from settings that SetUp
// writes before a test shows the window, and the prompt history tells what the box reported.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public slots:
    // setUrlHandler finds this by its name, so it must stay a slot that takes one QUrl.
    void open(const QUrl& url) { urls << url.toString(); }
};

namespace {

namespace P = kiv::prompt;

class Impressum : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        gAppPath = dir.path();
        gManualPath = dir.file("Manual");
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        gProgramTitle = QStringLiteral("KIV Tevarin");
        INI_Write_Key("General", "AboutWebSite", QStringLiteral("https://kiv.example/"));
        INI_Write_Key("General", "AboutVideoFeed", QStringLiteral("https://video.example/feed"));
        INI_Write_Key("General", "AboutCompany", QStringLiteral("KIV Steuerungstechnik"));
        // Web links use https and the release notes file uses file, so both schemes have to be
        // caught.
        for (const char* scheme : {"https", "file"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    }
    void TearDown() override
    {
        if (frmImpressum* w = impressumWindow()) {
            w->close();
            // Closing only posts the deletion, and no event loop runs here to carry it out.
            // Sending it now destroys the window before the next test shows its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The handlers belong to the whole process and point at recorder, which is destroyed with
        // the fixture.
        for (const char* scheme : {"https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        P::clearScriptedHandler();
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
    }
    kivtest::ScratchDir dir;
    UrlRecorder recorder;
};

TEST_F(Impressum, LinksFollowTheStoredLanguage)
{
    using kiv::dialogs::impressumLinks;
    // The two calls differ in language and in the slash at the end of the site, and both must give
    // exactly one slash before the language folder.
    EXPECT_EQ(impressumLinks(1, "https://kiv.example/", "").downloads, QStringLiteral("https://kiv.example/deutsch/download"));
    EXPECT_EQ(impressumLinks(2, "https://kiv.example", "").downloads, QStringLiteral("https://kiv.example/english/download"));
    // Without a site there is no base for a download address, whatever the third argument holds.
    EXPECT_TRUE(impressumLinks(1, "", "t").downloads.isEmpty());
    EXPECT_EQ(kiv::dialogs::impressumBuildText(dir.file("missing")), LNG_Get_Text(1185) + "n/a");
}

TEST_F(Impressum, ShowsVersionBuildAndLinksAndOpensThem)
{
    // The stored language and the language in use are set apart, so the checks below notice if the
    // link or the captions follow the wrong one.
    gLngIdSetting = 1;
    kivtest::profiles::language(2);   // English texts, German download page
    // The test program itself serves as the program file, which gives the build line a real file
    // to describe instead of n/a.
    kiv::shell::setProgramFilePath(QCoreApplication::applicationFilePath());
    frmImpressum_Show();
    frmImpressum* w = impressumWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("About..."));
    EXPECT_EQ(w->cdOK->text(), QStringLiteral("Close"));
    EXPECT_EQ(w->cdReleaseNotes->text(), QStringLiteral("Release notes"));
    EXPECT_EQ(w->lbVersion->text(), QStringLiteral("KIV Tevarin V1.39.1"));
    EXPECT_TRUE(w->lbText1->text().startsWith(LNG_Get_Text(1185)));
    EXPECT_FALSE(w->lbText1->text().contains("n/a"));
    EXPECT_TRUE(w->lbText1->text().endsWith("KIV Steuerungstechnik"));
    EXPECT_EQ(w->lbDownloads->toolTip(), QStringLiteral("https://kiv.example/deutsch/download"));
    EXPECT_EQ(w->lbHomepage->cursor().shape(), Qt::PointingHandCursor);
    frmImpressum_Show();
    EXPECT_EQ(impressumWindow(), w) << "one instance";

    const QString shots = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(shots);
    EXPECT_TRUE(w->grab().save(shots + "/frmImpressum.png"));

    QTest::mouseClick(w->lbDownloads, Qt::LeftButton);
    QTest::mouseClick(w->lbTutorials, Qt::LeftButton);
    EXPECT_EQ(recorder.urls, (QStringList{"https://kiv.example/deutsch/download", "https://video.example/feed"}));

    QTest::mouseClick(w->cdReleaseNotes, Qt::LeftButton);
    // The history was cleared in SetUp, so a size of 1 also shows that the two link clicks raised
    // no prompt.
    ASSERT_EQ(kivtest::promptHistory().size(), 1u) << "a missing release notes file is reported";
    EXPECT_TRUE(kivtest::promptHistory()[0].text.contains("Changelog.txt"));
    // The release notes are looked for at the click and not when the box opens, so creating the
    // file now makes the next click work in the same window.
    QDir().mkpath(gManualPath);
    QFile f(gManualPath + "/Changelog.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QTest::mouseClick(w->cdReleaseNotes, Qt::LeftButton);
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_TRUE(recorder.urls[2].endsWith("/Manual/Changelog.txt"));

    QTest::mouseClick(w->cdOK, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(impressumWindow(), nullptr);
}

TEST_F(Impressum, UnsetLinksAreNotShown)
{
    // Homepage and downloads both hang on the site setting and vanish together, while the video
    // link has a setting of its own and stays.
    INI_Write_Key("General", "AboutWebSite", QString(""));
    frmImpressum_Show();
    frmImpressum* w = impressumWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->lbHomepage->isHidden());
    EXPECT_TRUE(w->lbDownloads->isHidden());
    EXPECT_FALSE(w->lbTutorials->isHidden());
}

} // namespace

#include "dialogs_impressum_test.moc"
