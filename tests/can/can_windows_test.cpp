// The adapter settings windows offscreen: PCAN-Basic channel choice, Vector channel choice
// and the CAN-API 2 client configuration, over the virtual bus and the registry store.
#include "can/adapters/can_api2/can_api2_clients.h"
#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_interfaces.h"
#include "can/windows/can_transport_chooser.h"
#include "can/windows/can_window_rules.h"
#include "can/windows/can_windows_port.h"
#include "can/windows/frm_can_basic.h"
#include "can/windows/frm_can_client_config.h"
#include "can/windows/frm_can_vector.h"
#include "can/transport/virtual_bus_client.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/registry/registry_store.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/texts/module_texts.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QCoreApplication>
#include <QEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace R = kiv::registry;
using kiv::can::VirtualBusClient;

namespace {

// Registry key of the USB driver. defineNets writes the Net1, Net2, ... values here, and the rate
// test reads Net2 back from the same place.
const QString kKey = QStringLiteral("System\\CurrentControlSet\\Services\\Pcan_usb");

// Gives each test its own temporary folder for the registry store, the settings and the instance
// lock, and records what the windows report through the CAN windows port. The windows are reached
// through global functions and work on global slots, so SetUp and TearDown have to bring that
// shared state to a known point around each test.
class CanWindowsTest : public kivtest::CanBusFixture {
protected:
    // The base fixture comes first, since the steps below refine what it has set up. The windows
    // are opened by the tests themselves, after the language, the port and the folders are in
    // place.
    void SetUp() override
    {
        CanBusFixture::SetUp();
        // Driver state is addressed by library name. Tests load these libraries with channel lists
        // or nets of their own, so each one gets a clear before the test begins.
        for (const char* d : {"libcanapi2.so", "libvxlapi.so", "libxl_driver_wrap.so"})
            kiv::can::driverControl(QString::fromLatin1(d), QStringLiteral("clear"));
        // Writes under HKEY_LOCAL_MACHINE go to this folder and disappear with the temporary
        // directory.
        R::setFolder(dir.filePath(QStringLiteral("registry")));
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kiv::instance::setLockFolder(dir.path());
        // Answers that no second program instance is running.
        kiv::apislots::setOtherInstanceTest([] { return false; });
        // Language 2 is English, as the language test's table shows. It is chosen before
        // Init_Lng_CAN_Interface, which that test also calls again after each change of language.
        kivtest::profiles::language(2);
        gLngIdSetting = 2;
        Init_Lng_CAN_Interface();
        // The 125k rate code: the PCAN-Basic window test expects this value to appear as "125k".
        gPeakBaudRate = 0x031C;
        kiv::can::CanWindowsPort p;
        // The three callbacks capture this, so the port must not outlive the fixture object;
        // TearDown resets it.
        p.setClientConfigOpen = [this](int16_t v) { clientConfigOpen = v; };
        p.flasherVisible = [this] { return flasherVisible; };
        p.selectSystemBaudRow = [this](int row, bool quietly) { mirrored.push_back({row, quietly}); };
        kiv::can::setCanWindowsPort(p);
    }
    void TearDown() override
    {
        // The windows go first because closing one still calls back into the port: the client
        // configuration reports 0 when it closes. Resetting the port or the base fixture earlier
        // would take away what they still use.
        frmCanBasic_Unload();
        frmCanVector_Unload();
        frmCanClientConfig_Unload();
        // The windows are freed by deferred deletion. Without this call they could live on into
        // the next test, which would then find an old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CanBusFixture::TearDown();
        kiv::can::resetCanWindowsPort();
        kiv::apislots::setOtherInstanceTest({});
        kiv::instance::setLockFolder({});
        R::setFolder({});
    }
    // Writes the values as Net1, Net2, ... in the order given. A value holds name, net handle and
    // rate code, so "CAN2,2,0x001C" is net CAN2 with handle 2 and the 500k code. An empty list
    // creates the key without any nets. A failed ASSERT leaves just this helper, and the test goes
    // on.
    void defineNets(std::initializer_list<const char*> values)
    {
        ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, kKey), 0);
        int n = 1;
        for (const char* v : values)
            ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Net%1").arg(n++), R::textValue(v)), 0);
    }
    // Texts of the recorded message boxes, oldest first, so back() is the latest one. Calling
    // back() before any box has appeared is undefined, so use it after a step that prompts.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> out;
        for (const auto& r : kivtest::promptHistory())
            out.push_back(r.text);
        return out;
    }

    QTemporaryDir dir;
    // Last value reported by the client configuration window: 1 when it opens, 0 when it closes.
    // The start value -5 is neither, so a missing report can't pass for a real one.
    int16_t clientConfigOpen = -5;
    // Read by the port callback at each call, so a test can set it after SetUp, as long as it does
    // so before the window asks.
    bool flasherVisible = false;
    // Calls to the system window's rate list, each as row and quiet flag, in order of arrival.
    std::vector<std::pair<int, bool>> mirrored;
};

} // namespace

