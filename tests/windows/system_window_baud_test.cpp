// The system window's baud box: changes by the user accepted and refused, selection by the
// program, the user-defined rate and a change with the adapter closed.
#include "tests/windows/system_window_controls_fixture.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

using namespace swcontrols;
using kiv::prompt::Request;

namespace {

TEST_F(SystemWindowControls, BaudChangeByTheUserSwitchesTheAdapterAndSavesIt)
{
    w->cbBaudrate->setCurrentIndex(rowOf(4));   // 250k
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(4));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(4));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("250k"));
    EXPECT_TRUE(boxes.empty());
    // the module stays at 125k: a scan now finds nothing, back at 125k it is found
    w->selectBaudRow(rowOf(5));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(5));
    ASSERT_TRUE(scan());
}

TEST_F(SystemWindowControls, RefusedBaudChangeRestoresTheOldRowAndCodeAndSavesNothing)
{
    const int32_t before = gPeakBaudRate;
    kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("fault CAN_Initialize 0x800"));
    w->cbBaudrate->setCurrentIndex(rowOf(3));   // 500k
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("cbBaudrate_Click"));
    EXPECT_EQ(boxes[0].style & kiv::prompt::Critical, int(kiv::prompt::Critical));
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
    EXPECT_EQ(gPeakBaudRate, before);
    EXPECT_EQ(gCanBaudCode, before);
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("<absent>"));
    EXPECT_EQ(w->cbBaudrate->property("Tag").toString(), QString());
    ASSERT_TRUE(scan()) << "the adapter still runs at the old rate";
}

TEST_F(SystemWindowControls, SelectionByProgramWithTheTagChangesNeitherAdapterNorSettings)
{
    w->cbBaudrate->setProperty("Tag", QStringLiteral("X"));
    w->cbBaudrate->setCurrentIndex(rowOf(2));
    w->cbBaudrate->setProperty("Tag", QString());
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("<absent>"));
}

TEST_F(SystemWindowControls, UserDefinedRowTakesTheEnteredCodeOrFallsBackWhenCancelled)
{
    // 250 kbit/s asked for, the proposed word refused, the table's 250k word typed instead
    inputAnswers = {QStringLiteral("250"), QStringLiteral("011C")};
    kiv::prompt::setScriptedHandler([this](const Request& r) {
        boxes.push_back(r);
        kiv::prompt::Answer a;
        a.button = kiv::prompt::No;
        if (r.kind == Request::Kind::Input && !inputAnswers.empty()) {
            a.button = 1;
            a.text = inputAnswers.front();
            inputAnswers.erase(inputAnswers.begin());
        }
        return a;
    });
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    EXPECT_TRUE(inputAnswers.empty());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Soll die PCAN-Einstellung 411Ch für BTR0/1 verwendet werden?"));
    EXPECT_EQ(gPeakBaudRate, 0x011C);
    EXPECT_EQ(gPeakBaudRateUser, 0x011C);
    EXPECT_EQ(gCanBaudCode, 0x011C);
    EXPECT_EQ(w->cbBaudrate->itemText(kCanBaudUserRow), QStringLiteral("user-def [011Ch]"));
    EXPECT_EQ(w->cbBaudrate->toolTip(), QStringLiteral("250k"));
    EXPECT_EQ(ini("PeakBaudRateUser"), QStringLiteral("&H11C"));

    // back to 125k, then the user row again, cancelled: 125k stays selected and in force
    w->cbBaudrate->setCurrentIndex(rowOf(5));
    kiv::prompt::setScriptedHandler([this](const Request& r) {
        boxes.push_back(r);
        return kiv::prompt::Answer{kiv::prompt::Cancel};
    });
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(gPeakBaudRateUser, 0x011C);
}

