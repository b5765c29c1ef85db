// The operator road's figures: cutting the scanner's characters into transmissions on a
// pseudo-terminal (gaps of 50 and 150 ms beside the 100 ms rule), one sticker scan with its
// two log look-ups on a real log store, a badge to an opened production window, and one
// sales-order item on the demo station at 500 kbit/s on the paced bus from the start press
// to the item done, beside the floor of its flash's bus time and the fixed waits.
#include "factorydb/store/station_info.h"
#include "windows/production/login/frm_login.h"
#include "records/production_globals.h"
#include "production/production_windows.h"
#include "production/scanner/scan_evaluation.h"
#include "production/scanner/scanner_link.h"
#include "production/station/production_station.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "sim/scanner/scanner_sim.h"
#include "tests/production/login_fixture.h"
#include "tests/production/order_fakes.h"
#include "tests/production/scanner_pty.h"
#include "tests/demo/demo_station.h"
#include "kiv_test_paths.h"
#include "factorydb/factorydb_globals.h"
#include "production/login/login_globals.h"
#include "production/production_windows.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "windows/main/mdiform1.h"
#include "shell/settings/instance_slots.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/protect/protect.h"
#include "tests/common/all_state.h"
#include "tests/common/bench_figures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace kiv::production;

namespace {

void transmissions()
{
    kiv::sim::ScannerSim sim;
    if (!sim.isOpen()) {
        std::printf("  transmission splitting: skipped, no pseudo-terminal\n");
        return;
    }
    kivtest::production::bindScannerPty(8, sim.slavePath());
    for (int gap : {50, 150}) {
        scanner::ScannerLink link;
        QStringList got;
        QElapsedTimer sinceLast;
        double endMs = 0;
        link.evaluate = [&](const QString& t) {
            got << t;
            endMs = double(sinceLast.nsecsElapsed()) / 1e6;
        };
        link.open(8);
        const int rounds = 10;
        int transmissions = 0;
        double sum = 0;
        for (int i = 0; i < rounds; ++i) {
            got.clear();
            sim.sendBursts({"FA2612"}, 0);
            QTest::qWait(gap);
            sim.send("34\r");
            sinceLast.start();
            QTest::qWait(300);
            transmissions += int(got.size());
            sum += endMs;
        }
        std::printf("  bursts %3d ms apart: %.1f transmissions per scan (rule: %s), end %.1f ms after the last "
                    "character (rule 100 ms)\n",
                    gap, double(transmissions) / rounds, gap < 100 ? "1" : "2", sum / rounds);
    }
    kivtest::production::unbindScannerPty();
}

class NullView : public scanner::ScanView {
public:
    void scanLine(const QString&, int32_t, bool, bool) override {}
    QString scanPaneText() const override { return {}; }
    void scanClearTextAndGraphics() override {}
    int16_t scanQueryUnload() override { return 0; }
    void scanFocusProg() override {}
    bool scanBgCheck() const override { return true; }
    void scanResetIdle() override {}
    void scanRetriggerDelayed() override {}
    void scanAuthority() override {}
    void scanProcessEvents() override {}
    void scanRedisplay() override {}
    void scanPortSeen() override {}
};

void evaluation(const QString& folder)
{
    const QString log = folder + "/log.db";
    QStringList rows;
    for (int i = 0; i < 2000; ++i)
        rows << QStringLiteral("INSERT INTO \"Baugruppen\" (\"IDNR\", \"TNR\", \"ANR\", \"TestArt\") VALUES (%1, 'VA500000', "
                               "'VA26%2', 'Programmierung')")
                    .arg(1000 + i)
                    .arg(100000 + i % 50);
    if (!kivtest::production::runScript(log, kivtest::production::sourcePath("factorydb/schema/log_sqlite.sql"), rows)) {
        std::printf("  scan evaluation: log store not made\n");
        return;
    }
    gLogdatenbank_Path = "sqlite:" + log;
    NullView view;
    kivtest::orders::FakeView orderView;
    ArticleSelection articles(orderView);
    OrderIntake intake(orderView, articles);
    scanner::ScanEvaluation eval(view, intake);
    gVA.Teilenummer = "100200";
    gVA.VA_Artikelnummer = "VA500000";
    gVA.KIV_Codes = 0;
    const int n = 50;
    QElapsedTimer t;
    double worst = 0, sum = 0;
    for (int i = 0; i < n; ++i) {
        productionStation().gScanStep = 3;
        productionStation().gLastBaudChecked = 0;
        t.start();
        eval.Scanner_Evaluate(QStringLiteral("100200-%1\r").arg(1000 + i));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        sum += ms;
    }
    std::printf("  one sticker scan with its two log look-ups: %.2f ms mean, %.2f ms worst (target < 200 ms)\n", sum / n,
                worst);
}

class BadgeRig : public kivtest::production::LoginStores {
public:
    void TestBody() override {}
    void run()
    {
        SetUp();
        gAppPath = dir.path();
        kiv::wiring::wireProduction();
        makeEventStore();
        makeFactoryStore(200);
        makeOperators(standardOperators());
        ports.ports[8];
        double sum = 0, worst = 0;
        const int n = 5;
        for (int i = 0; i < n; ++i) {
            openLogin();
            QElapsedTimer t;
            t.start();
            ports.arrive(8, "@! 002 !@\r");
            frmProduktion* w = nullptr;
            while (t.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                w = frmProduktion_Instance();
                if (w && w->activatedOnce())
                    break;
            }
            const double ms = double(t.nsecsElapsed()) / 1e6;
            sum += ms;
            worst = std::max(worst, ms);
            frmProduktion_Unload();
            frmLogin_Unload();
        }
        std::printf("  badge to an opened production window: %.0f ms mean, %.0f ms worst (target < 1000 ms; "
                    "includes the 100 ms end of transmission)\n",
                    sum / n, worst);
        TearDown();
    }
};



bool sql(const QString& file, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& s : statements)
            ok = ok && q.exec(s);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

void waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
}

