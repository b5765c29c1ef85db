// The HTTP download: address rules, request, response rules, and runs against a scripted
// server on 127.0.0.1.
#include "windows/projects/update/frm_winsock.h"
#include "windows/projects/update/http_download.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/projects/http_server_fixture.h"
#include "tests/projects/zip_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

using namespace kiv::http;

namespace {

// One row of the address table. When ok is false the test compares nothing but that flag, so the
// empty host, port 0 and empty path of such rows are mere fillers.
struct AddressCase {
    const char* url;
    bool ok;
    const char* host;
    uint16_t port;
    const char* path;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// AddressCase. With it a failing row is shown by its address instead of a dump of the struct's
// bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.url; }

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, SplitsHostPortAndPath)
{
    const AddressCase& c = GetParam();
    const Address a = splitAddress(c.url);
    EXPECT_EQ(a.ok, c.ok) << a.error.toStdString();
    if (c.ok) {
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, c.path);
    }
}

// The rows pin the tolerant side as well as the strict one: the scheme matches in either case or
// may be missing, a missing port becomes 80, a missing path becomes "/", and doubled slashes
// shrink, so "/dl//KIV.txt" becomes "/dl/KIV.txt". Other schemes, port 99999 (beyond 65535), an
// empty host and a space in the path are refused.
INSTANTIATE_TEST_SUITE_P(Cases, AddressTest,
                         ::testing::Values(AddressCase{"http://www.example.invalid/dl//KIV.txt", true,
                                                       "www.example.invalid", 80, "/dl/KIV.txt"},
                                           AddressCase{"HTTP://127.0.0.1:8080//a//b", true, "127.0.0.1", 8080, "/a/b"},
                                           AddressCase{"host.invalid", true, "host.invalid", 80, "/"},
                                           AddressCase{"https://host.invalid/x", false, "", 0, ""},
                                           AddressCase{"ftp://host.invalid/x", false, "", 0, ""},
                                           AddressCase{"http://host:99999/x", false, "", 0, ""},
                                           AddressCase{"http:///x", false, "", 0, ""},
                                           AddressCase{"http://h/a b", false, "", 0, ""}));

TEST(HttpRequest, HasTheLinesInOrderAndEndsWithAnEmptyLine)
{
    const QByteArray r = buildRequest(splitAddress("http://h.invalid/a"), "V1.39.1");
    // The whole request is compared byte for byte, so reordering or respelling a header line fails
    // here even if a server would still accept it.
    EXPECT_EQ(r, QByteArray("GET /a HTTP/1.1\r\nHost: h.invalid\r\nAccept: */*\r\nConnection: close\r\n"
                            "User-Agent: KIV Tevarin Agent vV1.39.1\r\nAccept-Encoding: identity\r\n"
                            "Cache-Control: no-cache\r\nAccept-Language: de,en\r\n\r\n"));
    // Port 81 has to appear in the Host line, whereas the request above, on the default port 80,
    // names the host alone.
    EXPECT_TRUE(buildRequest(splitAddress("h.invalid:81/a"), "V1").contains("Host: h.invalid:81\r\n"));
}

// One response header and its verdict. For refused rows length is not looked at; they carry 0 as a
// filler.
struct HeaderCase {
    const char* label;
    const char* header;
    bool ok;
    int64_t length;   // -1: none
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, AcceptsOnlyPlainSuccess)
{
    const HeaderCase& c = GetParam();
    const ResponseHeader h = parseHeader(c.header);
    EXPECT_EQ(h.ok, c.ok) << h.error.toStdString();
    if (c.ok) {
        // A length of -1 means hasLength must be false. contentLength is then left unchecked, so
        // the test promises nothing about its value without a length.
        EXPECT_EQ(h.hasLength, c.length >= 0);
        if (c.length >= 0)
            EXPECT_EQ(h.contentLength, c.length);
    } else {
        EXPECT_FALSE(h.error.isEmpty());
    }
}

// A refused answer is told in the language of the run, from the text table.
TEST(HeaderText, TheServersRefusalInBothLanguages)
{
    // gLngId is global and shared with the other tests of this program, so the old language is put
    // back after the loop.
    const int16_t was = gLngId;
    for (auto [lng, said] : {std::pair{1, "Der Server antwortete 404 Not Found"},
                             {2, "the server answered 404 Not Found"}}) {
        gLngId = int16_t(lng);
        EXPECT_EQ(parseHeader("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n").error, QString::fromUtf8(said));
    }
    gLngId = was;
}

