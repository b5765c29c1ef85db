/*
 * Runs the demo station script as a child process and reads its settings from its standard output
 * until it prints "ready". start() fills the fields that programEnvironment() hands to a program
 * under test, so the station must be up first. stop() asks the script to end and counts only exit
 * code 0 as success, which restart() requires before starting again.
 */
#include "tests/demo/demo_station.h"

#include "kiv_test_paths.h"

#include <QDeadlineTimer>
#include <QDir>

#include <csignal>

namespace kivtest::demo {

QString sourceDir() { return QStringLiteral(KIV_SOURCE_DIR); }

Station::Station(int limitMs) { start(limitMs); }

// A script that crashed or failed earlier also stops the restart here, with the reason in m_error.
bool Station::restart(int limitMs)
{
    if (!stop()) {
        m_error = QStringLiteral("the demo station did not end with 0");
        return false;
    }
    start(limitMs);
    return ok();
}

void Station::start(int limitMs)
{
    // Everything read from the last run is cleared, so a failed restart cannot leave old values
    // behind.
    m_error.clear();
    m_lines.clear();
    m_hub.clear();
    m_config.clear();
    m_s19.clear();
    m_operator.clear();
    m_password.clear();
    m_expertCode.clear();
    m_readyMs = -1;
    m_script = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!binDir().isEmpty())
        env.insert(QStringLiteral("KIV_BIN_DIR"), binDir());
    m_script->setProcessEnvironment(env);
    // Error output is kept apart so that it cannot mix into the lines parsed below; it is added to
    // the message on failure.
    m_script->setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    m_script->start(sourceDir() + QStringLiteral("/tools/demo-station.sh"), {stationFolder()});
    QDeadlineTimer t(limitMs);
    bool ready = false;
    while (!ready && !t.hasExpired()) {
        while (m_script->canReadLine()) {
            const QString line = QString::fromUtf8(m_script->readLine()).trimmed();
            m_lines << line;
            // Everything after the first space, so a path with spaces stays whole.
            const QString value = line.section(QLatin1Char(' '), 1);
            if (line.startsWith(QLatin1String("hub ")))
                m_hub = value;
            else if (line.startsWith(QLatin1String("config ")))
                m_config = value;
            else if (line.startsWith(QLatin1String("s19 ")))
                m_s19 = value;
            else if (line.startsWith(QLatin1String("operator "))) {
                // operator NAME PASSWORD expert CODE
                m_operator = line.section(QLatin1Char(' '), 1, 1);
                m_password = line.section(QLatin1Char(' '), 2, 2);
                if (line.section(QLatin1Char(' '), 3, 3) == QLatin1String("expert"))
                    m_expertCode = line.section(QLatin1Char(' '), 4, 4);
            } else if (line == QLatin1String("ready")) {
                ready = true;
                m_readyMs = clock.elapsed();
            }
        }
        if (ready)
            break;
        // A script that has ended will never get ready, so the rest of the limit is not waited
        // out.
        if (m_script->state() == QProcess::NotRunning)
            break;
        // Short waits let the loop look at the deadline and the process state again.
        m_script->waitForReadyRead(50);
    }
    if (!ready)
        m_error = QStringLiteral("the demo station did not get ready: ") + m_lines.join(QLatin1Char('\n')) +
                  QString::fromUtf8(m_script->readAllStandardError());
}

// May block for up to 17 seconds when the script does not react, as stop() waits 15 and then 2.
Station::~Station() { stop(); }

QProcessEnvironment Station::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    env.insert(QStringLiteral("KIV_CANHUB"), m_hub);
    env.insert(QStringLiteral("HOME"), m_dir.path());
    QDir().mkpath(m_dir.file(QStringLiteral("runtime")));
    // The runtime folder must belong to the user alone, with mode 0700, as the XDG rules demand.
    QFile::setPermissions(m_dir.file(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.file(QStringLiteral("runtime")));
    return env;
}

bool Station::stop()
{
    // Safe to repeat: an ended script is judged by its exit status again, and one never created
    // gives false.
    if (!m_script || m_script->state() == QProcess::NotRunning)
        return m_script && m_script->exitStatus() == QProcess::NormalExit && m_script->exitCode() == 0;
    ::kill(pid_t(m_script->processId()), SIGTERM);
    if (!m_script->waitForFinished(15000)) {
        // A forced end is a failure even though the process is gone.
        m_script->kill();
        m_script->waitForFinished(2000);
        return false;
    }
    return m_script->exitStatus() == QProcess::NormalExit && m_script->exitCode() == 0;
}

} // namespace kivtest::demo
