// Authenticity of downloaded or copied program files: an Ed25519 detached signature
// (libsodium) checked against a publisher's public key, and a copy that is put in place
// only after its bytes verified.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kiv::signature {

// The outcome of a check or a verified copy; error says what failed.
struct Result {
    bool ok = false;
    bool rejected = false;   // the bytes were read but are not authentic (key, signature)
    QString error;
};

// A public key text as an installation stores it: 64 hexadecimal digits or the base64
// form of the 32 key bytes; nullopt when it is neither.
std::optional<QByteArray> parsePublicKey(const QString& text);
// The signature held by a signature file: 64 raw bytes, or 128 hexadecimal digits, or the
// base64 form of the 64 bytes (surrounding blanks and line ends ignored).
std::optional<QByteArray> parseSignature(const QByteArray& fileBytes);

// Verifies data against the signature file's content and the public key text.
Result verifyBytes(const QByteArray& data, const QByteArray& signatureFileBytes, const QString& publicKeyText);
// Verifies a file against its signature file.
Result verifyFile(const QString& path, const QString& signaturePath, const QString& publicKeyText);

// Copies source into a temporary file beside target, verifies the copy's bytes against
// the signature file and only then renames it over target (keeping source's permissions
// and, when given, setting the modification time). On any failure target is untouched
// and the temporary file removed.
Result copyVerified(const QString& source, const QString& signaturePath, const QString& publicKeyText,
                    const QString& target, const std::optional<QDateTime>& modified = std::nullopt);

} // namespace kiv::signature
