// A program folder with the system's EAGLE files, a project, an installation root holding
// the stand-in EAGLE, a home folder with the user's EAGLE settings and a window-file folder.
#pragma once

#include "tests/common/test_paths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivtest {

class EagleRig {
public:
    // The user's settings file as EAGLE left it.
    static QByteArray userRc();
    static QByteArray plainUlp();
    static QByteArray plainInc();

    explicit EagleRig(const QString& version = QStringLiteral("7.5.0"));
    ~EagleRig();
    EagleRig(const EagleRig&) = delete;
    EagleRig& operator=(const EagleRig&) = delete;

    QString programs() const;
    QString project() const;
    QString home() const { return m_dir.file("home"); }
    QString rcFile() const { return home() + "/.eaglerc"; }
    QString file(const QString& name) const { return m_dir.file(name); }
    // Another installation below the root (its program the stand-in too).
    QString install(const QString& version);
    void setScenario(const QString& scenario);
    // The stand-in's log lines (empty until it wrote them).
    QStringList log() const;
    // Waits (events running) until the log holds a line starting with text.
    bool waitForLog(const QString& text, int ms = 10000) const;

private:
    ScratchDir m_dir;
    QByteArray m_oldHome;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

} // namespace kivtest
