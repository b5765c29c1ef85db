// Switching the programming box and the CAN channels on and off over the PCAN-Basic driver
// library with its present-hardware list, and the article's program-baud choice.
#include "can/adapters/driver_library.h"
#include "can/can_bittiming.h"
#include "can/transport/virtual_bus_client.h"
#include "production/relaymatrix/progbox_switch.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "tests/production/relaymatrix_fixture.h"
#include "tests/common/station_profiles.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv::production::ProgBoxView;

// The window's two check boxes: setting one from code runs its handler when it changes.
struct FakeView : ProgBoxView {
    // The looks start as an unticked window would show them, CAN red and box not green. A test
    // that finds canRed false or boxGreen true therefore knows that a handler painted the caption.
    bool can = false, boxOn = false, canRed = true, boxGreen = false;
    int unlocks = 0, resets = 0;
    bool canChecked() const override { return can; }
    // The value is stored before the handler runs, so a handler that asks canChecked() sees the
    // new state. Setting the value the box already has returns at once, which also ends the
    // nesting when a handler sets its own box back.
    void setCanChecked(bool on) override
    {
        if (can == on)
            return;
        can = on;
        kiv::production::chCANAktiv_Click(*this);
    }
    bool boxChecked() const override { return boxOn; }
    // Works like setCanChecked. The two handlers can nest through these setters: a CAN click that
    // finds no second channel unticks this box, and chProgBox_Click then runs inside
    // chCANAktiv_Click.
    void setBoxChecked(bool on) override
    {
        if (boxOn == on)
            return;
        boxOn = on;
        kiv::production::chProgBox_Click(*this);
    }
    void setCanLook(bool redBold) override { canRed = redBold; }
    void setBoxLook(bool greenBold) override { boxGreen = greenBold; }
    void unlockAuthority() override { ++unlocks; }
    void resetLogoutCounter() override { ++resets; }
};

// The tests tick the boxes through the view and judge the result from the global channel and box
// state, the saved setting and the prompt history. googletest builds a new fixture, and so a new
// view, for each test, while the globals belong to the process and have to be set again in SetUp.
class ProgBoxSwitch : public kivtest::relay::BoxBusTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the values below are the last ones written before the
        // test body.
        BoxBusTest::SetUp();
        gKivMode = 1;   // the production settings are written in the production mode only
        gCanInterface = 5;
        CAN_Baud_Table_Init();
        // 0x001C is 500k. It differs from the 0x031C (125k) expected on the box's channel 1, so a
        // test can tell whether the box took its own baud or the main one.
        gPeakBaudRate = 0x001C;
    }
    // Takes a comma-separated list of channel handles, or "none". The ASSERT leaves only this
    // helper when the driver refuses the list; the calling test records the failure and runs on.
    void hardware(const QString& list)
    {
        ASSERT_EQ(kiv::can::driverControl("libpcanbasic.so", "hardware " + list), 0);
    }
    // Joins title and text as "title: text", the form in which the tests write their expected
    // messages, and keeps the order of the history, so element 0 is the first prompt.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    // The default "?" separates a key that was never written from a saved "0" or "1".
    QString savedBoxSetting() const
    {
        return INI_Read_Key(QStringLiteral("Production"), QStringLiteral("ProductionProgBoxActive"), QStringLiteral("?"));
    }
    FakeView view;
};

