// The module data window offscreen beside the system window, on a private virtual bus with
// a simulated module: the first read, the display, every setting written and read back,
// the commands, the expert layout and closing while busy.
#include "windows/service/moduledata/frm_moduldaten.h"

#include "can/can_baud_combo.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "service/moduledata/moduledata_rules.h"
#include "service/moduledata/moduledata_service.h"
#include "records/service_window_flags.h"
#include "service/service_windows.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_eeprom_fill.h"
#include "sim/sim_module.h"
#include "tests/common/test_paths.h"
#include "tests/service/fake_module_access.h"
#include "tests/service/service_window_rig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kiv::prompt::Request;

namespace {

kiv::sim::ModuleConfig fixtureModule(kiv::sim::Family family)
{
    // The serial number 0x123456 is 1193046 in decimal, which is how the info box shows it.
    kiv::sim::ModuleConfig c = kivtest::modsimModule(0x123456);
    c.family = family;
    c.partNumber = "4711-0815";
    return c;
}

// Fills a text with spaces to the width of its EEPROM field, so that it can be compared with the
// raw bytes.
QByteArray text(const char* t, int width) { return QByteArray(t).leftJustified(width, ' '); }

// Identity fields the simulator leaves blank, and settings with values of their own.
void writeFixtureFields(servicetest::SystemRig& rig, int libraryVersion = 0x0105)
{
    kiv::sim::IdentityFields f;
    f.drawingNumber = "1.2.3.4";
    f.productionOrder = "FA123456";
    f.testDate = "01.02.26";
    f.hwVersion = "B1";
    f.resetCounter = 3;
    // The default 0x0105 is shown as the decimal number 261, not as a version with a dot.
    f.libraryVersion = uint16_t(libraryVersion);
    f.resetReasons = {1, 2, 3, 4, 5};
    // Bits 0 and 2 are set, so the window names CAN0 and CAN2.
    f.canMask = 5;
    f.programState = 3;
    f.blCanBus = 1;
    f.copTimeout = 1;
    rig.bus().withModule(0, [&](kiv::sim::SimModule& m) { kiv::sim::writeIdentityFields(m.eeprom(), f); });
}

// Answers the boxes by their text and records them.
struct Answers {
    QStringList boxes;
    QString code;
    bool cancelInput = false;
    int inputs = 0;
    Answers()
    {
        // The handler works on this object through its pointer, so the object has to stay alive
        // for as long as boxes can come.
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            kiv::prompt::Answer a;
            // Input boxes are counted apart and do not enter the list of boxes. A cancelled input
            // leaves the answer's text unset, which the window can tell from a wrong code.
            if (r.kind == Request::Kind::Input) {
                ++inputs;
                if (!cancelInput)
                    a.text = code;
                return a;
            }
            boxes << r.text;
            // The low three bits of the style choose the set of buttons. A box with Ok alone gets
            // Ok and any other gets Yes, so questions are agreed to by default.
            a.button = (r.style & 7) == kiv::prompt::OkOnly ? kiv::prompt::Ok : kiv::prompt::Yes;
            return a;
        });
    }
};

// The text box gives its lines back with LF alone or with CR, so the CR is taken out before the
// comparison.
QString plain(QString s) { return s.remove(QLatin1Char('\r')); }

