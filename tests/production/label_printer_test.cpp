// The label printer over a pseudo-terminal and over TCP on 127.0.0.1, against the printer
// simulator: probe, status checks with every knob, host resolution, nested queries.
#include "platform/serial/serial_port.h"
#include "production/printer/label_printer.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/printer/label_printer_sim.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <gtest/gtest.h>

using kiv::production::LabelPrinter;
using kiv::sim::LabelPrinterModel;
using Reply = LabelPrinterModel::Reply;

namespace {

// Runs one LabelPrinter against two simulated printers, one on a pseudo-terminal and one on a TCP
// listener, and compares the status codes, error texts and received job lines with expected
// values. SetUp points the COM3 and TCP port settings at the simulators, so a test has to open the
// wanted interface before it queries or prints. Opening already sends a probe query, which counts
// in the simulator's query totals. A status of 0 is a ready printer, 20 a label still waiting, 6 a
// printer that is not ready or not answering. The checks wait while events are pumped, which lets
// a second call arrive in the middle of one.
class LabelPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The members, simulators included, are already constructed when SetUp runs, so their path
        // and port can be written to the settings once the global state has been reset.
        kivtest::resetAllState();
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        ASSERT_TRUE(serialSim.isValid());
        ASSERT_TRUE(tcpSim.isListening());
        INI_Write_Key("Serial", "COM3", serialSim.slavePath());
        INI_Write_Key("Serial", "COM9", "");
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(tcpSim.port()));
        // Names are answered from the table below and each call is counted. An unknown name gives
        // an empty list, because QHash::value falls back to a default value. The lambda captures
        // this, so it may only be called while the fixture lives.
        kiv::production::setHostResolverPort({[this](const QString& host, const QStringList&) {
            ++lookups;
            return names.value(host);
        }});
        // This only selects the port. The serial tests still have to call
        // Init_COM_Interface_Drucker to open it.
        printer.setComPort(3);
    }
    void TearDown() override
    {
        // Runs after tests that opened only one of the two links, so both close calls have to
        // accept a link that is not open.
        printer.closeSerial();
        printer.closeSocket();
        kivtest::resetAllState();
    }
    // Pumps events for at least the given time. It spins in slices of up to 5 ms instead of
    // sleeping, because a sleeping thread would deliver no Qt socket or timer events.
    void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    kivtest::ScratchDir dir;
    kiv::sim::SerialPrinterSim serialSim;
    kiv::sim::TcpPrinterSim tcpSim;
    LabelPrinter printer;
    QHash<QString, QStringList> names{{"labelprinter", {"127.0.0.1"}},
                                      {"twoaddresses", {"127.0.0.1", "127.0.0.2"}}};
    int lookups = 0;
};

TEST_F(LabelPrinterTest, SerialStatusFromEveryReply)
{
    struct Case {
        const char* name;
        Reply reply;
        bool labelWaiting;
        int16_t status;
        QString text;  // start of the error text ("" none)
    };
    // The length limit counts the closing CR: 00N000N000000 is 13 characters and the CR makes 14,
    // one too many. The serial check accepts a lower-case y as a waiting label, where the TCP
    // check answers 6.
    const Case cases[] = {
        {"N at 7", Reply::Normal, false, 0, ""},
        {"Y at 7", Reply::Normal, true, 20, ""},
        {"lower-case y", Reply::LowerY, false, 20, ""},
        {"no N", Reply::NoN, false, 6, "Timeout bei der Kommunikation mit dem Drucker!"},
        {"14 characters", Reply::Long14, false, 6,
         "String vom Drucker zu lang (muss 13 Zeichen haben): 00N000N000000\r"},
        {"silent", Reply::Silent, false, 6, "Timeout bei der Kommunikation mit dem Drucker!"},
        {"slow", Reply::Slow, false, 6, "Timeout bei der Kommunikation mit dem Drucker!"},
    };
    // Starting at -1 makes the assertion fail if the call leaves the output parameter untouched.
    int16_t status = -1;
    printer.Init_COM_Interface_Drucker(status);
    ASSERT_EQ(status, 0);
    for (const Case& c : cases) {
        serialSim.model().setReply(c.reply);
        serialSim.model().setLabelWaiting(c.labelWaiting);
        QString err;
        QElapsedTimer t;
        t.start();
        printer.Produktion_Printer_COM_Label_Check(err, status);
        const qint64 took = t.elapsed();
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(err, c.text) << c.name;
        // A timeout must have used up the whole reply time, with 5 ms of tolerance. The reply
        // without an N belongs here too: the check goes on waiting for a usable one. Other
        // replies, even the one that is too long, must end the wait early.
        if (c.text.startsWith("Timeout"))
            EXPECT_GE(took, LabelPrinter::kSerialReplyMs - 5) << c.name;
        else
            EXPECT_LT(took, LabelPrinter::kSerialReplyMs) << c.name;
        // The slow printer gets 700 ms so that its late answer comes out while the old port is
        // still open. The other replies need only a moment.
        settle(c.reply == Reply::Slow ? 700 : 20);
        printer.closeSerial();   // a late answer must not reach the next case
        // This probe still meets the reply of the finished case, so it may well end with 6 and is
        // not checked. The port is open even then, which is what the next case needs.
        printer.Init_COM_Interface_Drucker(status);
        serialSim.model().setReply(Reply::Normal);
        serialSim.model().setLabelWaiting(false);
    }
}