// Field names match in either case and with or without a blank after the colon, but only at the
// start of a line: the Content-Length inside X-Note counts as no length. A redirect is refused
// rather than followed, and encoded bodies are refused because the download stores bytes as they
// come. Two differing lengths are refused instead of picking one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTest,
    ::testing::Values(HeaderCase{"ok", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", true, 12},
                      HeaderCase{"lower_case_field", "HTTP/1.0 200 OK\r\ncontent-length:7\r\n\r\n", true, 7},
                      HeaderCase{"no_length", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", true, -1},
                      HeaderCase{"length_in_other_field", "HTTP/1.1 200 OK\r\nX-Note: Content-Length: 5\r\n\r\n", true, -1},
                      HeaderCase{"not_found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n", false, 0},
                      HeaderCase{"server_error", "HTTP/1.1 500 Oops\r\n\r\n", false, 0},
                      HeaderCase{"redirect", "HTTP/1.1 301 Moved\r\nLocation: http://other.invalid/\r\n\r\n", false, 0},
                      HeaderCase{"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false, 0},
                      HeaderCase{"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", false, 0},
                      HeaderCase{"bad_length", "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n", false, 0},
                      HeaderCase{"two_lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false, 0},
                      HeaderCase{"no_status", "hello\r\n\r\n", false, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HttpProgress, LabelRoundsKilobytesHalfToEven)
{
    EXPECT_EQ(progressLabel(1048576, 3145728), "1024 KB / 3072 KB");
    // 512 bytes are 0.5 KB and go down to 0, 1536 bytes are 1.5 KB and go up to 2: a half moves to
    // the even neighbour. Rounding halves up would give 1 KB for the first number.
    EXPECT_EQ(progressLabel(512, 1536), "0 KB / 2 KB");
}

// Runs a real frmWinsock whose WinsockPort callbacks merely record into the members below, so a
// test can read afterwards what the main window and the dialog would have been told, and in which
// order.
class DownloadTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString target;
    QStringList handedOn;
    // Each value passed to enableMainWindow, in order. A complete run leaves {false, true}: locked
    // at the start, released at the end.
    std::vector<bool> enabled;
    int finishedDialog = 0;
    int failedDialog = 0;
    QStringList labels;
    QStringList captions;
    std::unique_ptr<frmWinsock> w;

    void SetUp() override
    {
        target = tmp.path() + "/KIV_Tevarin_Version.txt";
        // With 0 a failed download in mode 0 shows no box; tests that expect one set it to 1
        // first. Mode 1 shows its box even with 0.
        gUpdateCheckAsked = 0;
        WinsockPort p;
        p.enableMainWindow = [this](bool e) { enabled.push_back(e); };
        p.checkUpdateVersion = [this](const QString& path) { handedOn << path; };
        p.downloadFinished = [this] { ++finishedDialog; };
        p.downloadFailed = [this] { ++failedDialog; };
        p.setProgressLabel = [this](const QString& t, bool) { labels << t; };
        p.setDownloadCaption = [this](const QString& c) { captions << c; };
        setWinsockPort(p);
        kivtest::clearPromptHistory();
        // Answers every prompt with Ok in place of a user, so a failure box cannot hold up the
        // run.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return kiv::prompt::Answer{kiv::prompt::Ok}; });
        w = std::make_unique<frmWinsock>();
    }
    void TearDown() override
    {
        // The object goes first, while the port and the prompt handler still work. Both are then
        // cleared because the port's lambdas capture this fixture, which is about to be destroyed.
        w.reset();
        kiv::prompt::clearScriptedHandler();
        setWinsockPort({});
        gUpdateCheckAsked = 0;
    }

    // Runs one download against the server; false when it did not end in time.
    bool runDownload(htest::ScriptedServer& s, const QString& path = "/v.txt", int16_t mode = 0)
    {
        QSignalSpy spy(w.get(), &frmWinsock::finished);
        // A nonzero result means the download did not start, so there is no signal to wait for.
        // True therefore does not mean success; the expectations of the calling test have to tell.
        if (w->DownloadFile(s.url(path), target, mode) != 0)
            return true;
        // The wait runs the event loop, which the scripted server needs too, as it lives in the
        // same thread. Blocking here without the loop would stall both sides.
        return spy.wait(20000);
    }
};

TEST_F(DownloadTest, StoresExactlyTheBodyAndHandsItOn)
{
    // The old file has 5000 bytes and the new body 11, so a store that wrote over the old bytes
    // without shortening the file would leave a tail and fail the comparison.
    ztest::writeFile(target, QByteArray(5000, 'o'));   // an older, longer file
    htest::ScriptedServer s;
    // The first chunk holds the header and 10 body bytes (7 for the version, 2 for the line end,
    // then x), the second brings the eleventh. The body has to be joined from the rest of the
    // header read and a later read.
    s.chunks = {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nV1.40.0\r\nx", "y"};
    ASSERT_TRUE(runDownload(s, "//a//b"));
    EXPECT_TRUE(s.request.startsWith("GET /a/b HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(s.port()) + "\r\n"));
    EXPECT_EQ(ztest::readFile(target), "V1.40.0\r\nxy");
    EXPECT_EQ(handedOn, QStringList{target});
    EXPECT_FALSE(QFile::exists(target + ".part"));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_FALSE(w->running());
}

// The chunks are sent one after the other with a pause between them, so their borders decide how
// the answer is cut up. body is compared only when stored is true.
struct RunCase {
    const char* label;
    std::vector<QByteArray> chunks;
    bool stored;
    QByteArray body;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

// DownloadTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DownloadRunTest : public DownloadTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(DownloadRunTest, StoresOrFailsLeavingTheTargetUntouched)
{
    const RunCase& c = GetParam();
    ztest::writeFile(target, "previous");
    // Marks the check as asked for by the user. Without it a failure in mode 0 stays silent and
    // the prompt expectations below could not hold.
    gUpdateCheckAsked = 1;
    htest::ScriptedServer s;
    s.chunks = c.chunks;
    ASSERT_TRUE(runDownload(s));
    EXPECT_FALSE(QFile::exists(target + ".part"));
    EXPECT_EQ(enabled.back(), true);
    if (c.stored) {
        EXPECT_EQ(ztest::readFile(target), c.body);
        EXPECT_EQ(handedOn.size(), 1);
    } else {
        EXPECT_EQ(ztest::readFile(target), "previous");
        EXPECT_TRUE(handedOn.isEmpty());
        // An ASSERT, because the lines below index the first entry and must not run on an empty
        // history.
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        // only a silent server is a time-out; everything else is a failed download with its cause
        EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(LNG_Get_Text(kDownloadFailedText) + "\n"))
            << kivtest::promptHistory()[0].text.toStdString();
        EXPECT_FALSE(kivtest::promptHistory()[0].text.contains(LNG_Get_Text(1954)));
        // The failure has to take back the 1 set above.
        EXPECT_EQ(gUpdateCheckAsked, 0);
    }
}

// Cuts an answer into single bytes, so even the empty line that ends the header arrives in pieces.
// The row below gives 42 chunks; that is not above the 50 from which ScriptedServer drops its
// pause, so the bytes go out 5 ms apart, in about a fifth of a second.
std::vector<QByteArray> byteByByte(const QByteArray& all)
{
    std::vector<QByteArray> out;
    for (char c : all)
        out.emplace_back(1, c);
    return out;
}

// Without a length the closing of the connection ends the body, so "ab" and "cd" are stored as
// "abcd". With a length the count must match exactly: 500 of 1000 bytes fail, and 3 bytes for an
// announced 2 fail too instead of being cut. The limit is inclusive: 65536 bytes pass, while 80000
// without a length do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRunTest,
    ::testing::Values(
        RunCase{"header_then_body", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", "abc"}, true, "abc"},
        RunCase{"one_byte_body", {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz"}, true, "z"},
        RunCase{"no_length", {"HTTP/1.1 200 OK\r\n\r\nab", "cd"}, true, "abcd"},
        RunCase{"split_byte_by_byte", byteByByte("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"), true, "body"},
        RunCase{"not_found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, false, {}},
        RunCase{"server_error", {"HTTP/1.1 500 Internal\r\n\r\n"}, false, {}},
        RunCase{"redirect", {"HTTP/1.1 301 Moved\r\nLocation: http://other.invalid/x\r\n\r\n"}, false, {}},
        RunCase{"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, false, {}},
        RunCase{"short_body", {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", QByteArray(500, 'x')}, false, {}},
        RunCase{"long_body", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabc"}, false, {}},
        RunCase{"closed_in_header", {"HTTP/1.1 200 OK\r\n"}, false, {}},
        // the version file is at most 64 KiB, with or without a length
        RunCase{"version_file_of_64_KiB", {"HTTP/1.1 200 OK\r\n\r\n", QByteArray(65536, '1')}, true,
                QByteArray(65536, '1')},
        RunCase{"version_file_beyond_64_KiB_without_length",
                {"HTTP/1.1 200 OK\r\n\r\n", QByteArray(40000, '1'), QByteArray(40000, '1')}, false, {}},
        RunCase{"version_file_announced_beyond_64_KiB", {"HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n1"}, false,
                {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DownloadTest, SilenceEndsInTheTimeOutOnceAndTheAbortEndsTheTimer)
{
    ztest::writeFile(target, "previous");
    gUpdateCheckAsked = 1;
    htest::ScriptedServer s;
    // With no chunks and no close, the server takes the request and then leaves the connection
    // open without a word.
    s.closeAtEnd = false;
    w->setTimeoutMs(300);
    ASSERT_TRUE(runDownload(s));
    EXPECT_EQ(w->error(), "time-out");
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(1954));
    EXPECT_EQ(kivtest::promptHistory()[0].title, "tiDownloadTimeout");
    EXPECT_TRUE(w->running());   // until the abort
    // Calls the timer's handler by hand, as a late tick would. The history must stay at one box,
    // so the time-out is told once however often the timer fires.
    w->tiDownloadTimeout_Timer();
    EXPECT_EQ(kivtest::promptHistory().size(), 1u);
    // The time-out alone leaves running() true; it is this abort that ends it. The old target and
    // the missing .part file are checked after it, so they cover both steps.
    w->Close_Connection(true);
    EXPECT_FALSE(w->running());
    EXPECT_EQ(ztest::readFile(target), "previous");
    EXPECT_FALSE(QFile::exists(target + ".part"));
}

TEST_F(DownloadTest, ARefusedConnectionIsAFailedDownloadWithItsCause)
{
    gUpdateCheckAsked = 1;
    quint16 port = 0;
    {
        // Listening on port 0 makes the system pick a free port. The probe closes at the end of
        // this block, so nothing listens there any more and the connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QSignalSpy spy(w.get(), &frmWinsock::finished);
    // The address itself is valid, so the start reports 0; the refusal comes later, through the
    // finished signal.
    ASSERT_EQ(w->DownloadFile("http://127.0.0.1:" + QString::number(port) + "/v.txt", target, 0), 0);
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(LNG_Get_Text(kDownloadFailedText) + "\n"));
    // the socket's own words for the refusal follow (in the user's language)
    const QString cause = kivtest::promptHistory()[0].text.section('\n', 1);
    EXPECT_FALSE(cause.trimmed().isEmpty());
    // The box is the fixed text, a line break, then error() unchanged, so everything from the
    // second line on must equal it.
    EXPECT_EQ(cause, w->error());
    EXPECT_NE(w->error(), "time-out");
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + ".part"));
}

TEST_F(DownloadTest, ASetupBodyBeyondTheSettingsLimitLeavesNoFile)
{
    gAppPath = tmp.path();
    ASSERT_EQ(INI_Write_Key("General", "UpdateDownloadMaxBytes", QStringLiteral("2000000")), 0);
    htest::ScriptedServer s;
    // No length is announced, so the limit can only be noticed while the body comes in. Three
    // chunks of 1048576 bytes follow, and the second one passes 2000000 with a total of 2097152.
    s.chunks = {"HTTP/1.1 200 OK\r\n\r\n"};
    for (int i = 0; i < 3; ++i)
        s.chunks.push_back(QByteArray(1048576, 's'));
    ASSERT_TRUE(runDownload(s, "/setup.exe", 1));
    EXPECT_EQ(finishedDialog, 0);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + ".part"));
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(LNG_Get_Text(kDownloadFailedText) + "\n"));
    EXPECT_TRUE(kivtest::promptHistory()[0].text.contains("2000000"));
    // The key is taken back while gAppPath still points at the temporary folder; after the clear
    // the call would no longer address the same settings.
    INI_Write_Key("General", "UpdateDownloadMaxBytes", std::nullopt);
    gAppPath.clear();
}

// A server that trickles a byte now and then restarts the time-out with every byte; the
// download still ends within its overall bound, with the failure text and no file.
struct TrickleCase {
    const char* label;
    int16_t mode;
    const char* key;     // the bound's setting
    const char* value;
    int16_t textId;
    int boundMs;         // when the bound is reached at the latest
};
void PrintTo(const TrickleCase& c, std::ostream* os) { *os << c.label; }

class TrickleTest : public DownloadTest, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(TrickleTest, EndsWithinTheOverallBound)
{
    const TrickleCase& c = GetParam();
    gAppPath = tmp.path();
    ASSERT_EQ(INI_Write_Key("General", c.key, QString::fromLatin1(c.value)), 0);
    gUpdateCheckAsked = 1;
    htest::ScriptedServer s;
    s.chunks = {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"};
    // At 400 ms each, 200 bytes take 80 seconds, and they still fall short of the announced 1000.
    // Neither the end of the body nor the server's close can end the run before the bound does.
    for (int i = 0; i < 200; ++i)
        s.chunks.push_back("x");
    s.gapMs = 400;            // a byte every 400 ms ...
    w->setTimeoutMs(1500);    // ... never lets the time-out of 1.5 s run out
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(runDownload(s, "/f", c.mode));
    // Taken before the cleanup and the checks, so that they do not count towards the measured
    // time.
    const qint64 took = t.elapsed();
    INI_Write_Key("General", c.key, std::nullopt);
    gAppPath.clear();
    // One second of slack for a slow machine: the version row must end in under 3 s, the setup row
    // in under 4 s.
    EXPECT_LT(took, c.boundMs + 1000) << took;
    EXPECT_GE(took, 900) << "bytes were still coming";
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + ".part"));
    EXPECT_TRUE(handedOn.isEmpty());
    EXPECT_EQ(finishedDialog, 0);
    // Mode 1 reports the failure to the dialog through downloadFailed; mode 0 has no dialog and
    // must not call it.
    EXPECT_EQ(failedDialog, c.mode == 1 ? 1 : 0);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true})) << "the main window takes input again";
    if (c.mode == 1)
        EXPECT_FALSE(w->running()) << "the dialog offers the download again";
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    const QString box = kivtest::promptHistory()[0].text;
    // section cuts the text table's entry at its first placeholder, as the box has real values
    // from there on.
    EXPECT_TRUE(box.startsWith(LNG_Get_Text(kDownloadFailedText) + "\n" + LNG_Get_Text(c.textId).section('%', 0, 0)))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromLatin1(c.key)));
}

// One byte every 400 ms is 2.5 bytes a second, far below the 1000 demanded of a setup. The version
// row is bound by its 2 seconds alone, whatever the rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrickleTest,
    ::testing::Values(TrickleCase{"version_file_beyond_its_seconds", 0, "UpdateVersionMaxSeconds", "2", 3862, 2000},
                      // after twice the time-out (3 s) the average must reach 1000 bytes a second
                      TrickleCase{"setup_below_the_least_rate", 1, "UpdateSetupMinRate", "1000", 3863, 3000}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DownloadTest, AnAutomaticCheckStaysSilent)
{
    htest::ScriptedServer s;
    // The same kind of answer raises a box in DownloadRunTest. Here gUpdateCheckAsked keeps the 0
    // from SetUp, so the cause is kept in error() and no box is shown.
    s.chunks = {"HTTP/1.1 404 Not Found\r\n\r\n"};
    ASSERT_TRUE(runDownload(s));
    EXPECT_FALSE(w->error().isEmpty());
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(DownloadTest, RefusedAddressesAndTargetsDoNotStart)
{
    gUpdateCheckAsked = 1;
    EXPECT_EQ(w->DownloadFile("https://127.0.0.1/x", target, 0), 4);
    EXPECT_TRUE(w->error().contains("https"));
    EXPECT_FALSE(w->running());
    // The address is fine this time, but the folder of the target does not exist, so the start has
    // to fail before any connection is made.
    EXPECT_EQ(w->DownloadFile("http://127.0.0.1/x", tmp.path() + "/missing/folder/f", 0), 4);
    EXPECT_FALSE(w->running());
    // Neither refusal may lock the main window: no finished signal would follow to release it.
    EXPECT_TRUE(enabled.empty());
}

TEST_F(DownloadTest, SetupModeShowsProgressAndHandsToTheDialog)
{
    htest::ScriptedServer s;
    const QByteArray body(3 * 1024 * 1024, 's');
    s.chunks = {"HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n"};
    // Three chunks of 1 MiB each give several reads and so several progress labels.
    for (int i = 0; i < 3; ++i)
        s.chunks.push_back(body.mid(i * 1048576, 1048576));
    ASSERT_TRUE(runDownload(s, "/setup.exe", 1));
    EXPECT_EQ(captions, QStringList{LNG_Get_Text(1953)});
    EXPECT_EQ(finishedDialog, 1);
    ASSERT_FALSE(labels.isEmpty());
    // The first and the last label are fixed, from nothing to the full 3072 KB. Those between
    // depend on how the socket delivers the data and are left unchecked.
    EXPECT_EQ(labels.first(), "0 KB / 3072 KB");
    EXPECT_EQ(labels.last(), "3072 KB / 3072 KB");
    EXPECT_EQ(QFileInfo(target).size(), body.size());
}

} // namespace