TEST(ModuleDataWindow, ReadsShowsWritesAndCommandsTheSelectedModule)
{
    servicetest::SystemRig rig({fixtureModule(kiv::sim::Family::HCS12)}, false);
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // The fields must be in the EEPROM before the window opens, since its first activation already
    // reads them.
    writeFixtureFields(rig);
    ASSERT_TRUE(rig.scan());
    ASSERT_EQ(gModSelectFlag, 1) << "one module found is selected";
    Answers answers;

    // the system window's button opens the window beside it; the first activation reads
    QTest::mouseClick(rig.system()->cdModuldaten, Qt::LeftButton);
    frmModuldaten* w = kiv::moduledata::moduleDataWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gModuldatenOpen, 1);
    auto& svc = kiv::moduledata::moduleDataService();
    // The first read may still be running when the click returns, so the event loop is kept going
    // until the flag is set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.dataRead == 1; }, 5000)) << answers.boxes.join("|").toStdString();
    // The window stands against the right edge of the system window: right() is that window's last
    // pixel column, so one more is the first free one.
    EXPECT_EQ(w->x(), rig.system()->frameGeometry().right() + 1);
    EXPECT_EQ(w->y(), rig.system()->frameGeometry().top());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Module data"));
    EXPECT_EQ(w->widthTwips(), 6480);
    EXPECT_TRUE(w->lbStat->isVisible());
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Data successfully read"));
    // A good status starts a timer of 2000 ms that hides the line again.
    EXPECT_TRUE(w->tiStat->isActive());
    EXPECT_EQ(w->tiStat->interval(), 2000);
    EXPECT_TRUE(answers.boxes.isEmpty()) << answers.boxes.join("|").toStdString();

    EXPECT_EQ(w->tbModulename->text(), QStringLiteral("Simulated module"));
    EXPECT_EQ(w->tbSW_Version->text(), QStringLiteral("SIM 1.0"));
    EXPECT_EQ(w->tbBL_Version->text(), QStringLiteral("70"));
    // 261 is 0x0105, the word written into the fixture.
    EXPECT_EQ(w->tbLibrary_Version->text(), QStringLiteral("261"));
    EXPECT_EQ(w->tbProg_State->text(), QStringLiteral("STOP_USER_PROG"));
    EXPECT_EQ(w->tbuC_Type->text(), QStringLiteral("HCS12XE / XD"));
    EXPECT_EQ(w->tbHW_CAN_Active->text(), QStringLiteral("CAN0, CAN2"));
    // This ties the parts together: the serial number in decimal, device type 3, part number and
    // hardware version in the first line, then order with date, then the drawing number.
    EXPECT_EQ(plain(w->tbInfoExtended->toPlainText()),
              QStringLiteral("S/N: 1193046 / 3 / 4711-0815 (B1)\nFA123456, 01.02.26\nZNR: 1.2.3.4"));
    EXPECT_EQ(w->cbCOP_Timeout->currentIndex(), 1);
    EXPECT_EQ(w->cbBL_CAN_Bus->currentIndex(), 1);
    // The rate is checked by the entry's data and not by its place in the list, which may differ.
    EXPECT_EQ(w->cbBaudrate->currentData().toInt(), 5);
    EXPECT_EQ(w->tbResetCounter->text(), QStringLiteral("3"));
    EXPECT_EQ(w->tbResetReason[4]->text(), QStringLiteral("5"));
    EXPECT_EQ(w->tbPort_Nr->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->obCanEXT[1]->isChecked());
    // Box 0 is the lowest digit of 0x1FFFFFF0 and shows "X" in place of the 0. Box 7 is the
    // highest, where 29 bits leave only a 1.
    EXPECT_EQ(w->tbCanID[0]->text(), QStringLiteral("X"));
    EXPECT_EQ(w->tbCanID[7]->text(), QStringLiteral("1"));
    EXPECT_EQ(w->tbCanID[1]->text(), QStringLiteral("F"));

    // switching away and back does not read again
    const int framesBefore = int(rig.bus().host().framesIn());
    w->Form_Activate();
    // The number of frames on the bus is compared, so even a read that changed nothing would be
    // noticed.
    EXPECT_EQ(int(rig.bus().host().framesIn()), framesBefore);

    // Fetches the EEPROM anew at each call, so a check sees the state after the click just before
    // it.
    auto bytes = [&](int at, int n) { return rig.eeprom().mid(at, n); };

    w->cbCOP_Timeout->setCurrentIndex(3);
    QTest::mouseClick(w->cdCOP_Timeout, Qt::LeftButton);
    // 3 is stored after its complement 0xFC.
    EXPECT_EQ(bytes(158, 2), QByteArray("\xFC\x03", 2));
    EXPECT_EQ(w->cbCOP_Timeout->currentIndex(), 3) << "shown again after the read-back";
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Data successfully written"));
    EXPECT_TRUE(w->cdCOP_Timeout->isEnabled());

    w->cbBL_CAN_Bus->setCurrentIndex(2);
    QTest::mouseClick(w->cdBL_CAN_Bus, Qt::LeftButton);
    // The bus number is one byte at 157 without a complement, and 158 right behind it belongs to
    // the COP timeout.
    EXPECT_EQ(bytes(157, 1), QByteArray("\x02", 1));
    EXPECT_EQ(w->cbBL_CAN_Bus->currentIndex(), 2);

    w->cbBaudrate->setCurrentIndex(w->cbBaudrate->findData(4));
    QTest::mouseClick(w->cdBaudrate, Qt::LeftButton);
    EXPECT_EQ(bytes(91, 2), QByteArray("\xFB\x04", 2));
    EXPECT_EQ(w->cbBaudrate->currentData().toInt(), 4);
    // The rate goes back to 5 so that the rest of the test runs with the setting the module
    // started with.
    w->cbBaudrate->setCurrentIndex(w->cbBaudrate->findData(5));
    QTest::mouseClick(w->cdBaudrate, Qt::LeftButton);
    EXPECT_EQ(bytes(91, 2), QByteArray("\xFA\x05", 2));

    // the identifier block is written whole (its check byte spoilt first)
    rig.poke(100, QByteArray("\x00", 1));
    QTest::mouseClick(w->cdCANID, Qt::LeftButton);
    // The block takes the six bytes from 95 to 100. The identifier has not changed, so only the
    // repaired byte at 100 proves that the click wrote it.
    std::array<uint8_t, 6> block = kiv::moduledata::canIdBlock(0x1FFFFFF0, 2, 0);
    EXPECT_EQ(bytes(95, 6), QByteArray(reinterpret_cast<const char*>(block.data()), 6));
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Data successfully written"));
    // another identifier takes effect at the next start: the read-back still answers
    w->tbCanID[1]->setText(QStringLiteral("E"));
    QTest::mouseClick(w->cdCANID, Qt::LeftButton);
    // Box 1 is the second lowest digit, so E turns the low byte from 0xF0 into 0xE0.
    block = kiv::moduledata::canIdBlock(0x1FFFFFE0, 2, 0);
    EXPECT_EQ(bytes(95, 6), QByteArray(reinterpret_cast<const char*>(block.data()), 6));
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Data successfully written"));
    EXPECT_EQ(w->tbCanID[1]->text(), QStringLiteral("E"));
    w->tbCanID[1]->setText(QStringLiteral("F"));
    QTest::mouseClick(w->cdCANID, Qt::LeftButton);
    // Byte 99 is the low byte of the identifier, the last one before the check byte at 100. It
    // shows that the F is back before the later commands run.
    EXPECT_EQ(rig.eeprom().at(99), char(0xF0));
    w->tbCanID[0]->setText(QStringLiteral("0"));
    answers.boxes.clear();
    QTest::mouseClick(w->cdCANID, Qt::LeftButton);
    // The box comes for a 0 in the lowest digit, where this identifier has its X.
    ASSERT_EQ(answers.boxes.size(), 1);
    EXPECT_TRUE(answers.boxes[0].startsWith(QStringLiteral("Error")));
    w->tbCanID[0]->setText(QStringLiteral("X"));

    w->tbPort_Nr->setText(QStringLiteral("7"));
    w->tbBit_Nr->setText(QStringLiteral("8"));
    answers.boxes.clear();
    QTest::mouseClick(w->cdHWBLWrite, Qt::LeftButton);
    EXPECT_EQ(answers.boxes.value(0), QStringLiteral("Are you sure to write HW / SW bootloader? With wrong settings module can't be accessed!"));
    // Port 7 and bit 8 share the byte 0x78, and its complement 0x87 stands in front.
    EXPECT_EQ(bytes(87, 2), QByteArray("\x87\x78", 2));
    EXPECT_EQ(w->tbPort_Nr->text(), QStringLiteral("7"));
    EXPECT_EQ(w->tbBit_Nr->text(), QStringLiteral("8"));

    w->tbModulename->setText(QStringLiteral("Bench 7"));
    QTest::mouseClick(w->cdModulname, Qt::LeftButton);
    EXPECT_EQ(bytes(127, 30), text("Bench 7", 30));
    EXPECT_EQ(w->tbModulename->text(), QStringLiteral("Bench 7"));

    QTest::mouseClick(w->cdResetCounters, Qt::LeftButton);
    // The fixture had 3 in this box, so the button must have set it to 0.
    EXPECT_EQ(w->tbResetReason[2]->text(), QStringLiteral("0"));
    w->tbResetCounter->setText(QStringLiteral("9"));
    w->tbResetReason[1]->setText(QStringLiteral("7"));
    QTest::mouseClick(w->cdResets, Qt::LeftButton);
    EXPECT_EQ(bytes(70, 1), QByteArray("\x09", 1));
    // Only the second reason was typed in. The four zeros around the 7 come from the button
    // before, since the module held 1 to 5 until now.
    EXPECT_EQ(bytes(73, 5), QByteArray("\x00\x07\x00\x00\x00", 5));

    // start on STOP_PROG(Reset): Yes clears counter and reasons first
    rig.poke(85, QByteArray("\x00\x02", 2));
    // The state word at 85 was just changed behind the window's back. The start has to read it
    // from the module, since the record still has the old value.
    answers.boxes.clear();
    QTest::mouseClick(w->cdStartUserProgramm, Qt::LeftButton);
    EXPECT_EQ(answers.boxes.value(0), QStringLiteral("Should the error STOP_PROG(Reset) be resetted?"));
    EXPECT_EQ(bytes(70, 1), QByteArray("\x00", 1));
    EXPECT_EQ(bytes(73, 5), QByteArray(5, '\0'));
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Command successully executed"));
    EXPECT_EQ(w->tbResetReason[1]->text(), QStringLiteral("0"));
    // The box shows the state read after the start, so the start must have waited long enough for
    // the program to run.
    EXPECT_EQ(w->tbProg_State->text(), QStringLiteral("OK")) << "the read after the start";

    QTest::mouseClick(w->cdStopUserProgramm, Qt::LeftButton);
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Command successully executed")) << answers.boxes.join("|").toStdString();
    int stop = -1;
    // The stop is checked in the module itself as well as in the window, which might only repeat
    // what was sent.
    rig.bus().withModule(0, [&](kiv::sim::SimModule& m) { stop = m.stopStatus(); });
    EXPECT_EQ(stop, 3);
    EXPECT_EQ(w->tbProg_State->text(), QStringLiteral("STOP_USER_PROG"));

    QTest::mouseClick(w->cdRestartModule, Qt::LeftButton);
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Command successully executed")) << answers.boxes.join("|").toStdString();
    bool inBootloader = false;
    rig.bus().withModule(0, [&](kiv::sim::SimModule& m) { inBootloader = m.inBootloader(); });
    EXPECT_TRUE(inBootloader);

    // the status line goes after its 2 s
    w->tiStat_Timer();
    // The timer's handler is called directly, so the test does not have to wait the two seconds.
    EXPECT_FALSE(w->lbStat->isVisible());

    // lock release: no status, a scan runs
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) { m.setLocked(true); });
    QTest::mouseClick(w->cdProgSperre, Qt::LeftButton);
    // The click returns while the scan goes on. The service has let go of the queue and its busy
    // flag by then, so the checks below must come before the wait.
    EXPECT_EQ(gCanState, 1) << "the release ends with a scan running";
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
    EXPECT_EQ(svc.busy, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return gCanState == 0; }, 8000));
    // The lock is looked at only after the scan has ended, when the module is no longer busy with
    // it.
    bool locked = true;
    rig.bus().withModule(0, [&](kiv::sim::SimModule& m) { locked = m.locked(); });
    EXPECT_FALSE(locked);
    EXPECT_EQ(gModCount, 1);
    EXPECT_EQ(svc.dataRead, 0) << "a scan asks for a new read";

    w->close();
    // Closing destroys the window later from the event loop, so the pointer is waited for and not
    // checked at once.
    QTest::qWaitFor([] { return kiv::moduledata::moduleDataWindow() == nullptr; }, 1000);
    EXPECT_EQ(gModuldatenOpen, 0);
    // Closing clears the flag, so the next opening reads the module again.
    EXPECT_EQ(svc.activated, 0);
}

