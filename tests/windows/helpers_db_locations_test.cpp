// Locating the factory database, the log database and the older log files below the
// production base folder.
#include "tests/windows/startup_fixture.h"

#include "factorydb/operators/operators.h"
#include "kiv_test_paths.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "windows/main/main_menu.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/mdiform1.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

#include <QAction>
#include <QDir>

namespace {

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
    EXPECT_EQ(key("Production", "Werksdatenbank"), "<absent>");
}

TEST_F(LocateTest, TheLastMissingLocationNamesTheReport)
{
    touch(logDb());
    gWerksdatenbank_Path = dir.file("missing.mdb");
    QString report;
    EXPECT_EQ(Locate_Databases(report), 3);
    EXPECT_FALSE(gWerksdatenbank_OK);
    EXPECT_TRUE(gLogdatenbank_OK);
    EXPECT_FALSE(gLogdatenbankOldPath_OK);
    EXPECT_FALSE(report.contains("Werksdatenbank nicht gefunden"));
    // the folder's menu item is hidden in maker mode: the report names the setting instead
    EXPECT_TRUE(report.startsWith(LNG_Get_Text(2302))) << report.toStdString();
    EXPECT_FALSE(report.contains("Pfad Logdatenbanken Alt")) << report.toStdString();
    EXPECT_TRUE(report.contains("[Production] LogdatenbankOldPath")) << report.toStdString();

    touch(oldLogs() + "/a_Logdaten.mdb");
    EXPECT_EQ(Locate_Databases(report), 3);
    EXPECT_TRUE(report.startsWith("Werksdatenbank nicht gefunden: '" + dir.file("missing.mdb") + LNG_Get_Text(2530)))
        << report.toStdString();
}