// Needs no window and no fixture, so it selects the language itself before asking for the
// translated "[busy]" mark.
TEST(CanWindowRules, ItemTexts)
{
    kivtest::profiles::language(2);
    EXPECT_EQ(kiv::can::basicChannelItem(QStringLiteral("USB1"), 0x51, false), QStringLiteral("USB1 (51h)"));
    EXPECT_EQ(kiv::can::basicChannelItem(QStringLiteral("USB1"), 0x51, true), QStringLiteral("USB1 (51h) [busy]"));
    XL_Channel_Info c;
    c.ChannelIndex = 3;
    c.ChannelMask = 0x8;
    c.Name = QStringLiteral("VN1610 2");
    c.TransceiverName = QStringLiteral("On board CAN");
    // With this capability bit the item says "CAN:"; with 0 it shows a dash padded with blanks.
    c.BusCapabilities = 0x10000;
    EXPECT_EQ(kiv::can::vectorChannelItem(c), QStringLiteral("3, 008, CAN: VN1610 2 => On board CAN"));
    c.BusCapabilities = 0;
    // The mask is printed as three hex digits: 0x8 is filled up to "008", and 0x12345 is cut to
    // its last three, "345".
    c.ChannelMask = 0x12345;
    EXPECT_EQ(kiv::can::vectorChannelItem(c), QStringLiteral("3, 345, -      : VN1610 2 => On board CAN"));
}

TEST_F(CanWindowsTest, BasicWindowListsChoosesOpensAndReleases)
{
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware 0x51,0x52")), 0);
    VirtualBusClient other;
    // A second client holds handle 0x51, which is what makes the first item show as busy.
    ASSERT_TRUE(other.open("main", 0x031C, "pcanbasic:0x51"));
    // The slot's stored handle 0x52 is the second of the two listed, so index 1 must be selected
    // although index 0 comes first.
    gCanApiClients[0].BasicChannel = 0x52;
    frmCanBasic_Show();
    frmCanBasic* w = canBasicWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Set CAN Basic"));
    ASSERT_EQ(w->cbbChannel->count(), 2);
    EXPECT_EQ(w->cbbChannel->itemText(0), QStringLiteral("USB1 (51h) [busy]"));
    EXPECT_EQ(w->cbbChannel->currentIndex(), 1) << "the slot's handle stays selected";
    EXPECT_EQ(w->tbBaud->text(), QStringLiteral("125k"));
    EXPECT_TRUE(w->cdInitialize->isEnabled());
    EXPECT_FALSE(w->cdRelease->isEnabled());
    w->cdInitialize->click();
    // An open channel is marked with -1, a closed one with 0. While it is open the channel list is
    // locked, so the handle can't change under a running connection.
    EXPECT_EQ(gCanChannelOpen[0], -1);
    EXPECT_FALSE(w->cdInitialize->isEnabled());
    EXPECT_FALSE(w->cbbChannel->isEnabled());
    EXPECT_TRUE(w->cdRelease->isEnabled());
    w->cdRelease->click();
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_TRUE(w->cdInitialize->isEnabled());
    EXPECT_TRUE(w->cbbChannel->isEnabled());
    // The handle is saved in decimal: 0x52 is 5 * 16 + 2 = 82.
    EXPECT_EQ(INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("PcanBasicHandle"), {}), QStringLiteral("82"));
}

