// The start checks of the production sequencer: each refusal with its lines and end state,
// the rows the end writes, and the choice of the search.
#include "tests/production/sequencer_fixture.h"

#include "flasher/s19/s0_header.h"
#include "production/bridge/production_flasher_window.h"
#include "tests/common/station_profiles.h"
#include "shell/settings/settings_production.h"

#include <QFile>
#include <QFileInfo>

namespace {

using kivtest::production::SequencerTest;

struct StartCase {
    const char* name;
    // Runs in the test body, after the fixture has set up a station whose start passes, so each
    // case changes just what its refusal needs.
    std::function<void()> setup;
    int16_t firstState;          // the state after the first tick
    QStringList lines;           // lines the pane must hold (without CR LF)
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartChecks : public SequencerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartChecks, RefuseWithTheirLinesAndEndState)
{
    const StartCase& c = GetParam();
    c.setup();
    start();
    // One tick is enough, since the start checks all run in the first step and a refusal sets its
    // end state there.
    tickOnce();
    EXPECT_EQ(state(), c.firstState) << view.text().toStdString();
    // With the line end appended, the expected text must close a line of the pane; text in front
    // of it on the same line would still be accepted.
    for (const QString& l : c.lines)
        EXPECT_TRUE(view.text().contains(l + QStringLiteral("\r\n"))) << l.toStdString() << "\n" << view.text().toStdString();
    // From 72 on the states are end states, which run back to 0. The passing cases stop at the
    // search states 2 and 20, where these end checks do not apply.
    if (c.firstState >= 72) {
        run();
        EXPECT_EQ(state(), 0);
        EXPECT_EQ(gProductionBusy, 0);
        EXPECT_TRUE(view.calls.contains("stop timers"));
        // only 73 and 74 are recorded, only 73 as an error
        EXPECT_EQ(pcLogs(), c.firstState == 72 ? 0 : 1);
        EXPECT_EQ(errorRows(), c.firstState == 73 ? 1 : 0);
    }
}

const auto kBox = [] {
    gProductionProgBoxActive = 1;
    ProductionDevicesPort p;
    // A result of 0 means the relay matrix obeyed. The port is replaced as a whole, so a case that
    // needs another answer sets its own port after calling kBox.
    p.relayMatrixMode = [](int16_t, int16_t, QString&) { return int16_t(0); };
    setProductionDevicesPort(p);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, StartChecks,
    ::testing::Values(
        StartCase{"ChannelClosed", [] { gCanChannelOpen[0] = 0; }, 74,
                  {"Die CAN-Schnittstelle ist nicht initialisiert!"}},
        StartCase{"OrderNotScanned", [] { productionStation().gScannerActive = 1; productionStation().gScanStep = 0; },
                  72, {"Scannen Sie zuerst die Auftragsdaten!"}},
        StartCase{"TwoStickers",
                  [] {
                      productionStation().gScannerActive = 1;
                      productionStation().gScanStep = 3;
                      // The count appears in the message: 2 gives the plural with its number,
                      // while the next case leaves it alone and gets the singular.
                      gVA.KIV_Codes = 2;
                  },
                  72, {"Scannen Sie zuerst die 2 S/N-Aufkleber der Baugruppe"}},
        StartCase{"OneSticker",
                  [] {
                      productionStation().gScannerActive = 1;
                      productionStation().gScanStep = 3;
                  },
                  72, {"Scannen Sie zuerst den S/N-Aufkleber der Baugruppe"}},
        StartCase{"ThreeTraceCodes",
                  [] {
                      productionStation().gScannerActive = 1;
                      productionStation().gScanStep = 1;
                      // Scan step 1 asks for the trace codes, and their number from the order goes
                      // into the line.
                      gFA.Trace_Codes = 3;
                  },
                  72, {"Scannen Sie zuerst die 3 Trace-Codes der Baugruppe!"}},
        StartCase{"LabelPlate",
                  [] {
                      productionStation().gScannerActive = 1;
                      productionStation().gScanStep = 2;
                  },
                  72, {"Scannen Sie zuerst die Daten!"}},
        StartCase{"VaDataMissing", [] { gVA.Auftrag.MENG = 0; }, 72,
                  {"VA-Daten nicht vollständig! Scannen Sie zuerst eine Verkaufsauftragsnummer ein oder geben diese "
                   "manuell ein."}},
        StartCase{"FaDataMissing",
                  [] {
                      gFA_Mode = 1;
                      // The FA mode alone would pass with a quantity, as the FaSearch case does
                      // with 4; the quantity 0 is what makes the order data incomplete.
                      gFA.Stueck = 0;
                  },
                  72,
                  {"FA-Daten nicht vollständig! Scannen Sie zuerst eine FA-Auftragsnummer ein oder geben diese "
                   "manuell ein."}},
        StartCase{"S19Missing",
                  [] {
                      // The file is looked for only when programming is enabled. With the
                      // fixture's setting a missing file does not matter, as the
                      // ParametriseOnlyNoFile case shows.
                      gVA.Programm_Disable = 0;
                      gVA.Programmcode_Pfad = QStringLiteral("/nonexistent");
                      gVA.Programmcode_Name = QStringLiteral("prog.s19");
                  },
                  74, {"Die s19-Datei prog.s19 kann nicht gefunden werden!"}},
        StartCase{"BoxWithoutAdapter", [] { kBox(); }, 74,
                  {"Keine Daten für Programmierbox vorhanden! Falls neuer Adapter vorhanden bitte an YV wenden."}},
        StartCase{"RelayResetFails",
                  [] {
                      kBox();
                      // Without adapter data the start would already stop with the refusal of the
                      // case before, and the relay matrix would not be reached.
                      gFA.RelMatrix_Adapter = QStringLiteral("A1");
                      gFA.RelMatrix_CAN_Type = QStringLiteral("HS");
                      ProductionDevicesPort p;
                      p.relayMatrixMode = [](int16_t, int16_t, QString& e) {
                          e = QStringLiteral("Relaismatrix antwortet nicht");
                          return int16_t(1);
                      };
                      // This replaces the obeying port that kBox has set. The failure text comes
                      // back through the reference parameter, and the pane adds its own line end
                      // to it.
                      setProductionDevicesPort(p);
                  },
                  73, {"Relaismatrix antwortet nicht\r\n"}},
        StartCase{"LabelWaiting",
                  [] {
                      gFA_Mode = 1;
                      gFA.Stueck = 4;
                      productionStation().gPrinterActive = 1;
                      ProductionDevicesPort p;
                      // The code 20 stands for a label still waiting at the printer and has its
                      // own line; the code 3 in the next case is reported as a communication error
                      // with the text from the printer check.
                      p.printerCheck = [](bool, QString&) { return int16_t(20); };
                      setProductionDevicesPort(p);
                  },
                  72, {"Entfernen Sie das Label vom Drucker!"}},
        StartCase{"PrinterFails",
                  [] {
                      gFA_Mode = 1;
                      gFA.Stueck = 4;
                      productionStation().gPrinterActive = 1;
                      ProductionDevicesPort p;
                      p.printerCheck = [](bool, QString& e) {
                          e = QStringLiteral("offline");
                          return int16_t(3);
                      };
                      setProductionDevicesPort(p);
                  },
                  72, {"Fehler bei der Kommunikation mit dem Drucker:\r\noffline"}},
        StartCase{"ParametriseOnlyNoFile", [] { gVA.Programmcode_Name = QStringLiteral("missing.s19"); }, 2, {}},
        StartCase{"FaSearch",
                  [] {
                      // Same order data as in the printer cases but without an active printer, so
                      // the start passes and goes to 20, the first search state of a production
                      // order.
                      gFA_Mode = 1;
                      gFA.Stueck = 4;
                  },
                  20, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The "first time" notes of a passing start: never programmed, or not with this file.
struct FirstTimeCase {
    const char* name;
    int32_t programmedCount;
    const char* history;      // the article's earlier orders from the log
    int16_t fileUsedBefore;
    // Compared with both possible notes, so a case also proves that the other note is absent.
    const char* note;         // the big note expected, or nullptr for none
};
void PrintTo(const FirstTimeCase& c, std::ostream* os) { *os << c.name; }

class FirstTimeNotes : public SequencerTest, public ::testing::WithParamInterface<FirstTimeCase> {};

TEST_P(FirstTimeNotes, FollowTheLogOfTheArticleAndItsFile)
{
    const FirstTimeCase& c = GetParam();
    // The file need not exist, because the fixture's order only sets parameters and the start does
    // not look for it.
    gVA.Programmcode_Name = QStringLiteral("prog.s19");
    gVA.Programmed_Count = c.programmedCount;
    gVA.Prog_History = QString::fromUtf8(c.history);
    gVA.Program_Used_Before = c.fileUsedBefore;
    start();
    tickOnce();
    EXPECT_EQ(state(), 2) << view.text().toStdString();
    const QString product = QStringLiteral("Das Produkt wird jetzt zum ersten Mal programmiert...");
    const QString file = QStringLiteral("Die s19-Datei prog.s19 für dieses Produkt wird jetzt zum ersten Mal programmiert...");
    // The null test comes first, so a case without a note never converts a null pointer and
    // expects both texts to be missing.
    for (const QString& n : {product, file})
        EXPECT_EQ(view.text().contains(n), c.note && n == QString::fromUtf8(c.note)) << n.toStdString() << "\n"
                                                                                    << view.text().toStdString();
}

// The product note needs a count of 0 and an empty history, whatever the file flag says. With a
// history the file flag decides: 0 gives the file note, 1 gives none. A count of 2 silences both
// even without a history.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstTimeNotes,
    ::testing::Values(
        FirstTimeCase{"NeverProgrammed", 0, "", 0, "Das Produkt wird jetzt zum ersten Mal programmiert..."},
        FirstTimeCase{"NeverProgrammedTheFileUnknownToo", 0, "", 1, "Das Produkt wird jetzt zum ersten Mal programmiert..."},
        FirstTimeCase{"ProgrammedBeforeNotWithThisFile", 0, "FA250001\t3 / 5 BGs\t01.12.2026,", 0,
                      "Die s19-Datei prog.s19 für dieses Produkt wird jetzt zum ersten Mal programmiert..."},
        FirstTimeCase{"ProgrammedBeforeWithThisFile", 0, "FA250001\t3 / 5 BGs\t01.12.2026,", 1, nullptr},
        FirstTimeCase{"ModulesOfThisOrderProgrammed", 2, "", 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, ThePassingStartChoosesTheSearchAndResetsTheItem)
{
    gVA.Port_nr = 2;
    gVA.Bit_nr = 3;
    // Leftovers of an earlier item. The start has to clear them, or the new item would count as
    // already asked and carry on the old time.
    seq().values().PowerCycleAsked = 1;
    seq().values().ElapsedMs = 5000;
    productionStation().gProdLogText = QStringLiteral("old");
    start();
    tickOnce();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(productionStation().gAutomatFoundState, 40);
    // The article has a port and a bit number, so its pin flag is set; the module's own flag
    // starts at 0.
    EXPECT_EQ(seq().values().HwBlPinArticle, 1);
    EXPECT_EQ(seq().values().HwBlPinModule, 0);
    EXPECT_EQ(seq().values().PowerCycleAsked, 0);
    EXPECT_EQ(seq().values().ElapsedMs, 100);   // reset, then the tick
    EXPECT_EQ(seq().values().StartTick, 1000u);
    EXPECT_EQ(gProductionBusy, 1);
    EXPECT_FALSE(productionStation().gProdLogText.contains("old"));
    EXPECT_TRUE(view.calls.contains("clear"));
    EXPECT_EQ(view.caption, "Programmierung stoppen");
    // The clock starts at 1000 and the tick adds 100. With 2500 more it reads 3600, and 3600 less
    // the start tick 1000 gives 2600.
    fakeMs += 2500;
    EXPECT_EQ(seq().Dauer(), 2600u);
}

TEST_F(SequencerTest, TheFlashStepKeepsThePaneAndAnEmptyTraceCodeBecomesMinus99)
{
    validFa();
    gFA.Trace_Code_List = {0, 0};
    // With this flag the factory data follow a flash step of the same item, so the pane must keep
    // the lines of that step instead of being cleared.
    productionStation().gWerksdatenOnly = 1;
    start();
    tickOnce();
    EXPECT_EQ(state(), 20);
    EXPECT_EQ(productionStation().gAutomatFoundState, 30);
    // A 0 in the list means no code was entered; the start replaces it with the marker -99.
    EXPECT_EQ(gFA.Trace_Code_List[0], -99);
    EXPECT_FALSE(view.calls.contains("clear"));
}

class S19Dates : public SequencerTest, public ::testing::WithParamInterface<int> {};

TEST_P(S19Dates, OneHourApartIsTheSameTwoHoursIsRefused)
{
    const QString file = dir.filePath(QStringLiteral("prog.s19"));
    {
        // The inner block closes the file before its date is read, so the last write can no longer
        // change the time that the database date is built from.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The records carry valid checksums. In the data record the length 0x13, the address 0 and
        // the bytes 0 to 15, which sum to 0x78, give 0x8B, and its complement is 0x74.
        f.write("S0030000FC\r\nS1130000000102030405060708090A0B0C0D0E0F74\r\nS9030000FC\r\n");
    }
    const QDateTime ft = QFileInfo(file).lastModified();
    gVA.Programm_Disable = 0;
    gVA.Programmcode_Pfad = dir.path();
    gVA.Programmcode_Name = QStringLiteral("prog.s19");
    // The format drops the milliseconds, so the stored date can lie up to a second below the exact
    // hour step; for the step of one hour the difference thus never exceeds 3600 seconds.
    gVA.Programmcode_DateTime = ft.addSecs(3600 * GetParam()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    start();
    tickOnce();
    if (GetParam() <= 1) {
        EXPECT_EQ(state(), 2) << view.text().toStdString();
    } else {
        EXPECT_EQ(state(), 74);
        const QStringList red = view.redLines();
        // Both lines must be there before they are indexed. The second one sets the two dates side
        // by side for the user.
        ASSERT_EQ(red.size(), 2);
        EXPECT_EQ(red[0], "Das Änderungsdatum der s19-Datei prog.s19 unterscheidet sich!\r\n");
        EXPECT_TRUE(red[1].startsWith("DB: " + gVA.Programmcode_DateTime + " <=> File: "));
    }
}
INSTANTIATE_TEST_SUITE_P(Hours, S19Dates, ::testing::Values(0, 1, 2));

TEST_F(SequencerTest, TheEndRowsCarryTheErrorTextWithoutApostrophes)
{
    gCanChannelOpen[0] = 0;
    start();
    tickOnce();
    // The end step writes the log row from this text, so the apostrophe has to be added after the
    // refusal and before the item runs out.
    productionStation().gProdLogText += QStringLiteral("it's\r\n");
    run();
    const auto rows = events(QStringLiteral("SELECT log_title, log_text FROM pc_logs"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0][0].toString().startsWith("Die CAN-Schnittstelle ist nicht initialisiert!"));
    EXPECT_TRUE(rows[0][1].toString().contains("its"));
    // The apostrophe is dropped, not doubled: "it's" is stored as "its".
    EXPECT_FALSE(rows[0][1].toString().contains('\''));
}

TEST_F(SequencerTest, AnUnlistedStateOnlyAdvancesTheTime)
{
    for (int16_t s : {int16_t(0), int16_t(7), int16_t(13), int16_t(19), int16_t(24), int16_t(35), int16_t(45),
                      int16_t(55), int16_t(65)}) {
        productionStation().gAutomatState = s;
        // The time is not reset between the states of the loop, so each tick is measured against
        // the value just before it.
        const int32_t before = seq().values().ElapsedMs;
        tickOnce();
        EXPECT_EQ(state(), s);
        EXPECT_EQ(seq().values().ElapsedMs, before + 100);
    }
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(SequencerTest, AStopRequestEndsInTheNormalEnd)
{
    // State 24 does nothing but count time, as the test above shows. Reaching 0 from here can
    // therefore only come from the stop request.
    productionStation().gAutomatState = 24;
    // Stands for a CAN job in progress, so that the check for 0 shows the stop has ended it.
    gCanState = 1;
    seq().requestStop();
    run();
    EXPECT_EQ(gCanState, 0);
    EXPECT_TRUE(view.text().contains("Benutzerabbruch\r\n"));
    EXPECT_EQ(pcLogs(), 0);
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(view.calls.contains("stop timers"));
}

TEST_F(SequencerTest, TheTraceFileIsWrittenWhileTheSystemWindowTraces)
{
    gAppPath = dir.path();
    gFlasherVisible = 1;
    gCanTraceActive = 1;
    // The port is shared by the whole program, so the bound one is kept and put back at the end.
    const ProductionFlasherWindowPort bound = productionFlasherWindowPort();
    ProductionFlasherWindowPort lines = bound;
    // Only this function is exchanged; the copy keeps the others as they were bound.
    lines.systemWindowLines = [] { return QStringList{"a", "b"}; };
    setProductionFlasherWindowPort(lines);
    // The closed channel is a short way to the end of an item, which is where the trace file has
    // been written.
    gCanChannelOpen[0] = 0;
    start();
    run();
    QFile f(dir.filePath(QStringLiteral("can_log_production.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line ends with CR LF, the last one too. The file is opened without text mode, so the
    // bytes are compared as they are on disk.
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\r\n"));
    setProductionFlasherWindowPort(bound);
}

struct BlCase {
    const char* name;
    const char* list;
    int16_t status;
    // The second number of an entry tells how the version is meant: 0 for exactly this one, 1 for
    // up to it and 2 for from it upwards, as the Mixed case shows with -9 and 20-.
    std::vector<BL_VERSION_STR> versions;
    const char* err;
};
void PrintTo(const BlCase& c, std::ostream* os) { *os << c.name; }
class BlVersions : public ::testing::TestWithParam<BlCase> {};

TEST_P(BlVersions, ParseTheList)
{
    // The expected errors are German, so the language is fixed here and does not depend on what
    // ran before.
    kivtest::profiles::language(1);
    const BlCase& c = GetParam();
    std::vector<BL_VERSION_STR> v;
    QString err;
    EXPECT_EQ(Check_BL_Versions(QString::fromUtf8(c.list), v, err), c.status);
    if (c.status == 0)
        EXPECT_EQ(v, c.versions);
    else
        EXPECT_EQ(err, QString::fromUtf8(c.err));
}
// A closed range is spread out, so 15-17 gives three entries. A blank list is no error and gives
// the single entry {0, 0}. In the range messages the bounds appear in upper case, so a is reported
// as A.
INSTANTIATE_TEST_SUITE_P(
    Lists, BlVersions,
    ::testing::Values(BlCase{"Mixed", "12, 15-17, 20-, -9", 0, {{12, 0}, {15, 0}, {16, 0}, {17, 0}, {20, 2}, {9, 1}}, ""},
                      BlCase{"Empty", "  ", 0, {{0, 0}}, ""},
                      BlCase{"Inverted", "17-15", 6, {}, "Fehler bei BL-Version 17-15. Von bis Version ist falsch rum"},
                      BlCase{"NotANumber", "x", 6, {}, "Fehler bei BL-Version x im Element x: Keine Zahl!"},
                      BlCase{"RangeNotANumber", "1-a", 6, {}, "Fehler bei BL-Version 1-a bei 1 oder A: Keine Zahl!"},
                      BlCase{"OpenNotANumber", "b-", 6, {}, "Fehler bei BL-Version b- bei B: Keine Zahl!"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
