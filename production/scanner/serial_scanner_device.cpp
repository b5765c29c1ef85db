/*
 * Puts the serial layer's port behind the ScannerDevice interface and makes the scanner link use
 * it through the port factory. The binding must run before a link probes or opens a port, since
 * the default factory offers none.
 */
#include "production/scanner/serial_scanner_device.h"

#include "platform/serial/serial_port.h"

namespace kiv::production::scanner {
namespace {

class SerialScannerDevice : public ScannerDevice {
public:
    SerialScannerDevice()
    {
        // The callback is looked up when the signal comes, so the link can set or clear it after
        // construction.
        QObject::connect(&m_port, &kiv::serial::SerialPort::readyRead, [this] {
            if (readyRead)
                readyRead();
        });
        QObject::connect(&m_port, &kiv::serial::SerialPort::lost, [this](const QString& why) {
            if (lost)
                lost(why);
        });
    }
    int open(int port) override { return m_port.open(port); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    bool write(const QByteArray& bytes) override { return m_port.write(bytes); }
    QByteArray readAll() override { return m_port.readAll(); }
    qint64 bytesAvailable() const override { return m_port.bytesAvailable(); }

private:
    kiv::serial::SerialPort m_port;
};

} // namespace

void bindSerialScannerPorts()
{
    setScannerPortFactory({[] { return std::unique_ptr<ScannerDevice>(new SerialScannerDevice); },
                           [](int n) {
                               // The probe opens a port object of its own and closes it at once.
                               kiv::serial::SerialPort p;
                               const bool ok = p.open(n) == 0;
                               p.close();
                               return ok;
                           }});
}

} // namespace kiv::production::scanner