// The window's words come from the text table in the program's language, German and English.
TEST_F(CanWindowsTest, BasicWindowSpeaksTheProgramsLanguage)
{
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware 0x51,0x52")), 0);
    VirtualBusClient other;
    // Opened once before the loop and kept open, so the first item is busy in both languages.
    ASSERT_TRUE(other.open("main", 0x031C, "pcanbasic:0x51"));
    struct Case {
        int language;
        const char *title, *initialize, *release, *refresh, *busyItem;
    };
    const Case cases[] = {
        {1, "CAN Basic einstellen", "Initialisieren", "Freigeben", "Aktualisieren", "USB1 (51h) [belegt]"},
        {2, "Set CAN Basic", "Initialize", "Release", "Refresh", "USB1 (51h) [busy]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        kivtest::profiles::language(c.language);
        gLngIdSetting = int16_t(c.language);
        // The interface texts are loaded for the current language, so they must be fetched again
        // after each change and before the window is built.
        Init_Lng_CAN_Interface();
        frmCanBasic_Show();
        frmCanBasic* w = canBasicWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(w->cdInitialize->text(), QString::fromUtf8(c.initialize));
        EXPECT_EQ(w->cdRelease->text(), QString::fromUtf8(c.release));
        EXPECT_EQ(w->cdRefresh->text(), QString::fromUtf8(c.refresh));
        ASSERT_GE(w->cbbChannel->count(), 1);
        EXPECT_EQ(w->cbbChannel->itemText(0), QString::fromUtf8(c.busyItem));
        // Unloading alone leaves the deletion pending. The posted events must run before the next
        // pass, or the window with the old language's texts could still be there.
        frmCanBasic_Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(canBasicWindow(), nullptr) << "the next language opens a new window";
    }
}

TEST_F(CanWindowsTest, BasicWindowWithoutAdapter)
{
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware none")), 0);
    frmCanBasic_Show();
    frmCanBasic* w = canBasicWindow();
    EXPECT_EQ(w->cbbChannel->count(), 0);
    // The list has no items, so the message is shown as the box's own text and can't be picked as
    // a channel.
    EXPECT_EQ(w->cbbChannel->currentText(), QStringLiteral("No adapter found"));
    EXPECT_EQ(w->tbBaud->text(), QStringLiteral("n/a"));
    EXPECT_FALSE(w->cdInitialize->isEnabled());
}

TEST_F(CanWindowsTest, VectorWindowChoosesACanChannel)
{
    gCanInterface = 8;
    // Channels are separated by semicolons, each with index, mask, bus capabilities, name and
    // transceiver. The first two carry the CAN bit 0x10000; the third has capability 0 and serves
    // as the channel that can't be used.
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libvxlapi.so"),
                                      QStringLiteral("channels 0:0x1:0x10000:Ch A:CAN;1:0x2:0x10000:Ch B:CAN;2:0x4:0:Ch C:LIN")), 0);
    // Index 9 is not among the listed 0 to 2. The window falls back to the first row for display,
    // but the stored value stays 9 until Set is accepted.
    gVectorChannelIndex = 9;
    frmCanVector_Show();
    frmCanVector* w = canVectorWindow();
    ASSERT_EQ(w->Combo1->count(), 3);
    EXPECT_EQ(w->Combo1->currentIndex(), 0) << "an unlisted stored index selects the first channel";
    EXPECT_EQ(gVectorChannelIndex, 9);
    EXPECT_TRUE(w->cdSet->isEnabled());

    // The channel without CAN capability can be selected in the list but is refused on Set: a
    // message appears and the stored index remains 9.
    w->Combo1->setCurrentIndex(2);
    w->cdSet->click();
    EXPECT_EQ(boxTexts().back(), LNG_Get_Text(806));
    EXPECT_EQ(gVectorChannelIndex, 9);

    int32_t actual = 0;
    int16_t ch = 0;
    // The adapter has to be running before the next change, so that Set must reopen it and not
    // just store the index.
    ASSERT_EQ(CAN_Interface_Start(0x031C, ch, err, actual), 0) << err.toStdString();
    w->Combo1->setCurrentIndex(1);
    w->cdSet->click();
    EXPECT_EQ(gVectorChannelIndex, 1);
    // Channel 1 was declared with mask 0x2, so an access mask of 2 shows that the running adapter
    // really moved.
    EXPECT_EQ(gXlAccessMask, 2) << "the adapter was opened again on the new channel";
    EXPECT_EQ(boxTexts().back(), QStringLiteral("OK, the Vector channel 1 was applied and saved."));
    // A second Set on the same channel takes the "no change" path.
    w->cdSet->click();
    EXPECT_EQ(boxTexts().back(), QStringLiteral("No change, the channel 1 was already selected"));
    w->cdRefresh->click();
    EXPECT_EQ(w->Combo1->currentIndex(), 1);
}

