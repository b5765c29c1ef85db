// The scanner's serial port as production uses it: numbered ports 1 to 16, opened at 9600
// baud 8N1, bytes out, bytes in with a ready callback. The wiring binds the serial layer;
// tests bind a pseudo-terminal or a fake.
#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

namespace kiv::production::scanner {

// The error number of an invalid port number.
constexpr int kInvalidPort = 8002;

class ScannerDevice {
public:
    virtual ~ScannerDevice() = default;
    // 0, or the error number of the attempt.
    virtual int open(int port) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Called when bytes arrived (on the event loop).
    std::function<void()> readyRead;
    // Called when the device went away while open (the port is closed then); why tells how.
    std::function<void(const QString& why)> lost;
};

struct ScannerPortFactory {
    std::function<std::unique_ptr<ScannerDevice>()> make;
    // Whether port n can be opened now (opened and closed again).
    std::function<bool(int port)> exists;
};

// Without a binding there is no port: every probe fails and nothing opens.
ScannerPortFactory& scannerPortFactory();
void setScannerPortFactory(ScannerPortFactory factory);
void resetScannerPortFactory();

} // namespace kiv::production::scanner
