// The module search on a private virtual bus with simulated modules, through a small
// stand-in for the system window: baud rows switch the adapter, the identifier editor is
// data, the scan button starts the real scan and the poll timer ticks the automaton.
#include "tests/flasher/module_search_fixture.h"

namespace {

TEST_F(ModuleSearchTest, ModuleOnTheCommonIdentifierIsFoundInTheFirstSweepAtItsRate)
{
    start({moduleAt(4)});   // 250k, 1FFFFFF0h
    moduleSearch().setTimeScale(100);   // the full answer window: a loaded machine answers late
    ASSERT_TRUE(run());

    const QStringList prompts = promptTexts();
    // The report is the one prompt: a module found in the first sweep needs no power cycle.
    ASSERT_EQ(prompts.size(), 1) << prompts.join(" | ").toStdString();
    EXPECT_EQ(prompts[0], foundReport("250k", "1FFFFFFX"));
    EXPECT_EQ(kivtest::promptHistory()[0].style, kiv::prompt::Information);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Search_Modul_Routine");

    const QString& log = window->log;
    // The sweep begins with the window's own rate, 125k, then tries 250k, where the module
    // answers; 500k is therefore not reached.
    EXPECT_TRUE(log.startsWith(headingOf(1815) + text(1804) + "125k\r\n" + text(1804) + "250k\r\n" + headingOf(1816)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(text(1804) + "500k"));
    EXPECT_TRUE(log.endsWith(text(1814) + "\r\n"));
    EXPECT_EQ(window->scans, 1);

    // The found rate and identifier stay.
    EXPECT_EQ(window->row, kRow250k);
    EXPECT_EQ(gPeakBaudRate, codeOfRow(kRow250k));
    EXPECT_EQ(window->idText(), "1FFFFFFX");
    EXPECT_EQ(moduleSearch().foundFlag(), 1);
    EXPECT_EQ(gModuleSearchActive, 0);
    EXPECT_TRUE(window->poll.isActive());
    EXPECT_FALSE(window->searchTimer.isActive());
    // Mode 0 goes out when the search starts and -1 when it ends.
    EXPECT_EQ(window->buttons, (std::vector<int16_t>{0, -1}));
}

struct LockCase {
    const char* name;
    uint32_t blId;
    bool ext;
    int nibble;
    bool unlock;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class ModuleSearchLock : public ModuleSearchTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ModuleSearchLock, LockedModuleIsAskedForBeforeItsScan)
{
    const LockCase& c = GetParam();
    kiv::sim::ModuleConfig m = moduleAt(5, c.blId, c.ext, c.nibble);
    m.locked = true;
    unlock = c.unlock;
    start({m});
    ASSERT_TRUE(run());

    const Request* q = promptWith(text(1803));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->title, "tiSearchModule");
    // The mask drops the other style bits, so just the choice of buttons is compared.
    EXPECT_EQ(q->style & 0xF, kiv::prompt::YesNo);
    bool locked = true;
    bus->withModule(0, [&](kiv::sim::SimModule& s) { locked = s.locked(); });
    // Built with the same function as window->idText(), so the third case expects 6X0 from 600
    // with nibble 1.
    const QString id = Format_BL_ID_Text(QString::number(c.blId, 16).toUpper(), c.ext ? 1 : 0, int16_t(c.nibble));
    if (c.unlock) {
        EXPECT_FALSE(locked) << "the release goes to the module's command identifier";
        EXPECT_EQ(promptTexts().last().left(text(1809).size()), text(1809));
        EXPECT_TRUE(promptTexts().last().contains("Bootloader-ID: " + id));
        EXPECT_EQ(window->idText(), id);
    } else {
        EXPECT_TRUE(locked);
        // After No the scan button isn't pressed, and row and identifier return to what they were
        // before the search.
        EXPECT_EQ(window->scans, 0);
        EXPECT_EQ(countContaining(promptTexts(), text(1809)), 0);
        EXPECT_EQ(window->idText(), "6X0") << "nothing found: the identifier comes back";
        EXPECT_EQ(window->row, kRow125k);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleSearchLock,
                         ::testing::Values(LockCase{"CommonIdYes", 0x1FFFFFF0, true, 0, true},
                                           LockCase{"CommonIdNo", 0x1FFFFFF0, true, 0, false},
                                           LockCase{"CountingDigitOneYes", 0x600, false, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class ModuleSearchCanOpen : public ModuleSearchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ModuleSearchCanOpen, BootUpIsMarkedAndAFailedScanEndsInTheReport)
{
    // Bootloader at 250k, application at 125k with a CANopen boot-up on 705h. With the
    // module switched on in STEP3a its boot-up comes again and is scanned once more.
    const bool onInStep3a = GetParam();
    kiv::sim::ModuleConfig m = moduleAt(4, 0x600, false, 1);
    // The application talks at 125k, the rate the adapter listens on, and its boot-up identifier
    // is 700h plus the node number: 700h + 5 = 705h.
    m.appBaud = 5;
    m.canOpenNode = 5;
    // Decides whether answer() switches the module on at prompt 1840, after which its boot-up is
    // heard a second time.
    powerOnInStep3a = onInStep3a;
    start({m});
    ASSERT_TRUE(run(12000));

    const QString& log = window->log;
    EXPECT_TRUE(log.contains(text(1829) + "705h, CANopen?)\r\n" + QString(41, '-') + "\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(headingOf(1821)));
    if (onInStep3a) {
        EXPECT_TRUE(log.contains(text(1830) + "705h\r\n\r\n"));
        // answer() replies No, and the search then ends in the same failure report as with the
        // module off.
        const Request* q = promptWith(text(1832));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->text, text(1832) + "705" + text(1833));
        EXPECT_EQ(q->style, kiv::prompt::YesNoCancel | kiv::prompt::Critical);
        EXPECT_EQ(window->scans, 2);
    } else {
        EXPECT_TRUE(log.contains(text(1831) + "32\r\n\r\n"));
        EXPECT_EQ(promptWith(text(1832)), nullptr);
        EXPECT_EQ(window->scans, 1);
    }
    // The heard identifier is kept even though no bootloader was found; the report below names it.
    EXPECT_EQ(moduleSearch().lastFound().ID, 0x705);
    const QString report = text(1810) + "\r\n" + text(1824) + "705" + text(1825) + "\r\n\r\n" + text(1834);
    EXPECT_EQ(promptTexts().last(), report);
    EXPECT_EQ(kivtest::promptHistory().back().style, kiv::prompt::Critical);
    EXPECT_EQ(window->idText(), "6X0");
    EXPECT_EQ(window->row, kRow125k);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleSearchCanOpen, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "OnInStep3a" : "OffInStep3a"); });

TEST_F(ModuleSearchTest, NoActivityAndNoToTheExtendedSearchEndsWithTheCablingHintAndRestores)
{
    moduleCount = 0;
    extendedSearch = false;
    start({}, kRow500k);
    ASSERT_TRUE(run());

    const QStringList prompts = promptTexts();
    EXPECT_EQ(prompts.filter(text(1828)).size(), 1);
    EXPECT_EQ(prompts.last(), text(1820));
    EXPECT_EQ(kivtest::promptHistory().back().style, kiv::prompt::Critical);
    // Heading 1818 belongs to the extended search, which No must keep from starting.
    EXPECT_FALSE(window->log.contains(text(1818)));
    // The power cycle at 125k, then the listen sweep over every further rate.
    EXPECT_EQ(window->log.count(text(1807)), 11);
    EXPECT_TRUE(window->log.contains(text(1807) + "10k\r\n"));
    // The power cycle and the sweep moved the adapter to other rates; the end of the search has to
    // bring back the 500k it started from.
    EXPECT_EQ(window->row, kRow500k);
    EXPECT_EQ(gPeakBaudRate, codeOfRow(kRow500k));
    EXPECT_EQ(window->idText(), "6X0");
    EXPECT_EQ(gModuleSearchActive, 0);
    EXPECT_TRUE(window->poll.isActive());
}

TEST_F(ModuleSearchTest, BusErrorsAfterPowerOnSkipTheQuestionAndCancelRestores)
{
    cancelAtPowerOff = 2;   // the first power cycle of STEP2b
    start({moduleAt(4, 0x600, false, 1)});
    ASSERT_TRUE(run());

    // The module sends at 250k while the adapter listens at 125k, so its start-up message shows as
    // bus errors. That is proof enough of a module, and the extended search begins unasked.
    EXPECT_EQ(promptWith(text(1828)), nullptr);
    EXPECT_TRUE(window->log.contains(headingOf(1818)));
    EXPECT_EQ(powerOffPrompts, 2);
    EXPECT_TRUE(window->log.endsWith(text(1814) + "\r\n"));
    EXPECT_EQ(window->row, kRow125k);
    EXPECT_EQ(window->idText(), "6X0");
}

struct UnknownCase {
    const char* name;
    bool silentStart;   // no start-up message; answers the identifier-0 frame instead
};
void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

class ModuleSearchUnknown : public ModuleSearchTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(ModuleSearchUnknown, ModuleAtAnUnknownRateAndIdentifierIsFoundThroughPowerCycles)
{
    kiv::sim::ModuleConfig m = moduleAt(4, 0x654300, true, 1);
    // Just one of the two is on, so a case shows that one sign of life is enough for the search.
    m.startupMessage = !GetParam().silentStart;
    m.answersIdZero = GetParam().silentStart;
    start({m});
    ASSERT_TRUE(run(12000));

    // The start-up message raises bus errors and spares the question; a silent module leaves no
    // trace at power-on, so the user is asked.
    EXPECT_EQ(promptWith(text(1828)) != nullptr, GetParam().silentStart);
    const QString& log = window->log;
    EXPECT_TRUE(log.contains(headingOf(1818)));
    EXPECT_TRUE(log.contains(headingOf(1819)));
    // The log is cut at the heading, so the two checks below see just what was logged from the
    // extended search onwards.
    const QString step2b = log.mid(log.indexOf(headingOf(1818)));
    EXPECT_TRUE(step2b.contains(text(1812) + "125k"));
    EXPECT_FALSE(step2b.contains(text(1812) + "500k")) << "the search stops at the rate that answered";
    ADD_FAILURE_IF_LOG_WANTED(log);
    // 654300h with nibble 1 is shown with eight digits as 006543X0; the report carries the extra
    // hint 1811, which a find in the first sweep doesn't.
    EXPECT_EQ(promptTexts().last(), foundReport("250k", "006543X0", "\r\n\r\n" + text(1811)));
    EXPECT_EQ(window->row, kRow250k);
    EXPECT_EQ(moduleSearch().foundFlag(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleSearchUnknown,
                         ::testing::Values(UnknownCase{"StartUpMessage", false}, UnknownCase{"AnswersIdZero", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A module heard in the extended search, but the last power cycle is cancelled: nothing is
// scanned or reported, and the rate and the identifier go back to what they were.
TEST_F(ModuleSearchTest, CancellingTheLastPowerCycleEndsWithoutAScanAndRestores)
{
    start({moduleAt(4, 0x654300, true, 1)});
    // Setting this after start() is early enough: answer() reads it when the prompt comes.
    cancelLastPowerCycle = true;
    ASSERT_TRUE(run(12000));

    const QString& log = window->log;
    EXPECT_TRUE(log.contains(headingOf(1818)));
    // Heading 1819 appears in the runs that go on to a scan; here the cancel comes before it.
    EXPECT_FALSE(log.contains(headingOf(1819)));
    EXPECT_TRUE(log.endsWith(text(1814) + "\r\n"));
    ADD_FAILURE_IF_LOG_WANTED(log);
    EXPECT_EQ(promptWith(text(1809)), nullptr) << "no module is reported";
    EXPECT_EQ(moduleSearch().foundFlag(), 0);
    EXPECT_EQ(moduleSearch().state(), 0);
    EXPECT_EQ(gModuleSearchActive, 0);
    EXPECT_FALSE(window->searchTimer.isActive());
    EXPECT_TRUE(window->poll.isActive());
    EXPECT_EQ(window->row, kRow125k);
    EXPECT_EQ(window->idText(), "6X0");
    EXPECT_EQ(window->buttons.back(), -1);
}

enum class Stopper { SecondClick, Cancel };
// Stops are tried in the running sweep and in the wait that follows the power-on prompt, as the
// search has to leave both through its finishing step.
enum class StopPoint { FirstSweep, WaitAfterPowerOn };

struct StopCase {
    const char* name;
    Stopper stopper;
    StopPoint point;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ModuleSearchStop : public ModuleSearchTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ModuleSearchStop, StoppedSearchEndsThroughItsFinishingStep)
{
    const StopCase& c = GetParam();
    moduleCount = 0;
    start({}, kRow500k);
    // A click on the running search ends it just as cancel() does.
    auto stop = [&c] {
        if (c.stopper == Stopper::SecondClick)
            moduleSearch().cdSearchModule_Click();
        else
            moduleSearch().cancel();
    };
    // -1 means the stop has not run; the ASSERT_GE below catches a search that ended before its
    // timer fired.
    int promptsAtStop = -1;
    if (c.point == StopPoint::FirstSweep) {
        QTimer::singleShot(150, [&] {
            promptsAtStop = int(kivtest::promptHistory().size());
            stop();
        });
    } else {
        // The prompt is still open when the hook runs, so the stop is put off by 50 ms and comes
        // from the event loop, in the wait after it.
        onPrompt = [&](const Request& r) {
            if (r.text == text(1836))
                QTimer::singleShot(50, [&] {
                    promptsAtStop = int(kivtest::promptHistory().size());
                    stop();
                });
        };
    }
    ASSERT_TRUE(run());

    ASSERT_GE(promptsAtStop, 0);
    EXPECT_EQ(int(kivtest::promptHistory().size()), promptsAtStop) << "nothing is asked after the stop";
    const QString& log = window->log;
    if (c.point == StopPoint::FirstSweep) {
        // Nothing answers on the empty bus to end the sweep early, so a missing 10k can only come
        // from the stop.
        EXPECT_FALSE(log.contains(text(1804) + "10k")) << "the sweep ends at the stop";
        EXPECT_FALSE(log.contains(text(1817)));
    } else {
        EXPECT_TRUE(log.contains(text(1817)));
        EXPECT_FALSE(log.contains(text(1807) + "250k")) << "no listen sweep after the stop";
    }
    EXPECT_TRUE(log.endsWith(text(1814) + "\r\n"));
    EXPECT_EQ(moduleSearch().state(), 0);
    EXPECT_EQ(gModuleSearchActive, 0);
    EXPECT_TRUE(window->poll.isActive());
    EXPECT_FALSE(window->searchTimer.isActive());
    EXPECT_EQ(window->buttons.back(), -1);
    EXPECT_EQ(window->row, kRow500k);
    EXPECT_EQ(gPeakBaudRate, codeOfRow(kRow500k));
    EXPECT_EQ(window->idText(), "6X0");

    // The search can be started again.
    window->log.clear();
    kivtest::clearPromptHistory();
    // The second run goes to its natural end: No to the extended search, and no hook that would
    // stop it again.
    extendedSearch = false;
    onPrompt = nullptr;
    ASSERT_TRUE(run());
    EXPECT_TRUE(window->log.startsWith(headingOf(1815)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleSearchStop,
    ::testing::Values(StopCase{"SecondClickInFirstSweep", Stopper::SecondClick, StopPoint::FirstSweep},
                      StopCase{"CancelInFirstSweep", Stopper::Cancel, StopPoint::FirstSweep},
                      StopCase{"SecondClickAfterPowerOn", Stopper::SecondClick, StopPoint::WaitAfterPowerOn},
                      StopCase{"CancelAfterPowerOn", Stopper::Cancel, StopPoint::WaitAfterPowerOn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleSearchTest, SearchButtonDoesNothingWithTheAdapterClosed)
{
    start({});
    int16_t channel = 0;
    CAN_Interface_Close(channel);
    moduleSearch().cdSearchModule_Click();
    EXPECT_EQ(moduleSearch().state(), 0);
    EXPECT_FALSE(moduleSearch().active());
    EXPECT_FALSE(window->searchTimer.isActive());
    // The click is turned away before the buttons are switched, so nothing has to be undone.
    EXPECT_TRUE(window->buttons.empty());
}

struct StatusCase {
    const char* name;
    int yesAnswers;
    // Expected from Module_Search_Restart: 0 when the power cycle was completed, 2 when the user
    // ended it.
    int16_t result;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ModuleSearchRestartStatus : public ModuleSearchTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ModuleSearchRestartStatus, TrafficAfterPowerOffAsksWhetherTheModuleIsReallyOff)
{
    stillSendingOnce = true;
    statusRetries = GetParam().yesAnswers;
    start({moduleAt(4)});   // at 250k while the adapter listens at 125k
    // Called directly instead of through the search button, to look at one power cycle on its own.
    // The module's late start-up message, set off by answer() after 100 ms, must fall into the
    // wait inside this call.
    EXPECT_EQ(moduleSearch().Module_Search_Restart(kRow125k, QString()), GetParam().result);

    const Request* q = promptWith(text(1805));
    ASSERT_NE(q, nullptr);
    // The number between the two texts is the adapter status, here 8.
    EXPECT_TRUE(q->text.startsWith(text(1805) + "8" + text(1806))) << q->text.toStdString();
    EXPECT_TRUE(q->text.endsWith("\r\n" + text(1813)));
    EXPECT_EQ(q->title, "Module_Search_Restart");
    EXPECT_EQ(q->style, kiv::prompt::YesNoCancel | kiv::prompt::Critical);
    // Asked once in both cases: after Yes the status is checked again and no longer shows errors,
    // so the power-on prompt follows; after No it doesn't.
    EXPECT_EQ(countContaining(promptTexts(), text(1805)), 1);
    EXPECT_EQ(countContaining(promptTexts(), text(1836)), GetParam().result == 0 ? 1 : 0);
    EXPECT_TRUE(window->log.contains(text(1812) + "125k\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleSearchRestartStatus,
                         ::testing::Values(StatusCase{"YesChecksAgain", 1, 0}, StatusCase{"NoEnds", 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleSearchTest, ProbeWaitsLongerInSlowMode)
{
    kiv::sim::ModuleConfig m = moduleAt(5);
    start({m});
    // Real time is needed here, because the measured milliseconds are compared with the 200 ms
    // window and the 300 ms delay.
    moduleSearch().setTimeScale(100);
    CAN_Message frame{};
    CAN_Msg_Build(frame, 0x1FFFFFF1, 2, 0, 0);
    // Probes the slow or normal window; a loaded machine may hold an answer back longer
    // than the window, so an answered probe is tried a few times.
    auto probe = [&](int16_t slow, CAN_Message& answer, qint64& ms) {
        gScanSlow = slow;
        // Starts at a value that is neither 0 for an answer nor 1 for a time-out, so a probe that
        // sets nothing counts as unanswered.
        int16_t timedOut = -1;
        QElapsedTimer t;
        t.start();
        moduleSearch().Search_Probe_Scan(frame, answer, timedOut);
        ms = t.elapsed();
        return timedOut;
    };
    CAN_Message answer{};
    qint64 ms = 0;
    bool ready = false;
    for (int i = 0; i < 10 && !ready; ++i)
        ready = probe(1, answer, ms) == 0;
    ASSERT_TRUE(ready) << "the module answers at once";

    bus->withModule(0, [](kiv::sim::SimModule& s) {
        s.addFault(kiv::sim::Fault{kiv::sim::FaultTarget::Scan, kiv::sim::FaultKind::Delay, 0, 300, -1});
    });
    bool answered = false;
    for (int i = 0; i < 3 && !answered; ++i) {
        // Cleared for each try, so the checks below see the frame of the last probe and not one
        // from the loop above.
        answer = CAN_Message{};
        answered = probe(1, answer, ms) == 0;
    }
    EXPECT_TRUE(answered) << "an answer 300 ms late is taken in slow mode";
    EXPECT_EQ(answer.ID, 0x1FFFFFF0);
    EXPECT_EQ(answer.LEN, 8);
    EXPECT_GE(ms, 290);

    // Without the pause a late reply to an earlier probe could arrive in time for the next one and
    // pass as its answer.
    QThread::msleep(400);   // answers still on their way
    EXPECT_EQ(probe(0, answer, ms), 1) << "not within the normal 200 ms";
    EXPECT_GE(ms, 200);
}

TEST_F(ModuleSearchTest, WaitRunsOneSliceMoreThanItsHundreds)
{
    moduleSearch().setTimeScale(100);
    QElapsedTimer t;
    t.start();
    // 250 ms must take at least 350, one slice of 100 more. There is just a lower bound, as a
    // loaded machine may take longer.
    moduleSearch().Wait_Events_ms(250);
    EXPECT_GE(t.elapsed(), 350);
}

} // namespace
