// Test stand-in for a program instance: takes its slot through Read_Config and frees it when
// told, or writes a run of keys into a settings file.
//   kiv-settings-standin slot <program folder> <lock folder>   prints "slot N"; frees it on stdin EOF
//   kiv-settings-standin write <ini file> <section> <key prefix> <count>
#include "shell/settings/instance_slots.h"
#include "platform/ini/ini_file.h"
#include "platform/instance_lock/instance_lock.h"
#include "shell/prompt/prompt.h"
#include "shell/main/wiring.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    kiv::prompt::setBatchPredicate([] { return true; });
    kiv::prompt::setBatchSink([](const QString&) {});
    if (args.size() == 4 && args[1] == QLatin1String("slot")) {
        gAppPath = args[2];
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kiv::instance::setLockFolder(args[3]);
        kiv::wiring::wireSettings(); // the baud table and the product list, as in the program
        Read_Config();
        std::printf("slot %d\n", int(gApiInstance));
        std::fflush(stdout);
        char buf[64];
        while (std::fgets(buf, sizeof buf, stdin)) {
        }
        const int rc = Release_Api_Exe_Slot();
        kiv::instance::closeMutex();
        return rc;
    }
    if (args.size() == 6 && args[1] == QLatin1String("write")) {
        const int count = args[5].toInt();
        for (int i = 0; i < count; ++i)
            if (!kiv::ini::writeKey(args[2], args[3], args[4] + QString::number(i), QString::number(i)).ok)
                return 1;
        return 0;
    }
    std::fprintf(stderr, "usage: kiv-settings-standin slot <folder> <lock folder> | write <ini> <section> <prefix> <count>\n");
    return 2;
}
