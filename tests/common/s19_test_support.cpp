// Helpers of the S19 tests.
#include "tests/common/s19_test_support.h"

#include "platform/codepage/codepage.h"

namespace s19test {

// The mask keeps the low byte, which lets the inverted sum be passed in whole.
static QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// The count byte covers address, data and checksum. An S9 record with address 0 and no data has
// the bytes 03 00 00, whose sum 3 inverts to FC: "S9030000FC".
static QString build(const QString& type, int addrBytes, quint32 address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(addrBytes + data.size() + 1));
    // The address goes out with its highest byte first.
    for (int i = addrBytes - 1; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    bytes += data;
    unsigned sum = 0;
    QString text = type;
    for (char c : bytes) {
        sum += uchar(c);
        text += hex2(uchar(c));
    }
    return text + hex2(int(~sum));
}

QString record(const QString& type, quint32 address, const QByteArray& data)
{
    const int addrBytes = type == QLatin1String("S3") ? 4 : (type == QLatin1String("S2") || type == QLatin1String("S8")) ? 3 : 2;
    return build(type, addrBytes, address, data);
}

QString s0Record(const QString& text)
{
    return build(QStringLiteral("S0"), 2, 0, kiv::codepage::toCp1252(text));
}

} // namespace s19test
