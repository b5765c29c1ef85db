// A script run against fakes of the system window, the bus and the process.
#pragma once

#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log.h"
#include "scripts/script_run_port.h"
#include "shell/command_line/command_line.h"
#include "shell/shell_globals.h"
#include "tests/scripts/script_test_support.h"

#include <deque>
#include <vector>

namespace kivtest {

// Runs a script's automaton with no window, bus or process behind it. SetUp installs a
// ScriptRunPort whose functions record what they are asked and answer from members of the fixture.
// A test sets those answers, calls start to parse and begin the run, and lets runToEnd step the
// automaton while it moves the fake clock. Afterwards it looks at the records, the globals and the
// log pieces, which LogEntry keeps with their colour and weight.
struct LogEntry {
    QString text;
    int32_t colour;
    bool bold;
};

class ScriptRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptState();
        // Taken by reference, because the automaton's own fields have to be cleared; with a copy,
        // the tick and the user value of an earlier run would stay.
        auto& a = kiv::scripts::scriptAutomaton();
        a.User_Value = 0;
        a.Start_Tick = 0;
        a.Wait_Time = 0;
        a.Text_Count = 0;
        gCmdScriptFile.clear();
        gCmdLogFile.clear();
        gFlashCmdMode = 0;
        gFlasherVisible = 1;
        gScriptsVisible = 1;
        kiv::scripts::ScriptWindowPort hooks;
        hooks.writeLog = [this](const QString& t, int32_t c, bool b) { log.push_back({t, c, b}); };
        kiv::scripts::setScriptWindowPort(hooks);

