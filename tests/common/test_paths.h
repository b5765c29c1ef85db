// Where a test finds the built programs and a fresh scratch folder.
#pragma once
#include <QString>
#include <QDir>
#include <QTemporaryDir>

namespace kivtest {

// build/bin of the build under test (the program folder).
QString binDir();

// A scratch folder removed when the object dies.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

} // namespace kivtest
