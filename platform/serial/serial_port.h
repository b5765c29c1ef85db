// Serial ports by number, as the program's settings and texts know them ("COM1" … "COM16").
// A port map turns a number into a device path: the setting COM<n> of section Serial, by
// default /dev/ttyS<n-1>; a number outside 1..16 or without a device is the invalid port
// 8002. The line settings are settings too (section Serial: BaudRate 9600, Parity N,
// DataBits 8, StopBits 1). Opening sets no DTR or RTS and no flow control.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kiv::serial {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 16;

// Error numbers of an open, as the serial control of the program numbers them.
enum : int {
    kOk = 0,
    kInvalidPropertyValue = 380, // a line setting that cannot be used
    kInvalidPort = 8002,         // no such port number or no device behind it
    kPortAlreadyOpen = 8005,
    kHardwareNotAvailable = 8010, // the device exists but cannot be opened (busy, rights)
    kCannotSetState = 8015,       // the line settings were refused by the device
};

// Where the layer reads its settings: (key, default) → value of section Serial. The
// default answers every key with its default; the program's wiring reads the settings file.
struct SerialSettingsPort {
    std::function<QString(const QString& key, const QString& defaultValue)> read;
};
SerialSettingsPort& serialSettingsPort();
void setSerialSettingsPort(SerialSettingsPort port);
void resetSerialSettingsPort();

enum class Parity { None, Even, Odd, Mark, Space };

struct LineSettings {
    int baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;   // 5..8
    int stopBits = 1;   // 1 or 2
};

// "COM4" for 4.
QString portName(int number);
// The device path the map gives the number: the setting COM<n>, else /dev/ttyS<n-1>;
// empty outside 1..16 or when the setting is set empty.
QString devicePath(int number);
// The line settings from the settings; a value that cannot be read leaves ok false and
// names the key in *error.
LineSettings lineSettings(bool* ok = nullptr, QString* error = nullptr);

// One serial port opened by number. Data arrive through readyRead (window events must run).
class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // The port number used by the next open (the serial control's port property).
    void setPortNumber(int number);
    int portNumber() const;

    // Opens the number's device with the line settings: 0 or an error number above;
    // errorText() tells why.
    int open();
    int open(int number);
    void close();
    bool isOpen() const;
    QString devicePath() const;
    QString errorText() const;

    // Queues the bytes and pushes them out (waits at most timeoutMs for the device to take
    // them); false when the port is closed or the device refused them.
    bool write(const QByteArray& data, int timeoutMs = 1000);
    qint64 bytesAvailable() const;
    QByteArray readAll();

signals:
    void readyRead();
    // The device went away while open (adapter pulled, the other end of a pseudo-terminal
    // closed): the port is closed already, why says what the device reported.
    void lost(const QString& why);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Line settings as the serial control's settings text, "9600,n,8,1".
QString lineSettingsText(const LineSettings& s);

} // namespace kiv::serial