TEST_F(ProgBoxSwitch, BoxOnOpensBothChannelsAndPreparesTheLoadedOrder)
{
    // The last argument is false because channel 1 has to be opened by the check box itself, which
    // is what this test checks.
    startBox(kivtest::relay::molexProduct(), {}, false);
    kivtest::profiles::Order order = kivtest::profiles::sequencerVaOrder();
    order.part = kivtest::profiles::merged(order.part, kivtest::relay::molexPartColumns());   // the box's product
    const auto st = kivtest::profiles::productionStationVa(settingsDir.file(QStringLiteral("station")), order);
    ASSERT_TRUE(st.loaded()) << st.error.toStdString();
    view.setCanChecked(true);
    // An ASSERT, since the box's checks further down mean nothing without an open main channel.
    ASSERT_NE(gCanChannelOpen[0], 0);
    EXPECT_FALSE(view.canRed);
    view.setBoxChecked(true);
    EXPECT_TRUE(view.boxOn);
    EXPECT_TRUE(view.can);
    EXPECT_TRUE(view.boxGreen);
    EXPECT_EQ(gProductionProgBoxActive, 1);
    EXPECT_NE(gCanChannelOpen[0], 0);
    EXPECT_NE(gCanChannelOpen[1], 0);
    // Channel 1 runs at 125k although gPeakBaudRate holds 500k: the box's baud does not follow the
    // main channel's.
    EXPECT_EQ(gCanApiClients[1].BaudCode, 0x031C);
    EXPECT_EQ(savedBoxSetting(), "1");
    EXPECT_EQ(rmState().ProductReady, 1) << "the order's module was prepared for the matrix";
    EXPECT_TRUE(messages().isEmpty()) << messages().join("\n").toStdString();
    // The relay matrix answers on channel 1.
    QString err;
    // A real request and reply show that channel 1 reaches the matrix, which the open flag alone
    // would not prove.
    EXPECT_EQ(RelaisMatrix_Mode(RM_LED_STAT_ON, 0, err), 0) << err.toStdString();

    // Switching off closes the box's channel only. Channel 0 has to stay open, because the CAN box
    // is still ticked.
    view.setBoxChecked(false);
    EXPECT_EQ(gProductionProgBoxActive, 0);
    EXPECT_FALSE(view.boxGreen);
    EXPECT_EQ(gCanChannelOpen[1], 0);
    EXPECT_NE(gCanChannelOpen[0], 0);
    EXPECT_EQ(savedBoxSetting(), "0");
}

// One row of the switch-on table. The flag "works" decides the expected tick, active flag, channel
// 1, caption and saved setting together; an empty message means that no prompt may appear at all.
struct SwitchOnCase {
    const char* what;
    const char* hardware;
    bool works;
    const char* message;   // title: text of the first message
};

