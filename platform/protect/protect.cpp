// Protected form: "enc1:" + base64(nonce + secretbox(UTF-8 text)).
#include "platform/protect/protect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>
#include <sys/stat.h>

namespace kiv::protect {
namespace {

// Marks a text as protected: isProtected tests for it, and unprotectText cuts it off before
// decoding the rest.
const QString kPrefix = QStringLiteral("enc1:");

// A static inside the function exists from the first call on, whatever the order in which other
// statics are set up. Empty means that no override is set.
QString& pathOverride()
{
    static QString p;
    return p;
}

// The key, made on first use.
std::optional<QByteArray> loadKey()
{
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure and each call may repeat it.
    if (sodium_init() < 0)
        return std::nullopt;
    const QString path = keyFilePath();
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray key = f.readAll();
        // A file of the wrong size is refused, not replaced: a new key could not open texts
        // protected under the old one.
        if (key.size() != crypto_secretbox_KEYBYTES)
            return std::nullopt;
        return key;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::nullopt;
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Created with owner-only rights before the key is written into it.
    const mode_t old = ::umask(077);
    // QSaveFile writes a temporary file and renames it in commit, so a failed step leaves no
    // partial key at path. The chain stops at the first failure, and the umask is restored either
    // way.
    QSaveFile out(path);
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(key) == key.size()
                    && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && out.commit();
    ::umask(old);
    if (!ok)
        return std::nullopt;
    return key;
}

} // namespace

QString keyFilePath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kiv-tevarin/protect.key");
}

void setKeyFilePath(const QString& path) { pathOverride() = path; }

bool isProtected(const QString& text) { return text.startsWith(kPrefix); }

std::optional<QString> protectText(const QString& plain)
{
    // Returns before loadKey, so an empty text creates no key file.
    if (plain.isEmpty())
        return QString(QLatin1String(""));
    const auto key = loadKey();
    if (!key)
        return std::nullopt;
    const QByteArray msg = plain.toUtf8();
    // Layout: 24 bytes nonce, 16 bytes MAC, then the ciphertext. "abc" gives 43 bytes, which
    // become 60 base64 characters after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under one key, so each call draws a new one; equal texts therefore
    // get different protected forms.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(msg.constData()), msg.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key->constData()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> unprotectText(const QString& text)
{
    if (!isProtected(text))
        return std::nullopt;
    const auto key = loadKey();
    if (!key)
        return std::nullopt;
    const QByteArray box = QByteArray::fromBase64(text.mid(kPrefix.size()).toLatin1());
    // Must come before the subtraction below, which would otherwise yield a size under zero.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray msg(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The MAC is checked before anything is decrypted, so a changed byte or another key ends here.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(msg.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   box.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return std::nullopt;
    const QString plain = QString::fromUtf8(msg);
    sodium_memzero(msg.data(), msg.size());
    return plain;
}

} // namespace kiv::protect
