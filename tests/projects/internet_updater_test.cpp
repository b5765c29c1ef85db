// The update dialog: file name and key rules, and the setup download end to end against a
// scripted server on 127.0.0.1 (setup, signature, size check, install, time-out).
#include "windows/projects/update/frm_internet_updater.h"
#include "windows/projects/update/frm_winsock.h"
#include "windows/projects/update/internet_updater.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/test_paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sodium.h>

#include <map>
#include <ostream>

using namespace kiv::updater;

namespace {

// An address and the file name expected from it. An empty name means that the address is refused.
struct NameCase {
    const char* url;
    const char* name;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.url; }
class SetupNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SetupNameTest, OnlyAPlainLastSegmentNamesTheSetup)
{
    EXPECT_EQ(setupFileName(GetParam().url), QString::fromLatin1(GetParam().name));
}

// A backslash separates segments just like a slash, so "dl\..\x.exe" yields x.exe. The query is
// dropped before the last segment is taken; otherwise "setup.exe?x=../y" would end in "y". Percent
// signs are not decoded but refused, as are letters outside ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, SetupNameTest,
                         ::testing::Values(NameCase{"http://h.invalid/dl/KIV_Setup-1.40.exe", "KIV_Setup-1.40.exe"},
                                           NameCase{"http://h.invalid/dl/", ""},
                                           NameCase{"http://h.invalid/dl/..", ""},
                                           NameCase{"http://h.invalid/dl/.", ""},
                                           NameCase{"http://h.invalid/a%20b.exe", ""},
                                           NameCase{"http://h.invalid/dl\\..\\x.exe", "x.exe"},
                                           NameCase{"http://h.invalid/setup.exe?x=../y", "setup.exe"},
                                           NameCase{"http://h.invalid/s\xc3\xa9tup.exe", ""}));

TEST(UpdateKey, ExactlySixtyFourHexDigits)
{
    EXPECT_TRUE(isUpdateKey(QString(64, 'a')));
    // 32 and 32 digits make 64; upper case letters and plain digits count as well as lower case.
    EXPECT_TRUE(isUpdateKey(QString(32, 'F') + QString(32, '0')));
    EXPECT_FALSE(isUpdateKey(QString(63, 'a')));
    EXPECT_FALSE(isUpdateKey(QString(65, 'a')));
    EXPECT_FALSE(isUpdateKey(QString(63, 'a') + "g"));
    EXPECT_FALSE(isUpdateKey(QString()));
}

// Serves fixed responses by path; a path without one gets no answer at all.
class PathServer : public QObject {
public:
    std::map<QByteArray, QByteArray> responses;
    // Every complete request in order of arrival, including those that get no answer.
    QList<QByteArray> paths;

    PathServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                // A request can arrive in several reads. The buffer is shared between the calls of
                // this lambda and collects them until the empty line that ends the header.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                // "GET /x HTTP/1.1" split at the blanks has the path as its second part. value(1)
                // gives an empty array instead of failing when there is none.
                const QByteArray path = buffer->split(' ').value(1);
                buffer->clear();
                paths << path;
                auto it = responses.find(path);
                // The connection stays open without an answer, which is how a test drives the
                // client into its time-out. A path set with missing() does get an answer, a 404.
                if (it == responses.end())
                    return;
                s->write(it->second);
                // Qt sends what is still waiting to be written before it closes, so a large setup
                // is not cut off here.
                s->disconnectFromHost();
            });
        });
    }
    QString url(const QString& path) const { return "http://127.0.0.1:" + QString::number(server.serverPort()) + path; }
    void serve(const QByteArray& path, const QByteArray& body)
    {
        responses[path] = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    void missing(const QByteArray& path) { responses[path] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"; }

private:
    QTcpServer server;
};

// A fresh Ed25519 key pair for each object, so a second Keys gives signatures that do not fit the
// first one's public key.
struct Keys {
    QByteArray pk, sk;
    Keys()
    {
        // sodium_init returns 0 the first time, 1 when it was already done and -1 on failure,
        // hence the comparison with 0 instead of equality.
        EXPECT_GE(sodium_init(), 0);
        pk.resize(crypto_sign_PUBLICKEYBYTES);
        sk.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    // The public key has 32 bytes, which make the 64 hex digits that isUpdateKey demands.
    QString hex() const { return QString::fromLatin1(pk.toHex()); }
    QByteArray sign(const QByteArray& data) const
    {
        // A detached signature has a fixed size of 64 bytes, so the length output below can be
        // passed as nullptr.
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

class UpdaterDialogTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Keys keys;
    // The dialog gets this through a lambda in env() that reads the member at each call, so a test
    // can cut or clear the key without touching the environment.
    QString key;
    QStringList opened;
    int unloads = 0;
    QStringList skipped;
    // The reply to a box with Yes, No and Cancel; other boxes are answered with Ok. With Yes the
    // install goes ahead, with No the finished download waits in the dialog.
    int answer = kiv::prompt::Yes;
    std::unique_ptr<frmInternetUpdater> d;

    void SetUp() override
    {
        key = keys.hex();
        gUpdateCheckAsked = 0;
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            // The low three bits of the style hold the button set; the mask removes the other
            // flags, such as Critical.
            const int buttons = r.style & 7;
            return kiv::prompt::Answer{buttons == kiv::prompt::YesNoCancel ? answer : int(kiv::prompt::Ok)};
        });
        // The instance is shared by all these tests, and some of them shorten the time-out, so
        // each test starts by setting it again.
        frmWinsock::instance().setTimeoutMs(5000);
    }
    void TearDown() override
    {
        // The dialog is destroyed before the shared connection is aborted, and the prompt handler,
        // which captures this fixture, goes last. A download left running would otherwise reach
        // into the next test.
        d.reset();
        frmWinsock::instance().Close_Connection(true);
        kiv::prompt::clearScriptedHandler();
        gUpdateCheckAsked = 0;
    }

    UpdaterEnv env()
    {
        // Starts from the program's own environment and replaces what would touch the machine or
        // the settings: opening the setup, unloading the main window, the key, the folder and the
        // skipped version.
        UpdaterEnv e = programUpdaterEnv();
        e.openFile = [this](const QString& f) { opened << f; };
        e.unloadMain = [this] { ++unloads; };
        e.publicKey = [this] { return key; };
        e.setupFolder = [this] { return tmp.path() + "/Manual"; };
        e.saveSkip = [this](const QString& v) { skipped << v; };
        return e;
    }
    void open(const QString& url)
    {
        d = std::make_unique<frmInternetUpdater>(env());
        kiv::update::UpdateOffer offer;
        offer.label = LNG_Get_Text(36) + "1.40";
        offer.hasChangelog = true;
        offer.changelog = "\r\nfaster\r\nsafer";
        offer.setupAddress = url;
        offer.version = "1.40.0";
        d->fill(offer);
        d->show();
    }
    // Presses "Download" and waits until the install is reached or a box was shown.
    void downloadAndWait()
    {
        // Counted before the click, so boxes from earlier steps do not end the wait.
        const size_t before = kivtest::promptHistory().size();
        d->cdDownload->click();
        QTest::qWaitFor(
            [&] {
                if (!opened.isEmpty())
                    return true;
                const auto& h = kivtest::promptHistory();
                // A new box ends the wait only if it is a critical one and the connection is down.
                // Without the second condition the checks that running() is false could come too
                // early.
                return h.size() > before && (h.back().style & kiv::prompt::Critical) != 0 && !frmWinsock::instance().running();
            },
            20000);
    }
    QString lastText() const
    {
        return kivtest::promptHistory().empty() ? QString() : kivtest::promptHistory().back().text;
    }
};

// Silent: the server never answers for the signature; TooLarge: a signature beyond the
// download limit.
enum class Sig { Good, Missing, BitFlipped, OtherKey, Silent, TooLarge };
// One setup download and its outcome. textId has no meaning when installs is true.
struct InstallCase {
    const char* label;
    int size;
    Sig sig;
    int keyDigits;   // 64, or 63 for a cut key, 0 for none
    bool installs;
    int textId;      // the message of a refusal
    bool setupKept = false;   // after a refusal the downloaded setup stays
};
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.label; }
class InstallTest : public UpdaterDialogTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallTest, InstallOnlyForASignedSetupOverOneMebibyte)
{
    const InstallCase& c = GetParam();
    PathServer server;
    QByteArray setup(c.size, '\0');
    // The pattern moves on by one every 2048 bytes, so neighbouring blocks differ and a lost or
    // swapped one would break the signature.
    for (int i = 0; i < c.size; ++i)
        setup[i] = char(i * 7 + (i >> 11));
    server.serve("/dl/KIV_Setup.exe", setup);
    QByteArray sig = keys.sign(setup);
    if (c.sig == Sig::BitFlipped)
        sig[10] = char(sig[10] ^ 0x01);
    // A well-formed signature over the very same bytes, but made with a different key.
    if (c.sig == Sig::OtherKey)
        sig = Keys().sign(setup);
    if (c.sig == Sig::Missing)
        server.missing("/dl/KIV_Setup.exe.sig");
    else if (c.sig == Sig::TooLarge)
        server.serve("/dl/KIV_Setup.exe.sig", QByteArray(1200000, 's'));
    else if (c.sig != Sig::Silent)
        server.serve("/dl/KIV_Setup.exe.sig", sig);
    // left(63) cuts one digit and left(0) leaves an empty key. This has to come before the dialog
    // is opened and asks for it.
    key = key.left(c.keyDigits);
    if (c.sig == Sig::Silent)
        frmWinsock::instance().setTimeoutMs(500);
    gAppPath = tmp.path();
    // The limit of 1100000 lies between the setup with 1048577 bytes and the signature with
    // 1200000, so the setup gets through and the signature is what fails.
    if (c.sig == Sig::TooLarge)
        ASSERT_EQ(INI_Write_Key("General", "UpdateDownloadMaxBytes", QStringLiteral("1100000")), 0);