TEST_F(ProgBoxSwitch, SwitchOnWithTheChannelsPresent)
{
    // The count of channels is not enough: 0x41 and 0x42 are two channels and are still refused,
    // and so are 0x51 and 0x53, since the box needs 0x51 and 0x52 together. With 0x41, 0x51 and
    // 0x52 the pair is there, so the box goes on and the message is just a warning. Fewer than two
    // channels get a text of their own.
    const SwitchOnCase cases[] = {
        {"two USB channels", "0x51,0x52", true, ""},
        {"one channel", "0x51", false,
         "chProgBox: Ist die Box wirklich angeschlossen und angeschaltet? Es wurden keine 2 CAN-Schnittstellen gefunden!"},
        {"three channels", "0x41,0x51,0x52", true,
         "KIV Tevarin: Es wurden mehr als 2 CAN-Schnittstellen gefunden. Daher kann es sein, dass die Programmierbox "
         "nicht richtig erkannt wird."},
        {"two PCI channels", "0x41,0x42", false,
         "chProgBox: Die 2 USB-CAN-Schnittstellen wurden nicht erkannt. Schließen Sie die Programmierbox an und "
         "schalten Sie sie an."},
        {"USB channel 1 and 3", "0x51,0x53", false,
         "chProgBox: Die 2 USB-CAN-Schnittstellen wurden nicht erkannt. Schließen Sie die Programmierbox an und "
         "schalten Sie sie an."},
    };
    for (const SwitchOnCase& c : cases) {
        // Assigning a fresh view changes the boxes without their handlers. Unticking them through
        // the setters would run the switch-off code and could leave prompts and settings behind
        // for the next row.
        view = FakeView{};
        for (int16_t ch = 0; ch < 2; ++ch) {
            // The call gets a copy, so it cannot change the loop counter.
            int16_t x = ch;
            if (gCanChannelOpen[size_t(ch)])
                CAN_Interface_Close(x);
            // Drops the handle stored by the row before, so that it does not carry over into a row
            // with another hardware list.
            gCanApiClients[size_t(ch)].BasicChannel = 0;
        }
        gProductionProgBoxActive = 0;
        kivtest::clearPromptHistory();
        hardware(c.hardware);
        view.setCanChecked(true);
        // Channel 0 has to open with each list, even the refused ones, so that a failure below
        // belongs to the box and not to the main channel.
        ASSERT_NE(gCanChannelOpen[0], 0) << c.what << ": " << messages().join("\n").toStdString();
        view.setBoxChecked(true);
        EXPECT_EQ(view.boxOn, c.works) << c.what;
        EXPECT_EQ(gProductionProgBoxActive, c.works ? 1 : 0) << c.what;
        EXPECT_NE(gCanChannelOpen[0], 0) << c.what << ": channel 0 is open again";
        // The flag is compared with 0 first, because any value but 0 counts as open while "works"
        // is a bool.
        EXPECT_EQ(gCanChannelOpen[1] != 0, c.works) << c.what;
        EXPECT_EQ(view.boxGreen, c.works) << c.what;
        EXPECT_TRUE(view.can) << c.what;
        // A refused switch-on also writes the setting: "0" is expected, not the "?" of a missing
        // key.
        EXPECT_EQ(savedBoxSetting(), c.works ? "1" : "0") << c.what;
        const QStringList m = messages();
        if (*c.message) {
            ASSERT_FALSE(m.isEmpty()) << c.what;
            // fromUtf8 is needed for the German letters in the literals. Only the first message is
            // compared; a row with an expected text accepts further prompts after it.
            EXPECT_EQ(m[0], QString::fromUtf8(c.message)) << c.what;
        } else {
            EXPECT_TRUE(m.isEmpty()) << c.what << ": " << m.join("\n").toStdString();
        }
    }
}

TEST_F(ProgBoxSwitch, MissingLibraryLeavesTheAdapterNumber)
{
    // A program folder with every driver library but PCAN-Basic's.
    QTemporaryDir dir;
    // The libraries are linked and not copied, and the one left out is the only difference from
    // the real folder. The other adapters therefore still load, and channel 0 can open below.
    for (const QString& f : QDir(kivtest::canBinDir()).entryList({"lib*.so"}, QDir::Files))
        if (f != "libpcanbasic.so")
            QFile::link(kivtest::canBinDir() + "/" + f, dir.filePath(f));
    kiv::can::setDriverFolder(dir.path());
    // Replaces the 5 from SetUp. The box switch needs PCAN-Basic, so the failed attempt must leave
    // this 0 in place and the main channel open on its old adapter.
    gCanInterface = 0;
    view.setCanChecked(true);
    ASSERT_NE(gCanChannelOpen[0], 0) << messages().join("\n").toStdString();
    view.setBoxChecked(true);
    EXPECT_EQ(gCanInterface, 0);
    EXPECT_FALSE(view.boxOn);
    EXPECT_EQ(gProductionProgBoxActive, 0);
    EXPECT_NE(gCanChannelOpen[0], 0);
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages()[0], "chProgBox: PCANBasic.dll wurde nicht gefunden. Installieren Sie zuerst diese dll-Datei");
    // The mask limits the comparison to the bits 0xF0 of the style, so other bits, such as a
    // choice of buttons, do not matter.
    EXPECT_EQ(kivtest::promptHistory()[0].style & 0xF0, int(kiv::prompt::Critical));
}

