// Locating the factory database, the log database and the older log files below the
// production base folder.
#include "tests/shell/startup_fixture.h"

#include <QDir>

namespace {

// Builds small folder trees of empty files and checks which database paths Locate_Databases
// settles on. The paths go in and out through globals: a test may preset them, the call returns 0
// or 3 and fills the report, and the OK flags, the paths and the stored Production settings are
// then compared. The last test checks how the base folder itself is derived from the share
// setting.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class LocateTest : public StartupTest {
protected:
    void SetUp() override
    {
        // The base fixture sets up first, because the scratch folder used two lines below comes
        // from it.
        StartupTest::SetUp();
        gKivMode = 1;
        base = dir.file("share");
        QDir().mkpath(base);
    }
    QString factory() const { return base + "/Werksdaten/Werksdaten_CAN_Baugruppen/KIV_Moduldaten.mdb"; }
    QString logDb() const { return base + "/IDNr_TraceVerwaltung.mdb"; }
    QString oldLogs() const { return base + "/Werksdaten/LogDaten"; }
    QString base;
};

TEST_F(LocateTest, AllBelowTheBaseFolderAreTakenAndWrittenBack)
{
    touch(factory());
    touch(logDb());
    touch(oldLogs() + "/4711_Logdaten.mdb");
    // Starts with old text, so the empty report afterwards shows that the call clears it.
    QString report = "old";
    EXPECT_EQ(Locate_Databases(report), 0);
    EXPECT_EQ(report, "");
    EXPECT_TRUE(gWerksdatenbank_OK && gLogdatenbank_OK && gLogdatenbankOldPath_OK);
    EXPECT_EQ(gWerksdatenbank_Path, factory());
    EXPECT_EQ(key("Production", "Werksdatenbank"), factory());
    EXPECT_EQ(key("Production", "Logdatenbank"), logDb());
    EXPECT_EQ(key("Production", "LogdatenbankOldPath"), oldLogs());
}

TEST_F(LocateTest, LogDatabaseBelowTheBaseFolderWinsOverAnotherExistingOne)
{
    touch(logDb());
    const QString other = dir.file("elsewhere/IDNr.mdb");
    touch(other);
    // This path is configured and exists, yet the database below the base folder replaces it, both
    // in the global and in the stored setting.
    gLogdatenbank_Path = other;
    QString report;
    Locate_Databases(report);
    EXPECT_TRUE(gLogdatenbank_OK);
    EXPECT_EQ(gLogdatenbank_Path, logDb());
    EXPECT_EQ(key("Production", "Logdatenbank"), logDb());
}

TEST_F(LocateTest, ConfiguredLocationsThatExistAreKept)
{
    const QString f = dir.file("mine/fac.mdb"), l = dir.file("mine/log.mdb");
    touch(f);
    touch(l);
    touch(dir.file("mine/old/1_Logdaten.mdb"));
    gWerksdatenbank_Path = f;
    gLogdatenbank_Path = l;
    gLogdatenbankOldPath = dir.file("mine/old");
    QString report;
    EXPECT_EQ(Locate_Databases(report), 0);
    EXPECT_EQ(gWerksdatenbank_Path, f);
    EXPECT_EQ(gLogdatenbank_Path, l);
    // Nothing lies below the base folder here, so the configured paths stay and no setting is
    // written.
    EXPECT_EQ(key("Production", "Werksdatenbank"), "<absent>");
}

TEST_F(LocateTest, TheLastMissingLocationNamesTheReport)
{
    touch(logDb());
    gWerksdatenbank_Path = dir.file("missing.mdb");
    QString report;
    // Two locations are missing, but the report names just the later one, the old log folder.
    EXPECT_EQ(Locate_Databases(report), 3);
    EXPECT_FALSE(gWerksdatenbank_OK);
    EXPECT_TRUE(gLogdatenbank_OK);
    EXPECT_FALSE(gLogdatenbankOldPath_OK);
    EXPECT_FALSE(report.contains("Werksdatenbank nicht gefunden"));
    EXPECT_TRUE(report.contains("Pfad Logdatenbanken Alt"));

    touch(oldLogs() + "/a_Logdaten.mdb");
    // With the old logs in place the factory database is the last one missing. The exact
    // comparison shows that the report is replaced, not appended to.
    EXPECT_EQ(Locate_Databases(report), 3);
    EXPECT_EQ(report, "Werksdatenbank nicht gefunden: '" + dir.file("missing.mdb") + LNG_Get_Text(2530));
}

TEST_F(LocateTest, FolderWithoutOldLogFilesDoesNotCount)
{
    touch(factory());
    touch(logDb());
    // The folder exists, but its file does not end in _Logdaten.mdb as in the other tests, so it
    // is not accepted as the old log folder.
    touch(oldLogs() + "/unrelated.mdb");
    QString report;
    EXPECT_EQ(Locate_Databases(report), 3);
    EXPECT_FALSE(gLogdatenbankOldPath_OK);
}

} // namespace

TEST_F(LocateTest, TheShareSettingCountsOnlyAsAnAbsoluteFolder)
{
    const QString cwd = QDir::currentPath();
    // Relative paths now resolve inside the scratch folder, where the look-alike and "share" both
    // exist. Taking either would therefore show up as a wrong result.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QDir().mkpath(dir.file("P:/Duzozeza/Serienverwaltung"));   // a relative look-alike of the default
    const QByteArray oldProfile = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", dir.path().toUtf8());
    kiv::helpers::setProductionShareFolder({});
    gTestFieldShare_Path = QString::fromLatin1(kTestFieldShareDefault);
    // A share that is not accepted falls back to Desktop/Serienverwaltung below the user profile,
    // which points at the scratch folder here.
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), dir.path() + "/Desktop/Serienverwaltung");
    gTestFieldShare_Path = base;
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), base);
    gTestFieldShare_Path = "share";
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), dir.path() + "/Desktop/Serienverwaltung");
    qputenv("USERPROFILE", oldProfile);
    // qgetenv gives an empty array for an unset variable too, so an empty old value is removed
    // rather than left set to nothing.
    if (oldProfile.isEmpty())
        qunsetenv("USERPROFILE");
    QDir::setCurrent(cwd);
}
