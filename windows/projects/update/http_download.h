// The pure rules of the HTTP download: address split, request text, response header.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kiv::http {

struct Address {
    bool ok = false;
    QString error;        // why the address is refused
    QString host;
    uint16_t port = 80;
    QString path = "/";
};

// "http://" (any case) removed, every "//" made "/", host[:port] before the first "/".
// "https://" and other schemes are refused.
Address splitAddress(const QString& url);

// The GET request, each line ended by CR LF, closed by an empty line.
QByteArray buildRequest(const Address& address, const QString& programVersion);

struct ResponseHeader {
    bool ok = false;
    QString error;        // why the response is refused
    int status = 0;
    bool hasLength = false;
    int64_t contentLength = 0;
};

// Judges a header (up to and including CR LF CR LF): 2xx only, no transfer or content
// coding but identity, a valid Content-Length when there is one.
ResponseHeader parseHeader(const QByteArray& header);

// "<kb> KB / <kb> KB", each rounded to the nearest (half to even).
QString progressLabel(int64_t value, int64_t maximum);

} // namespace kiv::http
