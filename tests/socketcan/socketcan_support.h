// What the SocketCAN cases share: a raw CAN socket as the peer, candump as the independent
// recorder, the ip command for the links and their bit timing, and the kernel's own record
// of the bit rates a link was set to. Every wait has a time limit.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace sctest {

// One frame as candump logs it ("(time) can1 123#1122", "12345678#R3").
struct Logged {
    QString iface;
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    int dlc = 0;
    QByteArray data;
    bool operator==(const Logged&) const = default;
};
// The candump text of a frame: "123#1122", "1FFFFFFF#R", "12345678#R3".
QString canText(uint32_t id, bool extended, bool remote, int dlc, const QByteArray& data);
// A candump -L line; false when it is none.
bool parseLogged(const QString& line, Logged& out);

// A raw CAN socket of the test's own on an interface.
class RawPeer {
public:
    explicit RawPeer(const QString& iface);
    ~RawPeer();
    bool ok() const { return m_fd >= 0; }
    const QString& error() const { return m_error; }
    // canId with the kernel's flag bits (extended, remote, error).
    bool send(uint32_t canId, const QByteArray& data, int dlc = -1);
    // The next frame within ms; canId with its flag bits.
    bool receive(uint32_t& canId, QByteArray& data, int ms);

private:
    int m_fd = -1;
    QString m_error;
};

// candump -L on one interface, running in the background from start() to stop().
class Candump {
public:
    explicit Candump(QString iface) : m_iface(std::move(iface)) {}
    ~Candump();
    // Starts candump and waits until it logs a marker frame sent from a raw socket on the
    // same interface; the marker is not part of the record.
    bool start(QString* why);
    // The frames logged since start (candump keeps running).
    std::vector<Logged> frames();
    void stop();

private:
    QString m_iface;
    std::unique_ptr<QProcess> m_proc;
    QByteArray m_buffer;
    std::vector<Logged> m_frames;
    void take();
};

struct Cmd {
    int exitCode = -1;
    QString output;   // standard output and standard error
};
// A program with arguments, ended after limitMs.
Cmd runCmd(const QString& program, const QStringList& args, int limitMs = 10000);
// ip with these arguments; true when it exited with 0 (the output into *out).
bool ip(const QStringList& args, QString* out = nullptr);
// The interface down, at the bit rate, up; false with the reason.
bool bringUp(const QString& iface, int bitrate, QString* why);
// A vcan interface of that name, up (made anew when it exists).
bool makeVcan(const QString& iface, QString* why);
void removeLink(const QString& iface);

struct Timing {
    bool present = false;
    bool up = false;
    int bitrate = 0;
    int tq = 0;        // ns
    int tseg1 = 0;     // prop-seg + phase-seg1
    int tseg2 = 0;
    int sjw = 0;
    int brp = 0;
};
// What the kernel reports of the interface (ip -details link show).
Timing timingOf(const QString& iface);

// ip -details monitor link: the bit rates the kernel reported for an interface while it ran.
class RateMonitor {
public:
    explicit RateMonitor(QString iface) : m_iface(std::move(iface)) {}
    ~RateMonitor();
    bool start(QString* why);
    std::vector<int> rates();
    void stop();

private:
    QString m_iface;
    std::unique_ptr<QProcess> m_proc;
    QByteArray m_buffer;
    QString m_current;
    std::vector<int> m_rates;
};

// The folder of the built programs (KIV_Tevarin, kiv-modsim).
QString binDir();

// kiv-modsim serving its modules on a SocketCAN interface, its state in a folder.
class Modsim {
public:
    ~Modsim();
    // false with the reason when it did not report ready.
    bool start(const QString& iface, const QString& stateDir, const QStringList& options, QString* why);
    // Ends it so that it writes its state; false when it did not end well.
    bool quit();

private:
    std::unique_ptr<QProcess> m_proc;
};

// The settings file of a program run whose XDG_CONFIG_HOME is configHome: channel 0 on
// that transport ("socketcan:can0").
bool writeChannelSettings(const QString& configHome, const QString& channel0);
// The same with the lines of the [Flasher] section ("PeakBaudRateUser=&H011C").
bool writeChannelSettings(const QString& configHome, const QString& channel0, const QStringList& flasherLines);
// How often text occurs in output.
int occurrences(const QString& output, const QString& text);

} // namespace sctest
