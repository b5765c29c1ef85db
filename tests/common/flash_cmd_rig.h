// Command-line flashing end to end: the built program as a process in a program folder
// of its own, a kiv-canhub process on a port of its own, kiv-modsim processes on it, and
// an optional relay in front of the hub that drops the program's connection after a
// number of frames. Every wait has a time limit.
#pragma once

#include "tests/common/test_paths.h"

#include "can/transport/virtual_bus_client.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace flashcmd {

// S1 records of 16 bytes from start (HCS08 windows), then S9; s0Text the data of the
// leading S0 record.
QByteArray s1File(uint32_t start, int size, uint8_t seed = 7, const QByteArray& s0Text = "KIV");
// The same bytes as the flash image a module keeps.
std::map<uint32_t, uint8_t> s1Image(uint32_t start, int size, uint8_t seed = 7);
// S2 records of 16 bytes from start (an HCS12X file), then S8.
QByteArray s2File(uint32_t start, int size);

// A relay between the program and the hub: forwards both ways, but once a program
// connection has sent stallAfterFrames frames (0 never) the hub's transmit confirmations
// no longer reach the program, so that its transmit queue fills and its writes are
// refused.
class HubRelay {
public:
    HubRelay(QString hubAddress, int stallAfterFrames);
    ~HubRelay();
    bool ok() const { return m_listen >= 0; }
    QString address() const;
    // Transmit confirmations held back.
    int heldBack() const { return m_dropped; }

private:
    void run();
    QString m_hub;
    int m_dropAfter;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dropped{0};
    std::thread m_thread;
};

struct RunResult {
    bool finished = false;   // ended on its own within the limit
    int exitCode = -1;
    qint64 ms = 0;
    QString standardError;
};

class Rig {
public:
    // pace: the hub gives every frame its bit time on the bus. simulatorHostsHub: no
    // kiv-canhub; the kiv-modsim of startSim() serves the hub itself.
    explicit Rig(bool pace = false, bool simulatorHostsHub = false);
    ~Rig();

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    QString programFolder() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.file(name); }
    QString hubAddress() const { return m_hubAddress; }

    // kiv-modsim with these options on the hub, its state kept in stateDir(); false when
    // it did not report ready.
    bool startSim(const QStringList& options);
    // One control line; the reply line.
    QString simControl(const QString& line);
    // Ends the simulator so that it writes its state; false when it did not end.
    bool stopSim();
    QString stateDir() const { return m_dir.file("state"); }
    // The flash image the simulator kept of module i.
    std::map<uint32_t, uint8_t> simFlash(int module = 0);

    // A file in the program folder.
    void writeFile(const QString& name, const QByteArray& bytes);

    // Runs KIV_Tevarin with the arguments ("@" stands for the program folder). A run that
    // does not end within limitMs is killed. hub: the KIV_CANHUB value ("" the rig's hub).
    RunResult run(const QStringList& args, int limitMs = 15000, const QString& hub = {});
    // Starts a run and returns the process; the caller ends or waits for it.
    QProcess* startRun(const QStringList& args, const QString& hub = {});
    // Runs start in the program folder rather than in the caller's folder.
    void runInProgramFolder() { m_runInFolder = true; }
    // Called in each run's child process before the program starts (limits, signals).
    void beforeProgramStarts(std::function<void()> setup) { m_childSetup = std::move(setup); }
    // The environment of the runs (offscreen, the rig's folders; KIV_CANHUB is set per run).
    QProcessEnvironment& environment() { return m_env; }

private:
    kivtest::ScratchDir m_dir;
    QString m_bin;
    QString m_program;
    QString m_error;
    QString m_hubAddress;
    bool m_pace = false;
    bool m_simHostsHub = false;
    bool m_runInFolder = false;
    std::function<void()> m_childSetup;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_hub;
    std::unique_ptr<QProcess> m_sim;
    std::vector<std::unique_ptr<QProcess>> m_runs;
};

// One /FLASH_CMD run of an S1 image of size bytes from 1900h (s1File) on a rig of its own with
// the simulator started with simOptions: its exit code (-1 when it did not end), wall time, the
// processor time of the processes the run started, on a paced rig the longest quiet on the
// bus, whether the module's flash equals the image, and its standard error.
struct TimedFlash {
    int exitCode = -1;
    double wallS = 0, cpuS = 0, quietS = 0;
    bool same = false;
    QString standardError;
};
// false with error when the rig could not be set up.
bool timedFlash(bool pace, bool simulatorHostsHub, const QStringList& simOptions, const QStringList& extraArgs,
                int size, TimedFlash& out, QString& error);
// The floor of a run against a run of a small image: the small run without its quiet, the
// big run's quiet (the wait for the reflash tick falls anywhere within its 200 ms), and the
// bus time the big image adds.
inline double floorWithOwnQuiet(const TimedFlash& small, const TimedFlash& big, double addedBusS)
{
    return small.wallS - small.quietS + big.quietS + addedBusS;
}

// A port on 127.0.0.1 on which nothing listens.
uint16_t unusedPort();

// A listener on a hub's bus "main" at 500 kbit/s: the longest time without a frame. In a
// command-line flash that is the quiet before the download (the scan's listening and the
// wait for the next reflash tick, which falls anywhere within its 200 ms).
class QuietWatch {
public:
    ~QuietWatch();
    bool start(const QString& hubAddress);
    // Stops listening; the longest quiet in seconds.
    double stop();

private:
    std::unique_ptr<kiv::can::VirtualBusClient> m_client;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_longestS{0};
};

} // namespace flashcmd