TEST_F(ProgBoxSwitch, SecondChannelMissingSwitchesTheBoxOff)
{
    view.setCanChecked(true);
    view.setBoxChecked(true);
    ASSERT_EQ(gProductionProgBoxActive, 1);
    // The box is unplugged: its handle disappears while CAN is off.
    view.setCanChecked(false);
    EXPECT_TRUE(view.canRed);
    EXPECT_EQ(gCanChannelOpen[0], 0);
    // Switching CAN off is checked for channel 0 only, so the test closes channel 1 itself. The
    // next CAN click then has to open it again and meets the list without 0x52.
    int16_t one = 1;
    CAN_Interface_Close(one);
    hardware("0x51");
    // Prompts from the first switch-on are dropped, so the text found below can only come from the
    // second CAN click.
    kivtest::clearPromptHistory();
    // Only the CAN box is clicked here. Its handler opens channel 0, fails on channel 1 and takes
    // the programming box back: tick, active flag and saved setting go off while the main channel
    // stays open.
    view.setCanChecked(true);
    EXPECT_FALSE(view.boxOn);
    EXPECT_EQ(gProductionProgBoxActive, 0);
    EXPECT_EQ(savedBoxSetting(), "0");
    EXPECT_NE(gCanChannelOpen[0], 0);
    // The text may stand anywhere in the history, so the order of the prompts is left open here.
    EXPECT_TRUE(messages().contains("chCANAktiv: Zweiter PCAN-Kanal für Programmierbox nicht gefunden. Wurde die "
                                    "Programmierbox seit dem letzten Mal abgesteckt und ist jetzt nicht mehr angeschlossen?"))
        << messages().join("\n").toStdString();
}

TEST_F(ProgBoxSwitch, SecondChannelMissingInsideTheSwitchOn)
{
    // Another program holds USB channel 2: the list shows both, the open of channel 1 fails.
    kiv::can::VirtualBusClient other;
    // The client lives to the end of the test body, so 0x52 is taken during both clicks. The
    // hardware list alone would let the switch-on pass; the failure comes later, when channel 1 is
    // opened.
    ASSERT_TRUE(other.open("progbox", 0x031C, "pcanbasic:0x52"));
    view.setCanChecked(true);
    view.setBoxChecked(true);
    EXPECT_FALSE(view.boxOn);
    EXPECT_FALSE(view.boxGreen) << "the switch-on does not paint a box that went off inside it";
    EXPECT_EQ(gProductionProgBoxActive, 0);
    EXPECT_EQ(savedBoxSetting(), "0");
    EXPECT_NE(gCanChannelOpen[0], 0);
    EXPECT_EQ(gCanChannelOpen[1], 0);
}

TEST_F(ProgBoxSwitch, CanOnWithChannelZeroOpenOpensOnlyTheBox)
{
    // Channel 0 is opened past the check box, so the CAN handler meets a channel that is already
    // open.
    ASSERT_EQ(start(0x001C, 0), 0);
    const uint8_t handle = gCanApiClients[0].BasicChannel;
    // Flag and tick are set directly and not through setBoxChecked, so chProgBox_Click does not
    // run. Whatever opens channel 1 below is the work of the CAN click.
    gProductionProgBoxActive = 1;
    view.boxOn = true;
    view.setCanChecked(true);
    EXPECT_EQ(gCanApiClients[0].BasicChannel, handle) << "no reopen";
    EXPECT_NE(gCanChannelOpen[1], 0);
    EXPECT_EQ(view.resets, 1);
}

TEST_F(ProgBoxSwitch, ChannelZeroFailureShowsTheLayersText)
{
    hardware("none");
    // With no hardware the handler unticks its own box again, through the nested setter call, and
    // the caption stays red.
    view.setCanChecked(true);
    EXPECT_FALSE(view.can);
    EXPECT_TRUE(view.canRed);
    ASSERT_FALSE(messages().isEmpty());
    // Only the prefix is fixed, because the rest of the text comes from the CAN layer.
    EXPECT_TRUE(messages()[0].startsWith("chCANAktiv_Click: ")) << messages()[0].toStdString();
}

