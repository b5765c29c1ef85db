/*
 * Hashes the text's code page 1252 bytes and maps the digest back to characters through the same
 * code page.
 */
#include "shell/helpers/cls_crypt_pw.h"

#include "platform/codepage/codepage.h"
#include "platform/digest/md5_digest.h"

QString clsCryptPW::GetPasswordHash(const QString& text) const
{
    QByteArray digest = kiv::digest::md5(kiv::codepage::toCp1252(text));
    digest.append('\0');
    return kiv::codepage::fromCp1252(digest);
}

clsCryptPW& cryptPW()
{
    static clsCryptPW object;
    return object;
}
