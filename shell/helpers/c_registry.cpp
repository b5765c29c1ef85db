/*
 * Performs registry operations on an address kept in members: root, key path, value name and value
 * type, all set before an operation runs. Calls go to the registry store; a failed read gives the
 * default value, while a failed write or delete fills the single error slot. A successful read
 * stores the type it found, and a write picks its encoding by that same member, so reading can
 * change what the next write does. The association writers send their texts through the ordinary
 * write and change the address members on the way, so callers set these again afterwards.
 */
#include "shell/helpers/c_registry.h"

#include "platform/codepage/codepage.h"
#include "platform/registry/registry_store.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <algorithm>

namespace R = kiv::registry;

namespace {

constexpr int32_t kError = 26001;
// The cast makes these numbers negative, as the top bit of the literal is set; test an error with
// number != 0, not number > 0.
constexpr int32_t kSetValueError = int32_t(0x800469A9u);
constexpr int32_t kEnumError = int32_t(0x800469AAu);
constexpr int32_t kListError = int32_t(0x800469ACu);
constexpr int32_t kNoClassError = int32_t(0x800469ADu);

QString source() { return gExeName + QStringLiteral(".cRegistry"); }

// %NAME% references replaced by the environment's values; unknown names stay.
QString expand(const QString& text)
{
    // At least one character must stand between the percent signs, so "%%" is no reference and
    // stays as it is.
    static const QRegularExpression ref(QStringLiteral("%([^%]+)%"));
    QString out;
    // End of the last reference handled. With TEMP set to C:\t, "%TEMP%\a" becomes "C:\t\a";
    // inserted values are not searched for further references.
    int last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QByteArray name = m.captured(1).toLocal8Bit();
        // Testing for presence first lets a variable that is set but empty vanish from the text,
        // while an unknown one keeps its percent signs.
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData()) : m.captured(0);
        last = int(m.capturedEnd());
    }
    return out + text.mid(last);
}

// Goes by the variant's stored type, not its content: the text "5", a bool or a 64-bit integer is
// refused, and setValue then writes nothing.
bool isWholeNumber(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::Short || t == QMetaType::Int || t == QMetaType::UShort;
}

// Lowest byte first, with missing bytes counted as 0: the two bytes 01 02 give 0x0201 = 513. The
// uint8_t step keeps a byte of 0x80 or more from spreading its sign into the higher bits.
uint32_t le32(const QByteArray& d)
{
    uint32_t n = 0;
    for (int i = 0; i < 4 && i < d.size(); ++i)
        n |= uint32_t(uint8_t(d[i])) << (8 * i);
    return n;
}

} // namespace

// Replaces the previous error. Success does not empty the slot, so a caller that judges a write by
// lastError() calls clearError() first.
void cRegistry::raise(int32_t number, const QString& description)
{
    m_error = RegistryError{number, source(), description};
}

// A non-empty name makes Value() give the default and setValue() raise an error, so the name has
// to be cleared before local values can be read or written.
void cRegistry::setMachine(const QString& name)
{
    if (name.size() < 3)
        m_machine.clear();
    else
        m_machine = name.startsWith(QLatin1String("\\\\")) ? name : QStringLiteral("\\\\") + name;
}

bool cRegistry::KeyExists(int16_t)
{
    return R::keyExists(uint32_t(m_classKey), m_sectionKey) == R::kOk;
}

bool cRegistry::CreateKey()
{
    if (R::createKey(uint32_t(m_classKey), m_sectionKey) != R::kOk) {
        raise(kError, QStringLiteral("Failed to create registry Key: '") + m_sectionKey);
        return false;
    }
    return true;
}

bool cRegistry::DeleteKey()
{
    if (R::deleteKey(uint32_t(m_classKey), m_sectionKey) != R::kOk) {
        raise(kError, QStringLiteral("Failed to delete registry Key: '") + rootText() + QStringLiteral("',Section: '") +
                          m_sectionKey);
        return false;
    }
    return true;
}

bool cRegistry::DeleteValue(int16_t)
{
    // Looking for the key first gives a missing key its own message; both failures carry the same
    // number, so only the description tells them apart.
    if (R::keyExists(uint32_t(m_classKey), m_sectionKey) != R::kOk) {
        raise(kError, QStringLiteral("Failed to open key '") + rootText() + QStringLiteral("',Section: '") +
                          m_sectionKey + LNG_Get_Text(209));
        return false;
    }
    if (R::deleteValue(uint32_t(m_classKey), m_sectionKey, m_valueKey) != R::kOk) {
        raise(kError, QStringLiteral("Failed to delete registry Key: '") + rootText() + QStringLiteral("',Section: '") +
                          m_sectionKey + QStringLiteral("',Key: '") + m_valueKey);
        return false;
    }
    return true;
}

