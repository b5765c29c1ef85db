// Test stand-in for a program instance: takes its slot through Read_Config and frees it when
// told, or writes a run of keys into a settings file.
//   kiv-settings-standin slot <program folder> <lock folder>   prints "slot N"; frees it on stdin EOF
//   kiv-settings-standin write <ini file> <section> <key prefix> <count>
//   kiv-settings-standin probe <lock folder> <name> <count>   holds the mutex, prints "held", then
//       waits for a line on stdin, asks count times whether another instance runs and prints
//       "missed N" (answers "no")
#include "shell/settings/instance_slots.h"
#include "shell/settings/slot_flags.h"
#include "platform/ini/ini_file.h"
#include "platform/instance_lock/instance_lock.h"
#include "shell/prompt/prompt.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_read.h"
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
    if (args.size() == 5 && args[1] == QLatin1String("probe")) {
        kiv::instance::setLockFolder(args[2]);
        if (!kiv::instance::createMutex(args[3]))
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        char go[16];
        if (!std::fgets(go, sizeof go, stdin))
            return 1;
        int missed = 0;
        for (int i = 0, n = args[4].toInt(); i < n; ++i)
            missed += kiv::instance::otherInstanceRunning(args[3]) ? 0 : 1;
        std::printf("missed %d\n", missed);
        std::fflush(stdout);
        kiv::instance::closeMutex();
        return 0;
    }
    std::fprintf(stderr, "usage: kiv-settings-standin slot <folder> <lock folder> | write <ini> <section> <prefix> <count> | probe <lock folder> <name> <count>\n");
    return 2;
}