// Two different empty results: a driver that reports no channels leaves one placeholder row, while
// a driver that can't be loaded leaves the list empty and raises a message. Set is disabled by the
// first case already.
TEST_F(CanWindowsTest, VectorWindowWithoutChannelsOrDriver)
{
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libvxlapi.so"), QStringLiteral("channels none")), 0);
    frmCanVector_Show();
    frmCanVector* w = canVectorWindow();
    ASSERT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(w->Combo1->itemText(0), QStringLiteral("No vector CAN interface found!"));
    EXPECT_FALSE(w->cdSet->isEnabled());
    QTemporaryDir empty;
    // An empty driver folder makes the library impossible to find. The Refresh click then has to
    // look for it again and fail.
    kiv::can::setDriverFolder(empty.path());
    w->cdRefresh->click();
    EXPECT_EQ(w->Combo1->count(), 0);
    EXPECT_EQ(boxTexts().back(),
              QStringLiteral("Error during reading configuration of Vector interface:\r\nvxlapi.dll not found!"));
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("Form_Load"));
}

TEST_F(CanWindowsTest, ClientConfigWithoutNets)
{
    gCanInterface = 1;
    // A driver name the window does not list. The box shows Pcan_usb instead, but opening the
    // window must not overwrite the stored name.
    gCanApiClients[0].DeviceName = QStringLiteral("Pcan_xyz");
    frmCanClientConfig_Show();
    frmCanClientConfig* w = canClientConfigWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(clientConfigOpen, 1);
    EXPECT_EQ(w->cbCanHW[0]->currentText(), QStringLiteral("Pcan_usb"));
    EXPECT_EQ(gCanApiClients[0].DeviceName, QStringLiteral("Pcan_xyz")) << "an unknown stored driver is kept";
    EXPECT_EQ(w->cbNetName[0]->currentText(), QStringLiteral("n/a"));
    // Without nets there is nothing to connect to, so net, rate, connect and reconnect are all
    // disabled.
    EXPECT_FALSE(w->cbNetName[0]->isEnabled());
    EXPECT_FALSE(w->cbConnect[0]->isEnabled());
    EXPECT_FALSE(w->cbReConnect[0]->isEnabled());
    EXPECT_EQ(w->cbBaudrate[0]->currentText(), QStringLiteral("n/a"));
    EXPECT_FALSE(w->cbBaudrate[0]->isEnabled());
    w->close();
    // The report of 0 is checked after the deferred deletion has run, when the window is
    // completely gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(clientConfigOpen, 0);
}

