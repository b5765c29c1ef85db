// Logs runs from a process of its own, for the tests of concurrent stations:
//   kiv-logrun-standin <central log setting> <key> <serial number> <runs>
//     logs test runs of one module; exit code 0 when every run was logged, else 1;
//   kiv-logrun-standin prog <central log setting> <order prefix> <orders> <first serial>
//     logs one programming run into each order <prefix>0, <prefix>1, ... of 1 module, a new
//     module each, flashed with the program "p<first serial>.s19"; prints per order one line: the result, and the error text when not 0.
//     Exit code 0 when every result was 0 or 4 (order complete), else 1.
// The error goes to standard error.
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/store/store_spec.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int programmingRuns(const QStringList& a)
{
    const int orders = a[4].toInt();
    for (int k = 0; k < orders; ++k) {
        VERKAUFSARTIKEL_STR rec;
        rec.VA_Artikelnummer = QStringLiteral("VA-STANDIN");
        rec.Teilenummer = QStringLiteral("4711");
        rec.Bootloader_ID = QStringLiteral("1FFFFFF0");
        // a program of this station's own: its software set differs from the other's
        rec.Programmcode_Name = QStringLiteral("p%1.s19").arg(a[5]);
        rec.Modul_Seriennummer = a[5].toInt() + k;
        rec.KIV_Codes = 0;
        rec.KIV_Code_List = {KIV_CODE_STR{}};
        rec.Auftrag.ANR = a[3] + QString::number(k);
        rec.Auftrag.MENG = 1;
        QString err;
        const int16_t r = DB_ADO_Save_Logdaten_Produktion(0, rec, rec.VA_Artikelnummer, err);
        const QString masked = kiv::factorydb::store::maskSecrets(err);
        std::printf("%d%s\n", int(r), r == 0 ? "" : qPrintable(QLatin1Char(' ') + masked));
        std::fflush(stdout);
        if (r != 0 && r != kLogOrderComplete) {
            std::fprintf(stderr, "order %d: %s\n", k, qPrintable(masked));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool prog = a.size() == 6 && a[1] == QLatin1String("prog");
    if (a.size() != 5 && !prog) {
        std::fprintf(stderr, "usage: kiv-logrun-standin <log setting> <key> <serial> <runs>\n"
                             "       kiv-logrun-standin prog <log setting> <order prefix> <orders> <first serial>\n");
        return 2;
    }
    kiv::prompt::setBatchPredicate([] { return true; });
    gLogdatenbank_Path = a[prog ? 2 : 1];
    gErrorHandlersOn = true;
    if (prog)
        return programmingRuns(a);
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
