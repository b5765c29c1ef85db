/*
 * Talks to a label printer over a serial port or a TCP socket: opens the link, asks for the status
 * and sends label lines in code page 1252. An Init method must open the link first; checks and
 * jobs then reuse it. Waiting loops process Qt events, so other code can call in meanwhile, and
 * m_busy turns such calls away before they mix with the exchange under way. Socket data arrives
 * through onSocketData in Printer_Reply, which the waiting methods watch, while serial data is
 * polled. Status starts as not ready, so an early return reports failure.
 */
#include "production/printer/label_printer.h"

#include "platform/state/port.h"

#include "platform/codepage/codepage.h"
#include "platform/serial/serial_port.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QCoreApplication>
#include <QDnsLookup>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace kiv::production {

namespace {

constexpr int kResolveGiveUpMs = 3000;

// Milliseconds since the first call, from one timer shared by all waits, so ticks stored in one
// method can be compared in another.
qint64 nowMs()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

// One step of a waiting loop: events are handled, which lets socket data come in, and the short
// sleep keeps the loop from using a whole core. Any handler may run in here.
void pump()
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
}

// Makes the asynchronous lookup synchronous with a local event loop that a timer ends at the
// latest. Failure and timeout both give an empty list. If servers are given, just the first is
// asked and the system's resolver is not used.
QStringList systemIpv4(const QString& host, const QStringList& servers)
{
    QStringList out;
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (!servers.isEmpty()) {
        QDnsLookup dns(QDnsLookup::A, host, QHostAddress(servers.first()));
        QObject::connect(&dns, &QDnsLookup::finished, &loop, &QEventLoop::quit);
        dns.lookup();
        giveUp.start(kResolveGiveUpMs);
        loop.exec();
        if (dns.isFinished() && dns.error() == QDnsLookup::NoError)
            for (const QDnsHostAddressRecord& r : dns.hostAddressRecords())
                if (r.value().protocol() == QAbstractSocket::IPv4Protocol)
                    out << r.value().toString();
        return out;
    }
    bool done = false;
    QHostInfo info;
    const int id = QHostInfo::lookupHost(host, &loop, [&](const QHostInfo& i) {
        info = i;
        done = true;
        loop.quit();
    });
    giveUp.start(kResolveGiveUpMs);
    // If the callback has already run, its quit() came before exec() and would have no effect, so
    // the loop must not be entered.
    if (!done)
        loop.exec();
    if (!done) {
        // The callback writes to locals of this function, so a lookup still running is aborted
        // before they go out of scope.
        QHostInfo::abortHostLookup(id);
        return out;
    }
    if (info.error() == QHostInfo::NoError)
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                out << a.toString();
    return out;
}

HostResolverPort defaultResolver() { return {systemIpv4}; }

using ResolverSlot = kiv::state::PortSlot<HostResolverPort, defaultResolver>;
HostResolverPort& resolverSlot() { return ResolverSlot::get(); }

int tcpPort()
{
    bool ok = false;
    const int p = INI_Read_Key(QStringLiteral("Production"), QStringLiteral("ProductionTcpDruckerPort"),
                               QStringLiteral("9100"))
                      .trimmed()
                      .toInt(&ok);
    // Text that is no number and values outside 1 to 65535 fall back to 9100; "70000" gives 9100.
    return ok && p > 0 && p < 65536 ? p : 9100;
}

// Marks the printer busy for the life of a query or job.
struct BusyScope {
    // The flag is cleared on every way out of the method. Callers test it before they create the
    // scope, since an inner scope would clear the flag while the outer exchange still runs.
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
    bool& flag;
};

} // namespace

HostResolverPort& hostResolverPort() { return resolverSlot(); }
void setHostResolverPort(HostResolverPort port) { ResolverSlot::set(std::move(port)); }
void resetHostResolverPort() { ResolverSlot::reset(); }

// The return value is 0 in every case; a failed lookup shows only in addresses being empty.
// Several addresses are joined by blanks.
int16_t DNS_Resolve_Host(const QString& host, const QString& dnsServers, QString& addresses)
{
    addresses.clear();
    const QStringList servers = dnsServers.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto& p = resolverSlot();
    if (host.trimmed().isEmpty() || !p.ipv4Addresses)
        return 0;
    addresses = p.ipv4Addresses(host.trimmed(), servers).join(QLatin1Char(' '));
    return 0;
}

// Sends ESC, "z", CR and LF. The checks below expect a reply of 13 characters that ends in CR,
// with "Y" or "N" at index 6.
QByteArray printerStatusQuery() { return QByteArray("\x1bz\r\n"); }

LabelPrinter::LabelPrinter(QObject* parent)
    : QObject(parent), m_serial(std::make_unique<kiv::serial::SerialPort>()), m_socket(new QTcpSocket(this))
{
    m_serial->setPortNumber(4);
    connect(m_socket, &QTcpSocket::readyRead, this, &LabelPrinter::onSocketData);
}

