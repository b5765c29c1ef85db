// A pseudo-terminal pair for serial devices in tests and simulators: the program opens the
// slave path as its serial port; the device side reads and writes the master. The pair
// holds the slave open itself (raw), so the master never sees a hang-up while the program
// has the port closed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace kiv::sim {

class PtyPair : public QObject {
    Q_OBJECT
public:
    explicit PtyPair(QObject* parent = nullptr);
    ~PtyPair() override;

    bool isValid() const { return master_ >= 0; }
    QString errorText() const { return error_; }
    // The path the program opens, e.g. /dev/pts/5.
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // Device side: write to the program (false on a write error).
    bool write(const QByteArray& data);
    // Device side: what the program has sent and nobody read yet (without window events).
    QByteArray readPending();
    // The device goes away (a USB adapter pulled): both ends the pair holds are closed, so
    // the program's side of the terminal is hung up.
    void hangUp();

signals:
    // Device side: bytes the program sent (window events must run).
    void received(const QByteArray& data);

private:
    void onReadable();
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kiv::sim
