// The order cache out of reach (a closed port, a listener that never answers): the ERP is
// read directly, status 20, and the red production line names the masked cache setting.
#include "factorydb/orders/order_lookup.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "factorydb/factory_production_port.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/factorydb/erp_kit.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ord = kiv::factorydb::orders;

namespace {

// A port on 127.0.0.1 that nobody listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. Its number is read while the server still listens
    // and is used after the close, when a connection attempt finds no listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// A listener on 127.0.0.1 that takes connections into its backlog and never answers.
class SilentListener {
public:
    // There is no accept() here: the system completes the connection in the backlog, so the client
    // gets through and then waits for an answer to its login. This takes a different path from a
    // closed port, where the connection is refused at once.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 8);
        // The system chose the port during bind, so the address is read back to learn it. The port
        // in it is in network byte order, hence the ntohs below.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

struct FallbackCase {
    const char* name;
    bool silent;  // a listener that never answers, else a closed port
};
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

// Gives each test a working ERP with order A1 and a recorder for the production line. The cache
// setting is left to the tests, as each builds one that cannot be reached.
class OrderCacheDown : public ::testing::TestWithParam<FallbackCase> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::production::resetProductionGlobals();
        gSilentMode = 1;
        gErrorHandlersOn = true;
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        // Starts from the port in place and replaces one function, so the other members keep their
        // wiring.
        FactoryProductionPort p = factoryProductionPort();
        p.extLog = [this](const QString& t, int32_t colour, bool bold, int16_t, bool) {
            lines << t;
            colours.push_back(colour);
            bolds.push_back(bold);
        };
        setFactoryProductionPort(p);
        QString err;
        // The database must exist before its setting and password are copied into the globals,
        // from which the look-up finds the ERP.
        ASSERT_TRUE(erp.create(err)) << err.toStdString();
        gErpStore = erp.setting();
        gErpPassword = erp.password();
        gErpWorkPlanMaterial1 = QStringLiteral("AP-10");
        gErpPlateMaterial = QStringLiteral("KL-1");
        // The values show which column is read and how it is cleaned: meng_3 is 12 and meng_4 is
        // 99, the apostrophe in "a'b" has to go, and " T " has to lose its spaces.
        ASSERT_TRUE(erp.insert("reldb", {{"mnr", "100200"}, {"anr", "A1"}, {"meng_3", 12}, {"meng_4", 99},
                                         {"komm", "a'b"}, {"ktxt", " T "}, {"saext", "H"}},
                               err))
            << err.toStdString();
        ASSERT_TRUE(erp.insert("relab", {{"utnr", "100200"}, {"mnr", "AP-10"}}, err)) << err.toStdString();
        // The plate number stands behind other text, so "  ab 123456-A" must be reduced to
        // "123456-A".
        ASSERT_TRUE(erp.insert("relab", {{"utnr", "100200"}, {"mnr", "KL-1"}, {"ktxt", "  ab 123456-A"}}, err))
            << err.toStdString();
    }
    void TearDown() override
    {
        // Both passwords are searched for in the recorded lines, because the red line quotes the
        // cache setting.
        for (const QString& t : lines) {
            EXPECT_FALSE(t.contains(kCachePassword));
            EXPECT_FALSE(t.contains(erp.password()));
        }
        for (const auto& b : kivtest::promptHistory())
            EXPECT_FALSE(b.text.contains(kCachePassword));
        kiv::prompt::clearScriptedHandler();
        // The recording function captures this fixture, so it must be out of the port before the
        // fixture is destroyed. The reset comes first, then the wiring is put back for later
        // tests.
        resetProductionPort();
        kiv::wiring::wireFactoryProduction();
        gSilentMode = 0;
        gErrorHandlersOn = false;
    }
    static constexpr const char* kCachePassword = "cacheSecret77";
    kivtest::factory::TestErp erp;
    QStringList lines;
    std::vector<int32_t> colours;
    std::vector<bool> bolds;
};

