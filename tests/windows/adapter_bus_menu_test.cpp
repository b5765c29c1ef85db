// The menu's adapter choice asks the bus of the main CAN next: the prompt lists the virtual
// bus and the machine's CAN interfaces; a number of the list or an interface name is taken,
// a name the kernel cannot take is refused with its reason. Typed into the real boxes.
#include "tests/shell/dialogs_driver.h"

#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "can/can_interfaces.h"
#include "windows/main/menu_actions.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/keyboard.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using kivtest::onModal;

namespace {

// Builds one interface folder under root with the two files a test needs, type and flags. 280 is
// the Linux device type of CAN interfaces. Bit 0 of the flags is the up flag: 0x40c1 has it set,
// 0x80 has it clear, which gives "up" for can0 and "down" for can1 in the prompt. The return type
// is void because the ASSERT macros return from the function they stand in.
void fakeInterface(const QString& root, const QString& name, const char* flags)
{
    ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + name));
    QFile t(root + QLatin1Char('/') + name + QStringLiteral("/type"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("280\n");
    QFile f(root + QLatin1Char('/') + name + QStringLiteral("/flags"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(flags) + '\n');
}

// Replaces what the input box holds by text and presses Return, all as key strokes.
void typeAnswer(QWidget* box, const QString& text)
{
    // Selects the offered default first, so that the typed text replaces it and does not join it:
    // with "0" in the box, "1" must arrive as "1".
    kivtest::pressOnWindow(box, Qt::Key_A, Qt::ControlModifier);
    kivtest::typeOnWindow(box, text);
    kivtest::pressOnWindow(box, Qt::Key_Return);
}

// Runs the real menu code against a temporary program folder and a made-up interface list. SetUp
// points process-wide state (settings, driver folder, interface source, menu ports) at the test's
// own data, and TearDown has to put each of them back. The tests then either drive the boxes by
// key strokes and read the result with saved(), or call the entry check directly.
struct AdapterBusMenu : kivtest::InteractivePrompt {
    void SetUp() override
    {
        InteractivePrompt::SetUp();
        kiv::menu::installProgramPorts();   // the program's own variables and services
        kiv::settings::resetSettings();
        // The fixture is built anew for each test, so the folder holds no settings file yet and
        // the bus prompt starts from its default.
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kivtest::profiles::language(2);
        kiv::can::setDriverFolder(kivtest::canBinDir());
        const QString sys = dir.filePath(QStringLiteral("sys-class-net"));
        fakeInterface(sys, QStringLiteral("can0"), "0x40c1");
        fakeInterface(sys, QStringLiteral("can1"), "0x80");
        kiv::can::canInterfaceSource().sysfsRoot = sys;
        // can0 reports 500000 and other names 0. The first test expects "up, 500000 bit/s" for
        // can0 and only "down" for can1.
        kiv::can::canInterfaceSource().bitRate = [](const QString& n) { return n == QLatin1String("can0") ? 500000u : 0u; };
    }
    void TearDown() override
    {
        // The source holds a path below dir, which is deleted with the fixture, so it must not
        // outlast the test.
        kiv::can::resetCanInterfaceSource();
        kiv::can::setDriverFolder({});
        kiv::settings::resetSettings();
        kiv::menu::menuPort() = kiv::menu::MenuPort{};
        kiv::menu::toolPort() = kiv::menu::defaultToolPort();
        InteractivePrompt::TearDown();
    }
    QString saved(const char* section, const char* key) const
    {
        // The marker equals no value the tests expect, so a missing key shows up as a mismatch and
        // is not confused with an empty value.
        return INI_Read_Key(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<absent>"));
    }
    QTemporaryDir dir;
};

} // namespace

// Walks the whole dialogue: family, bus with a refused name, Retry, bus again. Each handler
// registers the next one before it returns, because the menu code opens the next box as soon as it
// gets control back. The handlers capture locals by reference, which holds because runMenuItem
// returns only after the last box.
TEST_F(AdapterBusMenu, TheBusOfTheMainCanIsAskedAfterTheFamilyAndSaved)
{
    // Starts from a family other than the one typed, so the later check for 5 proves a change.
    gCanInterface = 0;
    QString busPrompt, busDefault, refusal;
    // Each box is answered, then the next one is waited for.
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), LNG_Get_Text(2336));
        typeAnswer(d, QStringLiteral("5"));   // the family
        onModal([&](QWidget* w2) {
            auto* b = qobject_cast<QInputDialog*>(w2);
            ASSERT_NE(b, nullptr);
            busPrompt = b->labelText();
            busDefault = b->textValue();
            EXPECT_EQ(b->windowTitle(), QStringLiteral("Choose CAN bus"));
            // 17 characters, two more than the 15 an interface name may have.
            typeAnswer(b, QStringLiteral("can0_but_longer_x"));   // a name the kernel cannot take
            onModal([&](QWidget* w3) {
                auto* m = qobject_cast<QMessageBox*>(w3);
                ASSERT_NE(m, nullptr);
                refusal = m->text();
                kivtest::clickOnWindowAt(m->button(QMessageBox::Retry));
                onModal([&](QWidget* w4) { typeAnswer(w4, QStringLiteral("1")); });   // line 1: can0
            });
        });
    });
    ASSERT_TRUE(kiv::menu::runMenuItem(QStringLiteral("mCanSchnitstelleSelect")));

    EXPECT_EQ(gCanInterface, 5);
    EXPECT_EQ(saved("Flasher", "CanInterface"), QStringLiteral("5"));
    EXPECT_EQ(busPrompt, QStringLiteral("Choose the bus of the main CAN (channel 0): the number from the list or the "
                                        "name of a CAN interface (e.g. can0).\n\n0 = Virtual bus\n"
                                        "1 = can0 (up, 500000 bit/s)\n2 = can1 (down)"));
    EXPECT_EQ(busDefault, QStringLiteral("0")) << "the saved choice is offered";
    // the typed name, not a setting read from the file
    EXPECT_EQ(refusal, QStringLiteral("\"can0_but_longer_x\" is not the name of a CAN interface "
                                      "(1 to 15 characters, no /, : or blanks)."));
    // List number 1 is stored as the interface's name, so the saved choice does not depend on the
    // order of the list.
    EXPECT_EQ(saved("CanTransport", "Channel0"), QStringLiteral("socketcan:can0"));
    EXPECT_EQ(kiv::can::transportName(5, 0), QStringLiteral("socketcan:can0"));
}

