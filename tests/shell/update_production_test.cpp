// The production self-update through its three starts on a local folder standing in for
// the production share: a newer program replaces the installed one only when its
// signature verifies; every step is logged on the share.
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/update/production_updater.h"
#include "shell/update/update_port.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles_low.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

using kiv::update::UpdaterOutcome;

// Calls the updater inside the test process and plays each program start by hand: a test sets the
// program path to the installed file or to the copy, then calls runProductionUpdater again. The
// update port leads to lambdas that record started programs, events, database entries and progress
// in the fixture, so nothing is launched and no time is spent waiting. Files are short byte
// strings, but signatures are real libsodium ones. Results are read from the returned outcome, the
// files in both folders, the log on the share and the recorders. Tests of the update call keyOn
// first, which supplies the public key and the share folder.
struct Event {
    int16_t type;
    QString userText, title, text;
};

// The port's lambdas read the members at the time of the call, so a test can change args, key,
// shareSetting or dbStatus between two starts without binding again.
class SelfUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        pk.resize(crypto_sign_PUBLICKEYBYTES);
        sk.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
        // The expected log and event texts are German, and the restart arguments carry this
        // language as "/lngid 1".
        kivtest::profiles::language(1);
        // These globals outlive a fixture and decide the event texts, so they are cleared before
        // and after each test.
        gProductionAutoLoginUserId.clear();
        gProductionAutoLoginAuftrag.clear();
        // The three values reappear in this order in each log line, as "STATION7, werker, HALLE".
        qputenv("COMPUTERNAME", "STATION7");
        qputenv("USERNAME", "werker");
        qputenv("USERDOMAIN", "HALLE");
        QDir().mkpath(app());
        QDir().mkpath(share());
        write(installed(), "old program", base);
        kiv::shell::setProgramFilePath(installed());
        bind();
    }
    void TearDown() override
    {
        // The port holds lambdas with a pointer to this fixture and must be replaced before the
        // fixture is destroyed.
        kiv::update::setUpdatePort({});
        kiv::shell::setProgramFilePath({});
        gProductionAutoLoginUserId.clear();
        gProductionAutoLoginAuftrag.clear();
    }
    void bind()
    {
        kiv::update::UpdatePort p;
        p.shareFolder = [this] { return shareSetting; };
        p.publicKey = [this] { return key; };
        p.startProgram = [this](const QString& program, const QStringList& args) {
            // Only records the call and reports success; the test itself plays the next start.
            started.push_back({program, args});
            return true;
        };
        p.arguments = [this] { return args; };
        p.unloadMain = [this] { ++unloads; };
        p.openProductionLogin = [this] { ++logins; };
        // Adds up the requested pauses instead of sleeping, which makes retries countable and
        // quick.
        p.wait = [this](int ms) { waited += ms; };
        p.saveUpdaterEntry = [this](const QString& entry, const QString& version) {
            saved << entry + " | " + version;
            // A value other than 0 plays a failed database write.
            return dbStatus;
        };
        // The first two numbers are not recorded; the tests look at type and texts only.
        p.productionEvent = [this](int16_t, int16_t, int16_t type, const QString& user, const QString& title,
                                   const QString& text) { events.push_back({type, user, title, text}); };
        // Each call adds two entries, so a list of two means the progress was shown once.
        p.showProgress = [this](const QString& o, const QString& n) { progress << o << n; };
        kiv::update::setUpdatePort(p);
    }
    QString app() const { return dir.file("app"); }
    QString share() const { return dir.file("share"); }
    QString installed() const { return app() + "/KIV_Tevarin"; }
    QString copy() const { return app() + "/KIV_Tevarin.upd"; }
    QString server() const { return share() + "/KIV_Tevarin"; }
    static void write(const QString& path, const QByteArray& bytes, const QDateTime& when)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The bytes must reach the file before its time is set; a later write from the buffer
        // would move the modification time to now.
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // A missing file reads as empty, so comparing with expected bytes fails instead of
        // stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
    // The program put on the share and the bytes that get signed are given separately: equal
    // values make a valid release, different ones a signature that does not fit. The file is dated
    // an hour after the installed one, which makes it newer.
    void publish(const QByteArray& program, const QByteArray& signedBytes)
    {
        write(server(), program, base.addSecs(3600));
        write(server() + ".sig", sign(signedBytes).toHex(), base);
    }
    QString logText() const { return QString::fromLatin1(read(share() + "/Production_Updater.log")); }

    kivtest::ScratchDir dir;
    QByteArray pk, sk;
    QString key = QString::fromLatin1("");
    QString shareSetting;
    QStringList args{"PRODUKTION"};
    // A whole number of seconds, so equal times stay equal on file systems that store no
    // fractions.
    QDateTime base = QDateTime::fromSecsSinceEpoch(1750000000);
    std::vector<std::pair<QString, QStringList>> started;
    int unloads = 0, logins = 0, waited = 0, dbStatus = 0;
    QStringList saved, progress;
    std::vector<Event> events;