TEST(ModuleDataWindow, Hcs08RefusesTheBusAndFastBaudBeforeVersion20)
{
    auto c = fixtureModule(kiv::sim::Family::HCS08);
    // 19 is one below the lowest bootloader version that takes the fast rates.
    c.blVersion = 19;
    servicetest::SystemRig rig({c});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Answers answers;
    frmModuldaten_Show();
    frmModuldaten* w = kiv::moduledata::moduleDataWindow();
    ASSERT_NE(w, nullptr);
    auto& svc = kiv::moduledata::moduleDataService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.dataRead == 1; }, 5000));
    EXPECT_EQ(w->tbuC_Type->text(), QStringLiteral("HCS08"));
    // This family has the one bus, whatever the mask in the module says.
    EXPECT_EQ(w->tbHW_CAN_Active->text(), QStringLiteral("CAN0"));
    // The copy is compared after all three attempts, so a single byte written by any of them would
    // fail the test.
    const QByteArray before = rig.eeprom();

    QTest::mouseClick(w->cdBL_CAN_Bus, Qt::LeftButton);
    EXPECT_EQ(answers.boxes.value(0), QStringLiteral("The BL CAN bus can only be set on a HCS12 product"));

    w->cbBaudrate->setCurrentIndex(w->cbBaudrate->findData(2));
    QTest::mouseClick(w->cdBaudrate, Qt::LeftButton);
    // The boxes are not cleared in this test, so the indexes 0, 1 and 2 follow the order of the
    // three refusals.
    EXPECT_TRUE(answers.boxes.value(1).endsWith(QStringLiteral("Aktuell haben Sie 19.")));
    // A refusal by the service has no error text of the module, so the line ends without a colon
    // and detail.
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Error while writing"));

    w->tbPort_Nr->setText(QStringLiteral("8"));
    QTest::mouseClick(w->cdHWBLWrite, Qt::LeftButton);
    EXPECT_EQ(answers.boxes.value(2), QStringLiteral("Port-Nr must be between 0-7."));
    EXPECT_EQ(rig.eeprom(), before) << "nothing was written";
}

