// The editor's plain rules: the bootloader-ID digit boxes, the serial-number entry, the S19
// dialog's start folder and the program data of the S0 records, the wizard's checks and
// prefill, and the picture search, grid and scaling.
#include "windows/production/articles/article_edit_rules.h"
#include "production/articles/article_file_choice.h"
#include "production/articles/article_pictures.h"
#include "windows/production/articles/article_wizard.h"
#include "records/production_globals.h"
#include "tests/production/article_fixture.h"
#include "tests/common/recorders.h"

#include <QDir>
#include <QImage>

namespace {

using namespace kiv::production;
using kivtest::articles::ArticleStores;

// Checks the rules behind the article editor, its S19 file choice, the new-article wizard and the
// picture view by calling their functions directly. Most rules are tables of inputs and expected
// results run through parameterised tests. The fixtures build on ArticleStores: one adds a
// documentation folder, the wizard fixture adds factory parts and an article list on top of that,
// and another adds a picture folder. Answers to prompts are queued before the call under test, and
// the boxes it showed are read from a recorded history afterwards.
struct Digit {
    const char* text;
    int box;
    bool extended;
    const char* expected;
};
class Digits : public ::testing::TestWithParam<Digit> {};
TEST_P(Digits, AreCorrectedWhenTheFocusLeaves)
{
    const Digit& d = GetParam();
    EXPECT_EQ(blIdDigit(QString::fromLatin1(d.text), d.box, d.extended), QString::fromLatin1(d.expected));
}
// Box 0 is the lowest hex digit. A standard CAN identifier has 11 bits, so its top digit in box 2
// is at most 7, and both 9 and C become 7. An extended one has 29 bits, so box 7 is at most 1,
// while box 2 then has no such limit and keeps its 3. X is kept even in a top box, lower case is
// raised, other characters and an empty box give 0, and "0F" is reduced to F.
INSTANTIATE_TEST_SUITE_P(Article, Digits,
                         ::testing::Values(Digit{"9", 2, false, "7"}, Digit{"C", 2, false, "7"}, Digit{"c", 1, false, "C"},
                                           Digit{"3", 7, true, "1"}, Digit{"3", 2, true, "3"}, Digit{"x", 2, false, "X"},
                                           Digit{"X", 7, true, "X"}, Digit{"g", 0, false, "0"}, Digit{"a", 0, false, "A"},
                                           Digit{"0F", 0, false, "F"}, Digit{"", 1, false, "0"}));

struct Serial {
    const char* text;
    SerialEntry::Kind kind;
    int32_t serial;
    bool rewrite;
};
class Serials : public ::testing::TestWithParam<Serial> {};
TEST_P(Serials, AreParsed)
{
    const Serial& s = GetParam();
    const SerialEntry e = parseSerialEntry(QString::fromLatin1(s.text));
    EXPECT_EQ(e.kind, s.kind);
    // The number and the rewrite flag are compared for valid entries only; for the other kinds the
    // table's 0 and false are mere fillers.
    if (s.kind == SerialEntry::Kind::Valid) {
        EXPECT_EQ(e.serial, s.serial);
        EXPECT_EQ(e.rewrite, s.rewrite);
    }
}
// A leading N in either case sets rewrite and is not part of the number, but N alone is not
// numeric rather than empty. The valid range is 1 to 16777215, the largest number of 24 bits.
// "2.5" is accepted as 2, which fits both cutting off the fraction and rounding a half to even.
INSTANTIATE_TEST_SUITE_P(
    Article, Serials,
    ::testing::Values(Serial{"N123", SerialEntry::Kind::Valid, 123, true}, Serial{"n5", SerialEntry::Kind::Valid, 5, true},
                      Serial{"123", SerialEntry::Kind::Valid, 123, false},
                      Serial{"16777215", SerialEntry::Kind::Valid, 16777215, false},
                      Serial{"16777216", SerialEntry::Kind::OutOfRange, 0, false},
                      Serial{"0", SerialEntry::Kind::OutOfRange, 0, false},
                      Serial{"", SerialEntry::Kind::Empty, 0, false},
                      Serial{"N", SerialEntry::Kind::NotNumeric, 0, false},
                      Serial{"12a", SerialEntry::Kind::NotNumeric, 0, false},
                      Serial{"2.5", SerialEntry::Kind::Valid, 2, false}));

TEST(ArticleRules, FlashFieldsAndCodeColour)
{
    EXPECT_FALSE(flashFields(1).enabled);
    EXPECT_TRUE(flashFields(1).untickBaudBL);
    EXPECT_TRUE(flashFields(0).enabled);
    EXPECT_FALSE(flashFields(0).untickBaudBL);
    EXPECT_EQ(kivCodesColour(0), std::optional<int32_t>(0xC0C0FF));
    // No value means that the rule prescribes no colour; it is not the same as colour 0, which
    // would be black.
    EXPECT_FALSE(kivCodesColour(1).has_value());
}

class FileChoice : public ArticleStores {
protected:
    void SetUp() override
    {
        ArticleStores::SetUp();
        // The path ends in a slash because names are appended to it directly, here and in the
        // tests.
        doc = dir.filePath(QStringLiteral("doku")) + QStringLiteral("/");
        QDir().mkpath(doc + QStringLiteral("VA600001 Steuergerät neu"));
    }
    QString doc;
};

TEST_F(FileChoice, TheDialogStartsNearTheCurrentPath)
{
    // empty: the documentation folder
    EXPECT_EQ(s19DialogChoice(QString(), doc, QString()).startFolder, doc);
    // a file in an existing folder: that folder
    const QString sub = doc + QStringLiteral("VA600001 Steuergerät neu");
    // x.s19 is never created: it is enough that its folder exists. The third argument comes back
    // as the preselected file here, but is dropped below when the path is itself a folder.
    S19FileChoice c = s19DialogChoice(sub + QStringLiteral("/x.s19"), doc, sub + QStringLiteral("/x.s19"));
    EXPECT_EQ(c.startFolder, sub);
    EXPECT_EQ(c.fileName, sub + QStringLiteral("/x.s19"));
    // the documentation folder and an article sub-folder, as the wizard leaves it
    c = s19DialogChoice(sub, doc, QStringLiteral("/else/y.s19"));
    EXPECT_EQ(c.startFolder, sub);
    EXPECT_TRUE(c.fileName.isEmpty());
    // a folder that does not exist, and no documentation folder either
    EXPECT_EQ(s19DialogChoice(QStringLiteral("/nowhere/a/b.s19"), QStringLiteral("/nodoc/"), QString()).startFolder,
              QString());
    EXPECT_EQ(c.filter, QStringLiteral("s19-Datei (*.s19) | *.s19"));
    EXPECT_EQ(c.title, QStringLiteral("s19-Datei wählen:"));
}

struct ProgData {
    const char* name;
    const char* text;
    const char* eeprom;
    bool canOpen;
    bool baudChanged;
    const char* baudName;   // expected selection, "" for the user-defined row
    int32_t reg;
    const char* sw;         // nullptr: untouched
    const char* module;
    const char* box;        // a box text beginning, or nullptr
};
void PrintTo(const ProgData& c, std::ostream* os) { *os << c.name; }
class ProgDatas : public FileChoice, public ::testing::WithParamInterface<ProgData> {};

TEST_P(ProgDatas, FillTheEditControls)
{
    const ProgData& c = GetParam();
    // The first two records make up the comment. Their parts are joined without a separator, so
    // "V2.1 Lib" and "x HC08" become "V2.1 Libx HC08".
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>100001 // V2.1 Lib", "KIV-Check>>>x HC08",
                                                      QStringLiteral("KIV-ProgData>>>") + QString::fromLatin1(c.text)}));
    const S19FileOutcome o = readS19FileInfo(s19Path, QString::fromLatin1(c.eeprom), c.canOpen);
    EXPECT_EQ(o.libText, "V2.1 Libx HC08");
    EXPECT_TRUE(o.libGreen);
    EXPECT_TRUE(o.progData);
    EXPECT_EQ(o.baudChanged, c.baudChanged);
    // A changed rate is either a row of the rate table, with the user switch at 0, or a raw
    // register value with the switch at 1. If the rate is unchanged, neither field is checked.
    if (c.baudChanged && *c.baudName) {
        EXPECT_EQ(o.baudNumber, kivtest::articles::baudNr(c.baudName));
        EXPECT_EQ(o.baudUserSwitch, 0);
    } else if (c.baudChanged) {
        EXPECT_EQ(o.baudRegister, c.reg);
        EXPECT_EQ(o.baudUserSwitch, 1);
    }
    // An absent value means that the edit field keeps its text, which is different from an empty
    // text that would clear it.
    EXPECT_EQ(o.swVersion.has_value(), c.sw != nullptr);
    if (c.sw) {
        EXPECT_EQ(*o.swVersion, QString::fromLatin1(c.sw));
    }
    EXPECT_EQ(o.modulname.has_value(), c.module != nullptr);
    if (c.module) {
        EXPECT_EQ(*o.modulname, QString::fromLatin1(c.module));
    }
    const auto shown = boxesTitled(QStringLiteral("cdSearchFile"));
    if (c.box) {
        // Stops the test before shown[0] is read from an empty list.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.startsWith(QString::fromUtf8(c.box))) << shown[0].text.toStdString();
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

// The items are rate, software version and module name, separated by semicolons. A trailing h
// marks a hex register value: 31Ch gives 0x031C, while ZZh and the five digits of 1031Ch are
// reported and leave the rate alone. A bad rate does not stop the later items, so V1 still arrives
// after ZZh. An unknown plain rate such as 333 silently becomes 125k, and an empty third item
// leaves the module name untouched. In the last case the rate is not changed either, only
// reported.
INSTANTIATE_TEST_SUITE_P(
    Article, ProgDatas,
    ::testing::Values(
        ProgData{"RegisterOfTheTable", "31Ch;V1;Name", "0", false, true, "", 0x031C, "V1", "Name", nullptr},
        ProgData{"InvalidRegister", "ZZh;V1", "0", false, false, "", 0, "V1", nullptr,
                 "Angegebene Registereinstellung ZZh in der S0-Zeile"},
        ProgData{"RegisterTooLong", "1031Ch", "0", false, false, "", 0, nullptr, nullptr,
                 "Angegebene Registereinstellung 1031Ch"},
        ProgData{"UserDefined", "DEF-USER;V3", "0", false, false, "", 0, "V3", nullptr,
                 "Benutzerdefinierte Baudrate in s19-Datei prog.s19 nicht erkannt."},
        ProgData{"EmptyThirdItem", "250;V1.2;", "0", false, true, "250k", 0, "V1.2", nullptr, nullptr},
        ProgData{"UnknownRateGives125k", "333;V1", "0", false, true, "125k", 0, "V1", nullptr, nullptr},
        ProgData{"UserEepromWithCanopenOnlyReports", "500;V9;M", "0x200=0x12", true, false, "", 0, "V9", "M",
                 "Im Feld 'User EEPROM Daten' sind die Daten"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileChoice, AFileWithoutProgramDataSaysSoAndStillShowsTheComment)
{
    // The check text and the program data are read independently: the comment is delivered even
    // though the box reports missing data.
    ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>100001 // V2.1"}));
    const S19FileOutcome o = readS19FileInfo(s19Path, "0", false);
    EXPECT_FALSE(o.progData);
    EXPECT_EQ(o.libText, "V2.1");
    EXPECT_TRUE(lastBoxText().startsWith(QStringLiteral("Die s19-Datei enthält keine Daten für Baudrate")));
}

class Wizard : public FileChoice {
protected:
    void SetUp() override
    {
        FileChoice::SetUp();
        makeFactoryStore(3);
        // One article is listed with the VA prefix and one without; the second is the number that
        // the refusal for an existing article types in.
        gVA.Liste = {{"VA500000", "a", "100000", "", 0}, {"600002", "b", "100001", "", 0}};
    }
    std::optional<WizardPrefill> run() { return runNewArticleWizard(memory, doc); }
    WizardMemory memory;
};

TEST_F(Wizard, CancelInTheFirstBoxChangesNothing)
{
    // A value is put in first so that a cancelled run which cleared or overwrote the memory would
    // be noticed.
    memory.lastVa = "keep";
    cancelInput();
    EXPECT_FALSE(run());
    EXPECT_EQ(memory.lastVa, "keep");
}

struct WizardRefusal {
    const char* name;
    const char* va;
    const char* fa;  // nullptr: refused in the first loop
    const char* question;
};
void PrintTo(const WizardRefusal& c, std::ostream* os) { *os << c.name; }
class WizardRefusals : public Wizard, public ::testing::WithParamInterface<WizardRefusal> {};

TEST_P(WizardRefusals, AskToRetry)
{
    const WizardRefusal& c = GetParam();
    // The order of the queue is the order of the prompts: sales article, then factory part, then
    // the button in the box that asks to retry. Cancel there ends the run without a result; Retry
    // would ask for another answer that was never queued.
    type(QString::fromLatin1(c.va));
    if (c.fa)
        type(QString::fromLatin1(c.fa));
    press(kiv::prompt::Cancel);
    EXPECT_FALSE(run());
    EXPECT_EQ(lastBoxText(), QString::fromUtf8(c.question));
    // The low four bits of the style hold the set of buttons; the mask removes the other flags,
    // such as an icon.
    EXPECT_EQ(kivtest::promptHistory().back().style & 0xF, kiv::prompt::RetryCancel);
}

// Each case passes the checks before the one it is meant for. "600009" is long enough, not in the
// list and not a factory part, so the last three cases get as far as the second prompt. "100002"
// is refused at the first prompt because a factory part already has that number.
INSTANTIATE_TEST_SUITE_P(
    Article, WizardRefusals,
    ::testing::Values(
        WizardRefusal{"Empty", "", nullptr, "Sie haben nichts eingegeben, nochmals versuchen?"},
        WizardRefusal{"FiveDigits", "60000", nullptr,
                      "Der eingegebene Verkaufsartikel muss mindestens 6 Zeichen haben!  Nochmals versuchen?"},
        WizardRefusal{"ExistingVa", "600002", nullptr,
                      "Dieser Verkaufsartikel existiert bereits. Sie können ihn laden, editieren und die Änderungen "
                      "speichern. Eingabe wiederholen?"},
        WizardRefusal{"VaThatIsAPart", "100002", nullptr,
                      "Dieser Verkaufsartikel existiert bereits als Fertigungsartikel. Wiederholen und neu eingeben?"},
        WizardRefusal{"FaEqualsVa", "600009", "600009",
                      "Der eingegebene Fertigungsartikel ist gleich wie der Verkaufsartikel. Nochmals versuchen?"},
        WizardRefusal{"FaShort", "600009", "1000",
                      "Der eingegebene Fertigungsartikel muss mindestens 6 Zeichen haben!  Nochmals versuchen?"},
        WizardRefusal{"FaUnknown", "600009", "199999",
                      "Der eingegebene Fertigungsartikel wurde nicht gefunden. Nochmal eingeben?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, PrefillsTheEditorFromTheFactoryPart)
{
    // Changes the stored factory part before the wizard runs, so the values expected below differ
    // from those the store was made with.
    kivtest::production::rowsOf(
        factoryFile,
        QStringLiteral("UPDATE \"Werksdaten\" SET \"Zeichnungsnummer\" = '2.123.456.78', \"HW_Version\" = 'C', "
                        "\"HW_BL_active\" = 1, \"Port_nr\" = 4, \"Bit_nr\" = 2, \"Bootloader_ID\" = 2040, "
                        "\"Bootloader_ID_NIBBLE\" = 0, \"Bootloader_CAN_Bus\" = 1 WHERE \"Teilenummer\" = '100001'"));
    type("600009");
    type("100001");
    const auto p = run();
    ASSERT_TRUE(p);
    const ArticleEditValues& v = p->values;
    EXPECT_EQ(v.verkaufNr, "600009");
    EXPECT_EQ(v.fertigungsNr, "100001");
    EXPECT_EQ(v.bez, "Platine 1");
    // The drawing number is not copied as it stands: its leading 2 has become 1.
    EXPECT_EQ(v.zeichnung, "1.123.456.78");
    EXPECT_EQ(v.hwVersion, "C");
    EXPECT_EQ(v.blVersion, "42-");
    EXPECT_EQ(v.hwPort, "4");
    EXPECT_EQ(v.hwBit, "2");
    EXPECT_TRUE(p->hwPinsGreen);
    EXPECT_EQ(v.blCanBus, 1);
    // The stored 2040 is 0x7F8. The list starts with the lowest digit, so F and 7 stand in places
    // 1 and 2, and the lowest place shows X instead of the 8.
    EXPECT_EQ(v.canId.mid(0, 3), QStringList({"X", "F", "7"}));
    EXPECT_EQ(v.modulname, "Modulname");
    EXPECT_EQ(v.eraseUserEeprom, "0");
    EXPECT_EQ(v.kivCodesPosition, 1);
    EXPECT_EQ(v.pfad, doc);  // no entry starts with 600009
    EXPECT_EQ(memory.lastVa, "600009");
    EXPECT_EQ(memory.lastFa, "100001");
    // the next run offers the answers again
    cancelInput();
    run();
    EXPECT_EQ(kivtest::promptHistory().back().defaultText, "600009");
}

TEST_F(Wizard, ThePathIsTheArticlesDocumentationFolder)
{
    // The entry is found by the start of its name, so the descriptive rest of the folder name does
    // not matter. Without a match the documentation folder itself is returned.
    EXPECT_EQ(docFolderEntry(doc, "VA600001"), doc + QStringLiteral("VA600001 Steuergerät neu"));
    EXPECT_EQ(docFolderEntry(doc, "VA600002"), doc);
}

class Pictures : public ArticleStores {
protected:
    void SetUp() override
    {
        ArticleStores::SetUp();
        folder = dir.filePath(QStringLiteral("bilder"));
        QDir().mkpath(folder);
    }
    void jpeg(const QString& name, QSize size = {40, 30})
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(img.save(folder + u'/' + name, "JPG"));
    }
    QString folder;
};

struct PictureCase {
    const char* name;
    const char* list;
    const char* article;
    std::vector<const char*> files;
    int16_t result;
    const char* err;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
class PictureCases : public Pictures, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureCases, AreFound)
{
    const PictureCase& c = GetParam();
    jpeg("XY_1.JPG");
    jpeg("XY_2.jpg");
    jpeg("VA1_front.jpg");
    QFile png(folder + QStringLiteral("/plan.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    // The content is not an image at all; the case that lists this file expects the message about
    // the *.jpg type.
    png.write("x");
    png.close();
    QString err;
    const PictureSearch s = Show_Article_Picture(QString::fromLatin1(c.list), QString::fromLatin1(c.article), err, folder);
    QStringList names;
    for (const QString& f : s.files)
        names << QFileInfo(f).fileName();
    QStringList expected;
    for (const char* f : c.files)
        expected << QString::fromLatin1(f);
    // Both lists are sorted, so the test says nothing about the order in which the pictures are
    // found.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(s.result, c.result);
    // Availability depends on whether any file was found, not on the result code: a search can
    // return 6 and still have pictures to show.
    EXPECT_EQ(s.available, expected.isEmpty() ? 0 : 1);
    // The folder is known only at run time, so the table writes $F in its place.
    EXPECT_EQ(err, QString::fromLatin1(c.err).replace(QStringLiteral("$F"), folder));
}

// An entry may be a full name or just the beginning of one: XY finds both files, whatever the case
// of their extension. A bad entry adds a message and gives result 6, but the article's own
// pictures are still added. A trailing semicolon does not count as an empty entry, and an article
// without pictures is no error.
INSTANTIATE_TEST_SUITE_P(
    Article, PictureCases,
    ::testing::Values(
        PictureCase{"PngEntryStillAddsTheArticlesPictures", "plan.png", "VA1", {"VA1_front.jpg"}, 6,
                    "Bild muss ein *.jpg sein: plan.png\r\n"},
        PictureCase{"MissingFile", "gone.jpg", "", {}, 6, "Bild nicht gefunden: $F/gone.jpg\r\n"},
        PictureCase{"PrefixWithTwoFiles", "XY", "", {"XY_1.JPG", "XY_2.jpg"}, 0, ""},
        PictureCase{"TrailingSemicolon", "XY_1.JPG;", "", {"XY_1.JPG"}, 0, ""},
        PictureCase{"ListedAndAutomatic", "XY_2.jpg", "VA1", {"XY_2.jpg", "VA1_front.jpg"}, 0, ""},
        PictureCase{"NothingAtAll", "", "VA9", {}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pictures, AMissingFolderGivesNoPicturesAndNoMessage)
{
    QString err;
    // The listed file is missing too, but without the folder the search ends quietly, unlike the
    // missing file in an existing folder above.
    const PictureSearch s = Show_Article_Picture("a.jpg", "VA1", err, dir.filePath("nothere"));
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.available, 0);
    EXPECT_TRUE(err.isEmpty());
}

TEST(PictureGrid, ColumnsRoundHalvesToEven)
{
    // From 2 on the values fit the square root plus a half, rounded with ties going to the even
    // number: 4 gives 2.5 and so 2, but 9 gives 3.5 and so 4, one column more than a square grid
    // needs. A single picture gets one column, although 1.5 would round to 2.
    const std::vector<std::pair<int, int>> cases{{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3},
                                                 {9, 4}, {10, 4}, {16, 4}, {17, 5}};
    for (const auto& [n, c] : cases)
        EXPECT_EQ(pictureColumns(n), c) << n;
}

TEST(PictureGrid, BoxesOfTheGridAndTheFullView)
{
    auto boxes = pictureLayout(4, 1000, 800, false, 0);
    ASSERT_EQ(boxes.size(), 4u);
    // Two columns and two rows make cells of 500 by 400, and a box is 5 smaller each way, which
    // leaves the gap. Index 3 is the second column of the second row.
    EXPECT_EQ(boxes[3], QRect(500, 400, 495, 395));
    boxes = pictureLayout(10, 1200, 900, false, 0);
    EXPECT_EQ(boxes[9], QRect(300, 600, 295, 295));  // 4 columns, 3 rows
    // In the full view the selected picture takes the whole area without a gap. The other entries
    // stay in the list as null rectangles, so an index still matches its picture.
    boxes = pictureLayout(3, 1000, 800, true, 1);
    EXPECT_EQ(boxes[1], QRect(0, 0, 1000, 800));
    EXPECT_TRUE(boxes[0].isNull());
    EXPECT_TRUE(pictureLayout(0, 100, 100, false, 0).empty());
}

TEST(PictureGrid, ScalingKeepsTheProportions)
{
    // The width needs the factor 0.5, and the height follows it from 2000 to 1000. Pictures that
    // already fit are not enlarged, and a side exactly at the limit counts as fitting.
    EXPECT_EQ(pictureDrawnSize({3000, 2000}, {1500, 1500}), QSize(1500, 1000));
    EXPECT_EQ(pictureDrawnSize({1000, 800}, {1500, 1500}), QSize(1000, 800));
    EXPECT_EQ(pictureDrawnSize({1500, 100}, {1500, 1500}), QSize(1500, 100));
    EXPECT_EQ(pictureCaption(false, 0, 5), "Bilder");
    // The index counts from 0 but the caption from 1, so index 1 is shown as picture 2.
    EXPECT_EQ(pictureCaption(true, 1, 5), "Bild 2 / 5 Vollbild");
}

} // namespace