LabelPrinter::~LabelPrinter()
{
    closeSerial();
    m_socket->abort();
}

QString LabelPrinter::busyText()
{
    return QStringLiteral("Der Drucker ist noch mit einer anderen Abfrage oder einem Druckauftrag beschäftigt!");
}

void LabelPrinter::setComPort(int number) { m_serial->setPortNumber(number); }
int LabelPrinter::comPort() const { return m_serial->portNumber(); }
bool LabelPrinter::serialOpen() const { return m_serial->isOpen(); }
bool LabelPrinter::socketConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

// Maps the socket's state to the number shown in error texts. An unconnected socket is told apart
// further: 0 for closed here or no error, 8 for closed by the printer, 9 for any other error.
int LabelPrinter::socketStateNumber() const
{
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState: return 4;
    case QAbstractSocket::ConnectingState: return 6;
    case QAbstractSocket::ConnectedState: return 7;
    case QAbstractSocket::BoundState: return 1;
    case QAbstractSocket::ListeningState: return 2;
    case QAbstractSocket::ClosingState: return 8;
    case QAbstractSocket::UnconnectedState: break;
    }
    // Tested before error(), so that a close from this side is not reported as an error the socket
    // may still hold.
    if (m_closedHere)
        return 0;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return 8;
    return m_socket->error() == QAbstractSocket::UnknownSocketError ? 0 : 9;
}

void LabelPrinter::closeSerial() { m_serial->close(); }

void LabelPrinter::closeSocket()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_closedHere = true;
}

void LabelPrinter::onSocketData()
{
    // a printer that keeps sending cannot grow the reply: what lies past the bound is dropped
    const QString got = kiv::codepage::fromCp1252(m_socket->readAll());
    // With the reply full, room is 0 and new data only sets the overflow flag, which makes
    // waitSocketQuiet and jobTaken fail.
    const qsizetype room = kSocketReplyMaxChars - Printer_Reply.size();
    if (got.size() > room)
        m_replyOverflow = true;
    if (room > 0)
        Printer_Reply += got.left(room);
    // Dropped data moves the tick as well: the printer is not quiet while it still sends.
    Printer_Reply_Tick = nowMs();
}

// Collects the reply in upper case until it looks complete or the time is up. early tells the two
// apart, since the text so far is returned either way. Complete means at least 13 characters with
// an "N" somewhere, and a CR at the end if needCr is set. Data comes in blocks, so the text can be
// longer than 13.
QString LabelPrinter::collectSerial(bool needCr, bool* early)
{
    QString text;
    *early = false;
    const qint64 start = nowMs();
    while (nowMs() - start < kSerialReplyMs) {
        pump();
        const QByteArray got = m_serial->readAll();
        if (!got.isEmpty())
            text += kiv::codepage::fromCp1252(got).toUpper();
        if (text.size() >= 13 && text.contains(QLatin1Char('N')) && (!needCr || text.endsWith(QLatin1Char('\r')))) {
            *early = true;
            break;
        }
    }
    return text;
}

// True once nothing has arrived for the quiet time; false on overflow or when the total bound is
// reached. The caller must set Printer_Reply_Tick right after sending, or an old tick would count
// as quiet at once.
bool LabelPrinter::waitSocketQuiet()
{
    const qint64 start = nowMs();
    // whole-millisecond ticks: one more than the quiet time makes sure it has passed
    while (nowMs() - Printer_Reply_Tick <= kSocketQuietMs) {
        if (m_replyOverflow || nowMs() - start >= kSocketReplyBoundMs)
            return false;
        pump();
    }
    return !m_replyOverflow;
}

bool LabelPrinter::socketReplyComplete() const
{
    return Printer_Reply.endsWith(QLatin1Char('\r')) && Printer_Reply.contains(QLatin1Char('N')) &&
           Printer_Reply.size() >= 13;
}

// Sends a status query behind the job and waits for its answer, within kJobTakenMs and while the
// connection holds. The answer must have exactly 13 characters. Index 6 is not looked at, so a
// label waiting in the printer also counts as taken.
bool LabelPrinter::jobTaken()
{
    // the printer answers the status query only once it has read the job before it
    Printer_Reply.clear();
    m_replyOverflow = false;
    if (!sendSocket(printerStatusQuery())) {
        m_jobError = LNG_Get_Text(3843) + QStringLiteral("TCP-State = ") + QString::number(socketStateNumber());
        return false;
    }
    const qint64 start = nowMs();
    while (!socketReplyComplete() && !m_replyOverflow && socketConnected() && nowMs() - start < kJobTakenMs)
        pump();
    if (socketReplyComplete() && !m_replyOverflow && Printer_Reply.size() == 13)
        return true;
    m_jobError = LNG_Get_Text(3843) + (Printer_Reply.isEmpty() ? QStringLiteral("-") : Printer_Reply);
    return false;
}