// A log store on a server is found like a factory store on one: its connection string is set.
// A station set to a server keeps it even when a file lies below the share.
TEST_F(LocateTest, AServerLogStoreIsFoundAndKept)
{
    touch(factory());
    touch(logDb());
    touch(oldLogs() + "/4711_Logdaten.mdb");
    struct Case {
        const char* setting;
        bool found;
        const char* kept;   // the setting afterwards
    };
    const Case cases[] = {
        {"odbc:Driver={PostgreSQL Unicode};Server=db1;Database=idnr;Uid=kiv;Pwd=geheim;", true,
         "odbc:Driver={PostgreSQL Unicode};Server=db1;Database=idnr;Uid=kiv;Pwd=geheim;"},
        {"ODBC:DSN=idnr", true, "ODBC:DSN=idnr"},
        {"odbc:", false, "odbc:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        gLogdatenbank_Path = QString::fromLatin1(c.setting);
        QString report;
        Locate_Databases(report);
        EXPECT_EQ(gLogdatenbank_OK, c.found);
        EXPECT_EQ(gLogdatenbank_Path, QString::fromLatin1(c.kept));
        EXPECT_EQ(key("Production", "Logdatenbank"), "<absent>");
        EXPECT_EQ(report.contains("Logdatenbank IDNr nicht gefunden"), !c.found) << report.toStdString();
    }
    // a file store named as sqlite: is looked for as its file
    const QString file = dir.file("mine/idnr.db");
    touch(file);
    QFile::remove(logDb());
    gLogdatenbank_Path = "sqlite:" + file;
    QString report;
    EXPECT_EQ(Locate_Databases(report), 0) << report.toStdString();
    EXPECT_TRUE(gLogdatenbank_OK);
}

// The production start's box names the settings it could not use, passwords as ***.
TEST_F(LocateTest, TheProductionBoxShowsNoPassword)
{
    touch(oldLogs() + "/4711_Logdaten.mdb");
    struct Case {
        const char* factory;
        const char* log;
        const char* shown;
    };
    const Case cases[] = {
        // "odbc" without its colon: no server store, a file that is not there
        {"odbc;Driver={PostgreSQL Unicode};Server=db1;Uid=kiv;Pwd=geheim;", "",
         "odbc;Driver={PostgreSQL Unicode};Server=db1;Uid=kiv;Pwd=***;"},
        {"", "Driver={PostgreSQL Unicode};Server=db1;Uid=kiv;PASSWORD={ge;heim};", "PASSWORD=***;"},
        {"", "odbc Driver=x;pwd = geheim", "pwd = ***"},
        // quoted and braced passwords, separators and quotes inside them
        {"", "Driver={PostgreSQL Unicode};Server=db1;Uid=kiv;Pwd='Ge;geheim1';", "Uid=kiv;Pwd=***;"},
        {"", "Driver=x;Uid=kiv;Password=\"a;geheim\";Server=db1", "Uid=kiv;Password=***;Server=db1"},
        {"", "Driver=x;Pwd={ge}}heim;x};Uid=kiv", "Pwd=***;Uid=kiv"},
        {"", "Driver=x;PWD = 'ge''heim';Uid=kiv", "PWD = ***;Uid=kiv"},
        {"", "Driver=x;pwd=ge'heim;Uid=kiv", "pwd=***;Uid=kiv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (*c.factory) {
            gWerksdatenbank_Path = QString::fromLatin1(c.factory);
            touch(logDb());
        } else {
            touch(factory());
            QFile::remove(logDb());
            gWerksdatenbank_Path = factory();
        }
        gLogdatenbank_Path = QString::fromLatin1(c.log);
        kivtest::clearPromptHistory();
        kiv::menu::installProgramPorts();   // what the main window's load binds
        kiv::menu::mProduktion_Click();
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        const QString box = kivtest::promptHistory()[0].text;
        EXPECT_EQ(kivtest::promptHistory()[0].title, "mProduktion");
        EXPECT_TRUE(box.contains(QString::fromLatin1(c.shown))) << box.toStdString();
        EXPECT_FALSE(box.contains("geheim")) << box.toStdString();
        EXPECT_FALSE(box.contains("heim")) << box.toStdString();
    }
}

TEST_F(LocateTest, FolderWithoutOldLogFilesDoesNotCount)
{
    touch(factory());
    touch(logDb());
    touch(oldLogs() + "/unrelated.mdb");
    QString report;
    EXPECT_EQ(Locate_Databases(report), 3);
    EXPECT_FALSE(gLogdatenbankOldPath_OK);
}

} // namespace

TEST_F(LocateTest, TheShareSettingCountsOnlyAsAnAbsoluteFolder)
{
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QDir().mkpath(dir.file("P:/Duzozeza/Serienverwaltung"));   // a relative look-alike of the default
    const QByteArray oldProfile = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", dir.path().toUtf8());
    kiv::helpers::setProductionShareFolder({});
    gTestFieldShare_Path = QString::fromLatin1(kTestFieldShareDefault);
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), dir.path() + "/Desktop/Serienverwaltung");
    gTestFieldShare_Path = base;
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), base);
    gTestFieldShare_Path = "share";
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), dir.path() + "/Desktop/Serienverwaltung");
    qputenv("USERPROFILE", oldProfile);
    if (oldProfile.isEmpty())
        qunsetenv("USERPROFILE");
    QDir::setCurrent(cwd);
}

