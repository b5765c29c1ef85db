// Checking the edited article: the order of the checks and their messages, the S19 file's
// S0 check with the offer to add a part number or revision to the file, the file date and
// content, and the lists of the station left alone.
#include "production/articles/article_validation.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/station/production_station.h"
#include "tests/production/article_fixture.h"

#include <QFileInfo>
#include <functional>

namespace {

using namespace kiv::production;
using kivtest::articles::ArticleStores;

// Calls VerkaufsdatenToStruct with edited values and checks the status, message and record it
// returns, without a view and without a save. Tests start from valid(), which passes, and change
// the fields or the S19 file they are about. Status 0 means accepted, 6 refused with a message,
// and 20 or 21 that the user declined a change to the file. Tests of the S0 check write their own
// file over the one from SetUp and queue their answers before run(), because the questions are
// asked during the check. Two of them then parse the file again and read the result from the
// globals gS0Tnr and gS0HwRev.
class Validation : public ArticleStores {
protected:
    void SetUp() override
    {
        ArticleStores::SetUp();
        makeFactoryStore(5);
        gFA_Mode = 0;
        // Without an S0 line the file carries no check text and passes without a question, so
        // tests of other fields need no answers.
        ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {}));
    }
    // The default register of 0 is what makes a user-specific baud rate fail, with "0h" in its
    // message.
    ArticleCheckResult run(const ArticleEditValues& v, int32_t reg = 0) { return VerkaufsdatenToStruct(v, reg); }
};

// One deviation from the valid values with its expected outcome. Since edit works on a fresh
// valid(), rows cannot influence one another.
struct BadInput {
    const char* name;
    std::function<void(ArticleEditValues&)> edit;
    int status;
    const char* message;  // the whole message shown
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputs : public Validation, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, GiveTheirMessage)
{
    const BadInput& c = GetParam();
    ArticleEditValues v = valid();
    c.edit(v);
    const ArticleCheckResult r = run(v);
    EXPECT_EQ(r.status, c.status);
    // The table holds UTF-8 text with umlauts, so it must be converted as UTF-8 before the
    // comparison.
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    // A refusal must also reach the user: the last box with this title has to carry the same text
    // as the result. For accepted rows the status and the empty message are enough.
    if (c.status == 6) {
        const auto shown = boxesTitled(QStringLiteral("VerkaufsdatenToStruct"));
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, QString::fromUtf8(c.message));
    }
}

// The line break at the end belongs to the message. It is shared with the FA mode test, where the
// line follows another message.
const char* kKivLine = "Es muss eine KIV-Code Stückzahl aus der Liste ausgewählt werden!\r\n";

