// The demo station of tools/demo-station.sh for a test: laid out in a fresh scratch folder,
// its printed lines read, and its hub and simulated modules ended with the object.
#pragma once

#include "tests/common/test_paths.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace kivtest::demo {

class Station {
public:
    // Starts the script and waits for its "ready" line (at most limitMs).
    explicit Station(int limitMs = 60000);
    ~Station();
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    QString folder() const { return m_dir.path(); }
    QString hub() const { return m_hub; }
    QString config() const { return m_config; }
    QString s19() const { return m_s19; }
    QString operatorName() const { return m_operator; }
    QString password() const { return m_password; }
    // The expert view's access code printed with the operator's login.
    QString expertCode() const { return m_expertCode; }
    // The program of the station (its own program folder).
    QString program() const { return m_dir.file(QStringLiteral("station/program/KIV_Tevarin")); }
    QString stationFolder() const { return m_dir.file(QStringLiteral("station")); }
    // Time from the start of the script to its "ready" line.
    qint64 readyMs() const { return m_readyMs; }
    // The lines the script printed.
    const QStringList& lines() const { return m_lines; }

    // An environment for the station's program: its settings folder and hub, offscreen.
    QProcessEnvironment programEnvironment() const;
    // Sends SIGTERM and waits; true when the script ended with 0.
    bool stop();
    // Stops the station and starts it again on its folder (as the next ./run.sh --demo
    // does); false when it did not get ready (error() says why).
    bool restart(int limitMs = 60000);

private:
    void start(int limitMs);
    ScratchDir m_dir;
    std::unique_ptr<QProcess> m_script;
    QString m_error, m_hub, m_config, m_s19, m_operator, m_password, m_expertCode;
    QStringList m_lines;
    qint64 m_readyMs = -1;
};

// The checkout (the script's folder is tools/ below it).
QString sourceDir();

} // namespace kivtest::demo
