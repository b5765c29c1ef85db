// The module search of the production sequencer on a simulated bus: modules at their own
// bit rates, the four searches, the power-cycle prompts, the rescans and the stop.
#include "tests/production/sequencer_fixture.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles_low.h"

namespace {

using kivtest::production::SequencerBusTest;
using kiv::sim::ModuleConfig;

// A module nobody searches for (a 1000k bus member), so the bus is empty for the search.
ModuleConfig bystander()
{
    ModuleConfig c = kivtest::modsimModule(999, 0x7E0, false, 0);
    // Baud code 1 is 1000k, while the searches in these tests run at 125k, 250k or 500k, so none
    // of them can reach this module.
    c.blBaud = 1;
    c.appBaud = 1;
    return c;
}

// The defaults fit search 1, which asks for 1FFFFFFXh at 125k. Baud code 5 is 125k, 4 is 250k and
// 3 is 500k; a test that wants a later search to hit passes 0x1F123450 with the matching code.
ModuleConfig module(uint32_t serial, uint8_t type, uint32_t id = 0x1FFFFFF0, int baud = 5)
{
    ModuleConfig c = kivtest::modsimModule(serial, id, true, 0);
    c.deviceType = type;
    c.blBaud = baud;
    c.appBaud = baud;
    return c;
}

int selectedSerial()
{
    // Bytes 1 to 3 of the selected scan answer hold the serial number, high byte first: 1001 is
    // held as 0, 3 and 233, and 3 * 256 + 233 gives 1001. gModSelected must already point at an
    // answer, so this is for use after a hand-over.
    const auto& b = gScanBytes[size_t(gModSelected)];
    return (int(b[1]) << 16) | (int(b[2]) << 8) | int(b[3]);
}

TEST_F(SequencerBusTest, AnEmptyBusEndsIn74WithoutAPrompt)
{
    startBus({bystander()});
    start();
    // The result is the state that takes over a found module, 40 for a sales order and 30 for a
    // production order; 0 means the item ended without one.
    EXPECT_EQ(runToHandOver(), 0);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    const QString t = view.text();
    // The last hex digit is printed as X: a module at 0x1FFFFFF0 falls under search 1, one at
    // 0x1F123450 under searches 2 and 3.
    EXPECT_TRUE(t.contains("Scannen1 FA-Daten... ID: 1FFFFFFXh, Baudrate: 125k\r\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("Scannen2 VA-Daten... ID: 1F12345Xh, Baudrate: 250k\r\n"));
    EXPECT_TRUE(t.contains("Scannen3 FAVA-Daten... ID: 1F12345Xh, Baudrate: 125k\r\n"));
    EXPECT_TRUE(t.contains("Scannen abgeschlossen => Kein Modul gefunden\r\nBlinkt der PCAN-Adapter?\r\n"));
    // A log row without an error row marks end state 74; 73 would add the error row, and 72 would
    // write neither.
    EXPECT_EQ(pcLogs(), 1);
    EXPECT_EQ(errorRows(), 0);
    EXPECT_FALSE(view.polling);
}

TEST_F(SequencerBusTest, ARepeatedSearchOfTheSeriesIsNotSentAgain)
{
    startBus({bystander()});
    // Search 3 asks for 1F12345Xh at 125k. Code 5 moves search 2 from 250k to 125k too, so the
    // third search would only repeat the second.
    gVA.Programm_Baudrate = 5;   // search 2 and 3 alike
    start();
    run();
    bool green = false;
    // The colour is kept per line, so the lines are walked instead of searching the joined text.
    // 49152 is 0xC000, which is 192 in the green byte and nothing in the other two.
    for (const auto& l : view.lines)
        if (l.text == "Scannen3 FAVA-Daten...  wie Scan2\r\n" && l.colour == 49152)
            green = true;
    EXPECT_TRUE(green) << view.text().toStdString();
}

TEST_F(SequencerBusTest, AModuleWithItsFactoryIdentifierIsFoundByTheFirstSearch)
{
    startBus({module(77, 3)});
    start();
    EXPECT_EQ(runToHandOver(), 40) << view.text().toStdString();
    // The hit came through the default identifier 1FFFFFFXh; a hit through the article's 1F12345Xh
    // sets this to 1, as the search 4 test expects.
    EXPECT_EQ(seq().values().FoundWithArticleIds, 0);
    EXPECT_TRUE(view.text().contains("Scan1 abgeschlossen => Modul gefunden\r\n")) << view.text().toStdString();
    EXPECT_EQ(selectedSerial(), 77);
}

TEST_F(SequencerBusTest, AModuleAtTheBaudOfItsLastProgrammingIsFoundBySearch4)
{
    // Search 1 misses this module by its identifier, searches 2 and 3 by their rates of 250k and
    // 125k. Only search 4 fits, because Last_VA_Value below carries the same code 3, 500k, as the
    // module.
    startBus({module(78, 3, 0x1F123450, 3)});
    gVA.Last_VA_Value = 3;
    start();
    EXPECT_EQ(runToHandOver(), 40) << view.text().toStdString();
    EXPECT_EQ(seq().values().FoundWithArticleIds, 1);
    EXPECT_TRUE(view.text().contains("Scannen4 Last-VA-Daten... ID: 1F12345Xh, Baudrate: 500k\r\n"));
    EXPECT_TRUE(view.text().contains("Scan4 abgeschlossen => Modul gefunden\r\n")) << view.text().toStdString();
}

TEST_F(SequencerBusTest, WithAPinThePowerCyclePromptRepeatsTheSeriesOnce)
{
    startBus({module(79, 3, 0x1F123450, 4)});
    // the module misses the first series (as if it were not powered yet)
    bus->withModule(0, [](kiv::sim::SimModule& m) {
        // At 250k under 0x1F123450 the module would be found by search 2 straight away; the fault
        // makes it silent there, so the hit has to come from the series after the prompt.
        m.addFault({kiv::sim::FaultTarget::Scan, kiv::sim::FaultKind::NoAnswer, 0, 0, 1});
    });
    powerCycleOnOk(0);
    // Port and bit number together give the article a bootloader pin. Without them a failed series
    // ends the item with no prompt, as on the empty bus above.
    gVA.Port_nr = 1;
    gVA.Bit_nr = 2;
    start();
    EXPECT_EQ(runToHandOver(), 40) << view.text().toStdString();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], "Trennen Sie die Versorgung des Moduls und schalten Sie es wieder ein mit gesetztem "
                          "HW-Bootloader Pin.");
    EXPECT_EQ(seq().values().PowerCycleAsked, 1);
    EXPECT_EQ(selectedSerial(), 79);
}

TEST_F(SequencerBusTest, WithAPinTheSecondFailureGivesUpAndCancelEndsIn73)
{
    startBus({bystander()});
    powerCycleOnOk(0);
    gVA.Port_nr = 1;
    gVA.Bit_nr = 2;
    start();
    run();
    // The OK answer repeats the whole series. The second miss asks nothing more and ends like an
    // empty bus, without an error row.
    EXPECT_EQ(prompts.size(), 1);   // asked once per item
    EXPECT_TRUE(view.text().contains("Scannen abgeschlossen => Kein Modul gefunden"));
    EXPECT_EQ(errorRows(), 0);

    prompts.clear();
    view.lines.clear();
    // The second item is asked again because a new start clears PowerCycleAsked. This time the
    // prompt is refused, which ends in 73 and writes the first error row of the test.
    okAnswer = false;
    start();
    run();
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(view.text().contains("Benutzerabbruch\r\n"));
    EXPECT_EQ(errorRows(), 1);
}

TEST_F(SequencerBusTest, SalesOrderPicksTheOneModuleOfTheExpectedType)
{
    // The expected device type is 3, so of the two answers only serial number 81 qualifies. The
    // extra module causes a warning but does not stop the item.
    startBus({module(80, 9), module(81, 3)});
    start();
    EXPECT_EQ(runToHandOver(), 40) << view.text().toStdString();
    EXPECT_EQ(selectedSerial(), 81);
    EXPECT_TRUE(view.text().contains("Achtung: Es wurden insgesamt 2 Module auf dem CAN-Bus gefunden\r\n"));
}

// Two modules of the type answer: the pane says so, not that none has the type.
TEST_F(SequencerBusTest, SalesOrderWithTwoModulesOfTheTypeEndsIn73)
{
    startBus({module(82, 3), module(83, 3)});
    start();
    EXPECT_EQ(runToHandOver(), 0);
    EXPECT_TRUE(view.text().contains("Achtung: Es wurden insgesamt 2 Modul(e) auf dem CAN-Bus gefunden, und 2 davon "
                                     "antworten mit der erwarteten Gerätetypnummer 3: es darf nur eines dieser Module "
                                     "auf dem CAN-Bus sein.\r\n"))
        << view.text().toStdString();
    // This word belongs to the other refusal, the one for several modules of which none has the
    // type, so it must not appear here.
    EXPECT_FALSE(view.text().contains("keines")) << view.text().toStdString();
    EXPECT_EQ(errorRows(), 1);
}

// The same in an English run: the line in English, no German in it.
TEST_F(SequencerBusTest, SalesOrderWithTwoModulesOfTheTypeSaysSoInEnglish)
{
    // The language is shared by the tests that follow. The destructor sets it back to German
    // however the test body is left.
    struct German {
        ~German() { kivtest::profiles::language(1); }
    } back;
    kivtest::profiles::language(2);
    startBus({module(82, 3), module(83, 3)});
    start();
    EXPECT_EQ(runToHandOver(), 0);
    // redLines is a list, so contains compares with a whole line, stricter than the substring
    // search in the joined text below.
    EXPECT_TRUE(view.redLines().contains("Attention: 2 module(s) were found on the CAN bus in all, and 2 of them answer "
                                         "with the expected device type number 3: only one of these modules may be on "
                                         "the CAN bus.\r\n"))
        << view.text().toStdString();
    EXPECT_FALSE(view.text().contains("Gerätetypnummer")) << view.text().toStdString();
    EXPECT_EQ(errorRows(), 1);
}

TEST_F(SequencerBusTest, SalesOrderWithSeveralModulesNoneOfTheTypeEndsIn73)
{
    startBus({module(84, 9), module(85, 8)});
    start();
    EXPECT_EQ(runToHandOver(), 0);
    EXPECT_TRUE(view.text().contains("Achtung: Es wurden insgesamt 2 Modul(e) auf dem CAN-Bus gefunden, aber keines "
                                     "hat die erwartete Gerätetypnummer 3 für dieses Programm.\r\n"))
        << view.text().toStdString();
    EXPECT_EQ(errorRows(), 1);
}

TEST_F(SequencerBusTest, ProductionOrderTakesTheModuleWithoutSerialNumber)
{
    // For a production order the missing serial number decides, not the type: serial number 0 is
    // taken although its type is 9 and the other module has the expected type 3.
    startBus({module(0, 9), module(55, 3)});
    validFa();
    start();
    EXPECT_EQ(runToHandOver(), 30) << view.text().toStdString();
    EXPECT_EQ(selectedSerial(), 0);
    EXPECT_TRUE(view.text().contains("Scannen1 Default... ID: 1FFFFFFXh, Baudrate: 125k\r\n"));
}

TEST_F(SequencerBusTest, ProductionOrderWithTwoModulesWithoutSerialAndATypedOneEndsIn73)
{
    // Two modules without a serial number leave no single candidate, and the module of type 3 is
    // not taken in their place.
    startBus({module(0, 9), module(0, 8), module(55, 3)});
    validFa();
    start();
    EXPECT_EQ(runToHandOver(), 0);
    EXPECT_TRUE(view.text().contains("Diese haben aber nur ")) << view.text().toStdString();
    EXPECT_EQ(errorRows(), 1);
}

TEST_F(SequencerBusTest, AnInvalidUserBaudEndsIn73)
{
    startBus({bystander()});
    // With baud code 99 the rate is read from the user text. ZZ cannot be read as one, so the item
    // is refused before a search is sent.
    gVA.Programm_Baudrate = 99;
    gVA.Programm_User_Baudrate = QStringLiteral("ZZ");
    start();
    run();
    EXPECT_TRUE(view.redLines().contains("Benutzerdefinierte Baudrate ZZ ist ungültig. Bitte die Baudrate dieses "
                                         "VA-Artikels anpassen!\r\n"))
        << view.text().toStdString();
    EXPECT_EQ(productionStation().gAutomatEarlyStop, -1);
    EXPECT_EQ(errorRows(), 1);
}

TEST_F(SequencerBusTest, AStopWhileScanningEndsIn72)
{
    startBus({bystander()});
    start();
    // The first tick runs the start checks and leads to state 2, the second sends search 1 and
    // leads to state 3.
    tickOnce();
    tickOnce();   // search 1 started
    ASSERT_EQ(state(), 3);
    // The CAN state must be busy here, otherwise the check for 0 after the stop would hold without
    // the stop having done anything.
    ASSERT_NE(gCanState, 0);
    seq().requestStop();
    tickOnce();
    EXPECT_EQ(gCanState, 0);
    EXPECT_EQ(state(), 72);
    run();
    EXPECT_TRUE(view.text().contains("Benutzerabbruch\r\n"));
    EXPECT_EQ(pcLogs(), 0);
    EXPECT_EQ(state(), 0);
}

TEST_F(SequencerBusTest, AStopWhileAPromptIsOpenTakesEffectAfterTheAnswer)
{
    startBus({bystander()});
    kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
        prompts << r.text;
        // The request comes from inside the prompt, and the answer is still OK. Taken alone, OK
        // would repeat the series, so the cancelled end shows that the stop wins once the prompt
        // returns.
        seq().requestStop();
        kiv::prompt::Answer a;
        a.button = kiv::prompt::Ok;
        return a;
    });
    gVA.Port_nr = 1;
    gVA.Bit_nr = 2;
    start();
    run();
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(view.text().contains("Benutzerabbruch\r\n"));
    EXPECT_FALSE(view.text().contains("Scannen2 VA-Daten...  wie"));
    EXPECT_EQ(pcLogs(), 0);
}

