// The operator road's figures: cutting the scanner's characters into transmissions on a
// pseudo-terminal (gaps of 50 and 150 ms beside the 100 ms rule), one sticker scan with its
// two log look-ups on a real log store, and a badge to an opened production window.
#include "factorydb/store/station_info.h"
#include "production/login/frm_login.h"
#include "shell/records/production_globals.h"
#include "production/production_windows.h"
#include "production/scanner/scan_evaluation.h"
#include "production/scanner/scanner_link.h"
#include "production/station/production_station.h"
#include "production/window/frm_produktion.h"
#include "shell/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "sim/scanner/scanner_sim.h"
#include "tests/production/login_fixture.h"
#include "tests/production/scanner_pty.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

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
    QString scanOrderText() const override { return {}; }
    void scanSetOrderText(const QString&) override {}
    int16_t scanLoadOrder(const QString&, bool) override { return 0; }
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
    scanner::ScanEvaluation eval(view);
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir dir;
    std::printf("operator road bench\n");
    transmissions();
    evaluation(dir.path());
    BadgeRig().run();
    return 0;
}