QVariant cRegistry::Value()
{
    if (!m_machine.isEmpty())
        return m_default;   // no other computer's registry is reachable here
    R::Value v;
    if (R::readValue(uint32_t(m_classKey), m_sectionKey, m_valueKey, v) != R::kOk)
        return m_default;
    // The stored type replaces the one the caller set. After reading a REG_DWORD, setValue with
    // the text "5" takes the number branch and writes nothing.
    m_valueType = int32_t(v.type);
    switch (v.type) {
    case R::REG_SZ:
    case R::REG_EXPAND_SZ:
    case R::REG_MULTI_SZ: {
        QByteArray d = v.data;
        // One terminator for a text, the last string's and the list's for a multi-string.
        for (int i = 0; i < (v.type == R::REG_MULTI_SZ ? 2 : 1) && d.endsWith('\0'); ++i)
            d.chop(1);
        // Only the trailing terminators are gone: a multi-string "a\0b\0\0" comes back as one text
        // with the NUL between a and b still in it.
        const QString text = kiv::codepage::fromCp1252(d);
        return v.type == R::REG_EXPAND_SZ ? expand(text) : text;
    }
    case R::REG_DWORD:
        // The 32 bits are read as signed, so stored 0xFFFFFFFF comes back as -1.
        return int(int32_t(le32(v.data)));
    case R::REG_DWORD_BIG_ENDIAN: {
        // Reversing lets le32 serve here too: 00 00 01 02 becomes 02 01 00 00, which is 258.
        QByteArray d = v.data.left(4);
        std::reverse(d.begin(), d.end());
        return int(int32_t(le32(d)));
    }
    default:
        return v.data;
    }
}

void cRegistry::setValue(const QVariant& value)
{
    const QString failText = QStringLiteral("Failed to set registry value Key: '") + rootText() +
                             QStringLiteral("',Section: '") + m_sectionKey + QStringLiteral("',Key: '") + m_valueKey;
    // Bytes are left out of the error text; other values are shown as text.
    const QString shown = value.typeId() == QMetaType::QByteArray ? QString() : value.toString();
    // The key is created before the value is checked, so a value refused further down can still
    // leave a new key behind. With a machine name set, the test stops before createKey.
    if (!m_machine.isEmpty() || R::createKey(uint32_t(m_classKey), m_sectionKey) != R::kOk) {
        raise(kError, failText + LNG_Get_Text(210) + shown + QLatin1Char('\''));
        return;
    }
    R::Value v;
    switch (m_valueType) {
    case R::REG_SZ:
    case R::REG_EXPAND_SZ: {
        const QString text = value.toString();
        const int p = int(text.indexOf(QLatin1Char('%')));
        // The text decides between the two string types, whichever of them was set. The search
        // from p + 2 demands a character between the signs: "%A%" is written as REG_EXPAND_SZ,
        // "100%" and "%%" as REG_SZ.
        const bool expandable = p >= 0 && text.indexOf(QLatin1Char('%'), p + 2) >= 0;
        v = R::textValue(text, expandable ? R::REG_EXPAND_SZ : R::REG_SZ);
        break;
    }
    case R::REG_BINARY:
        if (value.typeId() != QMetaType::QByteArray) {
            raise(kError, QString());
            return;
        }
        v = R::Value{R::REG_BINARY, value.toByteArray()};
        break;
    case R::REG_DWORD:
    case R::REG_DWORD_BIG_ENDIAN:
        if (!isWholeNumber(value))
            return;   // nothing written, nothing reported
        v = R::dwordValue(value.toInt());
        break;
    // REG_MULTI_SZ ends here as well: Value() can read it, but no branch writes it.
    default:
        raise(kSetValueError, failText + LNG_Get_Text(211) + shown + QLatin1Char('\''));
        return;
    }
    if (R::writeValue(uint32_t(m_classKey), m_sectionKey, m_valueKey, v) != R::kOk)
        raise(kSetValueError, failText + LNG_Get_Text(211) + shown + QLatin1Char('\''));
}

// The store's result is not passed on: the return is true in every case, so callers go by count.
bool cRegistry::EnumerateValues(QStringList& names, int32_t& count, int16_t)
{
    names.clear();
    count = 0;
    R::enumValues(uint32_t(m_classKey), m_sectionKey, names);
    count = int32_t(names.size());
    return true;
}

bool cRegistry::EnumerateSections(QStringList& names, int32_t& count, int16_t)
{
    names.clear();
    count = 0;
    QStringList all;
    R::enumKeys(uint32_t(m_classKey), m_sectionKey, all);
    // A name longer than the 255-character buffer holds ends the listing.
    for (const QString& n : all) {
        // Shorter names after the long one are lost too: lengths 10, 300, 20 give one name.
        if (n.size() > 254)
            break;
        names << n;
    }
    count = int32_t(names.size());
    return true;
}

// Writes the text to the class root and again below SOFTWARE\Classes of the local machine; a
// failure of the first write does not stop the second. The value name and type must be set
// beforehand. Only the key path is restored: ClassKey is left at HKEY_LOCAL_MACHINE.
void cRegistry::doubleWrite(const QString& keyPath, const QString& text)
{
    const QString saved = m_sectionKey;
    m_sectionKey = keyPath;
    m_classKey = int32_t(R::HKEY_CLASSES_ROOT);
    setValue(text);
    m_classKey = int32_t(R::HKEY_LOCAL_MACHINE);
    m_sectionKey = QStringLiteral("SOFTWARE\\Classes\\") + keyPath;
    setValue(text);
    m_sectionKey = saved;
}