// A refused write shows the module's own text; a name write cut off after some frames is
// said and the window shows the name the module holds, or "?" when it cannot be read back.
TEST(ModuleDataWindow, RefusedAndCutOffWritesShowWhatTheModuleHolds)
{
    servicetest::SystemRig rig({fixtureModule(kiv::sim::Family::HCS12)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Answers answers;
    frmModuldaten_Show();
    frmModuldaten* w = kiv::moduledata::moduleDataWindow();
    ASSERT_NE(w, nullptr);
    auto& svc = kiv::moduledata::moduleDataService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.dataRead == 1; }, 5000));
    const QString oldName = w->tbModulename->text();
    // The length matters for the cut-off write below: 18 new letters cover all 16 of the old name,
    // so no rest of it stays behind them.
    ASSERT_EQ(oldName.size(), 16);

    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::EepromData;
        f.kind = kiv::sim::FaultKind::Refuse;
        f.value = 3;
        // One refusal only, so that the read-back after it is answered and the box can go back to
        // the module's value.
        f.remaining = 1;
        m.addFault(f);
    });
    const int copBefore = w->cbCOP_Timeout->currentIndex();
    // Setting the box to the value it already has would make the check of the read-back pass for
    // nothing.
    ASSERT_NE(copBefore, 5);
    w->cbCOP_Timeout->setCurrentIndex(5);
    QTest::mouseClick(w->cdCOP_Timeout, Qt::LeftButton);
    EXPECT_EQ(w->lbStat->text(), QStringLiteral("Error while writing: ") + Modul_Err_Text(3));
    EXPECT_TRUE(w->lbStat->isVisible());
    // A status with a detail stops the timer, because such a text needs more time to read than the
    // two seconds.
    EXPECT_FALSE(w->tiStat->isActive()) << "the module's text stays until the next status";
    EXPECT_EQ(answers.boxes.value(0), LNG_Get_Text(3724) + LNG_Get_Text(3725));
    EXPECT_EQ(w->cbCOP_Timeout->currentIndex(), copBefore) << "the read-back shows the module's value";

    // the bus lost after two data frames of the name
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        m.clearFaults();
        kiv::sim::Fault f;
        // Only frames that write EEPROM data stay unanswered, so the read-back still works and the
        // name can be shown as the module holds it.
        f.target = kiv::sim::FaultTarget::EepromData;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        f.skip = 2;
        m.addFault(f);
    });
    answers.boxes.clear();
    w->tbModulename->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    QTest::mouseClick(w->cdModulname, Qt::LeftButton);
    EXPECT_TRUE(w->lbStat->text().startsWith(QStringLiteral("Error while writing: "))) << w->lbStat->text().toStdString();
    EXPECT_EQ(answers.boxes.last(), LNG_Get_Text(3724) + LNG_Get_Text(3725));
    // 18 letters are more than two CAN frames of at most 8 bytes can carry. The third frame was
    // therefore stored although its answer was lost, so a write reported as failed can still have
    // changed the module.
    EXPECT_EQ(rig.eeprom().mid(127, 18), QByteArray("ABCDEFGHIJKLMNOPQR"));
    EXPECT_EQ(w->tbModulename->text(), QString::fromLatin1(rig.eeprom().mid(127, 30)).trimmed())
        << "the window shows what the module holds";
    // The typed name must not stay in the box as if it had been written whole.
    EXPECT_NE(w->tbModulename->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(svc.dataRead, 1);

    // nothing answers after the name's second frame: the name is unknown
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        m.clearFaults();
        kiv::sim::Fault f;
        // This time every kind of frame is left unanswered, so the read-back fails too. The box
        // then shows "?" and not the half-written or the typed name.
        f.target = kiv::sim::FaultTarget::Any;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        f.skip = 4; // addressing, open and two data frames
        m.addFault(f);
    });
    answers.boxes.clear();
    w->tbModulename->setText(QStringLiteral("0123456789"));
    QTest::mouseClick(w->cdModulname, Qt::LeftButton);
    EXPECT_EQ(answers.boxes.last(), LNG_Get_Text(3724) + LNG_Get_Text(3726));
    EXPECT_EQ(w->tbModulename->text(), QStringLiteral("?"));
    // The next write is refused until a read has worked.
    EXPECT_EQ(svc.dataRead, 0);
    EXPECT_EQ(svc.busy, 0);
    w->close();
    QTest::qWaitFor([] { return kiv::moduledata::moduleDataWindow() == nullptr; }, 1000);
}