        ScriptRunPort p;
        // Time stands still unless a test or runToEnd moves clock, so a long WAIT costs no real
        // time.
        p.now = [this] { return clock; };
        p.blIdToControls = [this](const QString& hex, int16_t ext, int16_t nibble) {
            shownIds.push_back(hex + "," + QString::number(ext) + "," + QString::number(nibble));
        };
        p.blIdFromControls = [](int16_t& msgType, QString& hex, int16_t& nibble) {
            msgType = 0;
            hex = QStringLiteral("7F0");
            nibble = 0;
            return true;
        };
        p.selectBaudNr = [this](int16_t nr) {
            baudNrs.push_back(nr);
            return baudRefusal;
        };
        p.selectBaudCode = [this](int32_t code) {
            baudCodes.push_back(code);
            // Answers are used up from the front. With one refusal queued, the first rate is
            // refused and each later one is taken.
            const QString answer = baudCodeAnswers.empty() ? QString() : baudCodeAnswers.front();
            if (!baudCodeAnswers.empty())
                baudCodeAnswers.pop_front();
            return answer;
        };
        // The scan stays open, with gCanState at 1, until the test calls scanFound, which fills in
        // the modules and sets the state back to 0.
        p.scanClick = [this] {
            ++scans;
            gCanState = 1;
        };
        p.selectModuleRow = [this](int row) {
            rows.push_back(row);
            // The selection globals change along with the record, so code reading them after the
            // call sees the new row: row 2 gives gModSelected 2 and "module 2".
            gModSelected = int16_t(row);
            gModSelectedLine = QStringLiteral("module %1").arg(row);
        };
        p.setCanPoll = [this](bool on) { canPoll = on; };
        p.setScriptTimer = [this](bool on) { scriptTimer = on; };
        p.addressModule = [this](QString& err) {
            err = addressError;
            return int16_t(addressError.isEmpty() ? 0 : 1);
        };
        p.send = [this](CAN_Message& m) {
            // The frame is copied before the status is returned, so an attempt that fails is
            // recorded as well.
            sent.push_back(m);
            return sendStatus;
        };
        p.read = [this](CAN_Message& m) {
            if (queue.empty())
                return int32_t(32);
            // Frames come out in the order they were queued. Once the queue is empty the answer is
            // 32 and m is left untouched.
            m = queue.front();
            queue.pop_front();
            return int32_t(0);
        };
        p.startDownload = [this](QString& file, QString& err, QString&) {
            // The file is noted even if the download is then refused. A refusal returns 6 and
            // leaves gCanState alone; a start sets it to 5, and the test has to move it on.
            downloads.push_back(file);
            err = downloadError;
            if (!downloadError.isEmpty())
                return int16_t(6);
            gCanState = 5;
            return int16_t(0);
        };
        p.enableFlasherButtons = [](int16_t) {};
        p.resetInterface = [this] { ++resets; };
        p.showMessage = [this](const QString& t) { messages.push_back(t); };
        p.userInput = [this](const QString&, double& v) {
            ++inputs;
            if (inputGivesUp)
                return int16_t(5);
            v = inputValue;
            return int16_t(0);
        };
        // Unlike a real exit this call returns, so the code behind it still runs and the test can
        // read the exit code.
        p.exitProcess = [this](int16_t code, const QString&) { exits.push_back(code); };
        setScriptRunPort(p);
    }
    void TearDown() override
    {
        // The functions hold a pointer to this fixture, which is destroyed after TearDown, so the
        // port must be emptied here.
        setScriptRunPort({});
        gCmdScriptFile.clear();
        gCmdLogFile.clear();
        gFlashCmdMode = 0;
        gScriptsVisible = 0;
        gFlasherVisible = 0;
        resetScriptState();
    }

    // Parses and starts the script.
    void start(const QString& script)
    {
        const auto o = parseScriptText(script);
        // A failed parse leaves only this helper, with the run not started; the test body goes on.
        ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
        log.clear();
        Script_Automat_Start();
    }
    // Ticks every 10 ms until the run ends or the tick limit passes; false when it is still on.
    bool runToEnd(int ticks = 1000)
    {
        // The default of 1000 ticks covers 10000 ms of script time. A script that waits longer
        // needs a higher limit.
        for (int i = 0; i < ticks && gScript_State != 0; ++i) {
            Script_Automat();
            clock += 10;
        }
        return gScript_State == 0;
    }
    QString logText() const
    {
        QString t;
        for (const LogEntry& p : log)
            t += p.text;
        return t;
    }
    // The scan finished with these modules (type-and-serial values).
    void scanFound(const std::vector<uint32_t>& values, const QStringList& names = {})
    {
        gModCount = int16_t(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            gScanIdText[i] = QString::number(values[i]);
            // QStringList::value gives an empty string past the end, so names may be shorter than
            // values.
            gScanModulname[i] = names.value(int(i));
        }
        gCanState = 0;
    }
    static CAN_Message frame(int32_t id, uint8_t type, std::vector<uint8_t> data)
    {
        CAN_Message m;
        m.ID = id;
        m.MSGTYPE = type;
        m.LEN = uint8_t(data.size());
        // Nothing limits the copy, so data must not hold more bytes than DATA has room for.
        for (size_t i = 0; i < data.size(); ++i)
            m.DATA[i] = data[i];
        return m;
    }

    // Well away from the 0 that SetUp puts into Start_Tick, so a start tick that was never set
    // would look like 100000 ms gone by.
    uint32_t clock = 100000;
    std::vector<LogEntry> log;
    QStringList shownIds;
    std::vector<int16_t> baudNrs;
    QString baudRefusal;   // what the baud list's adapter answers to a BAUD step
    std::vector<int32_t> baudCodes;
    // the adapter's answers to the rates chosen by code, in turn ("" taken); taken when none is left
    std::deque<QString> baudCodeAnswers;
    int scans = 0;
    std::vector<int> rows;
    // Starts as true, and scriptTimer as false, so that switching the one off and the other on can
    // be seen.
    bool canPoll = true;
    bool scriptTimer = false;
    QString addressError;
    std::vector<CAN_Message> sent;
    int32_t sendStatus = 0;
    std::deque<CAN_Message> queue;
    QStringList downloads;
    QString downloadError;
    QStringList messages;
    int inputs = 0;
    int resets = 0;
    bool inputGivesUp = false;
    double inputValue = 0;
    std::vector<int16_t> exits;
};

} // namespace kivtest
