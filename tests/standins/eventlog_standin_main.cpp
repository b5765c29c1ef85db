// Writes production events from a process of its own, as one station on the share does:
//   kiv-eventlog-standin <share folder> <computer name> <events>
// Each event is one Production_Log_DB_Status call with an event row titled "Ereignis <n>".
// Exit code 0 when every call returned 0, else 1; each failed call goes to standard error.
#include "factorydb/store/station_info.h"
#include "production/production_log.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "usage: kiv-eventlog-standin <share folder> <computer name> <events>\n");
        return 2;
    }
    kiv::prompt::setBatchPredicate([] { return true; });
    gProductionShare_Path = a[1];
    kiv::factorydb::store::setStation(kiv::factorydb::store::StationInfo{a[2], QStringLiteral("standin"), QString()});
    int failed = 0;
    for (int i = 0; i < a[3].toInt(); ++i) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 3, 21, QString());
        rec.log_title = QStringLiteral("Ereignis %1").arg(i);
        int16_t row = -1, silent = -1;
        const int status = Production_Log_DB_Status(rec, row, silent).toInt();
        if (status != 0) {
            ++failed;
            std::fprintf(stderr, "event %d: status %d\n", i, status);
        }
    }
    return failed == 0 ? 0 : 1;
}