// An erased library version word (0xFFFF) is no version: the box says it is not set, in the
// language of the run.
TEST(ModuleDataWindow, AnErasedLibraryVersionIsShownAsNotSet)
{
    servicetest::SystemRig rig({fixtureModule(kiv::sim::Family::HCS12)}, false);
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // 0xFFFF would be 65535 as a number, which is what the second check below rules out.
    writeFixtureFields(rig, 0xFFFF);
    ASSERT_TRUE(rig.scan());
    Answers answers;
    QTest::mouseClick(rig.system()->cdModuldaten, Qt::LeftButton);
    frmModuldaten* w = kiv::moduledata::moduleDataWindow();
    ASSERT_NE(w, nullptr);
    auto& svc = kiv::moduledata::moduleDataService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.dataRead == 1; }, 5000)) << answers.boxes.join("|").toStdString();
    EXPECT_EQ(w->tbLibrary_Version->text(), LNG_Get_Text(4572));
    EXPECT_NE(w->tbLibrary_Version->text(), QStringLiteral("65535"));
    // One unset field must not spoil the others, so a value beside it is checked too.
    EXPECT_EQ(w->tbBL_Version->text(), QStringLiteral("70")) << "the other values as read";
}

TEST(ModuleDataWindow, F6WidensWithTheAccessCodeOnly)
{
    servicetest::resetServiceState();
    kivtest::ScratchDir dir;
    const QString savedApp = gAppPath;
    // The test writes a settings key, so the program path points to a scratch directory until the
    // end and the station's own settings stay untouched.
    gAppPath = dir.path();
    // The service is one object for the whole program, so expert mode left on by an earlier test
    // would open the window wide.
    kiv::moduledata::moduleDataService().expert = 0;
    Answers answers;
    frmModuldaten w;
    // The window is loaded directly without a scan or a module, since the layout needs neither.
    w.Form_Load();
    EXPECT_EQ(w.widthTwips(), 6480);
    // The width in twips is kept beside the one in pixels; both are checked because they are set
    // separately.
    EXPECT_EQ(w.width(), frmSystemTwips(6480));
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(answers.inputs, 0) << "without a code set up nothing is asked";
    EXPECT_EQ(w.widthTwips(), 6480);
    ASSERT_EQ(answers.boxes.size(), 1) << "F6 without a code says what to set";
    // The box names the key, its section and the file, so the user can set up the code without
    // looking further.
    EXPECT_TRUE(answers.boxes[0].contains("ModuldatenExpertCode")) << answers.boxes[0].toStdString();
    EXPECT_TRUE(answers.boxes[0].contains("[Flasher]")) << answers.boxes[0].toStdString();
    EXPECT_TRUE(answers.boxes[0].contains(INI_File_Path())) << answers.boxes[0].toStdString();
    answers.boxes.clear();

    // The settings hold the hash and not the code itself. The window hashes what is typed and
    // compares the two.
    INI_Write_Key("Flasher", "ModuldatenExpertCode", kiv::moduledata::expertCodeHash("testcode"));
    answers.code = "wrongone";
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(answers.inputs, 1);
    EXPECT_EQ(w.widthTwips(), 6480);
    EXPECT_EQ(answers.boxes, QStringList{LNG_Get_Text(4570)}) << "a wrong code is said to be wrong";
    answers.boxes.clear();
    answers.cancelInput = true;
    // The wrong code is still set but not handed over, so a silent cancel shows that the missing
    // answer decides and not the comparison.
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(w.widthTwips(), 6480);
    EXPECT_TRUE(answers.boxes.isEmpty()) << "a cancelled input is no wrong code";
    answers.cancelInput = false;
    answers.code = "testcode";
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(w.widthTwips(), 11010);
    EXPECT_EQ(w.width(), frmSystemTwips(11010));
    QTest::keyClick(&w, Qt::Key_F6);
    // The three inputs are the wrong one, the cancelled one and the right one. The fourth F6 goes
    // back to the narrow window without adding to them.
    EXPECT_EQ(answers.inputs, 3) << "leaving expert mode asks nothing";
    EXPECT_EQ(w.widthTwips(), 6480);
    EXPECT_TRUE(answers.boxes.isEmpty());
    // Other tests in this program use the path too, so it is put back.
    gAppPath = savedApp;
}