TEST_F(ProgBoxSwitch, RelayButtonsDoNothingWithoutTheBox)
{
    startBox(kivtest::relay::molexProduct());
    initProduct();
    // The product is ready and the channel is up, so the flag is the only thing that holds the
    // click back. The same click with the flag at 1 powers the output a few lines down.
    gProductionProgBoxActive = 0;
    kiv::production::relayButtonClick(RM_CONNECT_ALL, false);
    EXPECT_TRUE(requests().empty());
    gProductionProgBoxActive = 1;
    kiv::production::relayButtonClick(RM_CONNECT_ALL, false);
    EXPECT_TRUE(outputs().powered);
    kiv::production::relayButtonClick(RM_DISCONNECT_ALL, false);
    EXPECT_FALSE(outputs().powered);
}

TEST(ProgramBaud, UserDefinedRegisterAndTheOtherRows)
{
    CAN_Baud_Table_Init();
    int32_t reg = 0;
    std::vector<int32_t> starts;
    int32_t answer = 0x1C14;
    bool cancel = false;
    // Stands in for the input dialog. It records the start value of each question and leaves r
    // untouched when cancelled. The captures are references, so changing answer or cancel between
    // two clicks changes the next reply.
    auto ask = [&](int32_t& r, int32_t start) {
        starts.push_back(start);
        if (cancel)
            return false;
        r = answer;
        return true;
    };
    using kiv::production::cbBaudrateClick;
    // The Tag "X" makes the click do nothing: the result is marked as ignored and no question is
    // asked.
    EXPECT_TRUE(cbBaudrateClick("X", 99, reg, ask).ignored);
    EXPECT_TRUE(starts.empty());

    // An empty Tag on row 99 asks for the register. The answer 0x1C14 goes into reg, the row's
    // text shows it in hex and the tooltip shows the rate calculated from it.
    auto c = cbBaudrateClick("", 99, reg, ask);
    EXPECT_TRUE(c.setText);
    EXPECT_EQ(c.text, "user-def [1C14h]");
    EXPECT_EQ(c.toolTip, QString::number(CAN_Reg_To_kBaud(0x1C14)) + "k");
    EXPECT_TRUE(c.toolTip.endsWith("k"));
    EXPECT_EQ(reg, 0x1C14);
    answer = 0x031C;
    c = cbBaudrateClick("", 99, reg, ask);
    // reg was 0 at the first question, which still started from 0x031C: an empty register is
    // offered as 125k. Later questions start from the stored value.
    EXPECT_EQ(starts, (std::vector<int32_t>{0x031C, 0x1C14})) << "the second question starts from the first answer";
    // The hex text has no leading zero, so 0x031C becomes 31Ch.
    EXPECT_EQ(c.text, "user-def [31Ch]");
    EXPECT_EQ(c.toolTip, "125k");

    cancel = true;
    c = cbBaudrateClick("", 99, reg, ask);
    EXPECT_FALSE(c.setText);
    EXPECT_FALSE(c.setToolTip) << "a cancelled question leaves text and tooltip";
    EXPECT_EQ(reg, 0x031C);

    starts.clear();
    // The Tag is a signed 16-bit number: 65536 - 30584 = 34952 = 8888h. The text has to show just
    // these four digits, not a sign-extended FFFF8888.
    c = cbBaudrateClick("-30584", 99, reg, ask);   // a register passed in the Tag (8888h)
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(c.text, "user-def [8888h]");
    EXPECT_EQ(reg, 0x031C) << "a passed register is not the entered one";

    // Row 5 is not the user row. The tooltip is set to an empty string, which clears an old
    // "125k", and the row's text is left alone.
    c = cbBaudrateClick("", 5, reg, ask);
    EXPECT_TRUE(c.setToolTip);
    EXPECT_EQ(c.toolTip, "");
    EXPECT_FALSE(c.setText);
}

} // namespace
