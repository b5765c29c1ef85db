// The label printer against its simulator: the serial status check on a pseudo-terminal
// beside its 500 ms bound, the network check beside its 200 ms quiet floor, the give-up of a
// connect to a name that does not resolve beside about one second, and a two-type label job.
// Prints each figure beside its target.
#include "platform/serial/serial_port.h"
#include "production/printer/label_printer.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "sim/printer/label_printer_sim.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using kiv::production::LabelPrinter;

namespace {

// Both values are in milliseconds and come from one series of runs in measure().
struct Figures {
    double median = 0, worst = 0;
};

// Times each run on its own, sorts the times and takes the figures from the sorted list. The
// number of runs must be at least 1, because the median and the worst are read from the list
// without a check for an empty one.
template <typename F>
Figures measure(int runs, F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // After the ascending sort the last entry is the slowest run. With an even count the upper of
    // the two middle values is taken: 20 runs give index 10, the eleventh smallest; 3 runs give
    // index 1; a single run gives the same value for both.
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that line. A value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::sim::SerialPrinterSim serialSim;
    kiv::sim::TcpPrinterSim tcpSim;
    if (!serialSim.isValid() || !tcpSim.isListening()) {
        std::printf("printer simulator could not start\n");
        return 1;
    }
    const QString path = serialSim.slavePath();
    // Maps the key COM3 to the simulator's pseudo-terminal and gives every other key its default.
    // The function holds path by reference, so path has to live as long as the port is in use,
    // here to the end of main.
    kiv::serial::setSerialSettingsPort({[&](const QString& key, const QString& def) {
        return key == QLatin1String("COM3") ? path : def;
    }});
    const quint16 port = tcpSim.port();
    // Every host name resolves to an empty address list, so the give-up measured at the end does
    // not depend on the name service of the machine.
    kiv::production::setHostResolverPort({[](const QString&, const QStringList&) { return QStringList(); }});
    gAppPath = QDir::tempPath();
    gIniFileName = QStringLiteral("kiv_label_printer_bench.ini");
    // The simulator's port is known only at run time, so it has to be in the settings before the
    // network interface is initialised.
    INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(port));

    LabelPrinter printer;
    // The number goes with the COM3 key that the settings function above answers.
    printer.setComPort(3);
    // Starts at a failure value, so an initialisation that leaves status untouched is reported as
    // a failed probe.
    int16_t status = -1;
    printer.Init_COM_Interface_Drucker(status);
    if (status != 0) {
        std::printf("serial probe failed: %d\n", status);
        return 1;
    }
    const Figures serial = measure(20, [&] {
        QString err;
        printer.Produktion_Printer_COM_Label_Check(err, status);
    });
    std::printf("serial status check: median %.1f ms, worst %.1f ms (bound 500 ms)\n", serial.median, serial.worst);

    printer.Init_TCP_Interface_Drucker(QStringLiteral("127.0.0.1"), status);
    if (status != 0) {
        std::printf("network probe failed: %d\n", status);
        return 1;
    }
    // Ten runs are enough here: with a quiet floor of 200 ms per check the series already takes at
    // least 2 s.
    const Figures net = measure(10, [&] {
        QString err;
        printer.Produktion_Printer_TCP_Label_Check(err, status);
    });
    std::printf("network status check: median %.1f ms, worst %.1f ms (floor 200 ms quiet time)\n", net.median,
                net.worst);

    gProductionDruckerType = 1;
    // Each run starts with an empty job, so all 20 time the same 40 lines. Building the lines is
    // part of the measured time.
    const Figures job = measure(20, [&] {
        printer.clearJob();
        for (int i = 0; i < 40; ++i)
            printer.Join_Label_Commands(QStringLiteral("^FO50,%1^A0N,30,30^FDzeile %1^FS").arg(i));
        printer.Produktion_Label_Druckbefehl(2, status);
    });
    std::printf("label job of 2 x 40 lines over TCP: median %.1f ms, worst %.1f ms (no bound; ends with the printer's "
                "status answer)\n",
                job.median, job.worst);

    // a printer that keeps sending after the status query
    tcpSim.model().setReply(kiv::sim::LabelPrinterModel::Reply::KeepTalking);
    const Figures talking = measure(3, [&] {
        QString err;
        printer.Produktion_Printer_TCP_Label_Check(err, status);
    });
    std::printf("network status check against a printer that keeps sending: median %.1f ms, worst %.1f ms (bound %d ms)\n",
                talking.median, talking.worst, LabelPrinter::kSocketReplyBoundMs);
    // The simulator lives to the end of main and keeps its reply mode, so the normal one is put
    // back after this series.
    tcpSim.model().setReply(kiv::sim::LabelPrinterModel::Reply::Normal);

    // a printer that answered the probe and then reads nothing
    {
        // A simulator and a printer of their own keep the stopped reading away from tcpSim and
        // from the printer used above; both end with this block.
        kiv::sim::TcpPrinterSim deaf;
        // Has to come before the initialisation of p, which would otherwise be pointed at the
        // first simulator's port. The old port is written back at the end of the block.
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(deaf.port()));
        LabelPrinter p;
        p.Init_TCP_Interface_Drucker(QStringLiteral("127.0.0.1"), status);
        deaf.setStopReadingAfterQueries(1);
        // One run, so median and worst are the same and the median alone is printed. Afterwards
        // status holds the outcome of that job and is printed beside the time.
        const Figures notTaken = measure(1, [&] {
            p.clearJob();
            for (int i = 0; i < 40; ++i)
                p.Join_Label_Commands(QStringLiteral("^FO50,%1^A0N,30,30^FDzeile %1^FS").arg(i));
            p.Produktion_Label_Druckbefehl(1, status);
        });
        std::printf("label job a printer does not read: %.0f ms, status %d (time-out %d ms)\n", notTaken.median,
                    status, LabelPrinter::kJobTakenMs);
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(port));
    }

    printer.closeSocket();
    const Figures giveUp = measure(3, [&] { printer.Init_TCP_Interface_Drucker(QStringLiteral("no-such-printer"), status); });
    std::printf("connect give-up for a name without address: median %.0f ms (about 1000 ms)\n", giveUp.median);
    return 0;
}