// Limits are tested from both sides: port 19 passes and 20 fails, bit 8 passes and 9 fails. The
// last argument turns the row name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Article, BadInputs,
    ::testing::Values(
        BadInput{"DrawingWithLettersPasses", [](ArticleEditValues& v) { v.zeichnung = "1.AB1.234.XY"; }, 0, ""},
        BadInput{"DrawingInLowerCasePasses", [](ArticleEditValues& v) { v.zeichnung = "1.ab1.234.xy"; }, 0, ""},
        BadInput{"DrawingStartingWith2", [](ArticleEditValues& v) { v.zeichnung = "2.123.456.78"; }, 6,
                 "Die Zeichnungsnummer ist leider ungültig, sie muss im Format 1.xxx.xxx.xx eingegeben werden. "
                 "Tippfehler?"},
        BadInput{"DrawingWithShortGroup", [](ArticleEditValues& v) { v.zeichnung = "1.12.456.78"; }, 6,
                 "Die Zeichnungsnummer ist leider ungültig, sie muss im Format 1.xxx.xxx.xx eingegeben werden. "
                 "Tippfehler?"},
        BadInput{"DrawingWithLongTail", [](ArticleEditValues& v) { v.zeichnung = "1.123.456.789"; }, 6,
                 "Die Zeichnungsnummer ist leider ungültig, sie muss im Format 1.xxx.xxx.xx eingegeben werden. "
                 "Tippfehler?"},
        BadInput{"LastFailureOfTheIdentityWins",
                 [](ArticleEditValues& v) {
                     // Two identity fields are wrong at once. The checks go on after the empty
                     // sales number, and the later drawing number message replaces the earlier
                     // one.
                     v.verkaufNr.clear();
                     v.zeichnung = "x";
                 },
                 6,
                 "Die Zeichnungsnummer ist leider ungültig, sie muss im Format 1.xxx.xxx.xx eingegeben werden. "
                 "Tippfehler?"},
        BadInput{"EmptyDescription", [](ArticleEditValues& v) { v.bez = "  "; }, 6,
                 "Die Artikelbezeichnung wurde nicht angegeben!"},
        BadInput{"NoPartNumber", [](ArticleEditValues& v) { v.fertigungsNr.clear(); }, 6,
                 "Es wurde keine Fertigungsartikel-Nr eingegeben"},
        BadInput{"VaEqualsPartNumber", [](ArticleEditValues& v) { v.verkaufNr = "100001"; }, 6,
                 "Ist die Nummer 100001 wirklich ein Verkaufsartikel? Fertigungsteil und Verkaufsartikel dürfen nicht "
                 "gleich sein!"},
        BadInput{"UnknownPartNumber", [](ArticleEditValues& v) { v.fertigungsNr = "199999"; }, 6,
                 "Die Fertigungsartikel-Nr 199999 wurde nicht gefunden. Geben Sie einen vorhandenen Fertigungsartikel "
                 "ein oder legen Sie einen neuen an!"},
        BadInput{"EmptyHwVersion", [](ArticleEditValues& v) { v.hwVersion = " "; }, 6,
                 "Sie haben keine HW-Version eingegeben!"},
        BadInput{"EmptyBlVersion", [](ArticleEditValues& v) { v.blVersion = ""; }, 6,
                 "Sie haben keine BL-Version angegeben!"},
        BadInput{"MissingS19File", [](ArticleEditValues& v) { v.pfad = "/nowhere/x.s19"; }, 6,
                 "Die s19-Datei existiert nicht: /nowhere/x.s19"},
        BadInput{"NoModuleName", [](ArticleEditValues& v) { v.modulname = ""; }, 6,
                 "Es wurde kein Modulname angegeben!"},
        BadInput{"Port19Passes", [](ArticleEditValues& v) { v.hwPort = "19"; }, 0, ""},
        BadInput{"Port20", [](ArticleEditValues& v) { v.hwPort = "20"; }, 6,
                 "Maximale Portnummer für HW-Bootloader ist 19"},
        BadInput{"PortBelowZero", [](ArticleEditValues& v) { v.hwPort = "-1"; }, 6,
                 "Portnummer für HW-Bootloader muss >= 0 sein"},
        BadInput{"PortNotANumber", [](ArticleEditValues& v) { v.hwPort = "a"; }, 6, "Portnummer ist keine Zahl"},
        BadInput{"Bit8Passes", [](ArticleEditValues& v) { v.hwBit = "8"; }, 0, ""},
        BadInput{"Bit9", [](ArticleEditValues& v) { v.hwBit = "9"; }, 6, "Maximale Bitnummer für HW-Bootloader ist 8"},
        BadInput{"RmPinEmptyWithChangeOn",
                 [](ArticleEditValues& v) {
                     // Port 1 and bit 1 set a pin, so the refusal can come only from rmPin, which
                     // valid() leaves empty.
                     v.rmChange = true;
                     v.hwPort = "1";
                     v.hwBit = "1";
                 },
                 6, "Der HW-BL-Pin muss eine Zahl sein."},
        BadInput{"RmChangeWithoutPin",
                 [](ArticleEditValues& v) {
                     // The reverse case: rmPin is a number, but port and bit keep the "0" from
                     // valid(), which counts as no pin set.
                     v.rmChange = true;
                     v.rmPin = "3";
                 },
                 6, "Der HW-BL-Pin kann nur geändert werden, wenn er auch gesetzt wird."},
        BadInput{"NoCountSelectedAlone", [](ArticleEditValues& v) { v.kivCodesPosition = -1; }, 6, kKivLine},
        BadInput{"NoBootloaderCountingDigit", [](ArticleEditValues& v) { v.canId[0] = "0"; }, 6,
                 "Fehler bei der Bootloader-ID aufgetreten!"},
        BadInput{"UserBaudWithoutRegister", [](ArticleEditValues& v) { v.baudNumber = 99; }, 6,
                 "Benutzer-spezifische Baudrate 0h ist ungültig. Geben Sie eine gültige Registereinstellung ein."},
        BadInput{"UserEepromAssignmentPasses", [](ArticleEditValues& v) { v.eraseUserEeprom = "0x200=0x12"; }, 0, ""},
        BadInput{"UserEepromClearCountPasses", [](ArticleEditValues& v) { v.eraseUserEeprom = "16"; }, 0, ""},
        BadInput{"UserEepromTextNotANumber", [](ArticleEditValues& v) { v.eraseUserEeprom = "abc"; }, 6,
                 "Fehler bei User EEPROM Daten:\r\nZahl ist nicht numerisch und alternativ ist auch kein "
                 "Gleichheitszeichen drin: abc"},
        BadInput{"UserEepromClearCountTooLarge", [](ArticleEditValues& v) { v.eraseUserEeprom = "1536"; }, 6,
                 "Fehler bei User EEPROM Daten:\r\nZahl ist nicht im erlaubten Bereich von 0-0x600: 1536"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Validation, FaModeGivesTheModeMessageWithTheCodeLineGluedOn)
{
    // Both faults are set because the wrong mode does not end the check. The missing count is
    // still found, and its line is appended without a separator.
    gFA_Mode = 1;
    ArticleEditValues v = valid();
    v.kivCodesPosition = -1;
    const ArticleCheckResult r = run(v);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.message, QStringLiteral("Wechseln Sie zuerst zum VA/AE - Modus, um diese Einträge zu speichern") +
                             QString::fromUtf8(kKivLine));
}