public:
    // Usable only after SetUp, which generates the key pair.
    void keyOn() { key = QString::fromLatin1(pk.toHex()); shareSetting = share(); }
};

TEST_F(SelfUpdate, ThreeStartsReplaceTheProgramWithTheSignedOne)
{
    keyOn();
    publish("new program", "new program");

    // Start 1: the old program copies, verifies and starts the copy.
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::CopyStarted);
    EXPECT_EQ(read(copy()), "new program");
    // The copy takes over the time of the share's file, base plus 3600 seconds, and not the time
    // of copying.
    EXPECT_EQ(QFileInfo(copy()).lastModified(), QFileInfo(server()).lastModified());
    EXPECT_EQ(read(installed()), "old program");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, copy());
    EXPECT_EQ(started[0].second, (QStringList{"PRODUKTION", "/lngid", "1"}));
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(logins, 0);
    ASSERT_EQ(progress.size(), 2);
    EXPECT_TRUE(progress[0].startsWith("Alt: V1.39.1 ("));
    // The bytes "new program" hold no version mark, so nothing follows the V. "old program" holds
    // none either, yet the old version is shown, so it does not come from that file's content.
    EXPECT_TRUE(progress[1].startsWith("Neu: V ("));
    EXPECT_TRUE(logText().contains(", STATION7, werker, HALLE => INFO: Update initiiert von alter Version V1.39.1 ("));
    EXPECT_TRUE(saved.last().endsWith(" | V1.39.1"));

    // Start 2: the copy replaces the installed program and starts it.
    kiv::shell::setProgramFilePath(copy());
    // The second start receives what the first one passed on. Its own restart below still has
    // three arguments, so the language pair is not added twice.
    args = started[0].second;
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::InstalledStarted);
    EXPECT_EQ(read(installed()), "new program");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].first, installed());
    EXPECT_EQ(started[1].second, (QStringList{"PRODUKTION", "/lngid", "1"}));
    // One unload for each of the two starts that hand over to another program.
    EXPECT_EQ(unloads, 2);

    // Start 3: the new program cleans up, logs the success and opens the login.
    kiv::shell::setProgramFilePath(installed());
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::LoginOpened);
    // The copy left by the second start is the sign of a finished update; this start removes it
    // along with its signature.
    EXPECT_FALSE(QFile::exists(copy()));
    EXPECT_FALSE(QFile::exists(copy() + ".sig"));
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(logText().contains(QString::fromUtf8("INFO: Update erfolgreich auf Version V1.39.1 (")));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 5);
    // Nothing follows "UserID " because the automatic login user was cleared in SetUp.
    EXPECT_EQ(events[0].userText, QStringLiteral("UserID "));
    EXPECT_TRUE(events[0].title.startsWith("Update erfolgreich auf Version V1.39.1 ("));
    EXPECT_EQ(events[0].text, QStringLiteral("Es war eine normale Programmaktualisierung\r\n"));
    EXPECT_EQ(events[1].title, QStringLiteral("Programm geöffnet..."));
    EXPECT_EQ(events[1].type, 1);

    // Start 4: nothing newer any more.
    events.clear();
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::LoginOpened);
    // The share's file is still there, but no third program is started. With no copy left to clean
    // up, only the event for the opened program remains.
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(SelfUpdate, AForgedOrCutShortCopyIsNeverStartedAndTheProgramStays)
{
    keyOn();
    struct Case {
        const char* name;
        QByteArray program, signedBytes;
    };
    // Both signatures are genuine, but for "new program". The first case has other content, the
    // second only its first eight characters. The cases share one fixture, so the recorders add up
    // over both.
    for (const Case& c : {Case{"forged", "evil program", "new program"}, Case{"cut short", "new prog", "new program"}}) {
        publish(c.program, c.signedBytes);
        EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::CopyFailed) << c.name;
        EXPECT_FALSE(QFile::exists(copy())) << c.name;
        EXPECT_EQ(read(installed()), "old program") << c.name;
        EXPECT_TRUE(started.empty()) << c.name;
        EXPECT_EQ(unloads, 0);
        EXPECT_TRUE(logText().endsWith("=> ERROR: Fehler beim Versuch die neue exe als *.upd lokal zu kopieren\r\n")) << c.name;
        // The pauses of both cases together; a full round of retries would already take 3800 ms.
        EXPECT_LT(waited, 1000) << "a copy that is not authentic is not retried";
    }
    // Hidden files are listed too, so a temporary dot file would count; the one expected file is
    // the installed program.
    EXPECT_EQ(QDir(app()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST_F(SelfUpdate, WithoutAPublicKeyNothingIsInstalled)
{
    keyOn();
    // Only the key is taken away again. Share and signature stay valid, so the refusal comes from
    // the missing key.
    key.clear();
    publish("new program", "new program");
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::CopyFailed);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(read(installed()), "old program");
}

TEST_F(SelfUpdate, AMissingSignatureFileIsRetriedThenTheProgramStays)
{
    keyOn();
    publish("new program", "new program");
    QFile::remove(server() + ".sig");
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::CopyFailed);
    // An absent signature is treated as passing, unlike a wrong one: 19 pauses of 200 ms, 3800 ms
    // in all, before the updater gives up.
    EXPECT_EQ(waited, 19 * 200);
    EXPECT_TRUE(started.empty());
}