    open(server.url("/dl/KIV_Setup.exe"));
    downloadAndWait();
    // Taken back for every row, and before the checks, because the installing row returns early.
    INI_Write_Key("General", "UpdateDownloadMaxBytes", std::nullopt);
    gAppPath.clear();
    const QString local = tmp.path() + "/Manual/KIV_Setup.exe";
    if (c.installs) {
        EXPECT_EQ(opened, QStringList{local});
        EXPECT_EQ(unloads, 1);
        EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(1202));
        EXPECT_EQ(kivtest::promptHistory().back().title, "SetupFileDownload_Finished");
        return;
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(unloads, 0);
    // Only the beginning is compared, as a refusal can add its cause after the fixed text.
    EXPECT_TRUE(lastText().startsWith(LNG_Get_Text(c.textId))) << lastText().toStdString();
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1208));
    EXPECT_FALSE(frmWinsock::instance().running());
    if (c.keyDigits != 64) {
        // The key is checked before the first request, so a cut or empty one must leave the server
        // without a single call.
        EXPECT_TRUE(server.paths.isEmpty()) << "nothing fetched without a key";
        // the refusal names the setting, in the user's language
        EXPECT_TRUE(lastText().contains(LNG_Get_Text(kMissingUpdateKeyText))) << lastText().toStdString();
        EXPECT_TRUE(lastText().contains("UpdatePublicKey"));
    }
    // a setup whose signature did not verify, or did not arrive, is not kept
    EXPECT_EQ(QFile::exists(local), c.setupKept);
    EXPECT_FALSE(QFile::exists(local + ".sig"));
    EXPECT_FALSE(QFile::exists(local + ".part"));
    EXPECT_FALSE(QFile::exists(local + ".sig.part"));
}

// The size must be strictly over 1 MiB: 1048577 bytes install, 1048576 do not, although both are
// properly signed. The silent signature ends with the time-out's text, the missing and the
// oversized one with that of a failed download.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallTest,
    ::testing::Values(InstallCase{"signed_1MiB_plus_1", 1048577, Sig::Good, 64, true, 0},
                      // a setup too small for one stays where it is (the signature is not fetched)
                      InstallCase{"signed_exactly_1MiB", 1048576, Sig::Good, 64, false, 1203, true},
                      InstallCase{"signature_missing", 1048577, Sig::Missing, 64, false, kDownloadFailedText},
                      InstallCase{"signature_silent", 1048577, Sig::Silent, 64, false, 1954},
                      InstallCase{"signature_too_large", 1048577, Sig::TooLarge, 64, false, kDownloadFailedText},
                      InstallCase{"one_bit_flipped", 1048577, Sig::BitFlipped, 64, false, 1213},
                      InstallCase{"other_key", 1048577, Sig::OtherKey, 64, false, 1213},
                      InstallCase{"key_of_63_digits", 1048577, Sig::Good, 63, false, 1213},
                      InstallCase{"no_key", 1048577, Sig::Good, 0, false, 1213}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdaterDialogTest, SetupChangedAfterTheDownloadIsNotOpened)
{
    PathServer server;
    const QByteArray setup(1048577, 'S');
    server.serve("/KIV_Setup.exe", setup);
    server.serve("/KIV_Setup.exe.sig", keys.sign(setup));
    // With No the setup is downloaded and accepted but not opened, which leaves a gap in which the
    // test can change the file.
    answer = kiv::prompt::No;
    open(server.url("/KIV_Setup.exe"));
    d->cdDownload->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->model().downloaded(); }, 20000));
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1201));
    EXPECT_TRUE(d->cdLater->isEnabled());
    QFile f(d->model().localSetup());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // One byte is replaced in place and the size stays the same, so a second look at the size
    // alone would not notice; the signature has to be verified again.
    f.seek(5);
    f.write("X");
    f.close();
    // This click installs the file already on disk instead of downloading it. It must refuse now
    // and fall back to the caption that follows a failed download.
    d->cdDownload->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(unloads, 0);
    EXPECT_TRUE(lastText().startsWith(LNG_Get_Text(1213)));
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1208));
}