TEST_P(OrderCacheDown, ErpIsReadDirectly)
{
    // Declared at the top of the test so that the socket stays open during the look-up; leaving an
    // inner block would close it and turn this case into the other one.
    std::optional<SilentListener> listener;
    quint16 port = 0;
    if (GetParam().silent) {
        listener.emplace();
        port = listener->port();
    } else {
        port = closedPort();
    }
    // Each arg() fills the lowest marker left, so the port must come first and the password
    // second.
    gSqlServerKiv = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=kiv;Uid=u;Pwd=%2;")
                        .arg(port)
                        .arg(QLatin1String(kCachePassword));
    ord::OrderLookupEnv env = ord::defaultOrderLookupEnv();
    AUFTRAG_STR a;
    a.ANR = QStringLiteral("A1");
    QString errText;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ord::lookUpOrder(a, env, errText), ord::OrderLookupStatus::ErpDirect);
    // The elapsed time is printed for information and not checked, so a slow machine does not fail
    // the test.
    std::printf("[ figure ] fallback with the cache %s: %lld ms (limit: login time-out 5 s + one ERP read)\n",
                GetParam().name, static_cast<long long>(t.elapsed()));
    EXPECT_EQ(a.Auftrag_OK, 1);
    // The direct reading takes meng_3, which is 12, and not the 99 in meng_4. An order that comes
    // through the cache gets its quantity from meng_4 instead.
    EXPECT_EQ(a.MENG, 12);
    EXPECT_EQ(a.KOMM, "ab");
    EXPECT_EQ(a.KTXT, "T");
    EXPECT_EQ(a.MNR, "100200");
    EXPECT_EQ(a.AP, "AP-10");
    EXPECT_EQ(a.Klischee, "123456-A");
    // Fatal, since the checks below index the first entry. It also holds the fallback to a single
    // line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(colours[0], 255);
    EXPECT_TRUE(bolds[0]);
    EXPECT_TRUE(lines[0].startsWith("\r\n" + LNG_Get_Text(521)));
    EXPECT_TRUE(lines[0].contains("\r\nConnectionstring=odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;"));
    EXPECT_TRUE(lines[0].contains("Pwd=***"));
    EXPECT_TRUE(lines[0].endsWith("\r\nVersuche direkte Infor-Verbindung...\r\n"));
    // With the ERP answering, the outage is told in the red line alone and no box interrupts the
    // user.
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_P(OrderCacheDown, OrderMissingInTheErpIsStill20)
{
    gSqlServerKiv = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=kiv;Uid=u;Pwd=%2;")
                        .arg(closedPort())
                        .arg(QLatin1String(kCachePassword));
    AUFTRAG_STR a;
    a.ANR = QStringLiteral("NOPE");
    QString errText;
    // The status says which way was taken, not whether the order was found. That is told by
    // Auftrag_OK, so a caller needs both.
    EXPECT_EQ(ord::lookUpOrder(a, ord::defaultOrderLookupEnv(), errText), ord::OrderLookupStatus::ErpDirect);
    EXPECT_EQ(a.Auftrag_OK, 0);
    // The time of the query is set even when the order does not exist.
    EXPECT_FALSE(a.Abfrage_Zeit.isEmpty());
}

// The red line names the cache setting with its password as ***, whatever its quoting; the
// ERP is not set, so the look-up ends there.
TEST(OrderCacheUnreachable, TheConnectionstringLineShowsNoPassword)
{
    struct Case {
        const char* password;  // as the setting writes it
        const char* secret;    // what must not show
    };
    // Most of these hold a semicolon inside quotes or braces, and the secret is a piece after it.
    // If masking stopped at the first semicolon, "'Ge;heim1'" would leave "heim1'" in the line.
    // The others place a quote inside the password: a single one in "ab'cd3x", and a doubled one
    // in "'it''s4x'" that stands for one character and does not end the value.
    const Case cases[] = {
        {"'Ge;heim1'", "heim1"},  {"\"Ge;heim1\"", "heim1"}, {"\"a;b1x\"", "b1x"},
        {"{a}}b;c2x}", "c2x"},    {"ab'cd3x", "cd3x"},       {"'it''s4x'", "s4x"},
    };
    kiv::settings::resetSettings();
    kiv::production::resetProductionGlobals();
    gSilentMode = 1;
    gErrorHandlersOn = true;
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QStringList lines;
    FactoryProductionPort p = factoryProductionPort();
    p.extLog = [&](const QString& t, int32_t, bool, int16_t, bool) { lines << t; };
    setFactoryProductionPort(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // Lines and boxes gather across the loop, so they are cleared for each password; otherwise
        // the count of one line would fail from the second case on.
        lines.clear();
        kivtest::clearPromptHistory();
        // The database is named once more after the password, which lets the check below prove
        // that masking ends exactly at the password's end and swallows nothing behind it.
        gSqlServerKiv = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=kiv;Uid=u;"
                                       "Pwd=%2;Database=kiv")
                            .arg(closedPort())
                            .arg(QString::fromLatin1(c.password));
        gErpStore.clear();
        AUFTRAG_STR a;
        a.ANR = QStringLiteral("A1");
        QString errText;
        EXPECT_EQ(ord::lookUpOrder(a, ord::defaultOrderLookupEnv(), errText), ord::OrderLookupStatus::NotDone);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].contains("\r\nConnectionstring=odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;"))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(";Uid=u;Pwd=***;Database=kiv\r\n")) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QLatin1String(c.secret))) << lines[0].toStdString();
        for (const auto& b : kivtest::promptHistory())
            EXPECT_FALSE(b.text.contains(QLatin1String(c.secret))) << b.text.toStdString();
    }
    kiv::prompt::clearScriptedHandler();
    // The recorder captures the local list by reference, so it has to leave the port before this
    // function returns.
    resetProductionPort();
    kiv::wiring::wireFactoryProduction();
    gSilentMode = 0;
    gErrorHandlersOn = false;
}

INSTANTIATE_TEST_SUITE_P(Outages, OrderCacheDown,
                         ::testing::Values(FallbackCase{"closed_port", false}, FallbackCase{"silent_listener", true}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