TEST_F(Validation, ARecordOfEveryFieldIsTakenOver)
{
    // The values are chosen so that conversions show: spaces to trim, a version range, a fraction,
    // an empty pin and the first list position.
    ArticleEditValues v = valid();
    v.kundenNr = " K-77 ";
    v.hwVersion = "A-C";
    v.blVersion = "42-";
    v.swVersion = " V1.2 ";
    v.baudBL = true;
    v.canOpen = true;
    v.modulnameOption = 1;
    v.blCanBus = 2;
    v.hwPort = "2.5";  // halves to even
    v.hwBit = "3";
    v.rmPin = "";
    v.kivCodesPosition = 0;
    v.klischee = true;
    v.klischeeTxt = "K1";
    const ArticleCheckResult r = run(v);
    ASSERT_EQ(r.status, 0) << r.message.toStdString();
    const VERKAUFSARTIKEL_STR& rec = r.record;
    EXPECT_EQ(rec.VA_Artikelnummer, "600001");
    EXPECT_EQ(rec.Endkundenartikelnummer, "K-77");
    EXPECT_EQ(rec.HW_Version, "A-C");
    // The path is split: the folder goes into one field and "prog.s19" into the other.
    EXPECT_EQ(rec.Programmcode_Pfad, dir.path());
    EXPECT_EQ(rec.Programmcode_Name, "prog.s19");
    EXPECT_EQ(rec.Programm_SW_Version, "V1.2");
    EXPECT_EQ(rec.Programm_Baudrate, kivtest::articles::baudNr("125k"));
    EXPECT_EQ(rec.Programm_Baudrate_BL, 1);
    EXPECT_EQ(rec.CANopen_Active, 1);
    EXPECT_EQ(rec.Modulname_Readonly, 1);
    EXPECT_EQ(rec.Bootloader_CAN_Bus, 2);
    // canId holds the lowest digit first. X, F, 7 is therefore read from the back as 7, F and the
    // counting digit, which is stored as 0, giving "7F0".
    EXPECT_EQ(rec.Bootloader_ID, "7F0");
    EXPECT_EQ(rec.Bootloader_ID_ext, 0);
    // The position of the X in canId, here index 0. Without an X there is no counting digit and
    // the check fails, as in NoBootloaderCountingDigit.
    EXPECT_EQ(rec.Bootloader_ID_NIBBLE, 0);
    EXPECT_EQ(rec.Port_nr, 2);
    EXPECT_EQ(rec.Bit_nr, 3);
    // An empty pin is stored as "0" as long as rmChange is off; with it on, the same empty text is
    // refused.
    EXPECT_EQ(rec.RM_HWBLPin, "0");
    EXPECT_EQ(rec.User_EEPROM_Erase, "0");
    // List position 0 is stored as -1. In the record -1 is thus a real choice, while position -1
    // in the edit values means that nothing was selected.
    EXPECT_EQ(rec.KIV_Codes, -1);
    EXPECT_EQ(rec.Klischee_Active, 1);
    EXPECT_EQ(rec.Klischee_Txt, "K1");
    // The range "A-C" is expanded in the result, while the record above keeps the text as entered.
    EXPECT_EQ(r.hwVersions, QStringList({"A", "B", "C"}));
}

