// The MD5 digest of a text in the form the stored file fingerprints have: the 16 digest
// bytes as characters of the ANSI code page, followed by one NUL (17 characters).
#pragma once

#include <QString>

class clsCryptPW {
public:
    // The digest of the text's ANSI bytes (one byte per character).
    QString GetPasswordHash(const QString& text) const;
};

// The one object of the program, created on first use.
clsCryptPW& cryptPW();