namespace {

// Every start-up or login message about a missing store, in production (from the settings
// or PRODUKTION on the command line, both in maker mode) and, for the operators' store, in a
// normal start: it names its setting with the settings file and
// the place looked at, shows no empty path, and points to a menu item that this mode shows,
// or else to docs/settings.md, which describes the key.
struct MissingCase {
    const char* name;
    const char* missing;   // factory, log, old, operators
    const char* key;
    int start;             // 0 normal start, 1 production from the settings, 2 PRODUKTION on the command line
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingStore : public LocateTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingStore, MessageNamesItsSettingAndAWayToSetIt)
{
    const MissingCase& c = GetParam();
    gKivMode = 0; // the settings decide
    const QString missing = QString::fromLatin1(c.missing);
    if (missing != "factory")
        touch(factory());
    if (missing != "log")
        touch(logDb());
    if (missing != "old")
        touch(oldLogs() + "/4711_Logdaten.mdb");
    if (c.start == 1)
        writeIni("[LngPtnr]\r\nLngId=1\r\n[Production]\r\nProductionActive=1\r\n");
    else
        writeIni("[LngPtnr]\r\nLngId=1\r\n");
    // a start with PRODUKTION (the load parses the process's own command line, which names no mode)
    if (c.start == 2)
        ASSERT_EQ(kiv::cmdline::parseArguments({QStringLiteral("PRODUKTION")}).code, 0);
    MDIForm1 w;
    w.load();
    // production runs in maker mode; a normal start is not in it
    ASSERT_EQ(gStartMode, c.start ? 2 : 0);
    ASSERT_EQ(gKivMode, c.start ? 1 : 0);

    QString message;
    if (missing == "operators") {
        std::vector<USER_STR> users;
        EXPECT_EQ(DB_ADO_Probatix_Read_Users(1, QString(), users), 3);
        ASSERT_FALSE(kivtest::promptHistory().empty());
        message = kivtest::promptHistory().back().text;
    } else {
        EXPECT_EQ(Locate_Databases(message), 3);
    }
    SCOPED_TRACE(message.toStdString());
    EXPECT_TRUE(message.contains(QStringLiteral("[Production] ") + c.key));
    EXPECT_TRUE(message.contains(INI_File_Path()));
    EXPECT_FALSE(message.contains("''"));
    EXPECT_TRUE(message.contains("(nicht gesetzt)"));
    if (missing != "operators")
        EXPECT_TRUE(message.contains("'" + base + "/")) << "the place looked at";

    // the menu items of 'Extras' that the message names are shown in this mode
    int named = 0;
    for (const auto& d : kiv::mainmenu::menuItems()) {
        if (QString::fromLatin1(d.parent ? d.parent : "") != "mExtras")
            continue;
        QAction* a = kiv::mainmenu::findItem(&w, QString::fromLatin1(d.name));
        ASSERT_TRUE(a) << d.name;
        const QString caption = a->text().section(u'\t', 0, 0).remove(u'&');
        if (message.contains("'" + caption + "'")) {
            ++named;
            EXPECT_TRUE(kiv::mainmenu::findItem(&w, "mExtras")->isVisible()) << d.name;
            EXPECT_TRUE(a->isVisible()) << d.name;
        }
    }
    if (named == 0) {
        EXPECT_TRUE(message.contains("docs/settings.md"));
        QFile doc(QStringLiteral(KIV_SOURCE_DIR "/docs/settings.md"));
        ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(doc.readAll()).contains(QStringLiteral("`") + c.key + "`"));
    }
    w.close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingStore,
    ::testing::Values(MissingCase{"FactorySettings", "factory", "Werksdatenbank", 1},
                      MissingCase{"FactoryCommandLine", "factory", "Werksdatenbank", 2},
                      MissingCase{"LogSettings", "log", "Logdatenbank", 1},
                      MissingCase{"LogCommandLine", "log", "Logdatenbank", 2},
                      MissingCase{"OldLogsSettings", "old", "LogdatenbankOldPath", 1},
                      MissingCase{"OldLogsCommandLine", "old", "LogdatenbankOldPath", 2},
                      MissingCase{"OperatorsSettings", "operators", "ProbatixDatenbank", 1},
                      MissingCase{"OperatorsCommandLine", "operators", "ProbatixDatenbank", 2},
                      MissingCase{"OperatorsNormalStart", "operators", "ProbatixDatenbank", 0}),
    [](const ::testing::TestParamInfo<MissingCase>& i) { return std::string(i.param.name); });

} // namespace
