// The production bridge against a recording stand-in of the production window.
#include "flasher/download/download_globals.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_view.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/station/production_station.h"
#include "tests/production/production_fixture.h"
#include "tests/common/all_state.h"
#include "shell/settings/settings_production.h"

namespace {

using kivtest::production::ProductionStores;

struct Line {
    QString text;
    int32_t colour;
    bool bold;
    int16_t size;
    bool clear;
};

// Implements the window interface without a window. Actions are noted in calls and lines, single
// values in fields, and the two checks answer with pieces and labelStatus, which a test sets
// beforehand. Start values such as -1 for the remaining time and 99 for the idle minutes let a
// test tell an untouched field from one the bridge has set.
class FakeView : public kiv::production::ProductionView {
public:
    void produktion_richtext(const QString& t, int32_t c, bool b, int16_t s, bool cl) override { lines.push_back({t, c, b, s, cl}); }
    void Clear_Text_And_Graphics() override { calls << "clear"; }
    void selectMode(int16_t m) override { calls << QString("mode%1").arg(m); }
    void setProgress(int v) override { progress = v; }
    int progressMaximum() const override { return 100; }
    void startRemainingTime(double s) override { remaining = s; }
    void setCanPollEnabled(bool e) override { calls << (e ? "poll on" : "poll off"); }
    void setProgCaption(const QString& c) override { caption = c; }
    QString editPath() const override { return path; }
    bool flashActiveChecked() const override { return flash; }
    void setProgramTimerInterval(int ms) override { interval = ms; }
    void stopRunTimers() override { calls << "stop timers"; }
    void setAuthorityMode(bool a, bool b) override { calls << QString("authority %1 %2").arg(a).arg(b); }
    void setIdleMinutes(int16_t m) override { idle = m; }
    void showResult(bool s) override { calls << (s ? "YES" : "NO"); }
    void redisplayArticle() override { calls << "display"; }
    int16_t checkStueckzahl() override { return pieces; }
    int16_t checkLabelCount(QString&) override { return labelStatus; }
    // Keeps the list in the window's place: the last slot is a free 0 that takes the serial
    // number, and a new 0 follows. [1, 2, 0] with serial 9999 becomes [1, 2, 9999, 0]. The list
    // must hold at least that free slot, because back() on an empty vector is undefined.
    void updateProgrammedModules(int32_t serial) override
    {
        calls << QString("programmed %1").arg(serial);
        auto& l = productionStation().gProgrammedList;
        l.back() = serial;
        l.push_back(0);
    }
    void scannerTrigger(bool on) override { calls << (on ? "trigger on" : "trigger off"); }
    void screenshot() override { calls << "screenshot"; }
    void processEvents() override {}

    std::vector<Line> lines;
    QStringList calls;
    int progress = -1;
    double remaining = -1;
    QString caption;
    QString path;
    bool flash = false;
    int interval = 0;
    int16_t idle = 99;
    int16_t pieces = 0;
    int16_t labelStatus = 0;
};

// Registers the recording view for one test. The view is a member of the fixture, so TearDown has
// to unregister it before the object goes, or the bridge would keep a dangling pointer.
class Bridge : public ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        kiv::production::setProductionView(&view);
    }
    void TearDown() override
    {
        kiv::production::setProductionView(nullptr);
        ProductionStores::TearDown();
    }
    void log(const QString& text, int32_t colour, bool bold, int size = 9, bool clear = false)
    {
        // Bold is handed to the bridge as -1 for true and 0 for false.
        int16_t b = bold ? -1 : 0;
        QVariant s(size), c(clear);
        Production_Ext_Log(text, colour, b, s, c);
    }
    FakeView view;
};

TEST_F(Bridge, EveryLineGoesToTheRunLogBoldRedOnesAlsoToTheErrorText)
{
    log("red\r\n", 255, false);
    log("bold red\r\n", 255, true, 12, true);
    log("bold blue\r\n", 16711680, true);
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[1].size, 12);
    EXPECT_TRUE(view.lines[1].clear);
    EXPECT_EQ(productionStation().gProdLogText, "red\r\nbold red\r\nbold blue\r\n");
    // Of the three lines, the one that is both bold and red is kept as an error, with one more
    // line break; plain red and bold blue stay out.
    EXPECT_EQ(productionStation().gProdErrText, "bold red\r\n\r\n");
}

TEST_F(Bridge, WithoutAWindowLinesAreKeptForThePane)
{
    kiv::production::setProductionView(nullptr);
    produktion_richtext_extern("Error - Daten senden: 0x20", 255);
    ASSERT_EQ(kivtest::paneLines().size(), 1u);
    EXPECT_EQ(kivtest::paneLines()[0].second, 255);
}

