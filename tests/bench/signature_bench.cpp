// The signature check of a 50 MB setup, as the update dialog does it twice per install.
#include "platform/signature/file_signature.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>
#include <cstdio>

int main(int, char**)
{
    // Must come before the other sodium calls. Only a negative value is a failure; 1 means it was
    // already initialised.
    if (sodium_init() < 0)
        return 1;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // A new key pair for each run, so no stored key is needed.
    crypto_sign_keypair(pk, sk);
    QByteArray data(50 * 1024 * 1024, '\0');
    // The first term repeats every 256 bytes and the shift adds one every 8,192, so byte 0 is 0
    // and byte 8192 is 1.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + (i >> 13));
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()), sk);
    QTemporaryDir dir;
    QFile f(dir.path() + "/setup.exe");
    QFile s(dir.path() + "/setup.exe.sig");
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !s.open(QIODevice::WriteOnly) || s.write(sig) != sig.size())
        return 1;
    // Closing flushes the buffered data, which verifyFile then reads by name.
    f.close();
    s.close();
    const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex());
    // Started after signing and writing, so only the check is timed.
    QElapsedTimer t;
    t.start();
    const auto r = kiv::signature::verifyFile(f.fileName(), s.fileName(), key);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("%-44s %8.3f s   (%.0f MB/s; verified %s)\n", "signature check of a 50 MB setup", seconds,
                50.0 / seconds, r.ok ? "yes" : "NO");
    return r.ok ? 0 : 1;
}