TEST_F(CanWindowsTest, ClientConfigConnectsChangesRateAndDisconnects)
{
    gCanInterface = 1;
    // The slot names CAN2, the second net, so a window that simply took the first one would show
    // 125k and fail the checks below.
    defineNets({"CAN1,1,0x031C", "CAN2,2,0x001C"});
    gCanApiClients[0].DeviceName = QStringLiteral("Pcan_usb");
    gCanApiClients[0].NetName = QStringLiteral("CAN2");
    // Both tests that expect the rate to reach the system window run with the flasher reported
    // visible.
    flasherVisible = true;
    frmCanClientConfig_Show();
    frmCanClientConfig* w = canClientConfigWindow();
    ASSERT_EQ(w->cbNetName[0]->count(), 2);
    EXPECT_EQ(w->cbNetName[0]->currentText(), QStringLiteral("CAN2"));
    EXPECT_EQ(w->cbBaudrate[0]->currentText(), QStringLiteral("500k"));
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x001C);
    EXPECT_EQ(gPeakBaudRate, 0x001C) << "the system window takes the net's rate";
    // The background of the driver box shows the state: light red when disconnected, light green
    // when connected.
    EXPECT_EQ(w->cbCanHW[0]->palette().color(QPalette::Base), QColor(0xFF, 0xC0, 0xC0));

    w->cbConnect[0]->click();
    ASSERT_EQ(gCanChannelOpen[0], -1) << (kivtest::promptHistory().empty() ? std::string() : boxTexts().back().toStdString());
    EXPECT_EQ(gCanApiClients[0].Active, 1);
    // The client name is built from the slot number, counted from 1, and the net name: slot 0 on
    // CAN2 gives "CL1_CAN2".
    EXPECT_EQ(gCanApiClients[0].ClientName, QStringLiteral("CL1_CAN2"));
    EXPECT_EQ(w->cbCanHW[0]->palette().color(QPalette::Base), QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ApiNetName"), {}), QStringLiteral("CAN2"));

    // The user chooses 250k: the driver and the registry change, the system window follows quietly.
    const int row250 = w->cbBaudrate[0]->findText(QStringLiteral("250k"));
    w->cbBaudrate[0]->setCurrentIndex(row250);
    R::Value v;
    R::readValue(R::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Net2"), v);
    // Zero characters are removed from the stored text before comparing. Just the rate field
    // changes, from 0x001C to 0x011C; name and handle keep their values.
    EXPECT_EQ(QString::fromLatin1(v.data).remove(QChar(0)), QStringLiteral("CAN2,2,0x011C"));
    EXPECT_EQ(gPeakBaudRate, 0x011C);
    ASSERT_FALSE(mirrored.empty());
    // The quiet flag is true here because this window has already applied the rate. Choosing
    // another net passes false instead.
    EXPECT_EQ(mirrored.back(), std::make_pair(row250, true));

    w->cbDisconnectAll->click();
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_EQ(gCanApiClients[0].Active, 0);
    EXPECT_EQ(w->cbCanHW[0]->palette().color(QPalette::Base), QColor(0xFF, 0xC0, 0xC0));
}

// A slot stored as active connects while the window loads, without any click.
TEST_F(CanWindowsTest, ClientConfigReconnectsAnActiveSlotAtLoad)
{
    gCanInterface = 1;
    defineNets({"CAN1,1,0x031C"});
    gCanApiClients[0].DeviceName = QStringLiteral("Pcan_usb");
    gCanApiClients[0].NetName = QStringLiteral("CAN1");
    gCanApiClients[0].Active = 1;
    frmCanClientConfig_Show();
    EXPECT_EQ(gCanChannelOpen[0], -1);
    EXPECT_EQ(gCanApiClients[0].Active, 1);
}

TEST_F(CanWindowsTest, ClientConfigActiveSlotOnAVanishedNetStaysActive)
{
    gCanInterface = 1;
    // The key exists but holds no nets, so the stored name GONE can't be matched.
    defineNets({});
    gCanApiClients[0].DeviceName = QStringLiteral("Pcan_usb");
    gCanApiClients[0].NetName = QStringLiteral("GONE");
    gCanApiClients[0].Active = 1;
    frmCanClientConfig_Show();
    EXPECT_EQ(gCanChannelOpen[0], 0);
    // The failed connection does not clear the stored wish to be active, so the slot can connect
    // again once its net is back.
    EXPECT_EQ(gCanApiClients[0].Active, 1);
}

TEST_F(CanWindowsTest, PeakToolsAreLookedForAndTheirAbsenceIsSaid)
{
    gCanInterface = 1;
    QTemporaryDir common;
    // The tools are searched for below this folder. Pointing it at an empty one makes both
    // searches fail whatever is installed on the machine.
    qputenv("commonprogramfiles", common.path().toLocal8Bit());
    frmCanClientConfig_Show();
    frmCanClientConfig* w = canClientConfigWindow();
    w->cbNetconfig->click();
    EXPECT_EQ(boxTexts().back(), QStringLiteral("Peak-Configprogram : Netcfg32.exe not found"));
    w->cbNetStat->click();
    EXPECT_EQ(boxTexts().back(), QStringLiteral("Peak-NetStatusprogram : PcanStat.exe nicht gefunden"));
    EXPECT_EQ(kiv::can::netConfigToolPath(), common.path() + QStringLiteral("/PEAK-System Shared/PCAN/Netcfg32.exe"));
    // The variable belongs to the whole process, so it is removed before other tests run.
    qunsetenv("commonprogramfiles");
}

// Follows one connected client through a change of net, the reconnect switch and a change of
// driver. Each choice is made through the controls and checked in the slot and, where it is saved,
// in the settings.
TEST_F(CanWindowsTest, ClientConfigNetAndDriverChoicesDisconnectFirst)
{
    gCanInterface = 1;
    defineNets({"CAN1,1,0x031C", "CAN2,2,0x001C"});
    gCanApiClients[0].DeviceName = QStringLiteral("Pcan_usb");
    gCanApiClients[0].NetName = QStringLiteral("CAN1");
    flasherVisible = true;
    frmCanClientConfig_Show();
    frmCanClientConfig* w = canClientConfigWindow();
    w->cbConnectAll->click();
    ASSERT_EQ(gCanChannelOpen[0], -1);
    // Opening and connecting may already have mirrored a rate. Clearing the list makes sure that
    // the entry checked below comes from the change of net.
    mirrored.clear();
    w->cbNetName[0]->setCurrentIndex(1);
    EXPECT_EQ(gCanChannelOpen[0], 0) << "a new net disconnects the client";
    EXPECT_EQ(gCanApiClients[0].Active, 0);
    EXPECT_EQ(gCanApiClients[0].NetName, QStringLiteral("CAN2"));
    // The handle is the second field of "CAN2,2,0x001C", and the rate code in the third gives the
    // 500k shown next.
    EXPECT_EQ(gCanApiClients[0].NetHandle, 2);
    EXPECT_EQ(w->cbBaudrate[0]->currentText(), QStringLiteral("500k"));
    ASSERT_FALSE(mirrored.empty());
    EXPECT_FALSE(mirrored.back().second) << "the system window applies the rate itself";
    EXPECT_EQ(INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ApiNetName"), {}), QStringLiteral("CAN2"));

    w->cbReConnect[0]->click();
    EXPECT_EQ(gCanApiClients[0].Reconnect, 1);
    EXPECT_EQ(INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ApiReconnect"), {}), QStringLiteral("1"));

    // No nets were defined for this driver, so the window returns to "n/a" and locks connecting,
    // just as with an empty USB key.
    w->cbCanHW[0]->setCurrentIndex(w->cbCanHW[0]->findText(QStringLiteral("Pcan_pci")));
    EXPECT_EQ(gCanApiClients[0].DeviceName, QStringLiteral("Pcan_pci"));
    EXPECT_EQ(w->cbNetName[0]->currentText(), QStringLiteral("n/a")) << "the PCI driver has no nets";
    EXPECT_FALSE(w->cbConnect[0]->isEnabled());
    EXPECT_FALSE(w->cbReConnect[0]->isEnabled());
}

namespace {

// A network interface folder as the kernel shows it under /sys/class/net.
void fakeInterface(const QString& root, const QString& name, int type, const char* flags)
{
    // Creates the root as well when it is not there yet. Both files are flushed and closed when
    // the function returns, so call this before the window reads the folder.
    ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + name));
    QFile t(root + QLatin1Char('/') + name + QStringLiteral("/type"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QByteArray::number(type) + '\n');
    QFile f(root + QLatin1Char('/') + name + QStringLiteral("/flags"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(flags) + '\n');
}

// A click of the mouse at a control's place in its top-level window.
void clickAt(QWidget* control, QPoint local)
{
    // The click is sent to the native window, so Qt finds the control by position as with a real
    // mouse. The window must already be shown, or it has no window handle.
    QWidget* top = control->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, local));
}

// Opens the combo box's list by a click on the box and clicks the item of that text.
void chooseByClicks(QComboBox* box, const QString& text)
{
    clickAt(box, box->rect().center());
    // The open list is a top-level window of its own, so the second click goes to that window and
    // not to the one holding the box.
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    QTest::qWait(QApplication::doubleClickInterval() + 50);   // the list takes no release at once
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    // The rectangle is relative to the view's viewport, so its centre is mapped from there to the
    // list's window before clicking.
    const QRect r = view->visualRect(box->model()->index(row, 0));
    QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, {},
                      view->viewport()->mapTo(view->window(), r.center()));
    // Lets events still waiting after the click be handled before the caller checks the result.
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(CanWindowsTest, AdapterWindowsOfferTheMachinesCanInterfacesAndSaveTheChoice)
{
    const QString sys = dir.filePath(QStringLiteral("sys-class-net"));
    // In Linux, type 280 is a CAN device, 1 is Ethernet and 772 is loopback, so eth0 and lo must
    // not be offered. Bit 0 of the flags means up: it is set in 0x40c1 and clear in 0x80, which
    // makes can0 up and can1 down.
    fakeInterface(sys, QStringLiteral("can0"), 280, "0x40c1");
    fakeInterface(sys, QStringLiteral("can1"), 280, "0x80");
    fakeInterface(sys, QStringLiteral("eth0"), 1, "0x1003");
    fakeInterface(sys, QStringLiteral("lo"), 772, "0x9");
    kiv::can::canInterfaceSource().sysfsRoot = sys;
    kiv::can::canInterfaceSource().bitRate = [](const QString& n) { return n == QLatin1String("can0") ? 500000u : 0u; };
    // The saved interface can7 has no folder, so it must be listed as missing and not be replaced
    // silently by another bus.
    ASSERT_EQ(INI_Write_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), QStringLiteral("socketcan:can7")), 0);
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware 0x51")), 0);
    frmCanBasic_Show();
    frmCanBasic* w = canBasicWindow();
    ASSERT_TRUE(w);
    w->show();
    // The mouse clicks below need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QComboBox* box = w->transportChooser->cbbTransport;
    const QStringList expected{QStringLiteral("Virtual bus"), QStringLiteral("can0 (up, 500000 bit/s)"),
                               QStringLiteral("can1 (down)"), QStringLiteral("can7 (missing)")};
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(box->currentText(), QStringLiteral("can7 (missing)")) << "the saved choice stays in sight";
    EXPECT_EQ(w->transportChooser->lblTransport->text(), QStringLiteral("Bus:"));

    chooseByClicks(box, QStringLiteral("can0 (up, 500000 bit/s)"));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), {}), QStringLiteral("socketcan:can0"));
    EXPECT_EQ(kiv::can::transportName(5, 0), QStringLiteral("socketcan:can0"));
    // The missing entry was listed just because it was the saved choice. With can0 chosen, the
    // four rows shrink to three.
    ASSERT_EQ(box->count(), 3) << "can7 is no longer chosen";
    EXPECT_EQ(box->currentText(), QStringLiteral("can0 (up, 500000 bit/s)"));

    chooseByClicks(box, QStringLiteral("Virtual bus"));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), {}), QStringLiteral("vbus"));
    // The settings hold the short form "vbus"; the resolved name adds the bus, which is "main" for
    // channel 0.
    EXPECT_TRUE(kiv::can::transportName(5, 0).startsWith(QStringLiteral("vbus:main")));

    // The Vector window and the CAN-API 2 client configuration offer the same choice.
    gCanInterface = 8;
    frmCanVector_Show();
    ASSERT_TRUE(canVectorWindow());
    // Both other windows read the same setting and the same interfaces, so they show three rows
    // with the virtual bus selected.
    EXPECT_EQ(canVectorWindow()->transportChooser->cbbTransport->count(), 3);
    EXPECT_EQ(canVectorWindow()->transportChooser->cbbTransport->currentText(), QStringLiteral("Virtual bus"));
    gCanInterface = 1;
    frmCanClientConfig_Show();
    ASSERT_TRUE(canClientConfigWindow());
    EXPECT_EQ(canClientConfigWindow()->transportChooser->cbbTransport->itemText(2), QStringLiteral("can1 (down)"));
}