// Picking the user-defined row while it is already shown changes no index: the list
// reports only the activation, and the user is asked for a new rate all the same.
TEST_F(SystemWindowControls, UserDefinedRowPickedAgainAsksForANewRate)
{
    inputAnswers = {QStringLiteral("250"), QStringLiteral("011C")};
    bool acceptProposal = false;
    kiv::prompt::setScriptedHandler([&](const Request& r) {
        boxes.push_back(r);
        kiv::prompt::Answer a;
        a.button = acceptProposal ? kiv::prompt::Yes : kiv::prompt::No;
        if (r.kind == Request::Kind::Input && !inputAnswers.empty()) {
            a.button = 1;
            a.text = inputAnswers.front();
            inputAnswers.erase(inputAnswers.begin());
        }
        return a;
    });
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    ASSERT_EQ(gPeakBaudRateUser, 0x011C);
    QCoreApplication::processEvents();

    boxes.clear();
    inputAnswers = {QStringLiteral("500")};
    acceptProposal = true;
    emit w->cbBaudrate->activated(kCanBaudUserRow);
    EXPECT_TRUE(inputAnswers.empty()) << "asked for the rate";
    EXPECT_NE(gPeakBaudRateUser, 0x011C);
    EXPECT_EQ(gPeakBaudRate, gPeakBaudRateUser);
    EXPECT_EQ(gCanBaudCode, gPeakBaudRateUser);
    EXPECT_EQ(w->cbBaudrate->itemText(kCanBaudUserRow), kiv::flasher::userBaudRowText(gPeakBaudRateUser));
    EXPECT_EQ(w->cbBaudrate->toolTip(), QStringLiteral("500k"));

    // a change of row reports its activation too: the rate is asked for once
    w->cbBaudrate->setCurrentIndex(rowOf(5));
    QCoreApplication::processEvents();
    boxes.clear();
    inputAnswers = {QStringLiteral("250"), QStringLiteral("250")};
    w->cbBaudrate->setCurrentIndex(kCanBaudUserRow);
    emit w->cbBaudrate->activated(kCanBaudUserRow);
    EXPECT_EQ(inputAnswers.size(), 1u);
}

// The user-defined row chosen by the program (a script's BAUD user-def, a module at baud
// number 99, the bootloader's rate switch) without a valid word of the user: refused with the
// text that quotes the setting as written or says it is missing; the adapter, the row and
// the settings stay as they were. With the adapter closed too.
TEST_F(SystemWindowControls, TheUserDefinedRowChosenByTheProgramWithoutAValidWordIsRefusedNamingTheSetting)
{
    const struct {
        const char* written;   // nullptr: no such setting
        int32_t word;          // what the settings reader made of it
    } cases[] = {{nullptr, 0}, {"abc", 0}, {"&H8888", 0x8888}, {"&H0000", 0}, {"&H10000", 0x10000}};
    for (const bool open : {true, false}) {
        if (!open) {
            int16_t channel = 0;
            CAN_Interface_Close(channel);
        }
        for (const auto& c : cases) {
            INI_Write_Key(QStringLiteral("Flasher"), QStringLiteral("PeakBaudRateUser"),
                          c.written ? std::optional<QString>(QString::fromLatin1(c.written)) : std::nullopt);
            gPeakBaudRateUser = c.word;
            const int32_t before = gPeakBaudRate;
            const int32_t adapterBefore = gCanBaudCode;
            boxes.clear();
            w->selectBaudRow(kCanBaudUserRow);
            const QString expected =
                c.written ? LNG_Get_Text(4014).arg(QString::fromLatin1(c.written)) : LNG_Get_Text(4060);
            ASSERT_EQ(boxes.size(), 1u) << (c.written ? c.written : "(missing)");
            EXPECT_EQ(boxes[0].text, expected);
            EXPECT_EQ(w->takeBaudRefusal(), expected);
            EXPECT_EQ(gPeakBaudRate, before);
            EXPECT_EQ(gCanBaudCode, adapterBefore) << "the adapter's rate changed";
            EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
            EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("<absent>"));
        }
        ASSERT_TRUE(!open || scan()) << "the adapter no longer runs at the old rate";
    }
    // a valid word is taken
    INI_Write_Key(QStringLiteral("Flasher"), QStringLiteral("PeakBaudRateUser"), QStringLiteral("&H11C"));
    gPeakBaudRateUser = 0x011C;
    boxes.clear();
    w->selectBaudRow(kCanBaudUserRow);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(gPeakBaudRate, 0x011C);
}

TEST_F(SystemWindowControls, SelectingARowWithTheAdapterClosedOnlySavesTheSetting)
{
    int16_t channel = 0;
    CAN_Interface_Close(channel);
    w->cbBaudrate->setCurrentIndex(rowOf(3));
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(3));
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("500k"));
    EXPECT_EQ(gCanChannelOpen[0], 0);
    QTest::mouseClick(w->cdCanReset, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("CAN-Schnittstelle ist nicht aktiv!"));
}

} // namespace