TEST_F(Validation, AFileWithoutCheckTextPassesAndIsStoredWithItsDate)
{
    // Day, month, hour, minute and second all differ, so swapped parts in the stored text would be
    // noticed.
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    QFile f(s19Path);
    // QFile can set the file time only while the file is open.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    f.close();
    const ArticleCheckResult r = run(valid());
    ASSERT_EQ(r.status, 0) << r.message.toStdString();
    EXPECT_EQ(r.record.Programmcode_DateTime, "04.03.2026 05:06:07");
    QFile again(s19Path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The backup is the full text of the file, decoded as Latin-1, so the comparison has to decode
    // it in the same way.
    EXPECT_EQ(r.record.Programmcode_Backup, QString::fromLatin1(again.readAll()));
}

TEST_F(Validation, FlashingOffSkipsTheFileAndStoresTheSentinelDate)
{
    ArticleEditValues v = valid();
    v.flashActive = false;
    // With flashing on, this path is refused as in MissingS19File. Status 0 here shows that the
    // file is not looked at.
    v.pfad = "/nowhere/x.s19";
    const ArticleCheckResult r = run(v);
    ASSERT_EQ(r.status, 0) << r.message.toStdString();
    EXPECT_EQ(r.record.Programm_Disable, 1);
    EXPECT_TRUE(r.record.Programmcode_Name.isEmpty());
    EXPECT_TRUE(r.record.Programmcode_Backup.isEmpty());
    // This fixed text has no seconds, unlike the date taken from a file, so code that parses the
    // field meets both forms.
    EXPECT_EQ(r.record.Programmcode_DateTime, "31.12.2099 23:59");
}

TEST_F(Validation, TheStationListsStayAsTheyWere)
{
    // "Z" and "7" differ from the versions in the edit values, so lists overwritten by the check
    // would show up below.
    productionStation().gHWVersionList = {"Z"};
    productionStation().gBLVersionList = {"7"};
    ArticleEditValues v = valid();
    v.hwVersion = "B";
    ASSERT_EQ(run(v).status, 0);
    EXPECT_EQ(productionStation().gHWVersionList, QStringList({"Z"}));
    EXPECT_EQ(productionStation().gBLVersionList, QStringList({"7"}));
}

TEST_F(Validation, AListedPartNumberPassesTheS0Check)
{
    // The wanted number stands second, so the whole comma list has to be searched. The text after
    // // is a comment and not part of the last number.
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>100000,100001 // V2.0 Lib 7"}));
    EXPECT_EQ(run(valid()).status, 0);
}

TEST_F(Validation, ADrawingNumberListDecidesAndRefusesWithoutQuestion)
{
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>1.999.999.99;100001"}));
    const ArticleCheckResult r = run(valid());
    EXPECT_EQ(r.status, 6);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("S19-Datei ungültig! S19-Datei gilt nur für folgende "
                                                     "Zeichnungsnummer:")))
        << r.message.toStdString();
    // No box with this title means that no offer was made to add the number to the file.
    EXPECT_TRUE(boxesTitled(QStringLiteral("s19_Check_Alle_Teilenummern")).empty());
}

struct Decline {
    const char* name;
    std::vector<int> buttons;
};
void PrintTo(const Decline& c, std::ostream* os) { *os << c.name; }
class DeclinedAddition : public Validation, public ::testing::WithParamInterface<Decline> {};

