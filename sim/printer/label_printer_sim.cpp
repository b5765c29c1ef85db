/*
 * Bytes from a client go through LabelPrinterModel::feed(), which splits them into status queries
 * and job lines; the class around the model sends the replies over a pseudo-terminal or a TCP
 * socket. The model decides the text, while delays and disconnections are carried out by those
 * classes. TcpPrinterSim shares one model among its connections and keeps jobStart_ as the index
 * of the first job line not yet handled. writeJob() moves that index on at a status query, after a
 * quiet spell and when a connection ends.
 */
#include "sim/printer/label_printer_sim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kiv::sim {

// Normal with no label waiting gives "00N000N00000" and a CR, 13 characters; Long14 puts one more
// "0" before the CR. LowerY and NoN take precedence over labelWaiting_.
QByteArray LabelPrinterModel::statusText() const
{
    const char seventh = reply_ == Reply::LowerY ? 'y' : labelWaiting_ ? 'Y' : 'N';
    QByteArray s = reply_ == Reply::NoN ? QByteArray("000000000000") : QByteArray("00N000N00000");
    if (reply_ != Reply::NoN)
        s[6] = seventh;
    if (reply_ == Reply::Long14)
        s += '0';
    return s + '\r';
}

QList<QByteArray> LabelPrinterModel::feed(const QByteArray& data)
{
    QList<QByteArray> replies;
    pending_ += data;
    const QByteArray query = statusQuery();
    // A query counts only at the start of a line, so it is tested before the search for CR LF.
    // After "A" CR LF ESC "z", one line is stored and two bytes stay in pending_ until the rest
    // arrives.
    for (;;) {
        if (pending_.startsWith(query)) {
            pending_.remove(0, query.size());
            ++queries_;
            // The empty entry lets the caller count a query that gets no answer; it is skipped
            // when sending.
            replies.append(reply_ == Reply::Silent ? QByteArray() : statusText());
            continue;
        }
        const qsizetype end = pending_.indexOf("\r\n");
        if (end < 0)
            break;
        lines_.append(QString::fromLatin1(pending_.left(end)));
        pending_.remove(0, end + 2);
    }
    return replies;
}

void LabelPrinterModel::clear()
{
    pending_.clear();
    lines_.clear();
    queries_ = 0;
}

SerialPrinterSim::SerialPrinterSim(QObject* parent) : QObject(parent)
{
    connect(&pty_, &PtyPair::received, this, &SerialPrinterSim::onData);
}

void SerialPrinterSim::onData(const QByteArray& data)
{
    for (const QByteArray& r : model_.feed(data)) {
        if (r.isEmpty())
            continue;
        if (model_.reply() == LabelPrinterModel::Reply::Slow)
            QTimer::singleShot(LabelPrinterModel::kSlowMs, this, [this, r] { pty_.write(r); });
        else
            pty_.write(r);
    }
}

TcpPrinterSim::TcpPrinterSim(QObject* parent, quint16 port)
    : QObject(parent), server_(new QTcpServer(this)), quiet_(new QTimer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &TcpPrinterSim::onConnection);
    server_->listen(QHostAddress::LocalHost, port);
    quiet_->setSingleShot(true);
    quiet_->setInterval(300);
    connect(quiet_, &QTimer::timeout, this, &TcpPrinterSim::writeJob);
}

void TcpPrinterSim::writeJob()
{
    const QStringList& lines = model_.jobLines();
    // Without a folder the lines are only marked as handled, so a folder set later does not
    // receive them.
    if (jobFolder_.isEmpty() || lines.size() <= jobStart_) {
        jobStart_ = int(lines.size());
        return;
    }
    QDir().mkpath(jobFolder_);
    QFile f(QDir(jobFolder_).filePath(QStringLiteral("label-%1.txt").arg(jobsWritten_ + 1, 4, 10, QLatin1Char('0'))));
    if (f.open(QIODevice::WriteOnly)) {
        for (int i = jobStart_; i < lines.size(); ++i)
            f.write(lines[i].toLatin1() + "\r\n");
        f.close();
        ++jobsWritten_;
    }
    jobStart_ = int(lines.size());
}

