// Trace pane figures: 10,000 traced messages into the open trace pane of the system window
// (the list refreshes at most every 100 ms), and 10,000 log lines into the log pane.
#include "can/can_globals.h"
#include "flasher/can_trace.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::shell::setProgramFolders(dir.path());
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return kiv::prompt::Answer{kiv::prompt::Ok}; });
    kiv::can::setDriverFolder(dir.path());   // no adapter: the pane alone is measured

    frmSystem w;
    w.Form_Load();
    w.show();
    w.Slider1->setValue(w.Slider1->maximum());
    w.chList1Active->setChecked(true);
    // Setting a Qt button's check state from code emits no clicked signal, so the click handler is
    // called by hand.
    w.chList1Active_Click();
    w.cbCanTrace_Click();

    const int n = 10000;
    CAN_Message m{};
    // The identifier needs more than 11 bits, hence the extended message type on the next line.
    m.ID = 0x1FFFFFF1;
    m.MSGTYPE = MSGTYPE_EXTENDED;
    m.LEN = 8;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        // The first byte wraps after 256 messages, so neighbouring messages always differ, while
        // the second argument below alternates between 0 and 1.
        m.DATA[0] = uint8_t(i);
        CAN_Trace_Msg(m, uint8_t(i & 1));
        // Lets timers and painting run 200 times during the loop; their cost belongs to the
        // figure.
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    // The last messages may still be waiting for the next timed refresh, so one is forced before
    // the clock and the row count are read.
    w.refreshTrace();
    QCoreApplication::processEvents();
    const qint64 traceMs = t.elapsed();
    std::printf("trace pane: %d messages traced and shown in %lld ms (%d rows in the list)\n", n,
                static_cast<long long>(traceMs), w.List1->count());

    t.restart();
    for (int i = 0; i < n; ++i)
        w.Write_Log_Local(QStringLiteral("log line %1\r\n").arg(i));
    // Pending painting is worked off before the time is taken; the loop above never enters the
    // event loop.
    QCoreApplication::processEvents();
    std::printf("log pane: %d lines appended in %lld ms\n", n, static_cast<long long>(t.elapsed()));
    w.Form_Unload();
    return 0;
}
