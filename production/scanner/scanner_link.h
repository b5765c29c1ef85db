// The scanner link of a window: its port, the trigger commands, the re-arm timer and the
// cutting of the received characters into transmissions (100 ms without characters ends
// one). The login window and the production window each own one; only the window in front
// holds the port open.
#pragma once

#include "production/scanner/scanner_port.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace kiv::production::scanner {

// The most characters one transmission keeps: a scanner that sends on past it without a
// pause has the transmission dropped (until its pause) and reported, never evaluated.
constexpr int kMaxScanChars = 4096;
// "Scan dropped: more than %1 characters received without a pause."
constexpr int16_t kOverlongScanText = 3864;

// Trigger on and off as sent to the scanner.
QByteArray triggerOnBytes();
QByteArray triggerOffBytes();

class ScannerLink : public QObject {
public:
    explicit ScannerLink(QObject* parent = nullptr);
    ~ScannerLink() override;

    // The ports 1..16 that open, in order.
    static std::vector<int> probePorts();
    static bool portExists(int port);

    // Closes an open port first; 0 or the error number.
    int open(int port);
    void close();
    bool isOpen() const;
    int port() const { return m_port; }

    // 0 done; 6 the port is not open (nothing sent). delayed: re-arm after 3 s only.
    int16_t trigger(bool on, bool delayed);

    // One transmission (upper-cased) at its end; the evaluator of the owning window.
    std::function<void(const QString&)> evaluate;
    // The report of an overlong transmission, once, as soon as it passes kMaxScanChars.
    std::function<void(const QString& report)> overlong;
    // The scanner went away while its port was open: the link has closed the port (no
    // polling of a dead device); why is the device's report. Open again to use it.
    std::function<void(const QString& why)> gone;
    // Whether the first activation is done (the receive check after an evaluation).
    std::function<bool()> drainAfterEvaluate = [] { return true; };

    // The characters received since the last evaluation.
    const QString& buffer() const { return m_buffer; }
    QTimer* timeoutTimer() const { return m_timeout; }
    QTimer* triggerTimer() const { return m_trigger; }

    // Receive event: takes the waiting characters (tests call it directly too).
    void onComm();
    // End of a transmission.
    void timeoutTick();

private:
    std::unique_ptr<ScannerDevice> m_device;
    int m_port = 0;
    QString m_buffer;
    bool m_overlong = false;   // the transmission passed the bound; dropped until its pause
    QTimer* m_timeout = nullptr;
    QTimer* m_trigger = nullptr;
};

} // namespace kiv::production::scanner