TEST_F(UpdaterDialogTest, TimeOutAfterTheDailyCheckReturnsToDownload)
{
    PathServer server;   // no answer for the setup
    frmWinsock::instance().setTimeoutMs(300);
    // Unlike the version check in mode 0, a setup download tells its time-out even when this is 0,
    // because the user pressed the button for it.
    gUpdateCheckAsked = 0;
    open(server.url("/KIV_Setup.exe"));
    d->cdDownload->click();
    // Read straight after the click, before the event loop runs again, so the dialog has to change
    // its state within the click itself.
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1953));
    EXPECT_FALSE(d->cdLater->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kivtest::promptHistory().empty(); }, 20000));
    EXPECT_EQ(lastText(), LNG_Get_Text(1954));
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1208));
    EXPECT_TRUE(d->cdLater->isEnabled());
    EXPECT_FALSE(d->lbProgress->isVisible());
    EXPECT_FALSE(frmWinsock::instance().running());
    // the button starts a new download
    d->cdDownload->click();
    // PathServer records a path even when it does not answer, so the count of two proves that the
    // second click sent a new request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths.size() == 2; }, 20000));
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1953));
}

TEST_F(UpdaterDialogTest, OfferWithoutKeyIsSilentDailyAndToldFromTheMenu)
{
    key.clear();
    kiv::update::UpdateOffer offer;
    offer.setupAddress = "http://127.0.0.1:9/KIV_Setup.exe";
    // The second argument separates the daily check (false) from the menu (true). Without a key
    // neither opens the dialog, but the menu call has to say why.
    showInternetUpdater(offer, false, nullptr, env());
    EXPECT_EQ(frmInternetUpdater::current(), nullptr);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    showInternetUpdater(offer, true, nullptr, env());
    EXPECT_EQ(frmInternetUpdater::current(), nullptr);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(lastText().startsWith(LNG_Get_Text(1213)));

    key = keys.hex();
    showInternetUpdater(offer, false, nullptr, env());
    // A QPointer turns null when its object is deleted. The wait at the end uses this to see the
    // closed dialog gone before the fixture is torn down.
    QPointer<frmInternetUpdater> shown = frmInternetUpdater::current();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), LNG_Get_Text(1209));
    EXPECT_EQ(shown->model().Setup_URL, offer.setupAddress);
    shown->close();
    QTest::qWaitFor([&] { return shown.isNull(); }, 2000);
}

TEST_F(UpdaterDialogTest, NotNowStoresTheSkippedVersionWhenTicked)
{
    open("http://127.0.0.1:9/KIV_Setup.exe");
    EXPECT_EQ(d->chSkipNextTime->text(), LNG_Get_Text(1210));
    EXPECT_EQ(d->cdLater->text(), LNG_Get_Text(1211));
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1212));
    EXPECT_FALSE(d->lbProgress->isVisible());
    const QString shots = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    // Saving the picture does not create folders, so the path is made first.
    QDir().mkpath(shots);
    EXPECT_TRUE(d->grab().save(shots + "/frmInternetUpdater.png"));
    d->chSkipNextTime->setChecked(true);
    // Set to 1 so that the reset to 0 by the Later button can be seen below.
    gUpdateCheckAsked = 1;
    d->cdLater->click();
    // The stored value is the offer's bare version, not its label with the text in front.
    EXPECT_EQ(skipped, QStringList{"1.40.0"});
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(gUpdateCheckAsked, 0);
}

TEST_F(UpdaterDialogTest, RefusesASetupAddressWithoutAPlainName)
{
    PathServer server;
    open(server.url("/dl/.."));
    d->cdDownload->click();
    EXPECT_TRUE(lastText().startsWith(LNG_Get_Text(1213)));
    EXPECT_TRUE(server.paths.isEmpty());
    // The first caption stays, not the one that follows a failed download, because the address was
    // refused before any download began.
    EXPECT_EQ(d->cdDownload->text(), LNG_Get_Text(1212));
}

} // namespace
