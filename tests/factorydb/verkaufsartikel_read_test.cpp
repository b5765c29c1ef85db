// Reading sales articles from the factory store on every back-end.
#include "shell/texts/lng.h"
#include "factorydb/verkaufsartikel_read.h"
#include "tests/factorydb/factory_fixture.h"
#include "shell/settings/settings_production.h"

using namespace kivtest::factory;

namespace {

// A complete row whose key also goes into the description, so "VA-1" gives "Modul VA-1" and a
// mixed-up row would show. Tests change single columns of the returned map before inserting it.
QVariantMap article(const QString& key)
{
    return {
        {"VA_Artikelnummer", key}, {"Artikelbezeichnung", "Modul " + key}, {"Zeichnungsnummer", "Z-9"},
        {"Endkundenartikelnummer", "EK-1"}, {"Teilenummer", "4711"}, {"HW_Version", "03"}, {"BL_Version", "12"},
        {"Programm_Disable", 0}, {"Programmcode_Name", "prog.s19"}, {"Programmcode_Pfad", "/p"},
        {"Programmcode_DateTime", "01.02.2024 10:11:12"}, {"Programmcode_Backup", "prog.bak"},
        {"Programm_Baudrate", 3}, {"Programm_User_Baudrate", "0"}, {"Programm_Baudrate_BL", 0},
        {"Programm_SW_Version", "V2.1"}, {"Modulname", "VM8"}, {"Modulname_Readonly", 0}, {"Port_nr", 1},
        {"Bit_nr", 2}, {"Bootloader_ID", "1FFFFFF0"}, {"Bootloader_ID_ext", 2}, {"Bootloader_ID_NIBBLE", 1},
        {"Change_Date", "03.03.2024 08:00:00"}, {"Change_Info", "PC; u; D;"}, {"Bildname", "bild.png"},
        {"Bootloader_CAN_Bus", 1}, {"User_EEPROM_Erase", "ALL"}, {"KIV_Codes", 2}, {"CANopen_Active", 1},
        {"RM_HWBLChange", -1}, {"RM_HWBLPin", 12}, {"RM_HWBLGND", 0}, {"Klischee_Active", -1},
        {"Klischee_Txt", "123456-A"},
    };
}

class ArticleRead : public FactoryStoreTest {};

TEST_P(ArticleRead, RowModeCopiesEveryColumnAndPreparesTheStickerList)
{
    insert("Verkaufsartikel", article("VA-1"));
    VERKAUFSARTIKEL_STR rec;
    // Values set beforehand show what a read touches: Editor and the order number must survive,
    // while the sticker count must go back to 0.
    rec.Editor = "KEEP";
    rec.KIV_Code_Count = 5;
    rec.Auftrag.ANR = "FA1";
    QString err;
    ASSERT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, rec, "VA-1", err), 0) << err.toStdString();
    EXPECT_EQ(rec.VA_Artikelnummer, "VA-1");
    EXPECT_EQ(rec.Artikelbezeichnung, "Modul VA-1");
    EXPECT_EQ(rec.Programmcode_DateTime, "01.02.2024 10:11:12");
    EXPECT_EQ(rec.Bootloader_ID, "1FFFFFF0");
    EXPECT_EQ(rec.Bootloader_ID_ext, 2);
    // Stored as -1, the yes/no form in which true has all bits set; the record holds 1 instead.
    EXPECT_EQ(rec.RM_HWBLChange, 1);
    // The row holds the number 12, but the record field is text.
    EXPECT_EQ(rec.RM_HWBLPin, "12");
    EXPECT_EQ(rec.Klischee_Active, 1);
    EXPECT_EQ(rec.Klischee_Txt, "123456-A");
    EXPECT_EQ(rec.CANopen_Active, 1);
    // The list gets one entry more than the stored count: KIV_Codes is 2, so the size is 3 and the
    // indexes run from 0 to 2.
    EXPECT_EQ(rec.KIV_Code_List.size(), 3u);
    EXPECT_EQ(rec.KIV_Code_Count, 0);
    EXPECT_EQ(rec.Editor, "KEEP");
    EXPECT_EQ(rec.Auftrag.ANR, "FA1");
    EXPECT_TRUE(boxes().empty());
}