struct PowerCase {
    const char* name;
    int16_t progBox;
    int16_t mode;
    int16_t hwbl;
    const char* prompt;
    int answer;       // prompt button
    int16_t result;
    int16_t ranMode;  // -1 none
};
// Lets GoogleTest print the case name instead of the raw bytes of the struct.
void PrintTo(const PowerCase& c, std::ostream* os) { *os << c.name; }
class PowerAction : public Bridge, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerAction, AsksOrSwitchesTheRelayMatrix)
{
    const auto& c = GetParam();
    gProductionProgBoxActive = c.progBox;
    int16_t ran = -1;
    ProductionDevicesPort p;
    // Stands in for the relay matrix: it notes the mode it was given and reports success with 0.
    // ran stays -1 when it is not called.
    p.relayMatrixMode = [&](int16_t mode, int16_t, QString&) {
        ran = mode;
        return int16_t(0);
    };
    setProductionDevicesPort(p);
    answers = {c.answer};
    QString err;
    EXPECT_EQ(Production_Ext_Power_Action(c.mode, c.hwbl, QString::fromUtf8(c.prompt), err, 5), c.result);
    EXPECT_EQ(ran, c.ranMode);
    if (c.result == 6)
        EXPECT_EQ(err, "Benutzerabbruch");
    // A box needs both a missing programming box and a text to show; boxRestartHwbl passes the
    // text "x" and still opens none.
    EXPECT_EQ(boxes().size(), c.progBox == 0 && *c.prompt ? 1u : 0u);
}
// With a programming box the relay matrix does the switching, and hwbl raises the mode by 1, from
// 3 to 4 and from 0 to 1. Without the box the operator gets the prompt, and Cancel gives 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerAction,
    ::testing::Values(PowerCase{"noBoxNoPrompt", 0, 3, 0, "", 0, 0, -1},
                      PowerCase{"noBoxOk", 0, 3, 0, "Modul aus- und einschalten!", kiv::prompt::Ok, 0, -1},
                      PowerCase{"noBoxCancel", 0, 3, 0, "Modul aus- und einschalten!", kiv::prompt::Cancel, 6, -1},
                      PowerCase{"boxRestartHwbl", 1, 3, 1, "x", 0, 0, 4},
                      PowerCase{"boxConnectHwbl", 1, 0, 1, "", 0, 0, 1},
                      PowerCase{"boxRestart", 1, 3, 0, "", 0, 0, 3}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Bridge, RemainingTimeFromTheDownloadProgress)
{
    // 25 of 100 steps took 8000 ms, 320 ms each; the 75 left need 24000 ms.
    EXPECT_DOUBLE_EQ(kiv::production::remainingSeconds(100, 25, 8000), 24.0);
    gFlashProgress = 25;
    Production_Ext_Restzeit_Start(8000);
    EXPECT_DOUBLE_EQ(view.remaining, 24.0);
}

TEST_F(Bridge, RunStartLocksTheWindowAndNotesAChangedS19File)
{
    gFA_Mode = 0;
    gUser.Name = "Eva Muster";
    gVA.Programmcode_Pfad = "/srv/s19";
    gVA.Programmcode_Name = "a.s19";
    gVA.Programm_Disable = 0;
    // The path in the editor names b.s19 while the article holds a.s19, and the start has to note
    // that.
    view.path = "/srv/s19\\b.s19";
    productionStation().gScannerActive = 1;
    QString err;
    EXPECT_EQ(Production_Ext_Automat_Start(100, err), 0);
    EXPECT_EQ(view.caption, "Programmierung stoppen");
    EXPECT_EQ(view.interval, 100);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_TRUE(view.lines[0].text.startsWith("Hinweis: Wenn Sie"));
    EXPECT_TRUE(view.calls.contains("trigger off"));
    EXPECT_TRUE(view.calls.contains("authority 1 0"));
    EXPECT_EQ(gProductionEditor, "EVA MUSTER");
    EXPECT_EQ(gVA.Editor, "EVA MUSTER");
    EXPECT_EQ(view.idle, 0);

    view.lines.clear();
    // Now the path agrees with the article and the flash box is ticked, and no note may come.
    view.path = "/srv/s19\\a.s19";
    view.flash = true;
    EXPECT_EQ(Production_Ext_Automat_Start(100, err), 0);
    EXPECT_TRUE(view.lines.empty());
    gFA_Mode = 1;
    view.labelStatus = 6;
    EXPECT_EQ(Production_Ext_Automat_Start(100, err), 6);
    EXPECT_EQ(view.caption, "Werksdaten schreiben STOP");
}

