/*
 * Hashes the whole buffer in one call; empty input also gives 16 bytes.
 */
#include "platform/digest/md5_digest.h"

#include <QCryptographicHash>

namespace kiv::digest {
QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}
}
