// The Velk parameter window offscreen beside the system window, against a simulated module
// whose user area holds a Velk image.
#include "windows/service/velk/frm_addon_velk.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system_show.h"
#include "service/service_windows.h"
#include "windows/service/velk/velk_service.h"
#include "shell/prompt/prompt.h"
#include "sim/sim_eeprom_fill.h"
#include "sim/sim_module.h"
#include "tests/service/fake_module_access.h"
#include "tests/service/service_window_rig.h"

#include <QPointer>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using kiv::prompt::Request;

namespace {

// Builds EEPROM content from words, high byte first: 4665 (0x1239) becomes 12 39. Only the low 16
// bits of each number are kept.
QByteArray words(std::initializer_list<int> ws)
{
    QByteArray b;
    for (int w : ws) {
        b.append(char((w >> 8) & 0xFF));
        b.append(char(w & 0xFF));
    }
    return b;
}

// Records the prompts and answers each with Ok. The handler points to this object, so create it
// after the rig or resetServiceState, both of which clear the handler.
struct Boxes {
    QStringList texts;
    Boxes()
    {
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            texts << r.text;
            kiv::prompt::Answer a;
            a.button = kiv::prompt::Ok;
            return a;
        });
    }
};

// One module passes through all stages, and each stage starts from the EEPROM content and the
// valuesRead state the previous one left.
TEST(VelkWindow, ReadsWritesAndRefuses)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x2468)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        // Layout 4665 is the one whose sixth parameter can be edited, which the checks on
        // tbParameter[5] depend on.
        kiv::sim::writeVelkImage(m.eeprom(), 4665, {100, 2000, 150, 300, 1000, 65535});
    });
    Boxes boxes;
    auto& svc = kiv::velk::velkService();
    EXPECT_EQ(svc.valuesRead, 0) << "the scan cleared it";

    frmAddOnVelk_Show();
    frmAddOnVelk* w = kiv::velk::velkWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Parameter Velk"));
    EXPECT_EQ(w->cdRead->text(), QStringLiteral("Read parameter"));
    // Until a read has shown the layout, the last box stays locked.
    EXPECT_FALSE(w->tbParameter[5]->isEnabled());

    QTest::mouseClick(w->cdWrite, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("At first read the data!"));

    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(w->tbEEPROMVER->text(), QStringLiteral("V1"));
    EXPECT_TRUE(w->tbParameter[5]->isEnabled());
    const char* expected[6] = {"100", "2000", "150", "300", "1000", "65535"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->tbParameter[size_t(i)]->text(), QString::fromLatin1(expected[i])) << i;
    EXPECT_EQ(svc.valuesRead, 1);
    EXPECT_TRUE(w->cdRead->isEnabled());
    EXPECT_TRUE(w->cdWrite->isEnabled());
    EXPECT_FALSE(servicetest::screenshot(w, QStringLiteral("velk_window.png")).isEmpty());

    // bad input: nothing is written
    const QByteArray before = rig.eeprom();
    struct C {
        const char* text;
        const char* box;
    };
    const C bad[] = {{"65536", "Value 65536 must be in range 0-65535!"},
                     {"-1", "Value -1 must be in range 0-65535!"},
                     {"12a", "Value 12a is invalid"}};
    // The bad text sits in the third box while the first two are valid, so the comparison after
    // the loop also shows that no earlier parameter was written before the refusal.
    for (const auto& c : bad) {
        boxes.texts.clear();
        w->tbParameter[2]->setText(QString::fromLatin1(c.text));
        QTest::mouseClick(w->cdWrite, Qt::LeftButton);
        EXPECT_EQ(boxes.texts.value(0), QString::fromLatin1(c.box));
    }
    EXPECT_EQ(rig.eeprom(), before);

    // Enter in a box writes all six
    w->tbParameter[0]->setText("7");
    w->tbParameter[2]->setText("65535");
    w->tbParameter[5]->setText("42");
    QTest::keyClick(w->tbParameter[0], Qt::Key_Return);
    // 14 bytes are the layout word and six parameters. The changed boxes arrive as 7, 65535 and
    // 42, the others keep what was read, and the layout word is untouched.
    EXPECT_EQ(rig.eeprom().mid(0x200, 14), words({4665, 7, 2000, 65535, 300, 1000, 42}));

    // an erased layout word
    rig.poke(0x200, words({0xFFFF}));
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(w->tbEEPROMVER->text(), QStringLiteral("n/a [65535]"));
    EXPECT_FALSE(w->tbParameter[5]->isEnabled());

    // addressing fails: all boxes 0, a write is refused
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::Address;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        m.addFault(f);
    });
    boxes.texts.clear();
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->tbParameter[size_t(i)]->text(), QStringLiteral("0")) << i;
    EXPECT_EQ(svc.valuesRead, 0);
    // The fault is removed before the write is tried, so the refusal comes from valuesRead being 0
    // and not from the module failing to answer.
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) { m.clearFaults(); });
    boxes.texts.clear();
    QTest::mouseClick(w->cdWrite, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("At first read the data!"));
    // The first parameter is still 7: the zeros shown after the failed read did not reach the
    // module.
    EXPECT_EQ(rig.eeprom().mid(0x202, 2), words({7}));
}

// No system window exists here, and the handler is called directly on a local window that is never
// shown.
TEST(VelkWindow, WithoutTheSystemWindowTheCheckRefuses)
{
    servicetest::resetServiceState();
    Boxes boxes;
    frmAddOnVelk w;
    w.cdRead_Click();
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("First open RUZ_Uvidiro and proceed a Scan"));
}

// Closes the window from inside its own read. It must hide at once but stay alive, because the
// click handler is still running on it; it is deleted later, once the read has returned.
TEST(VelkWindow, ClosedDuringAReadItUnloadsAfterTheRead)
{
    servicetest::resetServiceState();
    servicetest::FakeAccess fake;
    fake.setWord(0x200, 4664);
    kiv::service::setModuleAccess(&fake);
    Boxes boxes;
    kiv::velk::showVelkWindow();
    // A QPointer turns null when the window is deleted, so the test can watch for that without
    // touching freed memory.
    QPointer<frmAddOnVelk> w = kiv::velk::velkWindow();
    ASSERT_TRUE(w);
    bool hiddenAlive = false;
    fake.onStep = [&](const QString& call) {
        // 516 is 0x204, the second parameter, so the close falls in the middle of the read. The
        // last of the six is at 524 (0x20C).
        if (call == QStringLiteral("read 516") && w) {
            w->close();
            hiddenAlive = !w.isNull() && !w->isVisible();
        }
    };
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_TRUE(hiddenAlive);
    EXPECT_EQ(fake.calls.last(), QStringLiteral("read 524")) << "the read ran to its end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    // The access points to the local fake, so it has to be taken back before fake goes out of
    // scope.
    kiv::service::setModuleAccess(nullptr);
}

} // namespace