TEST_F(CanWindowsTest, ASettingThatNamesNoBusIsShownWithItsReason)
{
    // The folder doesn't exist, so no real interface can appear in the list.
    kiv::can::canInterfaceSource().sysfsRoot = dir.filePath(QStringLiteral("no-sys"));
    // The name has 17 characters, while Linux allows 15 for an interface. It is therefore invalid
    // and not just missing, and the box shows the raw setting with the reason as its tooltip.
    ASSERT_EQ(INI_Write_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"),
                            QStringLiteral("socketcan:can0_but_longer_x")), 0);
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware 0x51")), 0);
    frmCanBasic_Show();
    QComboBox* box = canBasicWindow()->transportChooser->cbbTransport;
    EXPECT_EQ(box->currentText(), QStringLiteral("socketcan:can0_but_longer_x"));
    EXPECT_TRUE(box->currentData(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Invalid CAN interface")));
}

TEST_F(CanWindowsTest, TheProgrammingBoxBusIsChosenInThePcanBasicWindow)
{
    const QString sys = dir.filePath(QStringLiteral("sys-class-net"));
    fakeInterface(sys, QStringLiteral("can0"), 280, "0x40c1");
    fakeInterface(sys, QStringLiteral("can1"), 280, "0x40c1");
    kiv::can::canInterfaceSource().sysfsRoot = sys;
    kiv::can::canInterfaceSource().bitRate = [](const QString&) { return 125000u; };
    // Channel1 is the setting for the programming box and Channel0 the one for the main channel.
    // Channel0 is left unset here, which makes the main chooser show the virtual bus.
    ASSERT_EQ(INI_Write_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel1"), QStringLiteral("socketcan:can9")), 0);
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware 0x51,0x52")), 0);
    frmCanBasic_Show();
    frmCanBasic* w = canBasicWindow();
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->progBoxChooser->lblTransport->text(), QStringLiteral("Programming box bus:"));
    QComboBox* box = w->progBoxChooser->cbbTransport;
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Virtual bus"), QStringLiteral("can0 (up, 125000 bit/s)"),
                                  QStringLiteral("can1 (up, 125000 bit/s)"), QStringLiteral("can9 (missing)")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("can9 (missing)"));
    EXPECT_EQ(w->transportChooser->cbbTransport->currentText(), QStringLiteral("Virtual bus"));

    chooseByClicks(box, QStringLiteral("can1 (up, 125000 bit/s)"));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel1"), {}), QStringLiteral("socketcan:can1"));
    EXPECT_EQ(kiv::can::transportName(5, 1), QStringLiteral("socketcan:can1"));
    // Reading an empty text proves that the programming box chooser wrote its own key alone.
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), {}), QString())
        << "the main channel's bus is not touched";
    EXPECT_TRUE(kiv::can::transportName(5, 0).startsWith(QStringLiteral("vbus:main")));

    // Changes the main channel in turn, to show that the two choices don't affect each other in
    // this direction either.
    chooseByClicks(w->transportChooser->cbbTransport, QStringLiteral("can0 (up, 125000 bit/s)"));
    EXPECT_EQ(kiv::can::transportName(5, 0), QStringLiteral("socketcan:can0"));
    EXPECT_EQ(kiv::can::transportName(5, 1), QStringLiteral("socketcan:can1"));

    chooseByClicks(box, QStringLiteral("Virtual bus"));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel1"), {}), QStringLiteral("vbus"));
    // On the virtual bus the programming box gets a bus named "progbox", apart from the main
    // channel's "main".
    EXPECT_TRUE(kiv::can::transportName(5, 1).startsWith(QStringLiteral("vbus:progbox")));
    EXPECT_EQ(box->count(), 3) << "can9 is no longer named";
}

