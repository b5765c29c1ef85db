// EAGLE start and end with the stand-in EAGLE, and the file services: start to window, the
// give-up time of an ignored close, the digest of 50 MB and text files of 100,000 lines.
#include "graph/eagle_close_sequence.h"
#include "graph/eagle_window_wait.h"
#include "graph/file_services.h"
#include "platform/eagle_host/process_alive.h"
#include "platform/eagle_host/process_windows.h"
#include "shell/helpers/textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>

namespace {

void pump(int ms)
{
    QCoreApplication::processEvents();
    QThread::msleep(ms);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt chooses its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString fake = QCoreApplication::applicationDirPath() + "/../bin/fake_eagle";
    // The started program inherits this variable and so is told the same folder that the file
    // window system below uses. HOME also points into the temporary folder, which keeps the user's
    // own files out of the runs.
    qputenv("KIV_WINDOW_FILES", dir.filePath("windows").toLocal8Bit());
    qputenv("HOME", dir.path().toLocal8Bit());
    kiv::eaglehost::setWindowSystem(kiv::eaglehost::makeFileWindowSystem(dir.filePath("windows")));

    // Start to window.
    double worstStart = 0, sumStart = 0;
    const int runs = 5;
    for (int i = 0; i < runs; ++i) {
        qputenv("FAKE_EAGLE_SCENARIO", "");
        QElapsedTimer t;
        t.start();
        qint64 pid = 0;
        QProcess p;
        p.setProgram(fake);
        p.setArguments({dir.filePath("Pump.sch")});
        // A detached process outlives its QProcess object, so it has to be ended by hand through
        // its pid.
        if (!p.startDetached(&pid)) {
            std::printf("fake_eagle not found at %s\n", qPrintable(fake));
            return 1;
        }
        kiv::graph::EagleWindowWait wait(pid, "Control Panel - EAGLE", 2000, 0);
        // The clock was started before the process, so start-up counts. The loop ends on any state
        // but Waiting, so a wait that timed out enters the mean as well.
        while (wait.tick(t.elapsed()) == kiv::graph::EagleWindowWait::State::Waiting)
            pump(2);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        sumStart += ms;
        worstStart = std::max(worstStart, ms);
        ::kill(pid_t(pid), SIGTERM);
        // Waits until the process is gone, so that two runs do not overlap.
        while (kiv::eaglehost::processAlive(pid))
            pump(5);
    }
    std::printf("start to window (fake_eagle, %d runs): mean %.0f ms, worst %.0f ms (limit 2000 ms title wait + start)\n",
                runs, sumStart / runs, worstStart);

    // Ignored close.
    {
        // Set before the start because the child gets its copy of the environment then.
        qputenv("FAKE_EAGLE_SCENARIO", "ignore:9");
        qint64 pid = 0;
        QProcess p;
        p.setProgram(fake);
        p.setArguments({dir.filePath("Pump.sch")});
        p.startDetached(&pid);
        QElapsedTimer t;
        t.start();
        kiv::graph::EagleWindowWait wait(pid, "Control Panel - EAGLE", 2000, 0);
        while (wait.tick(t.elapsed()) == kiv::graph::EagleWindowWait::State::Waiting)
            pump(2);
        // Read once the wait is over; the lambda below keeps its own copy.
        const int64_t window = wait.window();
        // The sequence knows neither pid nor window: one function tells it whether the process
        // lives, the other asks the window to close.
        kiv::graph::EagleCloseSequence close({[pid] { return kiv::eaglehost::processAlive(pid); },
                                              [window] { kiv::eaglehost::windowSystem().close(window); }});
        // Puts the clock back to 0 so that it agrees with start(0) and the ticks that follow. With
        // 20 ms between ticks, the end can be noticed about that much late.
        t.restart();
        close.start(0);
        while (close.tick(t.elapsed()) == kiv::graph::EagleCloseSequence::State::Running)
            pump(20);
        std::printf("ignored close given up after %lld ms (about 3400 ms expected), %s\n", (long long)t.elapsed(),
                    close.state() == kiv::graph::EagleCloseSequence::State::GaveUp ? "gave up" : "closed");
        ::kill(pid_t(pid), SIGTERM);
    }

    // Digest of 50 MB.
    {
        QFile f(dir.filePath("big.bin"));
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 50; ++i) {
            // Gives each of the 50 blocks of 1 MiB a different first byte; together they make
            // 52,428,800 bytes.
            block[0] = char(i);
            f.write(block);
        }
        // Closing writes out what QFile still buffers; without it the digest, which opens the file
        // by name, could miss the end.
        f.close();
        QElapsedTimer t;
        t.start();
        QString digest;
        Get_File_MD5(f.fileName(), digest);
        std::printf("MD5 of 50 MB: %lld ms (limit 2000 ms)\n", (long long)t.elapsed());
    }

    // Text files of 100,000 lines.
    {
        QStringList lines;
        // The umlauts make the comparison below cover the text encoding as well as the line count.
        for (int i = 0; i < 100000; ++i)
            lines << QStringLiteral("Zeile %1 mit Umlauten äöü und etwas Text").arg(i);
        const QString path = dir.filePath("lines.txt");
        QElapsedTimer t;
        t.start();
        Save_Textfile(path, &lines, 1);
        // restart returns the time since the start and sets the clock to 0, so reading is timed
        // from here.
        const qint64 saveMs = t.restart();
        QStringList back;
        Read_Textfile(path, back);
        const qint64 readMs = t.elapsed();
        // A difference between the lines read and written adds MISMATCH to the output; the exit
        // code stays 0.
        std::printf("100,000 lines: Save_Textfile %lld ms, Read_Textfile %lld ms (limit 1000 ms each)%s\n",
                    (long long)saveMs, (long long)readMs, back == lines ? "" : " MISMATCH");
    }
    return 0;
}
