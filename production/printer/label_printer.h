// The label printer of the production station: a serial port (by number) or a network
// printer (TCP, port ProductionTcpDruckerPort, default 9100), its probe and status query
// (ESC "z" CR LF, 13-character answer, character 7 "N" ready / "Y" label waiting), and the
// sending of a job's command lines. One query or job at a time: a call while one runs is
// refused with status 6.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace kiv::serial {
class SerialPort;
}

namespace kiv::production {

// Host names to IPv4 addresses (A records). The default asks the system's resolver
// (QHostInfo; a DNS server list through QDnsLookup); tests put a table in.
struct HostResolverPort {
    std::function<QStringList(const QString& host, const QStringList& dnsServers)> ipv4Addresses;
};
HostResolverPort& hostResolverPort();
void setHostResolverPort(HostResolverPort port);
void resetHostResolverPort();

// The IPv4 addresses of host as dotted texts joined by one blank, or "" (always 0).
// dnsServers: blank-separated dotted addresses, or "".
int16_t DNS_Resolve_Host(const QString& host, const QString& dnsServers, QString& addresses);

// Status codes of the checks.
enum PrinterStatus : int16_t { kPrinterReady = 0, kPrinterNotReady = 6, kPrinterLabelWaiting = 20 };

QByteArray printerStatusQuery();

// "[TCP] The printer does not answer: no reply to the status query within %1 ms."
constexpr int16_t kPrinterSilentText = 4400;

class LabelPrinter : public QObject {
    Q_OBJECT
public:
    explicit LabelPrinter(QObject* parent = nullptr);
    ~LabelPrinter() override;

    // The serial port used by the next open (cbCOMDrucker).
    void setComPort(int number);
    int comPort() const;
    bool serialOpen() const;
    bool socketConnected() const;
    // The Winsock-style state number of the socket (0 closed, 6 connecting, 7 connected,
    // 8 closing by the peer, 9 error).
    int socketStateNumber() const;
    void closeSerial();
    void closeSocket();
    // The socket's remote host of the last connect (after resolution).
    QString remoteHost() const { return m_remoteHost; }

    // (Re)open and probe: 0, 6 or the serial open's error number.
    void Init_COM_Interface_Drucker(int16_t& status);
    // Resolve, connect and probe: 0 or 6.
    void Init_TCP_Interface_Drucker(const QString& host, int16_t& status);
    void Produktion_Printer_COM_Label_Check(QString& errText, int16_t& status);
    void Produktion_Printer_TCP_Label_Check(QString& errText, int16_t& status);
    // The check of the configured kind (network when set).
    int16_t check(bool network, QString& errText);

    // The job being sent.
    std::vector<QString> Label_Commands;
    int16_t Label_Command_Count = 0;
    void Join_Label_Commands(const QString& line);
    void clearJob();
    // Sends the job copies times over the configured kind; 0 or 6.
    void Produktion_Label_Druckbefehl(int16_t copies, int16_t& status);

    // Whether a query or job runs now.
    bool busy() const { return m_busy; }
    static QString busyText();

    // Why the last job failed ("" after a job that went out).
    QString lastJobError() const { return m_jobError; }

    // Waits of the checks (ms); the window's events run meanwhile.
    static constexpr int kSerialReplyMs = 500;
    static constexpr int kSocketQuietMs = 200;
    static constexpr int kConnectPolls = 20;
    static constexpr int kConnectPollMs = 50;
    // A socket reply ends within this time even while the printer keeps sending.
    static constexpr int kSocketReplyBoundMs = 1000;
    // Characters of a socket reply kept; more make the reply invalid.
    static constexpr int kSocketReplyMaxChars = 64;
    // After a network job the printer must answer the status query within this time, or it
    // did not take the job.
    static constexpr int kJobTakenMs = 3000;

private:
    void onSocketData();
    QString collectSerial(bool needCr, bool* early);
    // true when the reply came to rest; false when the bound ended the wait first
    bool waitSocketQuiet();
    bool sendSocket(const QByteArray& data);
    bool socketReplyComplete() const;
    bool jobTaken();

    std::unique_ptr<kiv::serial::SerialPort> m_serial;
    QTcpSocket* m_socket = nullptr;
    QString m_remoteHost;
    QString Printer_Reply;
    qint64 Printer_Reply_Tick = 0;
    bool m_replyOverflow = false;
    QString m_jobError;
    bool m_busy = false;
    // set by closeSocket: the socket counts as closed (0), not as dropped by the peer
    bool m_closedHere = true;
};

// The station's printer.
LabelPrinter& labelPrinter();
// Closes the station's printer, empties its job and puts the resolver back.
void resetLabelPrinter();

} // namespace kiv::production
