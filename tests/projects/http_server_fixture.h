// A scripted HTTP server on 127.0.0.1: records the request, then sends its chunks one by
// one and closes, or stays silent.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <vector>

namespace htest {

class ScriptedServer : public QObject {
public:
    std::vector<QByteArray> chunks;
    bool closeAtEnd = true;
    int gapMs = -1;   // between chunks; -1: a few ms
    QByteArray request;

    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                request += s->readAll();
                if (request.contains("\r\n\r\n") && !started) {
                    started = true;
                    sendNext(s, 0);
                }
            });
        });
    }
    uint16_t port() const { return server.serverPort(); }
    QString url(const QString& path) const { return "http://127.0.0.1:" + QString::number(port()) + path; }

private:
    void sendNext(QTcpSocket* s, size_t i)
    {
        if (i >= chunks.size()) {
            if (closeAtEnd)
                s->disconnectFromHost();
            return;
        }
        s->write(chunks[i]);
        s->flush();
        // each chunk arrives on its own
        QTimer::singleShot(gapMs >= 0 ? gapMs : chunks.size() > 50 ? 0 : 5, this, [this, s, i] { sendNext(s, i + 1); });
    }

    QTcpServer server;
    bool started = false;
};

} // namespace htest
