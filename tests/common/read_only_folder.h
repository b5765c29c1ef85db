// A folder made read-only for the whole process, root included: a read-only bind mount of
// itself for root, the folder's mode for any other user.
#pragma once

#include <QString>

namespace kivtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty when the folder is read-only now, otherwise why it could not be made so.
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
    bool m_chmodded = false;
};

} // namespace kivtest
