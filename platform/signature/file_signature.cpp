// Ed25519 detached signatures of files through libsodium.
#include "platform/signature/file_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sodium.h>
#include <algorithm>
#include <cstdio>

namespace kiv::signature {
namespace {

// Chooses between hex and base64 by length and content: for size 32, exactly 64 hexadecimal digits
// count as hex, anything else must decode from base64 to 32 bytes. Padded base64 has 44 characters
// there, so the two forms cannot be confused.
std::optional<QByteArray> decodeText(const QByteArray& text, int size)
{
    const QByteArray t = text.trimmed();
    static const QByteArray hexDigits = "0123456789abcdefABCDEF";
    if (t.size() == size * 2 && std::all_of(t.begin(), t.end(), [](char c) { return hexDigits.contains(c); }))
        return QByteArray::fromHex(t);
    // A stray character makes the decoding fail; Qt's default would skip it and could still arrive
    // at the right length.
    const auto b64 = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (b64 && b64.decoded.size() == size)
        return b64.decoded;
    return std::nullopt;
}

// fail says the check could not be carried out, reject that the key or signature did not hold;
// callers tell them apart by the rejected flag.
Result fail(const QString& error) { return Result{false, false, error}; }
Result reject(const QString& error) { return Result{false, true, error}; }

} // namespace

std::optional<QByteArray> parsePublicKey(const QString& text)
{
    return decodeText(text.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

std::optional<QByteArray> parseSignature(const QByteArray& fileBytes)
{
    // Raw bytes are tested before any trimming, since a signature may begin or end with a byte
    // that counts as white space. Sixty-four characters are too few for either text form.
    if (fileBytes.size() == crypto_sign_BYTES)
        return fileBytes;
    return decodeText(fileBytes, crypto_sign_BYTES);
}

Result verifyBytes(const QByteArray& data, const QByteArray& signatureFileBytes, const QString& publicKeyText)
{
    if (sodium_init() < 0)
        return fail(QStringLiteral("the signature library could not be started"));
    const auto key = parsePublicKey(publicKeyText);
    if (!key)
        return reject(publicKeyText.trimmed().isEmpty() ? QStringLiteral("no public key is set")
                                                      : QStringLiteral("the public key is not valid"));
    const auto sig = parseSignature(signatureFileBytes);
    if (!sig)
        return reject(QStringLiteral("the signature is missing or malformed"));
    // The call takes no lengths for signature and key; the parsers above guarantee the 64 and 32
    // bytes it reads.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->constData()),
                                    reinterpret_cast<const unsigned char*>(data.constData()),
                                    static_cast<unsigned long long>(data.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData()))
        != 0)
        return reject(QStringLiteral("the signature does not match"));
    return Result{true, false, {}};
}

namespace {
std::optional<QByteArray> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}
} // namespace

Result verifyFile(const QString& path, const QString& signaturePath, const QString& publicKeyText)
{
    const auto data = readAll(path);
    if (!data)
        return fail(QStringLiteral("cannot read %1").arg(path));
    const auto sig = readAll(signaturePath);
    if (!sig)
        return fail(QStringLiteral("cannot read the signature %1").arg(signaturePath));
    return verifyBytes(*data, *sig, publicKeyText);
}

Result copyVerified(const QString& source, const QString& signaturePath, const QString& publicKeyText,
                    const QString& target, const std::optional<QDateTime>& modified)
{
    const auto sig = readAll(signaturePath);
    if (!sig)
        return fail(QStringLiteral("cannot read the signature %1").arg(signaturePath));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source));
    const QFileInfo targetInfo(target);
    // Creating the temporary file in the target's own directory keeps the later rename within one
    // file system; across two, std::rename fails.
    QTemporaryFile tmp(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return fail(QStringLiteral("cannot create a temporary file beside %1").arg(target));
    const QByteArray data = in.readAll();
    // readAll returns what it got even after a read error, so error() has to be asked before the
    // data are used.
    if (in.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1").arg(source));
    if (tmp.write(data) != data.size() || !tmp.flush())
        return fail(QStringLiteral("cannot write the copy of %1").arg(source));
    // Verify what was written, not what was read.
    tmp.seek(0);
    const QByteArray written = tmp.readAll();
    const Result check = verifyBytes(written, *sig, publicKeyText);
    if (!check.ok)
        return check;
    tmp.setPermissions(in.permissions());
    // Set after the last write, which would change the time again, and before close, because
    // setFileTime needs an open file.
    if (modified)
        tmp.setFileTime(*modified, QFileDevice::FileModificationTime);
    tmp.close();
    const QString tmpName = tmp.fileName();
    if (std::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("cannot put the copy in place of %1").arg(target));
    // The temporary name is gone after the rename. The returns before this line leave auto-removal
    // on, which is what deletes the temporary file on failure.
    tmp.setAutoRemove(false);
    return Result{true, false, {}};
}

} // namespace kiv::signature
