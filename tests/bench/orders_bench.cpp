// The order look-up against PostgreSQL (order cache and ERP, when tools/with_test_postgres.sh
// runs it): a cache hit with its connect, an outdated order synchronised with the ERP, and
// the fallback with the cache port closed. Prints each figure beside its target.
#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/scoped_connection.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <cstdio>

namespace st = kiv::factorydb::store;
namespace ord = kiv::factorydb::orders;

namespace {

QStringList statements(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString body;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (!line.trimmed().startsWith("--"))
            body += line + '\n';
    QStringList out;
    for (const QString& s : body.split(';'))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

bool run(const QString& setting, const QStringList& sql, const QVariantList& binds = {})
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen()) {
        std::printf("  store did not open: %s\n", qPrintable(c.error()));
        return false;
    }
    for (const QString& s : sql)
        if (!c.exec(s, binds).ok) {
            std::printf("  failed: %s\n", qPrintable(s.left(60)));
            return false;
        }
    return true;
}

template <class Before, class F>
double bestMs(Before before, F f, int runs = 7)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    const QString port = qEnvironmentVariable("KIV_TEST_PG_PORT");
    if (port.isEmpty()) {
        std::printf("order look-up: not measured (no test server; run through tools/with_test_postgres.sh)\n");
        return 0;
    }
    const QString user = qEnvironmentVariable("KIV_TEST_PG_USER");
    const QString pw = qEnvironmentVariable("KIV_TEST_PG_PASSWORD");
    const auto conn = [&](const QString& db) {
        return QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;").arg(port, db, user);
    };
    const QString src = QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString schema = "bench_" + pid, erpDb = "erp_bench_" + pid;
    const QString cache = conn("kiv") + "Pwd=" + pw + ";ConnSettings=SET search_path TO " + schema + ";";
    const QString erp = conn(erpDb) + "Pwd=" + pw + ";";
    if (!run(conn("kiv") + "Pwd=" + pw + ";", {"CREATE SCHEMA " + schema}) || !run(cache, statements(src + "order_cache_postgresql.sql")) ||
        !run(conn("erp") + "Pwd=" + pw + ";", {"CREATE DATABASE " + erpDb}) ||
        !run(erp, QStringList{"CREATE SCHEMA infor"} + statements(src + "erp_postgresql.sql")) ||
        !run(erp, {"INSERT INTO infor.reldb (mnr, anr, meng_3, meng_4, komm, ktxt, saext) VALUES "
                   "('100200', 'A1', 5, 5, 'K', 'T', 'H')",
                   "INSERT INTO infor.relab (utnr, mnr, ktxt) VALUES ('100200', 'AP-10', NULL), ('100200', 'KL-1', '123456-A')"}))
        return 1;
    gSqlServerKiv = cache;
    gErpStore = conn(erpDb);
    gErpPassword = pw;
    gErpWorkPlanMaterial1 = "AP-10";
    gErpPlateMaterial = "KL-1";
    ord::OrderLookupEnv env = ord::defaultOrderLookupEnv();
    QDateTime now = QDateTime::currentDateTime();
    env.now = [&] { return now; };
    AUFTRAG_STR a;
    QString err;
    const auto lookUp = [&] {
        a = AUFTRAG_STR{};
        a.ANR = "A1";
        ord::lookUpOrder(a, env, err);
    };
    lookUp();  // inserts the row
    const double hit = bestMs([] {}, lookUp);
    std::printf("cache hit with connect:        %8.1f ms (target <= 100 ms) ok=%d\n", hit, a.Auftrag_OK);
    const double sync = bestMs([&] { now = now.addSecs(600); }, lookUp);
    std::printf("outdated order synced via ERP: %8.1f ms (target <= 300 ms) ok=%d\n", sync, a.Auftrag_OK);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    gSqlServerKiv = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=kiv;Uid=u;").arg(closed);
    const double fallback = bestMs([] {}, lookUp, 3);
    std::printf("fallback, cache port closed:   %8.1f ms (target <= login time-out 5000 ms + one ERP read)\n", fallback);
    run(conn("kiv") + "Pwd=" + pw + ";", {"DROP SCHEMA " + schema + " CASCADE"});
    run(conn("erp") + "Pwd=" + pw + ";", {"DROP DATABASE " + erpDb + " WITH (FORCE)"});
    return 0;
}
