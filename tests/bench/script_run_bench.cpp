// Script run figures: how late WAIT goes on against the driving tick (10 ms and 100 ms),
// and the time a CAN_READ tick takes to find its frame among 1,000 unrelated frames a
// second (10 per 10 ms tick).
#include "scripts/script_automaton.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <deque>

namespace {

QString gNoFile = QStringLiteral("bench.txt");

bool parse(const QString& script)
{
    QString name = gNoFile;
    QString text = script;
    QString err;
    int16_t silent = 1;
    int16_t fromS19 = 0;
    return Read_Script_File(name, silent, text, fromS19, err) == 0;
}

// Runs "WAIT ms" driven by a real timer of the interval; how much later than ms after its
// step began the run went on.
double waitLateness(QCoreApplication& app, int interval, int ms)
{
    parse(QStringLiteral("WAIT %1").arg(ms));
    Script_Automat_Start();
    QElapsedTimer t;
    t.start();
    double late = -1;
    bool waiting = false;
    QTimer timer;
    timer.setInterval(interval);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        Script_Automat();
        if (!waiting && gScript_State == 3) {
            waiting = true;   // the step began in this tick
            t.restart();
        }
        if (gScript_Step >= 1 && late < 0) {
            late = double(t.nsecsElapsed()) / 1e6 - ms;
            timer.stop();
            app.quit();
        }
    });
    timer.start();
    app.exec();
    return late;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gLngId = 1;
    ScriptRunPort port;
    std::deque<CAN_Message> queue;
    port.read = [&](CAN_Message& m) {
        if (queue.empty())
            return int32_t(32);
        m = queue.front();
        queue.pop_front();
        return int32_t(0);
    };
    port.exitProcess = [](int16_t) {};
    setScriptRunPort(port);

    for (int interval : {10, 100}) {
        double worst = 0;
        for (int i = 0; i < 5; ++i)
            worst = std::max(worst, waitLateness(app, interval, 250));
        std::printf("WAIT 250 with a %d ms tick: at most %.1f ms late (limit: one tick, %d ms)\n", interval, worst,
                    interval);
    }

    parse(QStringLiteral("CAN_READ 60000,7F0H,0,2,1,2"));
    Script_Automat_Start();
    Script_Automat();   // the read starts
    const int ticks = 1000;
    QElapsedTimer t;
    qint64 total = 0;
    for (int k = 0; k < ticks && gScript_State == 5; ++k) {
        for (int i = 0; i < 10; ++i) {
            CAN_Message m;
            m.ID = 0x100 + i;
            m.LEN = 8;
            queue.push_back(m);
        }
        if (k == ticks - 1) {
            CAN_Message m;
            m.ID = 0x7F0;
            m.LEN = 2;
            m.DATA[0] = 1;
            m.DATA[1] = 2;
            queue.push_back(m);
        }
        t.start();
        Script_Automat();
        total += t.nsecsElapsed();
    }
    std::printf("CAN_READ among 1,000 unrelated frames/s: %.1f us per 10 ms tick, frame found: %s, queue left %zu "
                "(limit: the tick drains the queue, well under 10 ms)\n",
                double(total) / ticks / 1e3, gScript_Step >= 1 ? "yes" : "no", queue.size());
    return 0;
}
