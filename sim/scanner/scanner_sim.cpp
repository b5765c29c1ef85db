/*
 * Picks three-byte trigger commands out of what arrives on the pseudo-terminal and writes scans
 * the other way. Incoming bytes reach take() through the received signal or through poll(), and
 * both share m_pending, so a command split over several reads is still recognised.
 */
#include "sim/scanner/scanner_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kiv::sim {

ScannerSim::ScannerSim(QObject* parent) : QObject(parent)
{
    connect(&m_pty, &PtyPair::received, this, [this](const QByteArray& b) { take(b); });
}

void ScannerSim::poll() { take(m_pty.readPending()); }

void ScannerSim::take(const QByteArray& bytes)
{
    m_received += bytes;
    m_pending += bytes;
    // SYN, a letter, CR
    for (;;) {
        const qsizetype syn = m_pending.indexOf('\x16');
        if (syn < 0) {
            m_pending.clear();
            return;
        }
        // With only SYN T here, both bytes stay pending until the CR arrives.
        if (m_pending.size() < syn + 3) {
            m_pending = m_pending.mid(syn);
            return;
        }
        if (m_pending[syn + 2] == '\r')
            m_triggers << QString(QLatin1Char(m_pending[syn + 1]));
        m_pending = m_pending.mid(syn + 3);
    }
}

bool ScannerSim::send(const QByteArray& bytes) { return m_pty.write(bytes); }

bool ScannerSim::sendScan(const QString& text, bool noCr)
{
    QByteArray b = text.toLatin1();
    if (!noCr)
        b.append('\r');
    return send(b);
}

void ScannerSim::sendBursts(const QList<QByteArray>& bursts, int gapMs)
{
    for (int i = 0; i < bursts.size(); ++i) {
        if (i > 0) {
            QElapsedTimer t;
            t.start();
            // Events are handled while waiting, so a reader on this thread can take one burst
            // before the next is written.
            while (t.elapsed() < gapMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        send(bursts[i]);
    }
}

} // namespace kiv::sim