// Closing here also cuts the sockets' signals to this object, so their handlers cannot run on
// members already destroyed when the base class deletes the server.
TcpPrinterSim::~TcpPrinterSim() { closeConnections(); }

bool TcpPrinterSim::isListening() const { return server_->isListening(); }
quint16 TcpPrinterSim::port() const { return server_->serverPort(); }

int TcpPrinterSim::openConnections() const
{
    int n = 0;
    for (QTcpSocket* s : clients_)
        n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void TcpPrinterSim::closeConnections()
{
    writeJob();
    // abort() can emit disconnected, whose handler changes clients_, hence the copy and the
    // disconnect before it. deleteLater() is needed because this can run inside onData() for one
    // of these very sockets.
    const QList<QTcpSocket*> open = clients_;
    clients_.clear();
    for (QTcpSocket* s : open) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void TcpPrinterSim::onConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        ++accepted_;
        clients_.append(s);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            writeJob();
            clients_.removeAll(s);
            s->deleteLater();
        });
    }
}

void TcpPrinterSim::talk(QTcpSocket* s)
{
    // a stream without an end: chunks of status-like text, never a CR
    auto* t = new QTimer(s);
    connect(t, &QTimer::timeout, this, [this, s] {
        if (s->state() != QAbstractSocket::ConnectedState || s->bytesToWrite() > 65536)
            return;
        const QByteArray chunk(256, 'N');
        s->write(chunk);
        talked_ += chunk.size();
    });
    t->start(2);
}

void TcpPrinterSim::onData(QTcpSocket* s)
{
    if (stopReadingAfter_ > 0 && answered_ >= stopReadingAfter_) {
        // a full printer: what is not read stays in the connection's buffers, the sender's fills
        s->setReadBufferSize(1);
        return;
    }
    const int queriesBefore = model_.statusQueries();
    const QByteArray data = s->readAll();
    read_ += data.size();
    const QList<QByteArray> replies = model_.feed(data);
    answered_ += int(replies.size());
    if (model_.statusQueries() > queriesBefore) {
        // the lines before this query were one job
        const int after = int(model_.jobLines().size());
        writeJob();
        jobStart_ = after;
    }
    // Each arrival restarts the 300 ms wait, so a job that comes in pieces with no query after it
    // is written as one file.
    if (model_.jobLines().size() > jobStart_)
        quiet_->start();
    if (model_.reply() == LabelPrinterModel::Reply::KeepTalking) {
        if (!replies.isEmpty() && !s->findChild<QTimer*>())
            talk(s);
        return;
    }
    if (closeAfterLines_ > 0 && model_.jobLines().size() >= closeAfterLines_) {
        closeConnections();
        return;
    }
    if (!replies.isEmpty() && model_.reply() == LabelPrinterModel::Reply::CloseConnection) {
        // Closing before the send loop leaves the query unanswered; s is now due for deletion and
        // must not be used further.
        closeConnections();
        return;
    }
    for (const QByteArray& r : replies) {
        if (r.isEmpty())
            continue;
        if (model_.reply() == LabelPrinterModel::Reply::Slow) {
            // With the socket as context, a delayed reply is dropped if the socket is deleted
            // first.
            QTimer::singleShot(LabelPrinterModel::kSlowMs, s, [s, r] { s->write(r); });
        } else {
            s->write(r);
            s->flush();
        }
    }
    if (chatter_ && !replies.isEmpty()) {
        // for a minute at most, so that a program that waits for silence ends one day
        auto* t = new QTimer(s);
        auto* since = new QElapsedTimer;
        since->start();
        connect(t, &QTimer::timeout, s, [s, t, since] {
            if (since->elapsed() > kChatterMs) {
                t->stop();
                delete since;
                return;
            }
            s->write(QByteArray(16, '0'));
            s->flush();
        });
        t->start(5);
    }
}

} // namespace kiv::sim