bool LabelPrinter::sendSocket(const QByteArray& data)
{
    if (m_socket->write(data) != data.size())
        return false;
    m_socket->flush();
    // the window's events run once per line, so a long job does not freeze it and a printer
    // that hung up is noticed before the next line
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    while (m_socket->bytesToWrite() > 0 && t.elapsed() < 2000 && socketConnected())
        pump();
    // An empty buffer alone proves nothing if the connection ended during the wait, so both are
    // tested.
    return socketConnected() && m_socket->bytesToWrite() == 0;
}

// Opens the port afresh on each call. If that fails, status is the port's own code, not
// kPrinterNotReady. The port stays open when the printer gives no usable reply.
void LabelPrinter::Init_COM_Interface_Drucker(int16_t& status)
{
    status = kPrinterNotReady;
    if (m_busy)
        return;
    BusyScope busy(m_busy);
    closeSerial();
    const int r = m_serial->open();
    if (r != kiv::serial::kOk) {
        status = int16_t(r);
        return;
    }
    if (!m_serial->write(printerStatusQuery()))
        return;
    bool early = false;
    collectSerial(false, &early);
    if (early)
        status = kPrinterReady;
}

void LabelPrinter::Init_TCP_Interface_Drucker(const QString& hostText, int16_t& status)
{
    status = kPrinterNotReady;
    if (m_busy)
        return;
    BusyScope busy(m_busy);
    closeSocket();
    QString host = hostText;
    // Text of four parts between dots is taken as an address and goes to the connect as it stands,
    // even a name like a.b.c.d; other text is resolved first.
    if (host.split(QLatin1Char('.')).size() != 4) {
        QString addresses;
        DNS_Resolve_Host(hostText, QString(), addresses);
        // several A records: the first address
        host = addresses.section(QLatin1Char(' '), 0, 0);
    }
    m_remoteHost = host;
    // From here on the socket's own error decides which number socketStateNumber reports for a
    // lost connection.
    m_closedHere = false;
    if (!host.isEmpty())
        m_socket->connectToHost(host, quint16(tcpPort()));
    // Events are processed between the sleeps because the connection is only completed in the
    // event loop. With an empty host no connect was started, and the polls run out.
    for (int i = 0; i < kConnectPolls && !socketConnected(); ++i) {
        QThread::msleep(kConnectPollMs);
        QCoreApplication::processEvents();
    }
    if (!socketConnected()) {
        // Stops an attempt still under way, so it cannot succeed after not ready was reported.
        m_socket->abort();
        return;
    }
    // each line goes out when it is sent, so a printer that hangs up is seen at the next one
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Printer_Reply.clear();
    m_replyOverflow = false;
    if (!sendSocket(printerStatusQuery()))
        return;
    Printer_Reply_Tick = nowMs();
    if (!waitSocketQuiet())
        return;
    // Looser than the label check: no CR is asked for, and a reply longer than 13 characters
    // passes.
    if (Printer_Reply.contains(QLatin1Char('N')) && Printer_Reply.size() >= 13)
        status = kPrinterReady;
}

// Asks whether a printed label is still in the printer. The port must be open already; it is not
// opened here.
void LabelPrinter::Produktion_Printer_COM_Label_Check(QString& errText, int16_t& status)
{
    status = kPrinterNotReady;
    if (m_busy) {
        errText = busyText();
        return;
    }
    BusyScope busy(m_busy);
    if (!m_serial->isOpen()) {
        errText = QStringLiteral("COM-Port nicht geöffnet!");
        return;
    }
    if (!m_serial->write(printerStatusQuery())) {
        errText = QStringLiteral("Timeout bei der Kommunikation mit dem Drucker!");
        return;
    }
    bool early = false;
    const QString text = collectSerial(true, &early);
    if (!early) {
        errText = QStringLiteral("Timeout bei der Kommunikation mit dem Drucker!");
        return;
    }
    // A reply of six characters, "Y", five more including an "N", and CR has 6 + 1 + 5 + 1 = 13
    // and means a label is waiting. Any other character at index 6 leaves the status at not ready.
    if (text.size() == 13) {
        if (text[6] == QLatin1Char('Y'))
            status = kPrinterLabelWaiting;
        else if (text[6] == QLatin1Char('N'))
            status = kPrinterReady;
    } else {
        errText = QStringLiteral("String vom Drucker zu lang (muss 13 Zeichen haben): ") + text;
    }
}