TEST_P(DeclinedAddition, StoresNothingAndShowsNoMessage)
{
    // The check marker is there but no number stands before the comment. Unlike a file without S0
    // text this does not pass, and leads to the offer to add the part number.
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>// V2.0 only a comment"}));
    QFile f(s19Path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeps the exact bytes, so even a rewrite with the same content but other line ends would be
    // found. Closing and opening again below puts the read position back to the start.
    const QByteArray before = f.readAll();
    f.close();
    for (int b : GetParam().buttons)
        press(b);
    const ArticleCheckResult r = run(valid());
    // A No to either question gives 21 for a part number; a declined revision gives 20.
    EXPECT_EQ(r.status, 21);
    EXPECT_EQ(r.message, "Benutzerabbruch");
    EXPECT_TRUE(boxesTitled(QStringLiteral("VerkaufsdatenToStruct")).size() <= 1);  // only the second question
    // The second question has the same title as the error boxes. Checking how the text begins
    // makes sure that no error box is among them.
    for (const auto& b : boxesTitled(QStringLiteral("VerkaufsdatenToStruct")))
        EXPECT_TRUE(b.text.startsWith(QStringLiteral("Sind Sie ganz sicher")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Article, DeclinedAddition,
    ::testing::Values(Decline{"NoAtTheFirstQuestion", {kiv::prompt::No}},
                      Decline{"NoAtTheSecondQuestion", {kiv::prompt::Yes, kiv::prompt::No}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Validation, AcceptingAddsThePartNumberToTheFileBeforeAnythingIsStored)
{
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>// V2.0 only a comment"}));
    // Two answers are needed: the first accepts the offer, the second confirms it in the "Sind Sie
    // ganz sicher" box.
    press(kiv::prompt::Yes);
    press(kiv::prompt::Yes);
    const ArticleCheckResult r = run(valid());
    ASSERT_EQ(r.status, 0) << r.message.toStdString();
    const auto asked = boxesTitled(QStringLiteral("s19_Check_Alle_Teilenummern"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.endsWith(
        QStringLiteral("Soll die fehlende Teilenummer '100001' in die s19-Datei eingetragen werden?")));
    QString err, info;
    // Reads the file again into the globals. Without this call gS0Tnr could show the state of an
    // earlier parse instead of what is in the file now.
    ASSERT_EQ(s19_Parse_S0_Info(s19Path, err, info), 0);
    EXPECT_TRUE(gS0Tnr.contains(QStringLiteral("100001"))) << gS0Tnr.join(',').toStdString();
    EXPECT_FALSE(gS0Tnr.contains(QString()));  // no empty item in front
    QFile f(s19Path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The backup matches the file with the added number, so the file must be changed before its
    // text is read into the record. In the other order the store would keep the old text.
    EXPECT_EQ(r.record.Programmcode_Backup, QString::fromLatin1(f.readAll()));  // the changed file
}

TEST_F(Validation, AMissingRevisionIsOfferedAndAdded)
{
    // The revisions follow the part number after <<<. The file allows A, the article needs A and
    // B, so B alone is missing and named in the question.
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>100001<<<A // V2.0"}));
    ArticleEditValues v = valid();
    v.hwVersion = "A,B";
    press(kiv::prompt::Yes);
    press(kiv::prompt::Yes);
    const ArticleCheckResult r = run(v);
    ASSERT_EQ(r.status, 0) << r.message.toStdString();
    const auto asked = boxesTitled(QStringLiteral("s19_Check_Alle_Teilenummern"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.endsWith(QStringLiteral("Soll die fehlende Revision 'B' in die s19-Datei eingetragen werden?")));
    QString err, info;
    ASSERT_EQ(s19_Parse_S0_Info(s19Path, err, info), 0);
    // B is added behind the existing A, so the earlier revision stays valid.
    EXPECT_EQ(gS0HwRev, QStringList({"A", "B"}));
}

TEST_F(Validation, DecliningTheRevisionReturns20)
{
    // The part number matches, so the revision is the one open point and a single No ends the
    // check.
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>100001<<<A"}));
    ArticleEditValues v = valid();
    v.hwVersion = "B";
    press(kiv::prompt::No);
    EXPECT_EQ(run(v).status, 20);
}

TEST_F(Validation, APictureEntryThatIsNoJpegIsRefused)
{
    const QString pics = dir.filePath(QStringLiteral("Bilder"));
    // The folder must exist before the file is opened, as QFile does not create folders.
    QDir().mkpath(pics);
    // The file really exists, so the refusal comes from its ending and not from a missing picture.
    QFile png(pics + QStringLiteral("/a.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("x");
    png.close();
    ArticleEditValues v = valid();
    v.pictures = "a.png";
    const ArticleCheckResult r = run(v);
    EXPECT_EQ(r.status, 6);
    // The line break at the end is part of the message, as in the KIV code line.
    EXPECT_EQ(r.message, "Bild muss ein *.jpg sein: a.png\r\n");
}

} // namespace
