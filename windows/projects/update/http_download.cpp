/*
 * Breaks a plain http address into host, port and path, writes the GET request from these parts
 * and judges the header that comes back. A caller goes from splitAddress to buildRequest and, once
 * the header has arrived, to parseHeader. The functions share no state and touch no socket. A
 * refusal is not thrown: it comes back as ok false with a display text in error, so ok must be
 * read before the other fields.
 */
#include "windows/projects/update/http_download.h"
#include "shell/texts/lng.h"

#include <QList>

#include <cmath>

namespace kiv::http {

Address splitAddress(const QString& url)
{
    Address a;
    QString rest = url.trimmed();
    if (rest.startsWith("https://", Qt::CaseInsensitive)) {
        a.error = LNG_Get_Text(4552);
        return a;
    }
    if (rest.startsWith("http://", Qt::CaseInsensitive))
        rest = rest.mid(7);
    else if (rest.contains("://")) {
        a.error = LNG_Get_Text(4553);
        return a;
    }
    // The scheme must be gone by now, or its own slashes would be merged. One pass turns "////"
    // into "//", hence the loop.
    while (rest.contains("//"))
        rest.replace("//", "/");
    // "host:8080/a/b" has its first slash at 9, which gives "host:8080" and the path "/a/b".
    const int slash = rest.indexOf('/');
    QString hostPort = slash < 0 ? rest : rest.left(slash);
    a.path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    const int colon = hostPort.lastIndexOf(':');
    if (colon >= 0) {
        bool ok = false;
        const uint port = hostPort.mid(colon + 1).toUInt(&ok);
        // An empty port as in "host:" fails the conversion. 0 and 65536 are refused before the
        // value is narrowed to 16 bits.
        if (!ok || port == 0 || port > 65535) {
            a.error = LNG_Get_Text(4554).arg(hostPort);
            return a;
        }
        a.port = uint16_t(port);
        hostPort = hostPort.left(colon);
    }
    if (hostPort.isEmpty()) {
        a.error = LNG_Get_Text(4555);
        return a;
    }
    // The path is pasted into the request line, where a blank would end it early and a line break
    // would begin a new header line.
    for (QChar c : a.path)
        if (c.unicode() <= ' ' || c.unicode() == 127) {
            a.error = LNG_Get_Text(4556);
            return a;
        }
    a.host = hostPort;
    a.ok = true;
    return a;
}

QByteArray buildRequest(const Address& a, const QString& programVersion)
{
    const QString host = a.port == 80 ? a.host : a.host + ":" + QString::number(a.port);
    const QString text = "GET " + a.path + " HTTP/1.1\r\n"
                         "Host: " + host + "\r\n"
                         "Accept: */*\r\n"
                         "Connection: close\r\n"
                         "User-Agent: KIV Tevarin Agent v" + programVersion + "\r\n"
                         "Accept-Encoding: identity\r\n"
                         "Cache-Control: no-cache\r\n"
                         "Accept-Language: de,en\r\n"
                         "\r\n";
    return text.toLatin1();
}

ResponseHeader parseHeader(const QByteArray& header)
{
    ResponseHeader h;
    const QList<QByteArray> lines = header.split('\n');
    if (lines.isEmpty()) {
        h.error = LNG_Get_Text(4546);
        return h;
    }
    const QList<QByteArray> status = lines[0].trimmed().split(' ');
    bool ok = false;
    // ok stays false when the line is too short or has another protocol, so the one test below
    // covers these cases and a status that is no number.
    if (status.size() >= 2 && status[0].startsWith("HTTP/1."))
        h.status = status[1].toInt(&ok);
    if (!ok) {
        h.error = LNG_Get_Text(4547).arg(QString::fromLatin1(lines[0].trimmed().left(80)));
        return h;
    }
    if (h.status < 200 || h.status > 299) {
        // Dropping 9 characters removes "HTTP/1.1 ", so the message shows for example "404 Not
        // Found".
        h.error = LNG_Get_Text(4545).arg(QString::fromLatin1(lines[0].trimmed().mid(9).left(80)));
        return h;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            h.error = LNG_Get_Text(4548).arg(QString::fromLatin1(line.left(80)));
            return h;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding" && value.toLower() != "identity") {
            h.error = LNG_Get_Text(4549).arg(QString::fromLatin1(value.left(40)));
            return h;
        }
        if (name == "content-encoding" && value.toLower() != "identity") {
            h.error = LNG_Get_Text(4550).arg(QString::fromLatin1(value.left(40)));
            return h;
        }
        if (name == "content-length") {
            // Up to 18 digits fit into int64_t, so the conversion cannot overflow. The digit loop
            // also keeps out a sign.
            bool digits = !value.isEmpty() && value.size() <= 18;
            for (char c : value)
                digits = digits && c >= '0' && c <= '9';
            const int64_t length = digits ? value.toLongLong() : -1;
            // A repeated Content-Length is accepted only when it states the same number.
            if (!digits || (h.hasLength && length != h.contentLength)) {
                h.error = LNG_Get_Text(4551).arg(QString::fromLatin1(value.left(40)));
                return h;
            }
            h.hasLength = true;
            h.contentLength = length;
        }
    }
    h.ok = true;
    return h;
}

QString progressLabel(int64_t value, int64_t maximum)
{
    auto kb = [](int64_t bytes) { return QString::number(int64_t(std::nearbyint(double(bytes) / 1024.0))); };
    return kb(value) + " KB / " + kb(maximum) + " KB";
}

} // namespace kiv::http