void demoItem()
{
    qputenv("KIV_DEMO_PACE", "1");
    kivtest::demo::Station station;
    qunsetenv("KIV_DEMO_PACE");
    if (!station.ok()) {
        std::printf("  demo item: the demo station did not start: %s\n", qPrintable(station.error()));
        return;
    }
    const QString folder = station.stationFolder();
    const QString share = folder + QStringLiteral("/share/");
    // the sales article's program runs at 500 kbit/s (baud 3)
    const bool stores =
        sql(share + QStringLiteral("Werksdaten/Werksdaten_CAN_Baugruppen/KIV_Moduldaten.mdb"),
            {QStringLiteral("UPDATE \"Verkaufsartikel\" SET \"Programm_Baudrate\" = 3 WHERE \"VA_Artikelnummer\" = 'VA500100'")}) &&
        sql(share + QStringLiteral("IDNr_TraceVerwaltung.mdb"),
            {QStringLiteral("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", \"Retest\", \"Pruefdatum\") "
                            "VALUES ('100100', 'FA250001', 'Manuell', 1005, 0, '2026-01-01T08:00:00')")});
    if (!stores) {
        std::printf("  demo item: the station's stores could not be changed\n");
        return;
    }
    // the first demo module unplugged, a tested one at 500 kbit/s in its place
    {
        QFile c(folder + QStringLiteral("/modules/1.control"));
        if (c.open(QIODevice::WriteOnly | QIODevice::Append))
            c.write("power off 0\n");
    }
    QProcess module;
    module.start(kivtest::binDir() + QStringLiteral("/kiv-modsim"),
                 {"--hub", station.hub(), "--serial", "1005", "--type", "3", "--part-number", "100100", "--drawing",
                  "1.123.456.01", "--hw-version", "A", "--order", "FA250001", "--sw-version", "0.9",
                  "--download-sw-version", "1.0", "--bl-baud", "3", "--app-baud", "3", "--name", "Demo-Modul 2"});
    waitUntil([&] { return module.canReadLine() && module.readLine().trimmed() == "ready"; }, 10000);

    kivtest::resetAllState();
    kiv::wiring::wireProgram();
    qputenv("XDG_CONFIG_HOME", station.config().toLocal8Bit());
    qputenv("KIV_CANHUB", station.hub().toLocal8Bit());
    kiv::shell::setProgramFilePath(station.program());
    kiv::instance::setLockFolder(station.folder());
    kiv::apislots::setOtherInstanceTest([] { return false; });
    kiv::protect::setKeyFilePath(station.folder() + QStringLiteral("/protect.key"));
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        // the operator restarts the module and says yes
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        const int kind = r.style & 7;
        a.button = kind == kiv::prompt::OkCancel || kind == kiv::prompt::OkOnly ? kiv::prompt::Ok : kiv::prompt::Yes;
        return a;
    });
    kiv::cmdline::parseArguments({QStringLiteral("PRODUKTION")});
    {
        MDIForm1 main;
        main.load();
        main.show();
        frmLogin* login = nullptr;
        waitUntil([&] { return (login = frmLogin_Instance()) != nullptr; }, 10000);
        auto* users = login ? login->findChild<QComboBox*>(QStringLiteral("cbUsers")) : nullptr;
        waitUntil([&] { return users && users->count() > 0; }, 10000);
        if (!users || users->count() == 0) {
            std::printf("  demo item: no login window with the demo operator\n");
            return;
        }
        login->findChild<QCheckBox*>(QStringLiteral("chManuallyLogin"))->setChecked(true);
        users->setCurrentIndex(0);
        login->findChild<QLineEdit*>(QStringLiteral("tbPassword"))->setText(station.password());
        login->findChild<QPushButton*>(QStringLiteral("cdLogin"))->click();
        frmProduktion* w = nullptr;
        waitUntil([&] { return (w = frmProduktion_Instance()) && w->activatedOnce(); }, 10000);
        if (!w) {
            std::printf("  demo item: the production window did not open\n");
            return;
        }
        w->findChild<QComboBox*>(QStringLiteral("cbAuftragNr"))->setEditText(QStringLiteral("VA260001"));
        w->findChild<QPushButton*>(QStringLiteral("cdOK"))->click();
        auto* start = w->findChild<QPushButton*>(QStringLiteral("cbProg"));
        waitUntil([&] { return start->isEnabled(); }, 10000);
        const QString done = QStringLiteral("Downloadvorgang erfolgreich beendet!");
        QElapsedTimer t;
        // where the time goes: each line of the log pane with the time it appeared
        std::vector<std::pair<qint64, QString>> timeline;
        int seenBlocks = 0;
        auto* paneEdit = w->logPane();
        const auto watch = QObject::connect(paneEdit, &QTextEdit::textChanged, [&] {
            const QStringList lines = paneEdit->toPlainText().split(QLatin1Char('\n'));
            if (lines.size() < seenBlocks)
                seenBlocks = 0;
            for (int i = std::max(0, seenBlocks - 1); i < lines.size(); ++i)
                if (i >= seenBlocks - 1 && !lines[i].trimmed().isEmpty() &&
                    (timeline.empty() || i >= seenBlocks || timeline.back().second != lines[i]))
                    timeline.emplace_back(t.elapsed(), lines[i]);
            seenBlocks = int(lines.size());
        });
        t.start();
        start->click();
        waitUntil([&] { return w->logPane()->toPlainText().contains(done); }, 60000);
        const double seconds = double(t.elapsed()) / 1000.0;
        const QString pane = w->logPane()->toPlainText();
        const bool ok = pane.contains(done);
        waitUntil([&] { return start->isEnabled(); }, 10000);
        const int size = 0x2100 - 0x1900;
        const double bus = kivtest::s1DownloadBusSeconds(size, 500000);
        // The fixed waits of this item's road: the start's relay wait (50 ms; the second one
        // only with a bootloader pin), each scan's 200 ms of listening (the empty one at the
        // factory rate, the one that finds the module, the rescan after the download), the
        // 150 ms end of a scan that found a module (twice) and the restart wait after the
        // download (1 s).
        const double waits = 0.05 + 3 * 0.2 + 2 * 0.15 + 1.0;
        const double floor = bus + waits;
        // The same waits on the sequencer's own 100 ms ticks: every state runs on a tick of its
        // own, a scan or a download is looked at on the first tick after it ended, a step that
        // outlasts the period is followed at once.
        auto next = [](double at) { return (std::floor(at / 0.1 + 1e-9) + 1) * 0.1; };
        // The CAN automaton runs one step per tick of its own 10 ms poll timer, which the
        // sequencer switches on when it starts a scan or the download: step 0 sends the scan on
        // the first poll tick; the listening ends on the 21st tick after it (its time must exceed
        // 200 ms); a scan without answer ends two ticks later (steps 2 and 5); one that finds a
        // module needs steps 2, 3 (address answer, module reads) and 4, then 16 ticks until the
        // end wait exceeds 150 ms: 41 poll ticks in all. The download sends its first block on
        // the sixth poll tick (steps 0 to 4, then the erase answer).
        const double poll = 0.01;
        auto scanEnd = [&](double start, bool found) {
            return start + poll + 21 * poll + (found ? 3 * poll + 16 * poll : 2 * poll);
        };
        auto model = [&](auto scan, auto download) {
            double at = next(0);                   // state 1
            at = next(at + 0.05);                  // state 2 starts the scan at the factory rate
            at = next(scan(at, false));            // state 3: nothing found, the scan at the article's rate
            at = next(scan(at, true));             // state 4: found
            at = next(at);                         // state 40
            at = next(at);                         // state 50 starts the download
            at = next(download(at));               // state 51: done
            at = next(at) + 1.0;                   // state 60 and its wait; state 15 at once: the rescan
            at = next(scan(at, true));             // state 16: found
            at = next(at);                         // state 61
            at = next(at);                         // state 71: the item is done
            return at;
        };
        const double ticked = model([](double at, bool found) { return at + 0.2 + (found ? 0.15 : 0.0); },
                                    [&](double at) { return at + bus; });
        const double polled = model(scanEnd, [&](double at) { return at + 6 * poll + bus; });
        const QString load = kivtest::loadAverage();
        const double limit = 1.5 * floor;
        std::printf("  one sales-order item on the demo station at 500 kbit/s (paced), start press to the item "
                    "done: %.2f s  (floor %.2f s = flash bus time %.3f s + fixed waits %.2f s; limit 1.5 x floor = "
                    "%.2f s)  %s%s; load average %s\n",
                    seconds, floor, bus, waits, limit, ok ? "done" : "NOT DONE",
                    seconds > limit ? "  ** SHORT OF LIMIT **" : "", qPrintable(load));
        std::printf("    the same waits on the sequencer's 100 ms ticks (12 steps, each on a tick of its own): %.2f s\n",
                    ticked);
        std::printf("    ... and the CAN automaton's steps on its 10 ms poll ticks (a scan that finds the module %.2f s, "
                    "one without answer %.2f s, the download's first block on the 6th poll tick): %.2f s; measured - "
                    "that: %.2f s\n",
                    scanEnd(0, true), scanEnd(0, false), polled, seconds - polled);
        std::printf("    the item ends at item done: a sales-order item prints no label (labels are printed by "
                    "the factory-data step's end and by the reprint button)\n");
        QObject::disconnect(watch);
        if (!ok)
            std::printf("%s\n", qPrintable(pane));
        std::printf("    the item's log lines as they appeared (ms after the start press):\n");
        for (const auto& [ms, line] : timeline)
            std::printf("    %6lld  %s\n", static_cast<long long>(ms), qPrintable(line.left(90)));
        frmProduktion_Unload();
        frmLogin_Unload();
        main.close();
    }
    QCoreApplication::processEvents();
    kiv::instance::closeMutex();
    kiv::prompt::clearScriptedHandler();
    kiv::apislots::setOtherInstanceTest({});
    kiv::instance::setLockFolder({});
    kiv::protect::setKeyFilePath({});
    kivtest::resetAllState();
    qunsetenv("KIV_CANHUB");
    module.terminate();
    module.waitForFinished(5000);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("KIV_BIN_DIR"))
        setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir dir;
    std::printf("operator road bench\n");
    transmissions();
    evaluation(dir.path());
    BadgeRig().run();
    demoItem();
    return 0;
}
