// Per-user protection of a secret text: libsodium secretbox under a random key kept in a
// file (mode 0600) in the user's config folder.
#pragma once

#include <QString>
#include <optional>

namespace kiv::protect {

// The key file (the user's config folder unless set for tests).
QString keyFilePath();
void setKeyFilePath(const QString& path);

// True when text has the form that protectText produces.
bool isProtected(const QString& text);

// The protected form of plain ("" stays ""); nullopt when no key could be made or read.
std::optional<QString> protectText(const QString& plain);
// The plain text of a protected form; nullopt when it is damaged or made under another key.
std::optional<QString> unprotectText(const QString& text);

} // namespace kiv::protect
