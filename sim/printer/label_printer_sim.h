// A label printer for tests: answers the status query ESC "z" CR LF with a 13-character
// status (character 7 "N" ready, "Y" a label waiting) and records every job line. One device
// model behind a pseudo-terminal (serial printer) or a listener on 127.0.0.1 (network
// printer). Knobs make it silent, slow, answer 14 characters, leave out every "N", answer a
// lower-case "y", or close the connection; the network printer can also keep sending after a
// status query, or stop reading once it has answered a number of status queries.
#pragma once

#include "sim/pty/pty_pair.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTimer;
class QTcpSocket;

namespace kiv::sim {

class LabelPrinterModel {
public:
    enum class Reply { Normal, Silent, Slow, Long14, NoN, LowerY, CloseConnection, KeepTalking };

    static QByteArray statusQuery() { return QByteArray("\x1bz\r\n"); }
    static constexpr int kSlowMs = 600;

    void setReply(Reply r) { reply_ = r; }
    Reply reply() const { return reply_; }
    void setLabelWaiting(bool waiting) { labelWaiting_ = waiting; }
    bool labelWaiting() const { return labelWaiting_; }

    // Bytes from the program; each complete status query appends one entry to the list of
    // replies due (empty for a silent printer), every other complete line is a job line.
    QList<QByteArray> feed(const QByteArray& data);
    // The status text of the current knobs.
    QByteArray statusText() const;

    const QStringList& jobLines() const { return lines_; }
    int statusQueries() const { return queries_; }
    void clear();

private:
    Reply reply_ = Reply::Normal;
    bool labelWaiting_ = false;
    QByteArray pending_;
    QStringList lines_;
    int queries_ = 0;
};

// The serial printer: the program opens slavePath().
class SerialPrinterSim : public QObject {
    Q_OBJECT
public:
    explicit SerialPrinterSim(QObject* parent = nullptr);
    LabelPrinterModel& model() { return model_; }
    QString slavePath() const { return pty_.slavePath(); }
    bool isValid() const { return pty_.isValid(); }

private:
    void onData(const QByteArray& data);
    PtyPair pty_;
    LabelPrinterModel model_;
};

// The network printer on 127.0.0.1 and a free port (or the port given).
class TcpPrinterSim : public QObject {
    Q_OBJECT
public:
    explicit TcpPrinterSim(QObject* parent = nullptr, quint16 port = 0);
    ~TcpPrinterSim() override;
    LabelPrinterModel& model() { return model_; }
    bool isListening() const;
    quint16 port() const;
    // Connections accepted so far, and the ones open now.
    int connectionsAccepted() const { return accepted_; }
    int openConnections() const;
    // Closes every open connection now.
    void closeConnections();
    // Closes the connection once that many job lines have arrived (0: never).
    void setCloseAfterJobLines(int lines) { closeAfterLines_ = lines; }
    // Reads nothing more once it has answered that many status queries (0: reads always).
    void setStopReadingAfterQueries(int queries) { stopReadingAfter_ = queries; }
    // Bytes sent by the printer while it keeps talking.
    qint64 talkedBytes() const { return talked_; }
    // Bytes read from the program.
    qint64 readBytes() const { return read_; }
    // After each answer the printer goes on sending characters for kChatterMs.
    static constexpr int kChatterMs = 60000;
    void setChatter(bool on) { chatter_ = on; }
    // Each job (the lines between two status queries, or before the connection ends or
    // falls quiet) is written to a file of its own in folder: label-0001.txt, ...
    void setJobFolder(const QString& folder) { jobFolder_ = folder; }
    int jobsWritten() const { return jobsWritten_; }

private:
    void onConnection();
    void onData(QTcpSocket* s);
    void writeJob();
    QTcpServer* server_ = nullptr;
    QList<QTcpSocket*> clients_;
    LabelPrinterModel model_;
    void talk(QTcpSocket* s);
    int accepted_ = 0;
    int closeAfterLines_ = 0;
    int stopReadingAfter_ = 0;
    int answered_ = 0;
    qint64 talked_ = 0;
    qint64 read_ = 0;
    bool chatter_ = false;
    QString jobFolder_;
    int jobStart_ = 0;
    int jobsWritten_ = 0;
    QTimer* quiet_ = nullptr;
};

} // namespace kiv::sim
