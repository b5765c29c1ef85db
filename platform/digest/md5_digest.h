// The MD5 digest of a byte string (16 bytes).
#pragma once

#include <QByteArray>

namespace kiv::digest {
QByteArray md5(const QByteArray& data);
}