void LabelPrinter::Produktion_Printer_TCP_Label_Check(QString& errText, int16_t& status)
{
    status = kPrinterNotReady;
    if (m_busy) {
        errText = busyText();
        return;
    }
    BusyScope busy(m_busy);
    if (!socketConnected()) {
        errText = QStringLiteral("TCP-State = ") + QString::number(socketStateNumber());
        return;
    }
    Printer_Reply.clear();
    m_replyOverflow = false;
    sendSocket(printerStatusQuery());
    Printer_Reply_Tick = nowMs();
    // Waits for quiet instead of stopping at the first complete reply, so surplus characters are
    // seen and refused below.
    const bool ended = waitSocketQuiet();
    const QString answer = Printer_Reply;
    if (!ended) {
        errText = LNG_Get_Text(3842) + answer;
        return;
    }
    if (answer.isEmpty()) {
        // nothing came back: the printer does not answer, it sent no bad string
        errText = LNG_Get_Text(kPrinterSilentText).arg(kSocketQuietMs);
        return;
    }
    // Upper case is required here, while the serial path converts the reply first.
    if (!answer.endsWith(QLatin1Char('\r')) || !answer.contains(QLatin1Char('N')) || answer.size() < 13) {
        errText = QStringLiteral("[TCP] String vom Drucker ungültig (Länge, N, ...): ") + answer;
        return;
    }
    if (answer.size() == 13) {
        if (answer[6] == QLatin1Char('Y'))
            status = kPrinterLabelWaiting;
        else if (answer[6] == QLatin1Char('N'))
            status = kPrinterReady;
    } else {
        errText = QStringLiteral("[TCP] String vom Drucker zu lang (muss 13 Zeichen haben): ") + answer;
    }
}

int16_t LabelPrinter::check(bool network, QString& errText)
{
    int16_t status = kPrinterNotReady;
    if (network)
        Produktion_Printer_TCP_Label_Check(errText, status);
    else
        Produktion_Printer_COM_Label_Check(errText, status);
    return status;
}

// Grows the list by 100 slots at a time, so Label_Command_Count, not the list's size, tells how
// many lines are in use: after the first line the size is 100 and the count 1.
void LabelPrinter::Join_Label_Commands(const QString& line)
{
    if (size_t(Label_Command_Count) >= Label_Commands.size())
        Label_Commands.resize(Label_Commands.size() + 100);
    Label_Commands[size_t(Label_Command_Count)] = line + QStringLiteral("\r\n");
    ++Label_Command_Count;
}

void LabelPrinter::clearJob()
{
    Label_Commands.clear();
    Label_Command_Count = 0;
}

// Sends all loaded lines once per copy, so 3 copies of 20 lines make 60 sends. Zero copies send
// nothing and still end as ready if the link is open and lines are loaded. lastJobError holds a
// text for a busy printer and for network failures, and stays empty for the others.
void LabelPrinter::Produktion_Label_Druckbefehl(int16_t copies, int16_t& status)
{
    status = kPrinterNotReady;
    m_jobError.clear();
    if (m_busy) {
        m_jobError = busyText();
        return;
    }
    BusyScope busy(m_busy);
    const bool network = gProductionDruckerType == 1;
    // Type 0 needs the open serial port and type 1 the connected socket; any other type cannot
    // send.
    const bool canSend = ((gProductionDruckerType == 0 && serialOpen()) || (network && socketConnected())) &&
                         Label_Command_Count > 0;
    if (!canSend)
        return;
    for (int c = 1; c <= copies; ++c) {
        // Both bounds are needed, because count and list are set separately and the count may be
        // larger.
        for (int i = 0; i < Label_Command_Count && size_t(i) < Label_Commands.size(); ++i) {
            const QByteArray bytes = kiv::codepage::toCp1252(Label_Commands[size_t(i)]);
            const bool ok = network ? sendSocket(bytes) : m_serial->write(bytes);
            if (!ok) {
                if (network)
                    m_jobError = QStringLiteral("TCP-State = ") + QString::number(socketStateNumber());
                // The first failed line ends the job; lines and copies before it have already gone
                // out.
                return;
            }
        }
    }
    // bytes in the socket's buffers are not yet printed: the printer must have read them
    if (network && copies > 0 && !jobTaken())
        return;
    status = kPrinterReady;
}

// Created on first use and never deleted, so its destructor does not run while the program's
// statics are torn down.
LabelPrinter& labelPrinter()
{
    static LabelPrinter* p = new LabelPrinter();
    return *p;
}

// Closes both links, drops the loaded lines and restores port 4, the constructor's value, and the
// default resolver.
void resetLabelPrinter()
{
    LabelPrinter& p = labelPrinter();
    p.closeSerial();
    p.closeSocket();
    p.clearJob();
    p.setComPort(4);
    resetHostResolverPort();
}

KIV_REGISTER_RESET(Stores, resetLabelPrinter)

} // namespace kiv::production
