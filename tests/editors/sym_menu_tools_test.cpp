// The main menu's symbol-file tools: the swap and the enumeration commands, the rules of
// the C-table tool's questions, and that tool end to end on real database files.
#include "graph/editors/editor_menu.h"
#include "graph/editors/sym/sym_menu_tools.h"
#include "graph/editors/sym/sym_tools_port.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "tests/editors/sym_fixture.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kivtest {
namespace {

namespace P = kiv::prompt;

class SymMenuTools : public SymTest {
protected:
    void SetUp() override
    {
        SymTest::SetUp();
        kiv::sym::SymToolsPort p;
        p.chooseOpenFile = [this](const kiv::sym::SymFileChoice& c) -> std::optional<QString> {
            choices.push_back(c);
            if (chosen.empty())
                return std::nullopt;
            const std::optional<QString> f = chosen.front();
            chosen.erase(chosen.begin());
            return f;
        };
        kiv::sym::setSymToolsPort(p);
    }
    std::vector<std::optional<QString>> chosen; // dialog answers in order; then cancelled
    std::vector<kiv::sym::SymFileChoice> choices;
};

TEST_F(SymMenuTools, SwapCommandDescribesOnceAndWritesThePcanCopy)
{
    const kivtest::profiles::EditorStation st = kivtest::profiles::editorWithProject(dir.file("station"));
    ASSERT_EQ(st.opened, 0);
    const QString src = writeFile("mod.sym", {"{SEND}", "[A]", "ID=100h"});
    chosen = {src, std::nullopt, dir.file("gone.sym")};
    mSymbolconvertPCAN_Click();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].title, LNG_Get_Text(2252));
    EXPECT_EQ(choices[0].filter, "sym-Datei (*.sym) | *.sym");
    EXPECT_EQ(choices[0].defaultExt, "sym");
    EXPECT_EQ(choices[0].startFolder, st.project) << "the open project's folder";
    const QString target = dir.file("mod_PCAN.sym");
    EXPECT_EQ(readLines(target), (QStringList{"{RECEIVE}", "[A]", "ID=100h", ""}));
    EXPECT_EQ(boxes(), (QStringList{"mSymbolconvertPCAN: " + LNG_Get_Text(2286) + "\r\n\r\n" + LNG_Get_Text(2287),
                                    "mSymbolconvertPCAN: " + LNG_Get_Text(2288) + target + LNG_Get_Text(2289)}));
    kivtest::clearPromptHistory();
    mSymbolconvertPCAN_Click(); // cancelled: no description again, nothing else
    EXPECT_TRUE(boxes().isEmpty());
    mSymbolconvertPCAN_Click(); // a source that is not there
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes()[1], "mSymbolconvertPCAN: " + LNG_Get_Text(2384) + dir.file("gone_PCAN.sym") + LNG_Get_Text(2385));
}

TEST_F(SymMenuTools, EnumCommandAsksBeforeReplacingAndReportsFailures)
{
    const QString h = writeFile("e.h", {"#define A 1"});
    writeFile("e.h.sym", {"old"});
    chosen = {h, h, writeFile("bad.h", {"#define "})};
    buttons = {P::Ok, P::No};
    mEnumConvert_Click();
    EXPECT_EQ(readLines(h + ".sym"), QStringList{"old"});
    EXPECT_EQ(choices[0].filter, "h-Datei (*.h) | *.h");
    EXPECT_EQ(choices[0].title, "h-Datei wählen, es wird dann die sym-Datei erzeugt");
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes()[0].startsWith("mEnumConvert: " + LNG_Get_Text(2329) + "\r\n\r\nLiest aus einer *.h-Datei"));
    EXPECT_EQ(boxes()[1], "mEnumConvert: " + LNG_Get_Text(2330) + h + LNG_Get_Text(2331));
    EXPECT_EQ(kivtest::promptHistory()[1].style & 0xF, int(P::YesNoCancel));
    buttons = {P::Yes};
    mEnumConvert_Click();
    EXPECT_EQ(readLines(h + ".sym").last(), "enum Enum_Defines(1=\"A\")");
    kivtest::clearPromptHistory();
    mEnumConvert_Click();
    EXPECT_EQ(boxes().last(), "mEnumConvert: " + LNG_Get_Text(2332));
}

