// The module search tests' fixture: a private virtual bus with simulated modules and a
// small stand-in for the system window (baud rows switch the adapter, the identifier editor
// is data, the scan button starts the real scan and the poll timer ticks the automaton).
#pragma once

#include "flasher/search/module_search.h"

#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_host.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles_low.h"
#include "tests/common/test_paths.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <iostream>
#include <ostream>

// Lets GoogleTest show a QString as readable text. It stands outside the unnamed namespace because
// the overload is looked up in the namespace of QString.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using kiv::flasher::moduleSearch;
using kiv::prompt::Answer;
using kiv::prompt::Request;

namespace {

// Rows of the baud list.
constexpr int kRow500k = 2;
// Rows count from 0 and differ from the rate numbers in a module's configuration: row 3 here is
// 250k, which moduleAt() takes as 4.
constexpr int kRow250k = 3;
constexpr int kRow125k = 4;

// The table is filled first, so this works before a bus exists. The row is used as an index
// unchecked.
inline int32_t codeOfRow(int row)
{
    CAN_Baud_Table_Init();
    return gCanBaudTable[size_t(row)].Reg;
}

// The window as the search sees it.
class FakeWindow {
public:
    // The port callbacks keep this pointer, so the object must stay where it is and take the ports
    // back in its destructor. The search starts and stops both timers through the port; the poll
    // timer already runs at the start, the search timer does not.
    FakeWindow()
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [] { kiv::automaton::canAutomaton().tick(); });
        searchTimer.setInterval(100);
        QObject::connect(&searchTimer, &QTimer::timeout, [] { moduleSearch().Search_Modul_Routine(); });
        kiv::flasher::SearchWindowPort p;
        p.baudRow = [this] { return row; };
        p.selectBaudRow = [this](int r) {
            row = r;
            const int32_t old = gPeakBaudRate;
            gPeakBaudRate = codeOfRow(r);
            // -1 marks the channel as open. With it closed, just the row and the rate code change.
            // If the adapter refuses the new rate, the code goes back to the old one while the row
            // stays on the new.
            if (gCanChannelOpen[0] == -1) {
                int16_t only = 0;
                QString err;
                if (CAN_Interface_Baudrate_Change(gPeakBaudRate, only, 0, err) != 0)
                    gPeakBaudRate = old;
            }
        };
        p.writeLog = [this](const QString& t) { log += t; };
        p.clearLog = [this] { log.clear(); };
        p.idEditor = [this] { return ids; };
        p.setIdEditor = [this](const BlIdControls& c) { ids = c; };
        p.setCanPollEnabled = [this](bool on) { on ? poll.start() : poll.stop(); };
        p.setSearchTimerEnabled = [this](bool on) { on ? searchTimer.start() : searchTimer.stop(); };
        // Counted before the identifier is checked, so a click whose identifier is refused shows
        // in scans too. The check works on a copy and leaves the editor untouched.
        p.scanClick = [this] {
            ++scans;
            BlIdControls c = ids;
            if (kiv::selection::takeBootloaderId(c) != 0)
                return;
            SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
        };
        moduleSearch().setPort(p);
        auto& fw = kiv::download::flasherWindowPort();
        // The port is global, so the previous one is kept and put back in the destructor.
        savedFlasherWindow = fw;
        fw.enableButtons = [this](int16_t mode) { buttons.push_back(mode); };
        fw.writeLogLocal = [this](const QString& t) { log += t; };
        poll.start();
    }
    ~FakeWindow()
    {
        moduleSearch().resetPort();
        kiv::download::flasherWindowPort() = savedFlasherWindow;
    }

    void setId(const QString& text, bool ext, int nibble)
    {
        // 2 stands for extended and 0 for standard; idText() just tests for above 0.
        int32_t t = ext ? 2 : 0;
        int32_t n = nibble;
        BL_ID_To_Controls(ids, text, t, n);
    }
    QString idText()
    {
        BlIdControls c = ids;
        QString text;
        int32_t t = 0, n = 0;
        if (BL_ID_From_Controls(c, text, t, n) != 0)
            return QString();
        // The counting digit shows as X, counted from the right: 600 with nibble 1 becomes 6X0,
        // 1FFFFFF0 with nibble 0 becomes 1FFFFFFX.
        return Format_BL_ID_Text(text, int16_t(t > 0), int16_t(n));
    }

    int row = kRow125k;
    BlIdControls ids;
    QString log;
    int scans = 0;
    std::vector<int16_t> buttons;
    QTimer poll;
    QTimer searchTimer;
    kiv::download::FlasherWindowPort savedFlasherWindow;
};