void cRegistry::CreateEXEAssociation(const QString& programPath, const QString& className,
                                     const QString& classDescription, const QString& extension,
                                     const QString& openMenuText, bool print, const QString& printMenuText,
                                     bool newItem, const QString& newMenuText, bool install,
                                     const QString& installMenuText, int32_t iconIndex)
{
    QString path = programPath.trimmed();
    if (!path.startsWith(QLatin1Char('"')))
        path.prepend(QLatin1Char('"'));
    // An empty program path is a single quote by now, which both starts and ends with one; the
    // size test still adds the second.
    if (!path.endsWith(QLatin1Char('"')) || path.size() == 1)
        path.append(QLatin1Char('"'));
    // Each doubleWrite below relies on these two: plain text, written to the key's unnamed default
    // value.
    m_valueType = R::REG_SZ;
    m_valueKey.clear();
    auto orDefault = [](const QString& t, const QString& d) { return t.isEmpty() ? d : t; };
    // The shell puts the file's path in place of %1; the quotes keep a path with spaces together
    // as one argument.
    const QString arg = QStringLiteral("\"%1\"");
    doubleWrite(QStringLiteral(".") + extension, className);
    doubleWrite(className, classDescription);
    doubleWrite(className + QStringLiteral("\\shell\\open"), orDefault(openMenuText, QStringLiteral("&Open")));
    doubleWrite(className + QStringLiteral("\\shell\\open\\command"), path + QStringLiteral(" ") + arg);
    if (print) {
        doubleWrite(className + QStringLiteral("\\shell\\print"), orDefault(printMenuText, QStringLiteral("&Print")));
        doubleWrite(className + QStringLiteral("\\shell\\print\\command"), path + QStringLiteral(" /p ") + arg);
    }
    if (install) {
        doubleWrite(className + QStringLiteral("\\shell\\add"),
                    orDefault(installMenuText, QStringLiteral("&Install ") + extension));
        doubleWrite(className + QStringLiteral("\\shell\\add\\command"), path + QStringLiteral(" /a ") + arg);
    }
    if (newItem) {
        doubleWrite(className + QStringLiteral("\\shell\\new"), orDefault(newMenuText, QStringLiteral("&New")));
        doubleWrite(className + QStringLiteral("\\shell\\new\\command"), path + QStringLiteral(" /n ") + arg);
    }
    // Index 0 is a valid icon, so only negative numbers, such as the default -1, leave the entry
    // out.
    if (iconIndex > -1)
        doubleWrite(className + QStringLiteral("\\DefaultIcon"), path + QLatin1Char(',') + QString::number(iconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString& className, const QStringList& items)
{
    m_pending = {};
    // Checked before any write, so a list of four items changes nothing in the registry. An empty
    // list passes and the loop simply does not run.
    if (items.size() % 3 != 0) {
        m_pending = RegistryError{kListError, source(),
                                  QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - "
                                                 "expected Name/Text/Command")};
        return;
    }
    m_sectionKey = className;
    if (!KeyExists(0)) {
        m_pending = RegistryError{kNoClassError, source(),
                                  QStringLiteral("Error - attempt to create additional associations before class "
                                                 "defined.")};
        return;
    }
    const RegistryError kept = m_error;
    // One triple per step: the menu text goes to shell\verb and the command to shell\verb\command.
    for (int i = 0; i + 2 < items.size(); i += 3) {
        m_valueType = R::REG_SZ;
        m_valueKey.clear();
        doubleWrite(className + QStringLiteral("\\shell\\") + items[i], items[i + 1]);
        doubleWrite(className + QStringLiteral("\\shell\\") + items[i] + QStringLiteral("\\command"), items[i + 2]);
    }
    m_error = kept;   // failed writes are skipped, not raised
}

// Overwrites all five properties, and they stay set. The passed type survives only when the read
// finds nothing, since a found value brings its own.
QVariant cRegistry::ValueEx(int32_t root, const QString& keyPath, const QString& valueName, int32_t type,
                            const QVariant& defaultValue)
{
    m_classKey = root;
    m_sectionKey = keyPath;
    m_valueKey = valueName;
    m_valueType = type;
    m_default = defaultValue;
    return Value();
}

void cRegistry::setValueEx(int32_t root, const QString& keyPath, const QString& valueName, int32_t type,
                           const QVariant& defaultValue, const QVariant& newValue)
{
    m_classKey = root;
    m_sectionKey = keyPath;
    m_valueKey = valueName;
    m_valueType = type;
    m_default = defaultValue;
    // Only REG_SZ falls back to the default on an empty text; with REG_EXPAND_SZ the empty text
    // itself is written.
    if (type == R::REG_SZ && newValue.toString().isEmpty())
        setValue(defaultValue);
    else
        setValue(newValue);
}
