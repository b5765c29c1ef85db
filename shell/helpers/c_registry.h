// Registry access through properties: set the root (ClassKey), the key path (SectionKey),
// the value name (ValueKey) and type (ValueType), then call an operation. The properties
// stay set between calls. Works on the registry store of platform/registry.
//
// Failures that the operations report as errors are not thrown: the operation returns
// false (a write: nothing) and lastError() holds number, source and description until the
// next operation that raises one; clearError() empties it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

struct RegistryError {
    int32_t number = 0;   // 0: none
    QString source;
    QString description;
};

class cRegistry {
public:
    QString Machine() const { return m_machine; }
    // Three or more characters are kept with a leading "\\"; shorter names give "".
    void setMachine(const QString& name);

    bool KeyExists(int16_t extraAccess = 0);
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue(int16_t extraAccess = 0);

    // A read that finds nothing gives Default and keeps ValueType.
    QVariant Value();
    void setValue(const QVariant& value);

    // names[0] is the first name (the registry's index 1); count the number of names.
    bool EnumerateValues(QStringList& names, int32_t& count, int16_t extraAccess = 0);
    bool EnumerateSections(QStringList& names, int32_t& count, int16_t extraAccess = 0);

    void CreateEXEAssociation(const QString& programPath, const QString& className, const QString& classDescription,
                              const QString& extension, const QString& openMenuText = {}, bool print = false,
                              const QString& printMenuText = {}, bool newItem = false, const QString& newMenuText = {},
                              bool install = false, const QString& installMenuText = {}, int32_t iconIndex = -1);
    // items: verb, menu text, command, ... Never raises; a failure becomes pendingError().
    void CreateAdditionalEXEAssociations(const QString& className, const QStringList& items);

    int32_t ValueType() const { return m_valueType; }
    void setValueType(int32_t t) { m_valueType = t; }
    int32_t ClassKey() const { return m_classKey; }
    void setClassKey(int32_t k) { m_classKey = k; }
    QString SectionKey() const { return m_sectionKey; }
    void setSectionKey(const QString& k) { m_sectionKey = k; }
    QString ValueKey() const { return m_valueKey; }
    void setValueKey(const QString& k) { m_valueKey = k; }
    QVariant Default() const { return m_default; }
    void setDefault(const QVariant& d) { m_default = d; }

    QVariant ValueEx(int32_t root, const QString& keyPath, const QString& valueName, int32_t type,
                     const QVariant& defaultValue);
    void setValueEx(int32_t root, const QString& keyPath, const QString& valueName, int32_t type,
                    const QVariant& defaultValue, const QVariant& newValue);

    const RegistryError& lastError() const { return m_error; }
    const RegistryError& pendingError() const { return m_pending; }
    void clearError() { m_error = {}; }

private:
    void raise(int32_t number, const QString& description);
    QString rootText() const { return QString::number(m_classKey); }
    void doubleWrite(const QString& keyPath, const QString& text);

    int32_t m_classKey = 0;
    QString m_sectionKey, m_valueKey, m_machine;
    int32_t m_valueType = 0;
    QVariant m_default;
    RegistryError m_error, m_pending;
};