inline QString text(int id) { return LNG_Get_Text(int16_t(id)); }

// Prompts in the order they came.
inline QStringList promptTexts()
{
    QStringList out;
    for (const Request& r : kivtest::promptHistory())
        out << r.text;
    return out;
}

// Counts the strings that hold the part, not its occurrences.
inline int countContaining(const QStringList& list, const QString& part)
{
    int n = 0;
    for (const QString& s : list)
        n += s.contains(part) ? 1 : 0;
    return n;
}

// The first match, or null. The pointer leads into the recorded history and is to be used before
// that is cleared.
inline const Request* promptWith(const QString& part)
{
    for (const Request& r : kivtest::promptHistory())
        if (r.text.contains(part))
            return &r;
    return nullptr;
}

class ModuleSearchTest : public ::testing::Test {
protected:
    // The search object and the flasher state outlive a test, so both are reset first. A time
    // scale of 25 runs the search's waits at a quarter of their length; 100 is the real time.
    void SetUp() override
    {
        kivtest::resetFlasherState();
        moduleSearch().reset();
        moduleSearch().setTimeScale(25);
        kivtest::profiles::flasherStation(dir.path(), "[Flasher]\r\nBootloaderID=6X0\r\nBootloaderIDExt=0\r\n");
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const Request& r) { return answer(r); });
    }
    // The window goes first: its timers drive the search and the automaton, which work on the bus,
    // and its callbacks must be gone before the bus is.
    void TearDown() override
    {
        window.reset();
        moduleSearch().reset();
        moduleSearch().setTimeScale(100);
        kiv::prompt::clearScriptedHandler();
        gFlasherVisible = 0;
        bus.reset();
    }
    kivtest::ScratchDir dir;

    // A bus with the modules; the program's channel at row pcRow, the window showing the
    // identifier 6X0 (standard).
    void start(const std::vector<kiv::sim::ModuleConfig>& modules, int pcRow = kRow125k)
    {
        CAN_Baud_Table_Init();
        // The bus wants the rate number of the table, not the row: row 4 gives 5.
        bus = std::make_unique<kivtest::ModsimBus>(modules, gCanBaudTable[size_t(pcRow)].Nr);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        gPeakBaudRate = codeOfRow(pcRow);
        gFlasherVisible = 1;
        window = std::make_unique<FakeWindow>();
        window->row = pcRow;
        window->setId(QStringLiteral("600"), false, 1);
    }

    // Clicks the search button and lets the event loop run until the search has finished.
    bool run(int maxMs = 8000)
    {
        // If the click starts nothing, the search is not active and the wait ends at once with
        // true; false means it was still running after maxMs.
        moduleSearch().cdSearchModule_Click();
        return QTest::qWaitFor([] { return !moduleSearch().active(); }, maxMs);
    }

    void power(bool on)
    {
        bus->withModule(0, [&](kiv::sim::SimModule& m) {
            if (on)
                m.powerOn(bus->host().nowMs());
            else
                m.powerOff();
        });
        if (on)
            QThread::msleep(50);   // the user's hand on the OK button: the module is on the bus
    }

    // Scripted answers: power prompts switch module 0 when there is one; questions as set.
    Answer answer(const Request& r)
    {
        // The hook runs before the module is switched, so a test can plan its own step from a
        // given prompt.
        if (onPrompt)
            onPrompt(r);
        Answer a;
        // start() doesn't set moduleCount. A test without modules must set it to 0, or power()
        // would reach for module 0.
        const bool hasModule = moduleCount > 0;
        if (r.text == text(1835)) {
            ++powerOffPrompts;
            // Prompts count from 1, so 2 cancels the second one and the default -1 cancels none.
            if (cancelAtPowerOff == powerOffPrompts) {
                a.button = kiv::prompt::Cancel;
                return a;
            }
            // OK is returned at once, but the module goes off and on again 100 ms later from the
            // event loop, so its start-up message falls into the check that follows.
            if (hasModule && stillSendingOnce && powerOffPrompts == 1) {
                // The module is not switched off and announces itself again meanwhile.
                QTimer::singleShot(100, [this] {
                    power(false);
                    power(true);
                });
                a.button = kiv::prompt::Ok;
                return a;
            }
            if (hasModule)
                power(false);
            a.button = kiv::prompt::Ok;
            return a;
        }
        if (r.text == text(1836)) {
            if (hasModule)
                power(true);
            a.button = kiv::prompt::Ok;
            return a;
        }
        if (r.text.startsWith(text(1840))) {
            if (hasModule && powerOnInStep3a)
                power(true);
            a.button = kiv::prompt::Ok;
            return a;
        }
        if (r.text.startsWith(text(1837))) {
            if (cancelLastPowerCycle) {
                a.button = kiv::prompt::Cancel;
                return a;
            }
            if (hasModule) {
                power(false);
                power(true);
            }
            a.button = kiv::prompt::Ok;
            return a;
        }
        if (r.text == text(1803)) {
            a.button = unlock ? kiv::prompt::Yes : kiv::prompt::No;
            return a;
        }
        if (r.text == text(1828)) {
            a.button = extendedSearch ? kiv::prompt::Yes : kiv::prompt::No;
            return a;
        }
        if (r.text.startsWith(text(1805))) {
            // Counts down with each question: 1 gives Yes, then No.
            a.button = statusRetries-- > 0 ? kiv::prompt::Yes : kiv::prompt::No;
            return a;
        }
        if (r.text.startsWith(text(1832))) {
            a.button = kiv::prompt::No;
            return a;
        }
        return kiv::prompt::defaultAnswer(r);
    }

    std::unique_ptr<kivtest::ModsimBus> bus;
    std::unique_ptr<FakeWindow> window;
    int moduleCount = 1;
    int powerOffPrompts = 0;
    int cancelAtPowerOff = -1;
    bool unlock = true;
    bool extendedSearch = true;
    bool powerOnInStep3a = true;
    bool stillSendingOnce = false;      // the first power-off prompt leaves the module running
    bool cancelLastPowerCycle = false;  // the last power cycle's prompt (STEP2c) is cancelled
    int statusRetries = 0;              // Yes answers to the adapter-status question
    std::function<void(const Request&)> onPrompt;
};

// The application takes over 250 ms after power-on, at the same rate unless a test changes
// appBaud.
inline kiv::sim::ModuleConfig moduleAt(int baudNr, uint32_t blId = 0x1FFFFFF0, bool ext = true, int nibble = 0)
{
    kiv::sim::ModuleConfig c = kivtest::modsimModule(0x4711, blId, ext, nibble);
    c.blBaud = baudNr;
    c.appBaud = baudNr;
    c.bootWindowMs = 250;
    return c;
}

inline QString foundReport(const QString& baud, const QString& id, const QString& hint = {})
{
    return text(1809) + "\r\nBaudrate: " + baud + "\r\nBootloader-ID: " + id + hint;
}

// Prints log and prompts just when a check above it has failed, so it belongs behind the checks it
// is to explain.
#define ADD_FAILURE_IF_LOG_WANTED(log) \
    if (::testing::Test::HasFailure()) \
        std::cerr << (log).toStdString() << "\n" << promptTexts().join("\n| ").toStdString() << std::endl

inline QString headingOf(int id) { return text(id) + "\r\n" + QString(41, '-') + "\r\n"; }

} // namespace
