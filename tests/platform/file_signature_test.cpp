// Ed25519 file signatures: key and signature forms, verification, and the verified copy
// that leaves the target alone unless the bytes are authentic.
#include "platform/signature/file_signature.h"
#include "tests/common/test_paths.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// Checks file signatures with freshly made Ed25519 key pairs, so no key is stored with the tests.
// Keys makes a pair, signs bytes and gives the public key as hex text; the tests pass these to the
// parsing, the check in memory and the verified copy. The copy test works on real files in a
// scratch folder and runs the refused copies first, because they must leave the old target in
// place for the good one.
struct Keys {
    QByteArray pk, sk;
    Keys()
    {
        // sodium_init returns 1 when it has already run, as it has from the second Keys on, so
        // only a negative result is a failure.
        EXPECT_GE(sodium_init(), 0);
        pk.resize(crypto_sign_PUBLICKEYBYTES);
        sk.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        // The length output may be null because a detached signature has a fixed size, the one sig
        // was given.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
    QString keyText() const { return QString::fromLatin1(pk.toHex()); }
};

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, which differs from each content the tests expect.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using namespace kiv::signature;

TEST(FileSignature, KeyAndSignatureFormsAreHexBase64OrRaw)
{
    Keys k;
    EXPECT_EQ(parsePublicKey(k.keyText()), k.pk);
    EXPECT_EQ(parsePublicKey(QString::fromLatin1(k.pk.toBase64()) + "\n"), k.pk);
    EXPECT_FALSE(parsePublicKey(""));
    // 62 hex digits are 31 bytes, one short of a key.
    EXPECT_FALSE(parsePublicKey(k.keyText().left(62)));
    const QByteArray sig = k.sign("x");
    EXPECT_EQ(parseSignature(sig), sig);
    EXPECT_EQ(parseSignature(sig.toHex() + "\r\n"), sig);
    EXPECT_EQ(parseSignature(sig.toBase64()), sig);
    EXPECT_FALSE(parseSignature(sig.left(63)));
}

TEST(FileSignature, VerifiesOnlyTheSignedBytesUnderTheRightKey)
{
    Keys k, other;
    const QByteArray data = "program bytes";
    EXPECT_TRUE(verifyBytes(data, k.sign(data), k.keyText()).ok);
    const Result changed = verifyBytes(data + "!", k.sign(data), k.keyText());
    EXPECT_FALSE(changed.ok);
    EXPECT_TRUE(changed.rejected);
    EXPECT_FALSE(verifyBytes(data, k.sign(data), other.keyText()).ok);
    // Without a key nothing can be verified, so this counts as a rejection, with a reason given.
    const Result noKey = verifyBytes(data, k.sign(data), QString());
    EXPECT_TRUE(noKey.rejected);
    EXPECT_FALSE(noKey.error.isEmpty());
}

TEST(FileSignature, VerifiedCopyReplacesTheTargetOnlyWhenAuthentic)
{
    Keys k;
    kivtest::ScratchDir dir;
    const QString src = dir.file("new"), sig = dir.file("new.sig"), target = dir.file("installed");
    write(src, "new program");
    write(sig, k.sign("new program"));
    write(target, "old program");
    // Only the source is made executable, so the check on the target at the end shows that the
    // copy carries the permission over.
    QFile(src).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A well-formed signature by the right key, but over other bytes: the form is fine and only
    // the check can refuse it.
    write(sig + ".bad", k.sign("something else"));
    const Result bad = copyVerified(src, sig + ".bad", k.keyText(), target);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.rejected);
    EXPECT_EQ(read(target), "old program");
    EXPECT_FALSE(copyVerified(src, dir.file("missing.sig"), k.keyText(), target).ok);
    EXPECT_FALSE(copyVerified(dir.file("missing"), sig, k.keyText(), target).ok);
    EXPECT_EQ(read(target), "old program");

    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    const Result good = copyVerified(src, sig, k.keyText(), target, when);
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    EXPECT_EQ(read(target), "new program");
    EXPECT_EQ(QFileInfo(target).lastModified(), when);
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    // The four are new, new.sig, new.sig.bad and installed. Hidden files are listed too, so a
    // leftover with a leading dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file is left";
}

} // namespace