TEST(SymConvertRules, BusesAndAnswers)
{
    kivtest::profiles::language(2);
    EXPECT_EQ(kiv::sym::symConvertBusList("5", 4), (std::vector<int16_t>{0, 2}));
    EXPECT_EQ(kiv::sym::symConvertBusList("31", 4), (std::vector<int16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(kiv::sym::symConvertBusList("1", 3), (std::vector<int16_t>{0}));
    EXPECT_EQ(kiv::sym::symConvertBusList("0", 3), (std::vector<int16_t>{0}));
    EXPECT_TRUE(kiv::sym::symConvertBusList("5", 1).empty());

    struct Case {
        const char* answer;
        int buses;
        QStringList questions;
    };
    const QString count2 = LNG_Get_Text(2318) + "2" + LNG_Get_Text(2319);
    for (const Case& c : {Case{"1;2", 2, {}}, Case{"10", 1, {}}, Case{"", 1, {LNG_Get_Text(2317)}},
                          Case{"1;2;", 2, {count2}}, Case{"1,2", 2, {count2}}, Case{"1,2", 1, {LNG_Get_Text(2320)}},
                          Case{"11", 1, {LNG_Get_Text(2321)}}, Case{"-1;x", 2, {LNG_Get_Text(2320), LNG_Get_Text(2321)}},
                          Case{"a;b", 2, {LNG_Get_Text(2320), LNG_Get_Text(2320)}},
                          Case{"3", 0, {LNG_Get_Text(2318) + "0" + LNG_Get_Text(2319)}}})
        EXPECT_EQ(kiv::sym::symConvertAnswerQuestions(QString::fromLatin1(c.answer), c.buses), c.questions) << c.answer;

    auto timings = [](const QStringList& names) {
        CanBaudrateList l;
        for (const QString& n : names) {
            CAN_BAUDRATE_STR b;
            b.Baudrate = n;
            l.push_back(b);
        }
        return l;
    };
    gCAN_BAUDRATEN_DEF = timings({"125k", "250k", "125k"});
    gCAN_BAUDRATEN_DEF_Count = 3;
    gProject_CAN_Baudrate = timings({" 125k ", "1M", "250k"});
    gProject_CAN_Baudrate_Count = 3;
    EXPECT_EQ(kiv::sym::symConvertProposals(), (std::vector<int16_t>{2, 6, 1, 0, 0, 0}));
    kivtest::resetAllState();
    gLngId = 0;
}

// Runs SQL on a database file (fixture set-up).
void sql(const QString& path, const QString& statement, const QVariantList& values = {})
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sym_fixture"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sym_fixture"));
}

