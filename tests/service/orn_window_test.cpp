// The parameter-mask window offscreen against simulated modules: a fresh module set up
// with the defaults, shown values, the row checks while writing, the read-back check and
// the scan the window runs itself.
#include "windows/service/orn/frm_addon_orn.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "service/moduledata/module_access.h"
#include "records/service_window_flags.h"
#include "service/service_windows.h"
#include "shell/prompt/prompt.h"
#include "sim/sim_eeprom_fill.h"
#include "sim/sim_module.h"
#include "tests/service/service_window_rig.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kiv::prompt::Request;

namespace {

// Joins two bytes, high byte first, into a signed word. The uint8_t casts keep a negative char
// from smearing its sign into the upper bits: FF FF gives 0xFFFF and so -1. Both at and at + 1
// must lie inside e.
int16_t wordAt(const QByteArray& e, int at) { return int16_t(uint16_t((uint8_t(e[at]) << 8) | uint8_t(e[at + 1]))); }

// Keeps only the low 16 bits, high byte first, so 30000 (0x7530) becomes 75 30 and 0xFFFF becomes
// FF FF. wordAt turns the result back into the signed value.
QByteArray word(int w) { return QByteArray(1, char((w >> 8) & 0xFF)) + QByteArray(1, char(w & 0xFF)); }

// Answers the prompts of a test and keeps their texts in order. The handler captures this, so the
// object must stay in place while prompts can appear. Create it after SystemRig, whose constructor
// clears a scripted handler through resetServiceState.
struct Boxes {
    QStringList texts;
    int answer = kiv::prompt::Yes;
    Boxes()
    {
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            texts << r.text;
            kiv::prompt::Answer a;
            // The low three bits of the style hold the button set. A box with only OK gets Ok, and
            // every other box gets answer, which a test can set to No.
            a.button = (r.style & 7) == kiv::prompt::OkOnly ? kiv::prompt::Ok : answer;
            return a;
        });
    }
};

// Follows one module through set-up, reading, a partly refused write, a new scan and a failed
// read-back. Each stage builds on the EEPROM content and the ValuesRead state left by the stage
// before, so the order matters.
TEST(OrnWindow, FreshModuleGetsTheDefaultsThenRowsAreCheckedAndWritten)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x1357)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmAddOnORN_Show();
    frmAddOnORN* w = kiv::orn::ornWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gOrnWindowOpen, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("EEPROM input mask"));
    ASSERT_EQ(w->lbName.size(), 49u);
    // The caption number is the row index plus 2: row 3 is "05" and row 10 is "12".
    EXPECT_EQ(w->lbName[3]->text(), QStringLiteral("05: Unterfahrschutz"));
    // Row 3 is a switch and uses the check box, row 7 a number and uses the text box; the unused
    // control of a row is hidden.
    EXPECT_FALSE(w->chVal[3]->isHidden());
    EXPECT_TRUE(w->tbVal[3]->isHidden());
    EXPECT_TRUE(w->chVal[7]->isHidden());
    EXPECT_EQ(w->lbUnit[7]->text(), QStringLiteral("mV"));
    // QRect::right() is the last column inside the frame, so + 1 is the first free one beside the
    // system window.
    EXPECT_EQ(w->x(), rig.system()->frameGeometry().right() + 1);

    // a fresh module: Yes writes the marker, word 0 and the defaults
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("EEPROM isn't initialized yet. Would you like to initialize it with default values?"));
    QByteArray e = rig.eeprom();
    // The marker is at 0x200, word 0 at 0x202, and the rows follow from 0x204 with two bytes each:
    // row 7 is at 0x212 and row 48 at 0x264.
    EXPECT_EQ(wordAt(e, 0x200), 5115);
    EXPECT_EQ(wordAt(e, 0x202), 0);
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 7), 750);
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 18), 10300);
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 48), 0);
    EXPECT_EQ(w->tbVal[8]->text(), QStringLiteral("915"));
    EXPECT_EQ(w->tbVal[30]->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->chVal[0]->isChecked());
    EXPECT_EQ(w->statusText(), QStringLiteral("OK, values read"));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 3000);
    EXPECT_EQ(w->ValuesRead(), 1);
    // Calling the handler directly saves the three seconds of waiting; it clears the status text
    // and stops the timer.
    w->Timer1_Timer();
    EXPECT_TRUE(w->statusText().isEmpty());
    EXPECT_FALSE(w->Timer1->isActive());

    // stored values: out of range shows the default, FFFF is -1, a switch storing 5 is on
    rig.poke(0x204 + 2 * 10, word(30000));
    // poke changes only the simulated module's memory, so the boxes show these words only after
    // the next click on Read.
    rig.poke(0x204 + 2 * 11, word(0xFFFF));
    rig.poke(0x204 + 2 * 4, word(5));
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(w->tbVal[10]->text(), QStringLiteral("5600"));
    EXPECT_EQ(w->tbVal[11]->text(), QStringLiteral("-1"));
    EXPECT_TRUE(w->chVal[4]->isChecked());
    EXPECT_FALSE(servicetest::screenshot(w, QStringLiteral("orn_window.png")).isEmpty());

    // 12.5 in row 10: rows 0 to 9 are written, the rest as read
    w->tbVal[7]->setText("800");
    w->tbVal[10]->setText("12.5");
    // This value is valid but lies behind the bad row 10, so it must not reach the module.
    w->tbVal[20]->setText("1234");
    boxes.texts.clear();
    QTest::mouseClick(w->cdWrite, Qt::LeftButton);
    // Exactly one box: the check stops at the first bad row and reports no later one.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(w->lbName[10]->text(), QStringLiteral("12: 1_Joystick_kippen analog _hinten"));
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Value at 12: 1_Joystick_kippen analog _hinten = 12.5 is not an integer"));
    e = rig.eeprom();
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 7), 800);
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 4), 1) << "the switch is written back as 1";
    // "As read" means the value shown after the read. The module held 30000, the read replaced it
    // with the default 5600, and that is what gets written.
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 10), 5600) << "from the invalid row on as read";
    EXPECT_EQ(wordAt(e, 0x204 + 2 * 20), 0);
    EXPECT_EQ(w->statusText(), QStringLiteral("OK, values written"));

    // a new scan: the values must be read again
    ASSERT_TRUE(rig.scan());
    // The scan resets ValuesRead, which makes the next write refuse until Read has run again.
    EXPECT_EQ(w->ValuesRead(), 0);
    boxes.texts.clear();
    QTest::mouseClick(w->cdWrite, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("At first read data!"));
    EXPECT_TRUE(w->cdWrite->isEnabled());

    // a read-back difference names the first differing row
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::EepromRead;
        f.kind = kiv::sim::FaultKind::CorruptByte;
        // Byte 7, counted from 0, is the low byte of row 3 (2 * 3 + 1). With a high byte of 0 the
        // row reads back as 0x0055, the 85 in the message below.
        f.index = 7;
        f.value = 0x55;
        f.remaining = 1;
        m.addFault(f);
    });
    EXPECT_EQ(w->statusText(), QStringLiteral("OK, values read"));
    boxes.texts.clear();
    QString err;
    // as the window's own transfers do: the system window's automaton leaves the answers alone
    kiv::automaton::QueueHold hold;
    // The service is called here without the window's click handler, so the test has to address
    // the module itself first.
    ASSERT_EQ(kiv::service::moduleAccess().address(0, err), 0);
    // The service receives the captions from the caller and uses them to name the row in its
    // message.
    std::vector<QString> captions;
    for (QLabel* l : w->lbName)
        captions.push_back(l->text());
    EXPECT_EQ(w->service().ORN_Write_All(captions), 2);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Error during data write at 05: Unterfahrschutz: 85 <> ")))
        << boxes.texts[0].toStdString();
}

