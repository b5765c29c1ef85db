// Logs test runs of one module from a process of its own, for the tests of concurrent
// stations: kiv-logrun-standin <central log setting> <key> <serial number> <runs>.
// Exit code 0 when every run was logged, else 1 (the error on standard error).
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/store/store_spec.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5) {
        std::fprintf(stderr, "usage: kiv-logrun-standin <log setting> <key> <serial> <runs>\n");
        return 2;
    }
    kiv::prompt::setBatchPredicate([] { return true; });
    gLogdatenbank_Path = a[1];
    gErrorHandlersOn = true;
    for (int i = 0; i < a[4].toInt(); ++i) {
        WERKSDATEN_STR rec;
        rec.Teilenummer = a[2];
        rec.Fertigungsauftrag = QStringLiteral("FA1");
        rec.Seriennummer = a[3].toInt();
        rec.Trace_Code_List = {-98};
        QString err;
        if (DB_ADO_Save_Logdaten(0, rec, a[2], err) != 0) {
            std::fprintf(stderr, "run %d: %s\n", i, qPrintable(kiv::factorydb::store::maskSecrets(err)));
            return 1;
        }
    }
    return 0;
}