TEST(ModuleDataWindow, MakerModeOpensWideAndStatusColours)
{
    servicetest::resetServiceState();
    // The mode is looked at when the form loads, so it has to be set first. No code is asked for
    // then.
    gKivMode = 1;
    frmModuldaten w;
    w.Form_Load();
    EXPECT_EQ(w.widthTwips(), 11010);
    // The first argument is the kind, 1 for a read and 0 for a write. The second is 1 for an
    // error, shown in red; the 2 used below gives green.
    w.Moduldaten_Set_Status(1, 1);
    EXPECT_EQ(w.lbStat->text(), QStringLiteral("Error while reading"));
    EXPECT_EQ(w.lbStat->palette().color(QPalette::Window), QColor(255, 128, 128));
    w.Moduldaten_Set_Status(0, 2);
    EXPECT_EQ(w.lbStat->palette().color(QPalette::Window), QColor(0, 255, 0));
    // The entry at index 2 belongs to the production download, the third reason in the order of
    // the gate's fields.
    EXPECT_EQ(w.blockingTexts()[2], QStringLiteral("Download in production window is pending"));
    w.tbCanID[2]->setText("9");
    // With the standard format chosen the third digit holds only the top three of 11 bits, so the
    // 9 becomes 7 when the box loses the focus.
    w.obCanEXT[0]->setChecked(true);
    w.tbCanID_LostFocus(2);
    EXPECT_EQ(w.tbCanID[2]->text(), QStringLiteral("7"));
    // Both values outlive the window, and a later test that expects the narrow layout would fail
    // with them left on.
    gKivMode = 0;
    kiv::moduledata::moduleDataService().expert = 0;
}