class SymConvertTool : public SymMenuTools {
protected:
    void SetUp() override
    {
        SymMenuTools::SetUp();
        kiv::shell::fillMcuFamilyNames();
        QDir().mkpath(dir.file("work"));
        QDir().mkpath(dir.file("data"));
        gDataPath = dir.file("data");
        gProduct_List = {PRODUCT_STR{.File_Name = "IO_DEF_TEST.MDB", .Product_Name = "TEST", .ZNR_List = {}}};
        gProduct_Count = 1;
        gProduct_Index = 0;
        symPath = writeFile("work/demo.sym", {"FormatVersion=5.0 // Do not edit!", "{SEND}", "[Status]", "ID=123h",
                                              "DLC=8", "CycleTime=100", "Var=Speed unsigned 0,16 /f:0.5",
                                              "{RECEIVE}", "[Cmd]", "ID=200h", "DLC=2", "Var=Set unsigned 0,8"});
    }
    void makeIoDef(const QString& path, const QString& mask)
    {
        QString error;
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion, error))
            << error.toStdString();
        sql(path, "UPDATE MCU_HW_DEF SET HW_CAN_Mask=?, HW_OSC_CLK='OSC_CLK_8MHZ', HW_BUS_CLK=0", {mask});
        int prescaler = 1;
        for (const char* name : {"125k", "250k", "500k", "DEF-USER"})
            sql(path,
                "INSERT INTO CAN_BAUDRATEN_DEF (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, "
                "Comment, Clock_Source, Osc_Clk, Bus_Clk) VALUES (?, 1, 1, ?, 13, 2, '', 0, 1, 0)",
                {QString::fromLatin1(name), prescaler++});
    }
    void makeCanDp(const QString& path, const QStringList& rows)
    {
        QString error;
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::CanDp, kiv::db::kCanDpTemplateVersion, error))
            << error.toStdString();
        for (int i = 0; i < rows.size(); ++i)
            sql(path,
                "INSERT INTO CAN_BAUDRATE (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, "
                "Comment, can_bus_id, gw_input, Clock_Source) VALUES (?, 1, 1, 9, 9, 9, '', ?, 0, 0)",
                {rows[i], QStringLiteral("CAN_BUS_%1").arg(i)});
    }
    QString symPath;
};

TEST_F(SymConvertTool, WritesTheCTablesIntoASubFolderWithTheChosenBaudrates)
{
    makeIoDef(dir.file("work/IO_DEF_TEST.MDB"), "5");
    makeCanDp(dir.file("work/CAN_DP.MDB"), {"125k", "1M", "500k"});
    chosen = {symPath};
    inputs = {QString("1;2")};
    mSymbolconvert_Click();
    const QString out = dir.file("work/demo");
    EXPECT_TRUE(QFileInfo(out + "/can_db_tables.c").isFile()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(out + "/can_db_tables.h").isFile());
    ASSERT_FALSE(kivtest::promptHistory().empty());
    const auto& hist = kivtest::promptHistory();
    EXPECT_EQ(hist[0].text, LNG_Get_Text(2281) + "\r\n\r\n" + LNG_Get_Text(2282) + "\r\n" + LNG_Get_Text(2283));
    ASSERT_GE(hist.size(), 2u);
    EXPECT_EQ(hist[1].kind, kiv::prompt::Request::Kind::Input);
    EXPECT_EQ(hist[1].title, LNG_Get_Text(2227));
    EXPECT_EQ(hist[1].text, LNG_Get_Text(2228) + "\r\n\r\n0:\t125k\r\n1:\t250k\r\n2:\t500k\r\n\r\n\r\n" +
                                LNG_Get_Text(2315) + "CAN_BUS0, CAN_BUS2" + LNG_Get_Text(2316));
    EXPECT_EQ(hist[1].defaultText, "0;2");
    EXPECT_EQ(boxes().last(), "mSymbolconvert: " + LNG_Get_Text(2284) + out + "\r\n" + LNG_Get_Text(2285));
    ASSERT_EQ(gProject_CAN_Baudrate_Count, 3);
    EXPECT_EQ(gProject_CAN_Baudrate[0].Baudrate, "250k");
    EXPECT_EQ(gProject_CAN_Baudrate[0].can_bus_id, "CAN_BUS_0");
    EXPECT_EQ(gProject_CAN_Baudrate[0].Prescaler, 2);
    EXPECT_EQ(gProject_CAN_Baudrate[1].Baudrate, "1M");
    EXPECT_EQ(gProject_CAN_Baudrate[2].Baudrate, "500k");
    EXPECT_EQ(gCAN_Block_Count, 2);
    EXPECT_EQ(gCAN_DP_Count, 2);
    const QString c = readText(out + "/can_db_tables.c");
    EXPECT_TRUE(c.contains("Speed")) << c.left(400).toStdString();

    // a second run replaces both files
    QFile::remove(out + "/can_db_tables.h");
    chosen = {symPath};
    inputs = {QString("0;0")};
    mSymbolconvert_Click();
    EXPECT_TRUE(QFileInfo(out + "/can_db_tables.h").isFile());
    EXPECT_EQ(gProject_CAN_Baudrate[2].Baudrate, "125k");
}