TEST_F(CanWindowsTest, ABadProgrammingBoxBusIsShownWithItsReasonAndRefusedAtTheOpen)
{
    kiv::can::canInterfaceSource().sysfsRoot = dir.filePath(QStringLiteral("no-sys"));
    // A slash can't be part of a Linux interface name, so this setting is invalid whatever
    // interfaces exist.
    ASSERT_EQ(INI_Write_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel1"), QStringLiteral("socketcan:box/1")), 0);
    gCanInterface = 5;
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("hardware 0x51,0x52")), 0);
    frmCanBasic_Show();
    QComboBox* box = canBasicWindow()->progBoxChooser->cbbTransport;
    EXPECT_EQ(box->currentText(), QStringLiteral("socketcan:box/1"));
    // The tooltip quotes section, key and value, so the user can find the entry to correct.
    EXPECT_TRUE(box->currentData(Qt::ToolTipRole).toString().startsWith(
        QStringLiteral("Invalid CAN interface in the setting [CanTransport] Channel1=socketcan:box/1")));
    int16_t channel = 1;
    QString err;
    int32_t actual = 0;
    // The same reason must stop the open: the call returns 2, fills the error text and leaves
    // channel 1 closed, with no switch to the virtual bus.
    EXPECT_EQ(CAN_Interface_Start(0x031C, channel, err, actual), 2);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Invalid CAN interface in the setting [CanTransport] Channel1=socketcan:box/1")))
        << err.toStdString();
    EXPECT_EQ(gCanChannelOpen[1], 0);
}