// Separates two failures: a port that cannot be opened gives 8002 and stays closed, while a port
// whose printer fails the probe gives 6 and stays open.
TEST_F(LabelPrinterTest, SerialProbeOpensOrGivesThePortError)
{
    struct Case {
        int port;
        Reply reply;
        int16_t status;
        bool open;
    };
    // Ports 17 and 0 get no key in SetUp, and they end with the same code as port 9.
    const Case cases[] = {
        {3, Reply::Normal, 0, true},
        {3, Reply::Silent, 6, true},     // the port stays open
        {3, Reply::NoN, 6, true},
        {9, Reply::Normal, 8002, false},   // set to no device
        {17, Reply::Normal, 8002, false},
        {0, Reply::Normal, 8002, false},
    };
    for (const Case& c : cases) {
        serialSim.model().setReply(c.reply);
        printer.setComPort(c.port);
        int16_t status = -1;
        printer.Init_COM_Interface_Drucker(status);
        EXPECT_EQ(status, c.status) << c.port;
        EXPECT_EQ(printer.serialOpen(), c.open) << c.port;
        // Closed after each case so that the next port number is opened afresh and serialOpen
        // tells about that case alone.
        printer.closeSerial();
    }
    // Port 3 is valid but was not opened again. The check must report that with its own text
    // instead of waiting for a timeout, and status starts at 0 so that the 6 has to come from the
    // call.
    printer.setComPort(3);
    QString err;
    int16_t status = 0;
    printer.Produktion_Printer_COM_Label_Check(err, status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(err, "COM-Port nicht geöffnet!");
}

TEST_F(LabelPrinterTest, SocketStatusFromEveryReply)
{
    struct Case {
        const char* name;
        Reply reply;
        bool labelWaiting;
        int16_t status;
        QString text;
    };
    // The TCP texts carry a [TCP] prefix and tell a wrong string from no answer at all, whereas
    // the serial check reports both a missing N and silence as a timeout. A lower-case y gives 6
    // without any text.
    const Case cases[] = {
        {"N at 7", Reply::Normal, false, 0, ""},
        {"Y at 7", Reply::Normal, true, 20, ""},
        {"lower-case y", Reply::LowerY, false, 6, ""},
        {"14 characters", Reply::Long14, false, 6,
         "[TCP] String vom Drucker zu lang (muss 13 Zeichen haben): 00N000N000000\r"},
        {"no N", Reply::NoN, false, 6, "[TCP] String vom Drucker ungültig (Länge, N, ...): 000000000000\r"},
        // nothing back is no bad string: the printer does not answer
        {"silent", Reply::Silent, false, 6,
         "[TCP] Der Drucker antwortet nicht: keine Antwort auf die Statusabfrage innerhalb von 200 ms."},
    };
    int16_t status = -1;
    printer.Init_TCP_Interface_Drucker("127.0.0.1", status);
    ASSERT_EQ(status, 0);
    for (const Case& c : cases) {
        tcpSim.model().setReply(c.reply);
        tcpSim.model().setLabelWaiting(c.labelWaiting);
        QString err;
        QElapsedTimer t;
        t.start();
        printer.Produktion_Printer_TCP_Label_Check(err, status);
        // Even a complete, valid reply takes at least the quiet time, so a TCP check does not
        // return as soon as the CR is in.
        EXPECT_GE(t.elapsed(), LabelPrinter::kSocketQuietMs) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(err, c.text) << c.name;
    }
    // The probe and all the cases ran over one connection: a bad or missing reply must not make
    // the printer object reconnect.
    EXPECT_EQ(tcpSim.connectionsAccepted(), 1);
}

TEST_F(LabelPrinterTest, ClosedConnectionShowsTheSocketState)
{
    int16_t status = -1;
    printer.Init_TCP_Interface_Drucker("127.0.0.1", status);
    ASSERT_EQ(status, 0);
    tcpSim.model().setReply(Reply::CloseConnection);
    QString err;
    // The connection is still up when this query goes out, so the failure shows first as a plain
    // 6. Its text is not pinned.
    printer.Produktion_Printer_TCP_Label_Check(err, status);   // the printer hangs up on the query
    EXPECT_EQ(status, 6);
    // Gives the socket time to notice the hang-up. The next check then reports the state instead
    // of sending a query.
    settle(50);
    printer.Produktion_Printer_TCP_Label_Check(err, status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(err, "TCP-State = 8");
    // The state in the text tells who ended the connection: 8 after the printer hung up, 0 after
    // our own closeSocket.
    printer.closeSocket();
    printer.Produktion_Printer_TCP_Label_Check(err, status);
    EXPECT_EQ(err, "TCP-State = 0");
}

TEST_F(LabelPrinterTest, HostsAreResolvedUnlessDotted)
{
    struct Case {
        QString host;
        int lookups;
        QString remote;
        int16_t status;
        int minMs;
    };
    // Only a proper dotted address skips the resolver. 127.0.0.1.5 has five parts, so it is looked
    // up like a name, once and without a result.
    const Case cases[] = {
        {"127.0.0.1", 0, "127.0.0.1", 0, 0},
        {"labelprinter", 1, "127.0.0.1", 0, 0},
        {"twoaddresses", 1, "127.0.0.1", 0, 0},     // the first address
        {"unknown-printer", 1, "", 6, 900},          // gives up after about one second
        {"", 0, "", 6, 900},                         // an empty name is not looked up
        {"127.0.0.1.5", 1, "", 6, 900},
    };
    for (const Case& c : cases) {
        lookups = 0;
        int16_t status = -1;
        QElapsedTimer t;
        t.start();
        printer.Init_TCP_Interface_Drucker(c.host, status);
        EXPECT_EQ(status, c.status) << c.host.toStdString();
        EXPECT_EQ(lookups, c.lookups) << c.host.toStdString();
        // After a failure the remote host must be empty, not the address left from the case
        // before.
        EXPECT_EQ(printer.remoteHost(), c.remote) << c.host.toStdString();
        EXPECT_GE(t.elapsed(), c.minMs) << c.host.toStdString();
        EXPECT_LT(t.elapsed(), 3000) << c.host.toStdString();
        printer.closeSocket();
    }
    // The x must be overwritten. An unknown name also returns 0, so a caller has to look at the
    // address text to learn whether anything was found.
    QString addresses = "x";
    EXPECT_EQ(kiv::production::DNS_Resolve_Host("twoaddresses", "", addresses), 0);
    EXPECT_EQ(addresses, "127.0.0.1 127.0.0.2");
    EXPECT_EQ(kiv::production::DNS_Resolve_Host("nothing", "", addresses), 0);
    EXPECT_EQ(addresses, "");
}

TEST_F(LabelPrinterTest, ASecondQueryDuringAWaitIsRefused)
{
    for (const bool network : {false, true}) {
        int16_t status = -1;
        if (network)
            printer.Init_TCP_Interface_Drucker("127.0.0.1", status);
        else
            printer.Init_COM_Interface_Drucker(status);
        ASSERT_EQ(status, 0);
        QString innerErr;
        int16_t inner = -1;
        int16_t job = -1;
        // due at once: it runs at the first event pump inside the outer check, which the
        // serial simulator may answer within a few milliseconds
        QTimer::singleShot(0, [&] {
            // Runs inside the outer check, while the locals captured by reference are still alive.
            // Both the query and the print job must be refused with 6, since either would mix its
            // bytes into the running exchange.
            inner = printer.check(network, innerErr);
            printer.Label_Commands = {"^XA\r\n"};
            printer.Label_Command_Count = 1;
            printer.Produktion_Label_Druckbefehl(1, job);
        });
        QString err;
        // The job call takes no argument for the link and follows this setting, so it has to match
        // the link opened above: 1 is TCP, 0 is serial.
        gProductionDruckerType = network ? 1 : 0;
        EXPECT_EQ(printer.check(network, err), 0);
        EXPECT_EQ(inner, 6);
        EXPECT_EQ(innerErr, LabelPrinter::busyText());
        EXPECT_EQ(job, 6);
        // Anything sent in spite of the refusal gets time to arrive before the simulator's counts
        // are read.
        settle(20);
        auto& model = network ? tcpSim.model() : serialSim.model();
        EXPECT_EQ(model.statusQueries(), 2);   // the probe and the outer check
        EXPECT_TRUE(model.jobLines().isEmpty());
    }
}

TEST_F(LabelPrinterTest, JobLinesGoOutInOrderOnTheConfiguredKind)
{
    for (const int16_t kind : {int16_t(0), int16_t(1)}) {
        gProductionDruckerType = kind;
        int16_t status = -1;
        printer.clearJob();
        printer.Produktion_Label_Druckbefehl(1, status);
        EXPECT_EQ(status, 6);   // not open and nothing to send
        if (kind == 1)
            printer.Init_TCP_Interface_Drucker("127.0.0.1", status);
        else
            printer.Init_COM_Interface_Drucker(status);
        ASSERT_EQ(status, 0);
        for (int i = 0; i < 150; ++i)
            printer.Join_Label_Commands(QStringLiteral("line %1 äß").arg(i));
        // The vector is larger than the job: 200 entries for 150 lines. Label_Command_Count, not
        // size(), says how many lines belong to it.
        EXPECT_EQ(printer.Label_Command_Count, 150);
        EXPECT_EQ(printer.Label_Commands.size(), 200u);
        // Two copies of 150 lines make 300 received lines. Zero copies also succeed but send
        // nothing, so the total below stays at 300.
        printer.Produktion_Label_Druckbefehl(2, status);
        EXPECT_EQ(status, 0);
        printer.Produktion_Label_Druckbefehl(0, status);
        EXPECT_EQ(status, 0);
        settle(100);
        const auto& model = kind == 1 ? tcpSim.model() : serialSim.model();
        ASSERT_EQ(model.jobLines().size(), 300);
        // The same text as in the next line, spelled as UTF-8 bytes. Index 150 is the first line
        // of the second copy, index 299 its last, which shows that the copies follow each other
        // whole.
        EXPECT_EQ(model.jobLines()[0], QString::fromUtf8("line 0 \xc3\xa4\xc3\x9f"));
        EXPECT_EQ(model.jobLines()[150], "line 0 äß");
        EXPECT_EQ(model.jobLines()[299], "line 149 äß");
    }
}

TEST_F(LabelPrinterTest, APrinterThatKeepsSendingEndsTheWaitAsNotReady)
{
    int16_t status = -1;
    printer.Init_TCP_Interface_Drucker("127.0.0.1", status);
    ASSERT_EQ(status, 0);
    // after the status query the printer sends without end and without a CR
    tcpSim.model().setReply(Reply::KeepTalking);
    // The second round shows that what the first one left unread does not change the result.
    for (int round = 0; round < 2; ++round) {
        QString err;
        printer.Produktion_Printer_TCP_Label_Check(err, status);
        EXPECT_EQ(status, 6);
        ASSERT_TRUE(err.startsWith(LNG_Get_Text(3842))) << err.toStdString();
        // What follows the fixed start of the text is the reply itself. Its length is capped, so
        // an endless sender cannot make the message grow without limit.
        EXPECT_LE(err.size() - LNG_Get_Text(3842).size(), LabelPrinter::kSocketReplyMaxChars)
            << "the reply is kept to its bound";
    }
    EXPECT_GT(tcpSim.talkedBytes(), 0);
    // a probe against it gives up as well
    LabelPrinter other;
    // A second printer object opens its own connection, and its probe meets the same endless
    // stream.
    other.Init_TCP_Interface_Drucker("127.0.0.1", status);
    EXPECT_EQ(status, 6);
}

TEST_F(LabelPrinterTest, AJobCountsAsPrintedOnlyWhenThePrinterTookIt)
{
    gProductionDruckerType = 1;
    struct Case {
        const char* name;
        int lines;
        int lineLength;
        bool reads;        // the printer reads the job
        int16_t status;
    };
    // The small job is about 800 characters and can vanish into the socket buffers although nobody
    // reads it, so a successful write proves nothing. The large one is 16 times 65536, over a
    // million characters. Both must fail.
    const Case cases[] = {
        {"reading printer", 20, 40, true, 0},
        {"printer stops reading, small job", 20, 40, false, 6},
        {"printer stops reading, 1 MB job", 16, 65536, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kiv::sim::TcpPrinterSim sim;
        // Each case has its own simulator, so the port setting must be changed before the printer
        // connects.
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(sim.port()));
        LabelPrinter p;
        int16_t status = -1;
        p.Init_TCP_Interface_Drucker("127.0.0.1", status);
        ASSERT_EQ(status, 0);
        if (!c.reads)
            sim.setStopReadingAfterQueries(1);   // it answered the probe, then reads nothing
        for (int i = 0; i < c.lines; ++i)
            p.Join_Label_Commands(QString(c.lineLength, QLatin1Char('x')) + QString::number(i));
        p.Produktion_Label_Druckbefehl(1, status);
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            EXPECT_TRUE(p.lastJobError().isEmpty());
            settle(50);
            EXPECT_EQ(sim.model().jobLines().size(), c.lines);
            // The query after the job is the proof of printing: the printer can answer it only
            // after reading the lines sent before.
            EXPECT_EQ(sim.model().statusQueries(), 2) << "the probe and the one after the job";
        } else {
            EXPECT_FALSE(p.lastJobError().isEmpty());
            EXPECT_TRUE(sim.model().jobLines().isEmpty());
        }
        p.closeSocket();
    }
}

} // namespace
