// The serial port layer: the port map, the line settings and a real open of a pty slave.
#include "platform/serial/serial_port.h"
#include "windows/main/wiring.h"
#include "sim/pty/pty_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <termios.h>

using namespace kiv::serial;

namespace {

// The serial layer asks for its settings through a port, and the fixture puts its own hash behind
// that port, so a test chooses devices and line settings by filling values. Port numbers are then
// turned into device paths, settings are parsed, and SerialPort opens the slave end of a pty pair.
// The test holds the master end, where it reads back the line settings and exchanges bytes with
// the port. TearDown restores the program's wiring.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing key yields the caller's default, but a key set to empty text yields that empty
        // text; the port map cases rely on the difference. The lambda holds this, so it must be
        // replaced before the fixture is gone.
        setSerialSettingsPort({[this](const QString& key, const QString& def) {
            return values.value(key, def);
        }});
    }
    void TearDown() override { kiv::wiring::wireSerial(); }

    // Reads the master end until size bytes have come or the time is up, running the Qt event loop
    // in between. On a timeout it returns what it has, and the caller's comparison shows what is
    // missing.
    QByteArray waitFor(kiv::sim::PtyPair& pty, int size, int ms = 2000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < size && t.elapsed() < ms) {
            got += pty.readPending();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return got;
    }

    QHash<QString, QString> values;
};

TEST_F(SerialPortTest, PortMapGivesEachNumberItsDevice)
{
    struct Case {
        int number;
        QHash<QString, QString> settings;
        QString path;
    };
    // Numbers 1 to 16 map to ttyS0 to ttyS15, one lower than the port number; outside that range
    // the path is empty. A COM setting replaces the default for its own number only, is trimmed,
    // and when empty means no device.
    const Case cases[] = {
        {1, {}, "/dev/ttyS0"},
        {8, {}, "/dev/ttyS7"},
        {16, {}, "/dev/ttyS15"},
        {0, {}, ""},
        {17, {}, ""},
        {-1, {}, ""},
        {4, {{"COM4", "/dev/ttyUSB0"}}, "/dev/ttyUSB0"},
        {4, {{"COM4", "  /dev/ttyUSB1 "}}, "/dev/ttyUSB1"},
        {4, {{"COM4", ""}}, ""},
        {5, {{"COM4", "/dev/ttyUSB0"}}, "/dev/ttyS4"},
    };
    for (const Case& c : cases) {
        values = c.settings;
        EXPECT_EQ(devicePath(c.number), c.path) << c.number;
    }
    EXPECT_EQ(portName(8), "COM8");
}

TEST_F(SerialPortTest, NumbersWithoutDeviceAreTheInvalidPort)
{
    struct Case {
        int number;
        QHash<QString, QString> settings;
    };
    // A number out of range, an emptied setting and a device that does not exist all give the same
    // result code.
    const Case cases[] = {
        {0, {}},
        {17, {}},
        {3, {{"COM3", ""}}},
        {3, {{"COM3", "/dev/kiv-no-such-device"}}},
    };
    for (const Case& c : cases) {
        values = c.settings;
        SerialPort port;
        EXPECT_EQ(port.open(c.number), kInvalidPort) << c.number;
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.errorText().isEmpty());
    }
}

TEST_F(SerialPortTest, LineSettingsDefaultsAndBadValues)
{
    bool ok = false;
    LineSettings s = lineSettings(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lineSettingsText(s), "9600,n,8,1");

    struct Case {
        QString key, value;
    };
    const Case bad[] = {
        {"BaudRate", "fast"}, {"BaudRate", "0"}, {"BaudRate", "-9600"}, {"DataBits", "9"},
        {"DataBits", "4"},    {"StopBits", "3"}, {"StopBits", "1.5"},   {"Parity", "X"},
        {"Parity", "none"},
    };
    kiv::sim::PtyPair pty;
    ASSERT_TRUE(pty.isValid()) << pty.errorText().toStdString();
    for (const Case& c : bad) {
        // COM2 points to a working pty, so the bad line setting is the only reason left for open()
        // to fail. That gives kInvalidPropertyValue, not kInvalidPort.
        values = {{"COM2", pty.slavePath()}, {c.key, c.value}};
        QString error;
        lineSettings(&ok, &error);
        EXPECT_FALSE(ok) << c.key.toStdString() << "=" << c.value.toStdString();
        EXPECT_TRUE(error.contains(c.key)) << error.toStdString();
        SerialPort port;
        EXPECT_EQ(port.open(2), kInvalidPropertyValue);
        EXPECT_FALSE(port.isOpen());
    }
}

TEST_F(SerialPortTest, OpensAndConfiguresAPtySlave)
{
    struct Case {
        QHash<QString, QString> line;
        speed_t speed;
        bool twoStop;
    };
    // the pty driver keeps 8 data bits without parity whatever is asked; the layer's reading
    // of those settings is checked above
    const Case cases[] = {
        {{}, B9600, false},
        {{{"BaudRate", "19200"}, {"Parity", "e"}, {"DataBits", "7"}, {"StopBits", "2"}}, B19200, true},
        {{{"BaudRate", "115200"}, {"Parity", "O"}}, B115200, false},
    };
    for (const Case& c : cases) {
        kiv::sim::PtyPair pty;
        ASSERT_TRUE(pty.isValid());
        values = c.line;
        values.insert("COM5", pty.slavePath());
        SerialPort port;
        ASSERT_EQ(port.open(5), kOk) << port.errorText().toStdString();
        EXPECT_TRUE(port.isOpen());
        EXPECT_EQ(port.devicePath(), pty.slavePath());

        // On Linux the master end of a pty shows the line settings made on the slave, so the
        // port's own descriptor is not needed.
        termios t{};
        ASSERT_EQ(tcgetattr(pty.masterFd(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.twoStop);
        // With flow control, line mode or echo on, the driver would hold back, swallow or repeat
        // bytes.
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
        // A second open of the same object is refused; close and open again works.
        EXPECT_EQ(port.open(5), kPortAlreadyOpen);
        port.close();
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.open(5), kOk);
    }
}

TEST_F(SerialPortTest, BytesTravelBothWaysUnchanged)
{
    kiv::sim::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    values = {{"COM7", pty.slavePath()}};
    SerialPort port;
    ASSERT_EQ(port.open(7), kOk) << port.errorText().toStdString();

    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. The 14 bytes are the 13 written ones and the literal's closing zero.
    const QByteArray out("\x1bz\r\n^XA\r\n\x00\xff\x11\x13", 14);
    ASSERT_TRUE(port.write(out));
    EXPECT_EQ(waitFor(pty, out.size()), out);

    // Set up before the write, so that no signal is missed.
    QSignalSpy ready(&port, &SerialPort::readyRead);
    // Carriage return and 0x11 (XON) are bytes a terminal may translate or swallow on input; they
    // must arrive as sent.
    const QByteArray in("ANNNNNNNNNNN\r\x11", 14);
    ASSERT_TRUE(pty.write(in));
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < in.size() && t.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        got += port.readAll();
    }
    EXPECT_EQ(got, in);
    // The data may come in several pieces, so only the first signal is certain.
    EXPECT_GE(ready.count(), 1);

    port.close();
    EXPECT_FALSE(port.write("x"));
}

} // namespace
