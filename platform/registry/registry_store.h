// The registry of this machine as a store of our own: one file per root key, in the
// "Windows Registry Editor Version 5.00" text format, in the registry folder. Key and value
// names are found regardless of letter case and keep the spelling they were created with.
// Every operation reads the file afresh; a change re-reads, edits and replaces the file
// atomically under a lock file, so changes of other processes survive.
//
// Results are the registry's own error codes (0 success). Text data is held as the
// registry's ANSI functions see it: Windows-1252 bytes with their terminating NUL.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::registry {

// Root keys, by their registry values.
constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr uint32_t HKEY_USERS = 0x80000003u;
constexpr uint32_t HKEY_CURRENT_CONFIG = 0x80000005u;

// Value types.
enum : uint32_t {
    REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5, REG_LINK = 6, REG_MULTI_SZ = 7,
};

// Error codes.
enum : int32_t {
    kOk = 0, kFileNotFound = 2, kAccessDenied = 5, kInvalidHandle = 6, kInvalidData = 13,
    kMoreData = 234, kNoMoreItems = 259,
};

struct Value {
    uint32_t type = REG_NONE;
    QByteArray data;
};

// The folder of the root files: setFolder() when set, else the environment variable
// KIV_REGISTRY_DIR, else "registry" in the user's configuration folder of the program.
QString folder();
void setFolder(const QString& folder);
// "HKEY_LOCAL_MACHINE" ..., "" for a value that is no root key.
QString rootName(uint32_t root);
// The file of a root key ("" for no root key).
QString filePath(uint32_t root);

// 0 when the key exists (the root itself always does), else 2; 6 for no root key.
int32_t keyExists(uint32_t root, const QString& path);
// Creates the key and its missing parents.
int32_t createKey(uint32_t root, const QString& path);
// Deletes a key without subkeys (5 when it has some; 2 when absent).
int32_t deleteKey(uint32_t root, const QString& path);
// 2 when the key or the value is absent.
int32_t readValue(uint32_t root, const QString& path, const QString& name, Value& out);
// Writes into an existing key (2 when it is absent); "" names the key's default value.
int32_t writeValue(uint32_t root, const QString& path, const QString& name, const Value& value);
int32_t deleteValue(uint32_t root, const QString& path, const QString& name);
// The names of the direct subkeys, or of the values, in file order.
int32_t enumKeys(uint32_t root, const QString& path, QStringList& names);
int32_t enumValues(uint32_t root, const QString& path, QStringList& names);

// Text helpers: the ANSI form of a text with its NUL, and back (up to the first NUL).
Value textValue(const QString& text, uint32_t type = REG_SZ);
Value dwordValue(int32_t v);

} // namespace kiv::registry