TEST(OrnWindow, ClosingItClearsItsOpenFlag)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x135A)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    frmAddOnORN_Show();
    frmAddOnORN* w = kiv::orn::ornWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gOrnWindowOpen, 1);
    w->close();
    // The window may disappear only once the event loop has run, hence the wait. Its result is not
    // checked; the flag below decides the test.
    QTest::qWaitFor([] { return kiv::orn::ornWindow() == nullptr; }, 1000);
    EXPECT_EQ(gOrnWindowOpen, 0);
}

TEST(OrnWindow, AStoredImageIsReadWithoutAsking)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x1359)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // One value per row. Row 0 covers a switch that is on, row 7 a negative number that must keep
    // its sign.
    std::vector<int16_t> values(49, 0);
    values[0] = 1;
    values[7] = -1234;
    values[48] = 20000;
    rig.bus().withModule(0, [&](kiv::sim::SimModule& m) { kiv::sim::writeOrnImage(m.eeprom(), values); });
    Boxes boxes;
    frmAddOnORN_Show();
    frmAddOnORN* w = kiv::orn::ornWindow();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_TRUE(w->chVal[0]->isChecked());
    EXPECT_EQ(w->tbVal[7]->text(), QStringLiteral("-1234"));
    EXPECT_EQ(w->tbVal[48]->text(), QStringLiteral("20000"));
    EXPECT_EQ(w->statusText(), QStringLiteral("OK, values read"));
}

// Answering No ends the read with an error status and leaves ValuesRead at 0. The marker word is
// still erased: FF FF, which wordAt returns as -1.
TEST(OrnWindow, NoAnswerToTheQuestionReadsNothing)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x1358)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    boxes.answer = kiv::prompt::No;
    frmAddOnORN_Show();
    frmAddOnORN* w = kiv::orn::ornWindow();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(w->statusText(), QStringLiteral("Error during value read"));
    EXPECT_EQ(w->ValuesRead(), 0);
    EXPECT_EQ(wordAt(rig.eeprom(), 0x200), int16_t(-1)) << "nothing written";
}

TEST(OrnWindow, WithoutAScanTheWindowScansAndTwoModulesAreRefused)
{
    // With false the rig opens the system window without scanning, so the module count is still 0
    // when Read is clicked.
    servicetest::SystemRig rig({kivtest::modsimModule(0x1001), kivtest::modsimModule(0x1002)}, false);
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmAddOnORN_Show();
    frmAddOnORN* w = kiv::orn::ornWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gModCount, 0);
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("At first proceed a scan!"));
    // Checked without a wait, so the scan started by the click has to be over when the click
    // returns.
    EXPECT_EQ(gModCount, 2);
    EXPECT_TRUE(w->cdRead->isEnabled());
}

// Uses no rig and no bus. The window is a local object that is never shown, and its handlers are
// called directly.
TEST(OrnWindow, ChannelClosedRefusesAtOnce)
{
    servicetest::resetServiceState();
    Boxes boxes;
    frmAddOnORN w;
    w.Form_Load();
    w.cdRead_Click();
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("CAN is not active"));
    EXPECT_EQ(gOrnWindowOpen, 1);
    frmSystem_Unload();
}

} // namespace