struct EndCase {
    const char* name;
    int16_t fa;
    int programmedBefore;
    int16_t pieces;
    int16_t traceCodes;
    int16_t success;
    int16_t scanStep;
    bool blueLine;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
class ItemEnd : public Bridge, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ItemEnd, ReArmsTheScannerAsTheOrderNeeds)
{
    const auto& c = GetParam();
    makeEventStore();
    auto& st = productionStation();
    gFA_Mode = c.fa;
    gFA.Trace_Codes = c.traceCodes;
    st.gScannerActive = 1;
    st.gScanStep = 5;
    // One slot more than the modules already done, for the free 0 at the end that
    // updateProgrammedModules fills.
    st.gProgrammedList.assign(size_t(c.programmedBefore) + 1, 0);
    for (int i = 0; i < c.programmedBefore; ++i)
        st.gProgrammedList[size_t(i)] = i + 1;
    view.pieces = c.pieces;
    gVA.Modul_Seriennummer = 9999;
    Production_Ext_Automat_End(c.success);
    EXPECT_EQ(st.gScanStep, c.scanStep);
    const bool blue = std::any_of(view.lines.begin(), view.lines.end(), [](const Line& l) {
        return l.colour == 16711680 && l.text.startsWith("Nach jeweils 100 Baugruppen");
    });
    EXPECT_EQ(blue, c.blueLine);
    EXPECT_TRUE(view.calls.contains("trigger on"));
    EXPECT_TRUE(view.calls.contains(c.success == 1 ? "YES" : "NO"));
    EXPECT_EQ(view.caption, c.fa ? "Werksdaten schreiben" : "Programmierung starten");
    // the state row always, the order row only for a completed order
    const auto logs = events("SELECT log_type FROM pc_logs");
    EXPECT_EQ(logs.size(), c.pieces == 7 && c.success == 1 ? 1u : 0u);
    const auto state = events("SELECT prog_state FROM pc_states");
    ASSERT_EQ(state.size(), 1u);
    // State 4 marks the completed order, which takes both the answer 7 from the piece check and a
    // success; otherwise it is 5.
    EXPECT_EQ(state[0][0].toInt(), c.pieces == 7 && c.success == 1 ? 4 : 5);
    // Back at step 1 the trace code list has one entry more than the order has codes: 2 codes give
    // 3.
    if (c.fa == 1 && c.scanStep == 1)
        EXPECT_EQ(gFA.Trace_Code_List.size(), size_t(c.traceCodes) + 1);
}
// 99 modules before this one make it the 100th: the scan step goes to 2 and the blue line appears,
// as it does at 200. A completed order takes precedence and leaves the step at 5. The failed case
// starts with 100 modules in the list, so a round count without a success must not trigger the
// step. In FA mode, trace codes and a success together lead to step 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemEnd,
    ::testing::Values(EndCase{"va99th", 0, 98, 0, 0, 1, 5, false}, EndCase{"va100th", 0, 99, 0, 0, 1, 2, true},
                      EndCase{"va200th", 0, 199, 0, 0, 1, 2, true},
                      EndCase{"va100thCompletesOrder", 0, 99, 7, 0, 1, 5, false},
                      EndCase{"va100thFailed", 0, 100, 0, 0, 0, 5, false},
                      EndCase{"faTraceCodes", 1, 0, 0, 2, 1, 1, false},
                      EndCase{"faNoTraceCodes", 1, 0, 0, 0, 1, 5, false},
                      EndCase{"faFailed", 1, 0, 0, 2, 0, 5, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Bridge, SelectModeTakesOnlyTheTwoModes)
{
    Production_Ext_Select_Mode(1);
    Production_Ext_Select_Mode(2);
    Production_Ext_Select_Mode(-1);
    // 2 and -1 leave no call behind, not even one with a default mode.
    EXPECT_EQ(view.calls, QStringList{"mode1"});
}

TEST_F(Bridge, APrinterPortNotOpenAndNoRelayMatrixAreReported)
{
    QString err;
    gProductionDruckerType = 0;   // the station's label printer on a COM port
    EXPECT_EQ(Production_Ext_Printer_Check(err), 6);
    EXPECT_EQ(err, "COM-Port nicht geöffnet!");
    // Emptied so that the last check cannot pass on the text left by the printer check.
    err.clear();
    EXPECT_EQ(Production_Ext_RelaisMatrix_Init(err), 3);
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