struct RescanCase {
    const char* name;
    int16_t pin;
    QStringList bauds;   // the bauds of the rescans before the question
};
// GoogleTest finds this overload through the namespace of RescanCase, so it has to stay beside the
// type; failures then show the case name instead of raw bytes.
void PrintTo(const RescanCase& c, std::ostream* os) { *os << c.name; }
class RescanAfterDownload : public SequencerBusTest, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(RescanAfterDownload, RetriesAutomaticallyBeforeTheQuestion)
{
    const RescanCase& c = GetParam();
    startBus({bystander()});
    kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
        prompts << r.text;
        kiv::prompt::Answer a;
        a.button = kiv::prompt::No;
        return a;
    });
    // The test enters at state 15, past the start step that would derive the pin from the article,
    // so the value is set by hand.
    seq().values().HwBlPinArticle = c.pin;
    productionStation().gAutomatState = 15;
    run();
    QStringList bauds;
    // The text after "Baudrate: " is the rate with its line end, which trimmed removes: "250k\r\n"
    // becomes "250k".
    for (const auto& l : view.lines)
        if (l.text.startsWith("ReScan nach Parametrierung... ID: "))
            bauds << l.text.section("Baudrate: ", 1).trimmed();
    // Comparing the lists checks number and order at once: four tries at 250k without a pin, but
    // 125k and then 250k with one.
    EXPECT_EQ(bauds, c.bauds) << view.text().toStdString();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], QStringLiteral("Modul nicht gefunden.\r\nMöchten Sie das Modul nochmal neu einschalten") +
                              (c.pin ? QStringLiteral(" mit gesetztem Bootloader-Pin") : QString()) + "?");
    EXPECT_TRUE(view.text().contains("ReScan nach Parametrierung abgeschlossen => Kein Modul gefunden\r\n"));
    // the refusal in words, not the sequencer's state name
    EXPECT_TRUE(view.text().contains("Der Benutzer möchte das Modul nicht nochmal neu einschalten: nach dem Download oder "
                                     "der Parametrierung wurde es nicht wiedergefunden."))
        << view.text().toStdString();
    EXPECT_FALSE(view.text().contains("PA_")) << view.text().toStdString();
    EXPECT_EQ(errorRows(), 1);
}
INSTANTIATE_TEST_SUITE_P(Pins, RescanAfterDownload,
                         ::testing::Values(RescanCase{"WithoutPin", 0, {"250k", "250k", "250k", "250k"}},
                                           RescanCase{"WithPin", 1, {"125k", "250k"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerBusTest, SeveralModulesBeforeTheDownloadLeadToTheQuestion)
{
    // Both modules have the expected type and answer at the article's identifier and rate. The
    // rescan cannot tell which one is meant, so it treats this as no module found and asks the
    // user.
    startBus({module(84, 3, 0x1F123450, 4), module(85, 3, 0x1F123450, 4)});
    kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
        prompts << r.text;
        kiv::prompt::Answer a;
        a.button = kiv::prompt::No;
        return a;
    });
    productionStation().gAutomatState = 10;
    run();
    EXPECT_TRUE(view.text().contains("ReScan2 nach HW-BL/ID-Änderung..."));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(view.text().contains("ReScan vor Download abgeschlossen => Kein Modul gefunden\r\n"));
}

} // namespace
