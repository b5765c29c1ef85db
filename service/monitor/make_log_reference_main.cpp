// Build tool: writes the reference log database CAN_TRACE_Auswertung_Structure.mdb into the
// data folder given on the command line.
#include "service/monitor/monitor_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_log_reference <data folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    QString error;
    if (!kiv::monitor::makeLogReference(folder + u'/' + QString::fromLatin1(kiv::monitor::kLogReferenceName), error)) {
        std::fprintf(stderr, "%s: %s\n", kiv::monitor::kLogReferenceName, qPrintable(error));
        return 1;
    }
    return 0;
}