TEST(ModuleDataWindow, CloseWhileBusyHidesAndUnloadsAfterTheHandler)
{
    servicetest::resetServiceState();
    servicetest::FakeAccess fake;
    kiv::service::setModuleAccess(&fake);
    Answers answers;
    auto& svc = kiv::moduledata::moduleDataService();
    // The service is shared, so its flags may be left from an earlier test. With activated at 1
    // the window would skip its first read and the wait below would run out.
    svc.dataRead = 0;
    svc.activated = 0;
    kiv::moduledata::showModuleDataWindow();
    // The guarded pointer turns null when the window is destroyed, which is the only way to check
    // that without touching freed memory.
    QPointer<frmModuldaten> w = kiv::moduledata::moduleDataWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.dataRead == 1; }, 2000));
    bool aliveInHandler = false;
    bool closed = false;
    fake.onPause = [&] {
        // A start can pause more than once. The guard keeps a later pause from closing the window
        // again.
        if (closed)
            return;
        closed = true;
        // The close comes from inside the button's own handler. Destroying the window at once
        // would leave that handler running on a dead object.
        w->close();
        aliveInHandler = !w.isNull() && !w->isVisible();
    };
    QTest::mouseClick(w->cdStartUserProgramm, Qt::LeftButton);
    EXPECT_TRUE(aliveInHandler) << "hidden, not destroyed, under its own handler";
    // The question is answered with Yes, so the window is closed although the service is busy.
    EXPECT_TRUE(answers.boxes.contains(QStringLiteral("Read-/ write process is still active. Close anyway?")));
    // The window goes only once the handler has returned and the event loop runs again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    EXPECT_EQ(gModuldatenOpen, 0);
    EXPECT_EQ(svc.busy, 0);
    // The fake lives in this function, so the pointer to it must not stay behind.
    kiv::service::setModuleAccess(nullptr);
}

TEST(ModuleDataWindow, ScreenshotOfTheExpertLayout)
{
    servicetest::SystemRig rig({fixtureModule(kiv::sim::Family::HCS12)}, false);
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    writeFixtureFields(rig);
    ASSERT_TRUE(rig.scan());
    // The mode has to be set before the window is shown, because the wide layout is chosen while
    // it loads.
    gKivMode = 1;
    frmModuldaten_Show();
    frmModuldaten* w = kiv::moduledata::moduleDataWindow();
    ASSERT_NE(w, nullptr);
    // The picture is taken after the first read, so that the boxes are filled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kiv::moduledata::moduleDataService().dataRead == 1; }, 5000));
    // Only a non-empty result is asked for; the picture is not compared with a stored one.
    EXPECT_FALSE(servicetest::screenshot(w, QStringLiteral("module_data_window.png")).isEmpty());
    gKivMode = 0;
    kiv::moduledata::moduleDataService().expert = 0;
}

} // namespace