struct ArticleCase {
    const char* name;
    const char* column;
    QVariant stored;
    // Returns the field as text, so numbers and strings can share one table and one comparison.
    std::function<QString(const VERKAUFSARTIKEL_STR&)> field;
    QString expected;
};

TEST_P(ArticleRead, StoredValuesReadAsTheRulesSay)
{
    // Any nonzero flag reads as 1, and null reads as 0 or as empty text. Bootloader_ID differs
    // from the other texts: empty or null becomes "0". A sticker count of -1 would make a list of
    // size 0 by the count-plus-one rule, yet one entry is still expected.
    const std::vector<ArticleCase> cases = {
        {"disable -1", "Programm_Disable", -1, [](auto& r) { return QString::number(r.Programm_Disable); }, "1"},
        {"disable 5", "Programm_Disable", 5, [](auto& r) { return QString::number(r.Programm_Disable); }, "1"},
        {"disable 0", "Programm_Disable", 0, [](auto& r) { return QString::number(r.Programm_Disable); }, "0"},
        {"baud BL 7", "Programm_Baudrate_BL", 7, [](auto& r) { return QString::number(r.Programm_Baudrate_BL); }, "1"},
        {"readonly -1", "Modulname_Readonly", -1, [](auto& r) { return QString::number(r.Modulname_Readonly); }, "1"},
        {"stickers -1", "KIV_Codes", -1, [](auto& r) { return QString::number(r.KIV_Code_List.size()); }, "1"},
        {"stickers 0", "KIV_Codes", 0, [](auto& r) { return QString::number(r.KIV_Code_List.size()); }, "1"},
        {"empty BL id", "Bootloader_ID", QString(""), [](auto& r) { return r.Bootloader_ID; }, "0"},
        {"null BL id", "Bootloader_ID", QVariant(QMetaType::fromType<QString>()), [](auto& r) { return r.Bootloader_ID; }, "0"},
        {"null number", "Port_nr", QVariant(QMetaType::fromType<int>()), [](auto& r) { return QString::number(r.Port_nr); }, "0"},
        {"null text", "Bildname", QVariant(QMetaType::fromType<QString>()), [](auto& r) { return r.Bildname; }, ""},
        {"apostrophe", "Artikelbezeichnung", QString("Kunde's Modul"), [](auto& r) { return r.Artikelbezeichnung; }, "Kunde's Modul"},
    };
    int n = 0;
    for (const ArticleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own key (VA1, VA2 and so on), so the rows can stay in one table and
        // each read finds the row of its case.
        const QString key = QStringLiteral("VA%1").arg(++n);
        QVariantMap row = article(key);
        row[c.column] = c.stored;
        insert("Verkaufsartikel", row);
        VERKAUFSARTIKEL_STR rec;
        QString err;
        // The assertion ends the whole test at the first failed read, because the record would
        // then hold nothing worth comparing.
        ASSERT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, rec, key, err), 0) << err.toStdString();
        EXPECT_EQ(c.field(rec), c.expected);
    }
}

TEST_P(ArticleRead, AnUnknownArticleEmptiesOnlyTheArticleNumber)
{
    insert("Verkaufsartikel", article("VA-1"));
    VERKAUFSARTIKEL_STR rec;
    rec.VA_Artikelnummer = "VA-1";
    rec.Modulname = "stays";
    QString err;
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, rec, "VA-2", err), 7);
    // A default record plus the one preset name is compared as a whole, so a change to any
    // compared field would show, not just the article number.
    VERKAUFSARTIKEL_STR expected;
    expected.Modulname = "stays";
    EXPECT_EQ(rec, expected);
}

