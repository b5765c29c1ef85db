// A barcode scanner on a pseudo-terminal: the program opens the slave side as its serial
// port; the simulator sends scans with chosen gaps on the master side and records the
// trigger commands it receives.
#pragma once

#include "sim/pty/pty_pair.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kiv::sim {

class ScannerSim : public QObject {
public:
    explicit ScannerSim(QObject* parent = nullptr);

    // False when no pseudo-terminal could be made.
    bool isOpen() const { return m_pty.isValid(); }
    // The device path the program opens ("/dev/pts/N").
    QString slavePath() const { return m_pty.slavePath(); }

    // Writes bytes now.
    bool send(const QByteArray& bytes);
    // One scan: the text and, unless noCr, a CR.
    bool sendScan(const QString& text, bool noCr = false);
    // Bursts one after the other, gapMs apart (the event loop runs between them).
    void sendBursts(const QList<QByteArray>& bursts, int gapMs);

    // The trigger commands received so far: "T" for SYN T CR, "U" for SYN U CR, in order.
    QStringList triggers() const { return m_triggers; }
    int triggerOnCount() const { return int(m_triggers.count(QStringLiteral("T"))); }
    void clearTriggers() { m_triggers.clear(); }
    // Every byte the program wrote.
    QByteArray received() const { return m_received; }

    // Takes what the program wrote without waiting for the event loop.
    void poll();
    // The scanner is pulled: the program's end of the pseudo-terminal is hung up.
    void unplug() { m_pty.hangUp(); }

private:
    void take(const QByteArray& bytes);

    PtyPair m_pty;
    QByteArray m_received;
    QByteArray m_pending;
    QStringList m_triggers;
};

} // namespace kiv::sim