// Each case runs the menu twice: once to save a bus, once to read the offered default and cancel.
// The cases share one settings file, so each starts with the bus the previous one saved. vcan3 is
// not among the fake interfaces and is added after can0 and can1, which makes it number 3.
TEST_F(AdapterBusMenu, ANameTypedInNamesTheInterfaceAndTheSavedOneIsOfferedNextTime)
{
    gCanInterface = 3;
    struct Case { QString typed; QString value; QString offeredNext; } cases[] = {
        {QStringLiteral("vcan3"), QStringLiteral("socketcan:vcan3"), QStringLiteral("3")},   // missing: listed last
        {QStringLiteral("2"), QStringLiteral("socketcan:can1"), QStringLiteral("2")},
        {QStringLiteral("vbus"), QStringLiteral("vbus"), QStringLiteral("0")},
    };
    QString offered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        onModal([&](QWidget* w) {
            typeAnswer(w, QStringLiteral("3"));
            onModal([&](QWidget* w2) { typeAnswer(w2, c.typed); });
        });
        ASSERT_TRUE(kiv::menu::runMenuItem(QStringLiteral("mCanSchnitstelleSelect")));
        EXPECT_EQ(saved("CanTransport", "Channel0"), c.value);
        // The next pass: the saved choice is the default; cancelling the bus keeps it.
        onModal([&](QWidget* w) {
            typeAnswer(w, QStringLiteral("3"));
            onModal([&](QWidget* w2) {
                // Read before Escape, as the text belongs to a box that the key closes.
                offered = qobject_cast<QInputDialog*>(w2)->textValue();
                kivtest::pressOnWindow(w2, Qt::Key_Escape);
            });
        });
        ASSERT_TRUE(kiv::menu::runMenuItem(QStringLiteral("mCanSchnitstelleSelect")));
        EXPECT_EQ(offered, c.offeredNext);
        EXPECT_EQ(saved("CanTransport", "Channel0"), c.value);
    }
    // The family box was answered with 3 in all passes, and cancelling the bus box leaves that
    // family in place.
    EXPECT_EQ(gCanInterface, 3);
}

TEST_F(AdapterBusMenu, EntriesOfTheBusPrompt)
{
    // -1 is no list position, so the check for 0 proves that the call sets it.
    int current = -1;
    const QVector<kiv::can::BusChoice> choices = kiv::can::channelBusChoices(0, current);
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(current, 0);
    // Numbers are tried first: " 1 " is trimmed and picks can0, while "3" is one past the last
    // entry and "-1" lies before the first, so both get the range message and are not taken as
    // names. "0" and "VBUS" both give an empty value for the virtual bus; the menu run above finds
    // it in the file as "vbus".
    struct Case { QString entry; QString message; QString value; } cases[] = {
        {QStringLiteral(""), LNG_Get_Text(2337), {}},
        {QStringLiteral("  "), LNG_Get_Text(2337), {}},
        {QStringLiteral("3"), LNG_Get_Text(3903), {}},
        {QStringLiteral("-1"), LNG_Get_Text(3903), {}},
        {QStringLiteral(" 1 "), {}, QStringLiteral("socketcan:can0")},
        {QStringLiteral("0"), {}, QString()},
        {QStringLiteral("VBUS"), {}, QString()},
        {QStringLiteral("socketcan:vcan0"), {}, QStringLiteral("socketcan:vcan0")},
        {QStringLiteral("can7"), {}, QStringLiteral("socketcan:can7")},
        // a typed name is spoken of as typed
        {QStringLiteral("can 0"), LNG_Get_Text(4007).arg(QStringLiteral("can 0")), {}},
        {QStringLiteral("a/b"), LNG_Get_Text(4007).arg(QStringLiteral("a/b")), {}},
        {QStringLiteral("socketcan:can0_but_longer_x"), LNG_Get_Text(4007).arg(QStringLiteral("can0_but_longer_x")), {}},
    };
    for (const Case& c : cases) {
        // The virtual bus is expected as an empty value, so an empty start value would hide a
        // check that never writes its result.
        QString value = QStringLiteral("<untouched>");
        EXPECT_EQ(kiv::menu::checkBusEntry(0, c.entry, choices, value), c.message) << c.entry.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_EQ(value, c.value) << c.entry.toStdString();
        }
    }
}