TEST_F(SymConvertTool, TheProductDatabaseOfTheDataFolderAndRefusals)
{
    // no database anywhere
    chosen = {symPath};
    mSymbolconvert_Click();
    EXPECT_EQ(boxes().last(), "mSymbolconvert: " + LNG_Get_Text(2310) + "TEST.MDB in " + gDataPath + LNG_Get_Text(2311));

    // the product's database of the data folder, no CAN database
    makeIoDef(dir.file("data/IO_DEF_TEST.MDB"), "1");
    kivtest::clearPromptHistory();
    chosen = {symPath};
    mSymbolconvert_Click();
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes()[0], "mSymbolconvert: " + LNG_Get_Text(2312) + "TEST" + LNG_Get_Text(2313));
    EXPECT_EQ(boxes()[1], "mSymbolconvert: CAN_DP.MDB in " + gDataPath + LNG_Get_Text(2314));

    // one bus: a single number, written into row 0; a definition that is not there ends it
    makeCanDp(dir.file("data/CAN_DP.MDB"), {"1M"});
    kivtest::clearPromptHistory();
    chosen = {symPath, symPath};
    inputs = {QString("11"), QString("10"), QString("2")};
    buttons = {P::Ok, P::Retry};
    mSymbolconvert_Click();
    QStringList b = boxes();
    EXPECT_TRUE(b.contains("mSymbolconvert: " + LNG_Get_Text(2321)));
    EXPECT_EQ(b.last(), "mSymbolconvert: ERROR: \"" + LNG_Get_Text(3130) + "10\"");
    EXPECT_EQ(gProject_CAN_Baudrate[0].Baudrate, "1M");
    EXPECT_FALSE(QFileInfo::exists(dir.file("work/demo")));
    EXPECT_EQ(kivtest::promptHistory()[1].defaultText, "6");
    EXPECT_TRUE(kivtest::promptHistory()[1].text.endsWith("2:\t500k\r\n"));

    kivtest::clearPromptHistory();
    mSymbolconvert_Click(); // the info box, then the second choice: "2"
    EXPECT_EQ(gProject_CAN_Baudrate[0].Baudrate, "500k");
    EXPECT_TRUE(QFileInfo(dir.file("work/demo/can_db_tables.c")).isFile()) << boxes().join('\n').toStdString();
}

TEST_F(SymConvertTool, CancelAndAMissingBusRowEndTheToolWithoutFiles)
{
    makeIoDef(dir.file("work/IO_DEF_TEST.MDB"), "5");
    makeCanDp(dir.file("work/CAN_DP.MDB"), {"125k"});
    chosen = {symPath, symPath, symPath};
    inputs = {std::nullopt, QString(""), QString("1;1")};
    buttons = {P::Ok, P::Cancel};
    mSymbolconvert_Click(); // input cancelled
    mSymbolconvert_Click(); // empty answer, then Cancel
    EXPECT_EQ(boxes().last(), "mSymbolconvert: " + LNG_Get_Text(2317));
    mSymbolconvert_Click(); // bus 2 has no row
    EXPECT_EQ(boxes().last(), "mSymbolconvert: ERROR: \"" + LNG_Get_Text(3131) + "2\"");
    EXPECT_EQ(gProject_CAN_Baudrate[0].Baudrate, "125k");
    EXPECT_FALSE(QFileInfo::exists(dir.file("work/demo")));
}

} // namespace
} // namespace kivtest