TEST_P(ArticleRead, ListIsInTextOrderAndAnEmptyTableLeavesIt)
{
    // Inserted out of order and in mixed case, so neither insertion order nor plain character
    // order gives the expected list. "va-1" comes before "VA-1000" because the folded texts begin
    // alike and the shorter one wins.
    for (const char* k : {"VA-30", "VA-200", "va-1", "VA-1000", "O'Neil"})
        insert("Verkaufsartikel", article(k));
    VERKAUFSARTIKEL_STR rec;
    QString err;
    ASSERT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(0, rec, "0", err), 0);
    // Asserted before Liste[2] is used below, so a short list ends the test instead of reading
    // past its end.
    ASSERT_EQ(gVA_Count, 5);
    QStringList order;
    for (const auto& e : rec.Liste)
        order << e.VA_Artikelnummer;
    EXPECT_EQ(order, (QStringList{"O'Neil", "va-1", "VA-1000", "VA-200", "VA-30"}));
    EXPECT_EQ(rec.Liste[2].Teilenummer, "4711");
    EXPECT_EQ(rec.Liste[2].Programmcode_Name, "prog.s19");
    EXPECT_EQ(rec.Liste[2].CANopen_Active, 1);

    // The quotes keep the capital letter on PostgreSQL, which folds unquoted names to lower case.
    run("DELETE FROM \"Verkaufsartikel\"");
    // An empty table still counts as success here, and the caller keeps the earlier list and
    // count. The return code alone therefore does not tell whether the list was refreshed.
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(0, rec, "0", err), 0);
    ASSERT_EQ(rec.Liste.size(), 5u);
    EXPECT_EQ(rec.Liste[0].VA_Artikelnummer, "O'Neil");
    EXPECT_EQ(gVA_Count, 5);
}

TEST_P(ArticleRead, OtherModesOpenAndCloseAndTheOrderModeNeedsItsStores)
{
    VERKAUFSARTIKEL_STR rec;
    QString err;
    // A mode without work of its own still reports success as long as the store opens.
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(9, rec, "0", err), 0);
    // no order cache and no ERP configured
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(2, rec, "0", err), 8);
    // The error is the language text 3840, and it must name both the settings section and the key
    // the user has to fill in.
    EXPECT_EQ(err, LNG_Get_Text(3840));
    EXPECT_TRUE(err.contains("[Production]") && err.contains("ErpStore")) << err.toStdString();
}

TEST_P(ArticleRead, AMissingStoreShowsTheNotFoundBox)
{
    if (!isSqliteFile())
        GTEST_SKIP() << "a server store has no file";
    // The reader takes its store from this global, so pointing it at a file that does not exist is
    // enough to cause the failure.
    gWerksdatenbank_Path = dir.file("gone.db");
    VERKAUFSARTIKEL_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(0, rec, "0", err), 3);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Produktion_Read_Verkaufsartikel");
    EXPECT_EQ(boxes()[0].style, kiv::prompt::Information);
    // Compared only up to the line break; the advice that follows is left open.
    EXPECT_TRUE(boxes()[0].text.startsWith("Werksdatenbank nicht gefunden: " + dir.file("gone.db") + "\r\n"));
}

TEST_P(ArticleRead, AMissingColumnIsACaughtError)
{
    run("ALTER TABLE \"Verkaufsartikel\" DROP COLUMN \"Klischee_Txt\"");
    // Names just two columns, because a full article() row would include the dropped column and
    // the insert itself would fail.
    insert("Verkaufsartikel", {{"VA_Artikelnummer", "VA-1"}, {"KIV_Codes", 1}});
    VERKAUFSARTIKEL_STR rec;
    QString err;
    // The missing column must end in return code 3, an error naming the column and a single box,
    // rather than an exception that leaves the reader.
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, rec, "VA-1", err), 3);
    EXPECT_TRUE(err.contains("Klischee_Txt"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Produktion_Read_Verkaufsartikel");
}

// A TEST_P body runs only when its suite is instantiated, so without this line the tests above
// would not run.
KIV_ALL_BACKENDS(ArticleRead);

} // namespace
