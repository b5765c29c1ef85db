/*
 * Opens a numbered COM port as a Linux device and carries its bytes through QSerialPort. The
 * device path and the line parameters come from a replaceable settings reader and are read afresh
 * at each open, so a changed setting takes effect with the next one. open, write and the handler
 * for a lost device leave their reason in a shared error text, and open also returns a code. When
 * the device vanishes, the port is closed from the event loop and lost is emitted.
 */
#include "platform/serial/serial_port.h"

#include "platform/state/port.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTimer>

namespace kiv::serial {

namespace {

// Answers each key with the caller's default, so ports work with built-in values until a settings
// reader is installed.
SerialSettingsPort defaultSettingsPort()
{
    return {[](const QString&, const QString& def) { return def; }};
}

using SettingsSlot = kiv::state::PortSlot<SerialSettingsPort, defaultSettingsPort>;

SerialSettingsPort& settingsSlot() { return SettingsSlot::get(); }

QString setting(const QString& key, const QString& def)
{
    const auto& p = settingsSlot();
    // A port set without a read function also yields the default.
    return p.read ? p.read(key, def) : def;
}

// Both bounds are allowed values. out is written only on success, so on failure the caller's field
// keeps what it had.
bool readInt(const QString& key, const QString& def, int lo, int hi, int* out)
{
    bool ok = false;
    const int v = setting(key, def).trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

QSerialPort::Parity qtParity(Parity p)
{
    switch (p) {
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: return QSerialPort::SpaceParity;
    case Parity::None: break;
    }
    return QSerialPort::NoParity;
}

// Errors without a case of their own, such as missing permission, count as hardware not available.
int errorNumber(QSerialPort::SerialPortError e)
{
    switch (e) {
    case QSerialPort::NoError: return kOk;
    case QSerialPort::DeviceNotFoundError: return kInvalidPort;
    case QSerialPort::OpenError: return kPortAlreadyOpen;
    case QSerialPort::UnsupportedOperationError: return kCannotSetState;
    default: return kHardwareNotAvailable;
    }
}

} // namespace

SerialSettingsPort& serialSettingsPort() { return settingsSlot(); }
void setSerialSettingsPort(SerialSettingsPort port) { SettingsSlot::set(std::move(port)); }
void resetSerialSettingsPort() { SettingsSlot::reset(); }

QString portName(int number) { return QStringLiteral("COM%1").arg(number); }

QString devicePath(int number)
{
    if (number < kFirstPort || number > kLastPort)
        return {};
    // Port numbers start at 1 and ttyS devices at 0, so COM1 defaults to /dev/ttyS0. The setting
    // that overrides it is named after the port, "COM1".
    return setting(portName(number), QStringLiteral("/dev/ttyS%1").arg(number - 1)).trimmed();
}

LineSettings lineSettings(bool* ok, QString* error)
{
    LineSettings s;
    QString bad;
    // The chain stops at the first bad setting, so just one name is reported and the fields after
    // it keep their initial values. Letters for the parity are accepted in either case.
    if (!readInt(QStringLiteral("BaudRate"), QStringLiteral("9600"), 1, 4000000, &s.baudRate))
        bad = QStringLiteral("BaudRate");
    else if (!readInt(QStringLiteral("DataBits"), QStringLiteral("8"), 5, 8, &s.dataBits))
        bad = QStringLiteral("DataBits");
    else if (!readInt(QStringLiteral("StopBits"), QStringLiteral("1"), 1, 2, &s.stopBits))
        bad = QStringLiteral("StopBits");
    else {
        const QString p = setting(QStringLiteral("Parity"), QStringLiteral("N")).trimmed().toUpper();
        if (p == QLatin1String("N")) s.parity = Parity::None;
        else if (p == QLatin1String("E")) s.parity = Parity::Even;
        else if (p == QLatin1String("O")) s.parity = Parity::Odd;
        else if (p == QLatin1String("M")) s.parity = Parity::Mark;
        else if (p == QLatin1String("S")) s.parity = Parity::Space;
        else bad = QStringLiteral("Parity");
    }
    if (ok)
        *ok = bad.isEmpty();
    // Also cleared on success, so a caller's earlier text does not remain.
    if (error)
        *error = bad.isEmpty() ? QString()
                               : QStringLiteral("Ungültige Einstellung %1 im Abschnitt Serial").arg(bad);
    return s;
}

QString lineSettingsText(const LineSettings& s)
{
    // Indexed by the number of the enum value, so the letters must stay in the order of Parity.
    // 9600 baud, parity value 0, 8 data bits and 1 stop bit give "9600,n,8,1".
    static const char* kParity = "neoms";
    return QStringLiteral("%1,%2,%3,%4")
        .arg(s.baudRate)
        .arg(QLatin1Char(kParity[int(s.parity)]))
        .arg(s.dataBits)
        .arg(s.stopBits);
}

struct SerialPort::Impl {
    QSerialPort port;
    int number = 1;
    QString path;
    QString error;
    bool losing = false;   // the close of a lost device is on its way
    int opened = 0;        // counts the opens: a close on its way is for the open it saw
};

SerialPort::SerialPort(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    connect(&d->port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    // a device that is gone keeps failing its reads: the port is closed once, after the
    // serial port's own handler has returned, instead of being polled on and on
    connect(&d->port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Other errors leave the port open.
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
            return;
        // Further errors can arrive before the queued close runs; losing keeps it to one.
        if (!d->port.isOpen() || d->losing)
            return;
        d->losing = true;
        // The text is taken now, because the port's error state may have changed by the time the
        // close runs.
        const QString why = d->port.errorString();
        const int opened = d->opened;
        // With this as context, the call is dropped if the object is destroyed first.
        QTimer::singleShot(0, this, [this, why, opened] {
            d->losing = false;
            // If the port was closed and opened again meanwhile, the count differs, and the new
            // connection is left alone.
            if (!d->port.isOpen() || d->opened != opened)
                return;
            d->error = d->path + QStringLiteral(": ") + why;
            // close resets only the serial port's own error, so the text set above remains. It
            // runs before lost is emitted, so a receiver finds the port closed and may open it
            // again.
            close();
            emit lost(why);
        });
    });
}

SerialPort::~SerialPort() { close(); }

void SerialPort::setPortNumber(int number) { d->number = number; }
int SerialPort::portNumber() const { return d->number; }

int SerialPort::open(int number)
{
    setPortNumber(number);
    return open();
}

int SerialPort::open()
{
    d->error.clear();
    if (d->port.isOpen()) {
        d->error = QStringLiteral("Port bereits geöffnet");
        return kPortAlreadyOpen;
    }
    const QString path = kiv::serial::devicePath(d->number);
    d->path = path;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        d->error = QStringLiteral("Ungültige Portnummer (%1)").arg(portName(d->number));
        return kInvalidPort;
    }
    bool ok = false;
    // Checked before the device is touched; on failure lineSettings has already put the reason
    // into the error text.
    const LineSettings s = lineSettings(&ok, &d->error);
    if (!ok)
        return kInvalidPropertyValue;
    d->port.setPortName(path);
    d->port.setBaudRate(s.baudRate);
    d->port.setParity(qtParity(s.parity));
    d->port.setDataBits(QSerialPort::DataBits(s.dataBits));
    d->port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    d->port.setFlowControl(QSerialPort::NoFlowControl);
    if (!d->port.open(QIODevice::ReadWrite)) {
        // Number and text must be read before clearError resets them.
        const int n = errorNumber(d->port.error());
        d->error = path + QStringLiteral(": ") + d->port.errorString();
        d->port.clearError();
        // A failed open must not return success, even if the port reports no error.
        return n == kOk ? kHardwareNotAvailable : n;
    }
    // a port starts with an empty input, whatever the device sent before
    d->port.clear(QSerialPort::Input);
    // Counted only after a successful open; the queued close compares against this number.
    ++d->opened;
    return kOk;
}

void SerialPort::close()
{
    // QSerialPort reports an error when a port that is not open is closed, hence the test. close
    // can thus be called at any time, as the destructor does.
    if (d->port.isOpen())
        d->port.close();
    d->port.clearError();
}

bool SerialPort::isOpen() const { return d->port.isOpen(); }
QString SerialPort::devicePath() const { return d->path; }
QString SerialPort::errorText() const { return d->error; }

bool SerialPort::write(const QByteArray& data, int timeoutMs)
{
    if (!d->port.isOpen())
        return false;
    if (data.isEmpty())
        return true;
    if (d->port.write(data) != data.size()) {
        d->error = d->port.errorString();
        return false;
    }
    d->port.flush();
    // flush hands over what the device takes at once, and only a remainder is waited for. After a
    // false result, part of the data may already have been sent.
    if (d->port.bytesToWrite() > 0 && !d->port.waitForBytesWritten(timeoutMs)) {
        d->error = d->port.errorString();
        return false;
    }
    return true;
}

qint64 SerialPort::bytesAvailable() const { return d->port.bytesAvailable(); }
QByteArray SerialPort::readAll() { return d->port.readAll(); }

} // namespace kiv::serial