TEST_F(SelfUpdate, TheCopyChecksItselfAgainBeforeReplacingTheProgram)
{
    keyOn();
    // Begins directly at the second start, with a copy that the first start never verified and no
    // signature file beside it.
    write(copy(), "new program", base);
    kiv::shell::setProgramFilePath(copy());
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::ReplaceFailed) << "no signature beside the copy";
    EXPECT_EQ(read(installed()), "old program");
    EXPECT_TRUE(logText().contains(QString::fromUtf8("ERROR: Fehler beim Versuch die *.upd über die alte *.exe zu überschreiben")));
    write(copy() + ".sig", sign("other"), base);
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::ReplaceFailed);
    EXPECT_EQ(read(installed()), "old program");
    EXPECT_TRUE(started.empty());
}

TEST_F(SelfUpdate, SameTimeOrNoShareOpensTheLoginWithoutLogging)
{
    keyOn();
    // The content differs from the installed "old program" but the time is equal, which shows that
    // the time decides whether an update is due.
    write(server(), "same program", base);
    write(app() + "/KIV_Tevarin.upd.ini", "x", base);
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::LoginOpened);
    EXPECT_TRUE(logText().isEmpty());
    EXPECT_FALSE(QFile::exists(app() + "/KIV_Tevarin.upd.ini"));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(logins, 1);

    // This folder is never created, so the share cannot be reached.
    shareSetting = dir.file("unreachable");
    write(copy(), "left over", base);
    QFile(copy()).setPermissions(QFileDevice::ReadOwner);
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::LoginOpened);
    EXPECT_TRUE(saved.isEmpty()) << "no share: no log line and no database record";
    EXPECT_EQ(logins, 2);
    // One event from the first call, then two from the second: finished update and opened program.
    EXPECT_EQ(events.size(), 3u) << "the cleaned-up copy counts as a finished update";
}

TEST_F(SelfUpdate, LogLinesCarryTheDatabaseFailureAndALiveUpdateIsNamed)
{
    keyOn();
    dbStatus = 1;
    QString entry = QStringLiteral("INFO: x");
    Production_Updater_Log(entry, QString());
    // A failed database write does not lose the log line; the error is appended to the same entry.
    EXPECT_TRUE(logText().endsWith(
        QString::fromUtf8("STATION7, werker, HALLE => INFO: x ERROR: Fehler beim Loggen des Updates in die Datenbank!\r\n")));
    gProductionAutoLoginUserId = QStringLiteral("17");
    gProductionAutoLoginAuftrag = QStringLiteral("A-4711");
    // Nothing is published here: the leftover copy alone makes this start report a finished
    // update, and the two login values make it a live one.
    write(copy(), "done", base);
    EXPECT_EQ(kiv::update::runProductionUpdater(), UpdaterOutcome::LoginOpened);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].userText, QStringLiteral("UserID 17"));
    EXPECT_EQ(events[0].text, QStringLiteral("Es war eine Live-Programmaktualisierung bei Auftrag A-4711\r\n"));
}

TEST(SelfUpdateFiles, NamesOfTheUpdateFiles)
{
    auto f = kiv::update::updateFiles("/opt/kiv/KIV_Tevarin.exe", "\\\\server\\share");
    EXPECT_FALSE(f.runningAsCopy);
    // The mark goes before an existing extension: "KIV_Tevarin.exe" becomes "KIV_Tevarin.upd.exe".
    // Without an extension it ends the name.
    EXPECT_EQ(f.copy, QStringLiteral("/opt/kiv/KIV_Tevarin.upd.exe"));
    EXPECT_EQ(f.copyIni, QStringLiteral("/opt/kiv/KIV_Tevarin.upd.ini"));
    EXPECT_EQ(f.server, QStringLiteral("//server/share/KIV_Tevarin.exe"));
    // The ending is recognised in capitals too, and is cut off to get the installed name. The
    // slash at the end of the share is not doubled.
    f = kiv::update::updateFiles("/opt/kiv/KIV_Tevarin.UPD", "/mnt/share/");
    EXPECT_TRUE(f.runningAsCopy);
    EXPECT_EQ(f.installed, QStringLiteral("/opt/kiv/KIV_Tevarin"));
    EXPECT_EQ(f.server, QStringLiteral("/mnt/share/KIV_Tevarin"));
    EXPECT_TRUE(kiv::update::updateFiles("/opt/kiv/KIV_Tevarin", "").server.isEmpty());
}

TEST(SelfUpdateFiles, TheProgramFileCarriesItsVersionMark)
{
    // Reads the mark out of the running test executable itself; a file that does not exist gives
    // an empty version.
    EXPECT_EQ(kiv::update::programFileVersion(QCoreApplication::applicationFilePath()), QStringLiteral("1.39.1"));
    EXPECT_EQ(kiv::update::programFileVersion("/nonexistent"), QString());
}

} // namespace
