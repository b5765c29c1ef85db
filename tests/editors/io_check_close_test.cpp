// Check and close of the I/O definition editor as a sequence over a real project folder:
// the reload, the checks by version, "Correct it?" and the three sources.
#include "tests/editors/io_fixture.h"

#include "codegen/codegen_globals.h"
#include "windows/editors/iodef/io_check_close.h"
#include "graph/graph_globals.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using kiv::iodef::CheckCloseEnd;
using kiv::iodef::IoCheckClose;

// Drives IoCheckClose without a window: the port's callbacks are replaced by ones that count or
// record, and the tests compare these records, the boxes shown and the files found in src.
class IoCheckCloseRun : public kivtest::IoEditorsTest {
protected:
    void SetUp() override
    {
        IoEditorsTest::SetUp();
        Init_Name_Check_Tables();
    }
    // A project of that I/O definition version with one good digital pin: at the current
    // version a new project open on an editor station; older layouts come only from projects
    // made by older program versions and are laid out here.
    QString project(int version)
    {
        // Both branches have to leave io with the path of the I/O database and gProjectFolder with
        // the project, since the code after them and the tests work on these two.
        if (version == kiv::db::kIoDefTemplateVersion) {
            kivtest::profiles::EditorProduct product;
            product.ioVersion = version;
            const kivtest::profiles::EditorStation station =
                kivtest::profiles::editorWithProject(dir.file(QStringLiteral("station")), product);
            EXPECT_EQ(station.opened, 0);
            io = station.ioDb;
            // the open wrote these sources; they go, so that what a run writes shows
            kept = kivtest::profiles::removeProjectSources(kAll);
        } else {
            // kept stays empty in this branch, because nothing has been generated into the new src
            // folder; any source found later counts as written. The CAN database has layout 11
            // whatever the version of the I/O definition.
            QString error;
            const QString folder = dir.file(QStringLiteral("proj"));
            QDir().mkpath(folder + QStringLiteral("/src"));
            EXPECT_TRUE(kiv::db::createCatalogueDatabase(folder + QStringLiteral("/CAN_DP.mdb"), kiv::db::DbKind::CanDp, 11, error))
                << error.toStdString();
            io = makeIoDef(QStringLiteral("proj/IO_DEF_TEST.MDB"), version);
            gProjectFolder = folder;
        }
        // These values pass the checks, so a project without further rows gives no finding. Tests
        // that need one add a second row.
        QVariantMap row = kivtest::ioPortRow(QStringLiteral("DI_GOOD"), QStringLiteral("PD_IN"), -1, version);
        row[QStringLiteral("pullup")] = QStringLiteral("DONT_CARE");
        row[QStringLiteral("pull_enable")] = QStringLiteral("PE_OFF");
        row[QStringLiteral("hi_entprell_cnt")] = QStringLiteral("5");
        row[QStringLiteral("lo_entprell_cnt")] = QStringLiteral("5");
        insert(io, QStringLiteral("PORT_PIN_DEF"), row);
        return gProjectFolder;
    }
    // Runs one check and close to its end, the button's states recorded.
    CheckCloseEnd run(bool refuseEdit = false)
    {
        kiv::iodef::IoCheckClosePort h;
        // Stands for storing the edit still open in the editor. Returning false with a text
        // refuses it; the attempt is counted either way.
        h.storePendingEdits = [refuseEdit, this](QString& error) {
            ++stores;
            if (refuseEdit)
                error = QStringLiteral("the database refused the value");
            return !refuseEdit;
        };
        h.setButton = [this](bool enabled, const QString& caption) { button << QString::number(enabled) + u' ' + caption; };
        h.unloadEditor = [this] { ++unloads; };
        h.report = [this](bool checkOpen, const QString& line) { reports << QString::number(checkOpen) + u' ' + line; };
        IoCheckClose c(h);
        // In the program the steps come one at a time; here they are run in a tight loop. If start
        // returns false there is nothing to step through and the end can be read at once.
        if (c.start()) {
            int ticks = 0;
            while (c.tick())
                ++ticks;
            // Seven calls return true and the eighth returns false, so a started run has eight
            // steps, whether it ends with the sources written or with the editor left open.
            EXPECT_EQ(ticks, 7);
        }
        EXPECT_FALSE(c.running());
        return c.end();
    }
    // The sources written into the project's src since it was made.
    QStringList written() const { return kivtest::profiles::projectSourcesNotIn(kept); }
    // Joins the texts of all boxes titled cbClose; an empty result means that no question was
    // asked. Error boxes of a run can bear the same title, so this suits runs in which none is
    // expected.
    QString questions() const
    {
        QString q;
        for (const auto& r : kivtest::promptHistory())
            if (r.title == QStringLiteral("cbClose"))
                q += r.text;
        return q;
    }
    // Source files that remained after the project was made; written() leaves them out.
    QStringList kept;
    QString io;
    QStringList button;
    // Both count over the whole test, not per run, so a test with several runs has to add up or
    // reset them.
    int stores = 0, unloads = 0;
    QStringList reports; // "checkOpen statusLine"
    // The names in the order in which the status line gives them; kAll has the same three sorted,
    // as written() returns them.
    const QString kWrittenAll = QStringLiteral("os_io_tables.c, os_io_tables.h, modulhardwarecode.c");
    const QStringList kAll{QStringLiteral("modulhardwarecode.c"), QStringLiteral("os_io_tables.c"), QStringLiteral("os_io_tables.h")};
};

TEST_F(IoCheckCloseRun, WithoutFindingsTheSourcesAreWrittenAndTheEditorUnloadsWithoutAQuestion)
{
    project(33);
    EXPECT_EQ(run(), CheckCloseEnd::Generated) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(written(), kAll);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(stores, 1);
    // The leading 0 says that no check is left open; the text names the three written files.
    EXPECT_EQ(reports, QStringList{"0 " + LNG_Get_Text(4214).arg(kWrittenAll)});
    // One state from start and one from each of the eight steps. Each step adds a dot to the
    // caption, so the last one has eight, and the button stays disabled because the editor is
    // unloaded.
    ASSERT_EQ(button.size(), 9);
    EXPECT_EQ(button.first(), (QStringLiteral("0 ") + LNG_Get_Text(4524)));
    EXPECT_EQ(button.last(), (QStringLiteral("0 ") + LNG_Get_Text(4524)) + QString(8, u'.'));
}

// One project with chosen faults, the button pressed in the question, and what must follow. An
// answer of 0 puts nothing in the queue, for cases in which no question is due.
struct FindingCase {
    const char* name;
    int version;
    bool badPin, badEeprom, badUservar;
    int answer;
    const char* parts; // titles expected in the question, in order ("" no question)
    bool generated;
    // the EEPROM name "1st" cannot stand in the C tables: its writers refuse it
    bool tablesRefused = false;
};
void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }
class IoCheckCloseFindings : public IoCheckCloseRun, public ::testing::WithParamInterface<FindingCase> {};

TEST_P(IoCheckCloseFindings, AskAndGenerateOrStayOpen)
{
    const FindingCase& c = GetParam();
    project(c.version);
    if (c.badPin) {
        QVariantMap row = kivtest::ioPortRow(QStringLiteral("DI_BAD"), QStringLiteral("PD_IN"), -1, c.version);
        // A pullup value that the pin check does not accept; the other fields are those of the
        // good pin, so this one alone causes the finding.
        row[QStringLiteral("pullup")] = QStringLiteral("PULL_SIDEWAYS");
        row[QStringLiteral("pull_enable")] = QStringLiteral("PE_OFF");
        row[QStringLiteral("hi_entprell_cnt")] = QStringLiteral("5");
        row[QStringLiteral("lo_entprell_cnt")] = QStringLiteral("5");
        insert(io, QStringLiteral("PORT_PIN_DEF"), row);
    }
    // The index tables get a row even when no fault is wanted, so that the check also passes over
    // valid names. A case asking for an index fault below version 9 is a mistake in the table of
    // cases and fails at once.
    if (c.version >= 9) {
        insert(io, QStringLiteral("EEPROM_INDEX_DEF"), {{QStringLiteral("name"), c.badEeprom ? QStringLiteral("1st") : QStringLiteral("EE_1")}});
        insert(io, QStringLiteral("USERVAR_INDEX_DEF"), {{QStringLiteral("name"), c.badUservar ? QStringLiteral("my var") : QStringLiteral("UV_1")}});
    } else if (c.badEeprom || c.badUservar) {
        ADD_FAILURE() << "index lists exist from version 9";
    }
    if (c.answer)
        answer(c.answer);
    const CheckCloseEnd end = run();
    const QString q = questions();
    // All five titles are looked for, also those of the ALG and PWM parts for which no case has a
    // fault, so an unexpected finding there shows up as a difference.
    const QStringList titles{QStringLiteral("IO_Edit:"), QStringLiteral("ALG_Edit:"), QStringLiteral("PWM_Edit:"),
                             QStringLiteral("EEPROM_Index:"), QStringLiteral("USERVAR_Index:")};
    QStringList found;
    for (const QString& t : titles)
        if (q.contains(t + QStringLiteral("\r\n\r\n")))
            found << t;
    EXPECT_EQ(found.join(u','), QString::fromLatin1(c.parts)) << q.toStdString();
    if (!q.isEmpty())
        EXPECT_TRUE(q.endsWith(QStringLiteral("\r\n") + LNG_Get_Text(1253))) << q.toStdString();
    EXPECT_EQ(end, c.generated ? CheckCloseEnd::Generated : CheckCloseEnd::StayedOpen);
    // When the name 1st keeps the two table files from being written, the third file is still
    // written, the run still ends as Generated and the editor is unloaded.
    const QStringList writtenNow = c.tablesRefused ? QStringList{QStringLiteral("modulhardwarecode.c")} : kAll;
    EXPECT_EQ(written(), c.generated ? writtenNow : QStringList());
    EXPECT_EQ(unloads, c.generated ? 1 : 0);
    if (!c.generated)
        EXPECT_EQ(button.last(), QStringLiteral("1 ") + LNG_Get_Text(1254));
    // what the graph window is told: the check open while findings remain, and what was written
    const bool findings = !QString::fromLatin1(c.parts).isEmpty();
    // Both table writers refuse the same name, so the same message appears once for each file.
    const QString refusal = LNG_Get_Text(4110) + QStringLiteral("1st") + LNG_Get_Text(4114);
    const QString refused = u' ' + LNG_Get_Text(4211).arg("os_io_tables.c: " + refusal + "; os_io_tables.h: " + refusal);
    // Four outcomes. Staying open reports 1 with an empty line. Generated in spite of findings
    // gives 1 and text 4215 with the files written, followed by the refusals if there were some.
    // Without findings it is 0 and text 4214. So v8_clean expects the last form and v5_pin_no the
    // one before it.
    const QString expected = !c.generated      ? QStringLiteral("1 ")
                             : c.tablesRefused ? "1 " + LNG_Get_Text(4215).arg("modulhardwarecode.c") + refused
                             : findings        ? "1 " + LNG_Get_Text(4215).arg(kWrittenAll)
                                               : "0 " + LNG_Get_Text(4214).arg(kWrittenAll);
    EXPECT_EQ(reports, QStringList{expected});
}

// The question asks whether to correct the findings, so Yes keeps the editor open and writes
// nothing, while No and Cancel both go on to generate. In v33_all_no the faults of three parts
// come together in one question, and the table files are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, IoCheckCloseFindings,
    ::testing::Values(FindingCase{"v5_pin_no", 5, true, false, false, kiv::prompt::No, "IO_Edit:", true},
                      FindingCase{"v5_pin_cancel", 5, true, false, false, kiv::prompt::Cancel, "IO_Edit:", true},
                      FindingCase{"v5_pin_yes", 5, true, false, false, kiv::prompt::Yes, "IO_Edit:", false},
                      FindingCase{"v8_clean", 8, false, false, false, 0, "", true},
                      FindingCase{"v9_uservar_only_yes", 9, false, false, true, kiv::prompt::Yes, "USERVAR_Index:", false},
                      FindingCase{"v33_all_no", 33, true, true, true, kiv::prompt::No, "IO_Edit:,EEPROM_Index:,USERVAR_Index:", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IoCheckCloseRun, AfterYesTheNextRunReloadsAfresh)
{
    project(9);
    insert(io, QStringLiteral("USERVAR_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("my var")}});
    answer(kiv::prompt::Yes);
    EXPECT_EQ(run(), CheckCloseEnd::StayedOpen);
    // Corrects the name directly in the file. No second answer is queued: the next run has to read
    // the database again and find nothing to ask about.
    sql(io, QStringLiteral("UPDATE USERVAR_INDEX_DEF SET name = 'my_var'"));
    EXPECT_EQ(run(), CheckCloseEnd::Generated) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(written(), kAll);
    // Pending edits are stored at the start of each run, not just the first.
    EXPECT_EQ(stores, 2);
}

TEST_F(IoCheckCloseRun, AFailedReloadShowsItsMessageAndGeneratesNothing)
{
    project(33);
    {
        // The file keeps its path but is no longer a database, so the reload within the run fails.
        // The user gets text 1258, no source is written and the button is enabled again.
        QFile f(io);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a database");
    }
    EXPECT_EQ(run(), CheckCloseEnd::StayedOpen);
    EXPECT_EQ(boxes().last(), QStringLiteral("cbClose: ") + LNG_Get_Text(1258));
    EXPECT_TRUE(written().isEmpty());
    EXPECT_EQ(button.last(), QStringLiteral("1 ") + LNG_Get_Text(1254));
}

TEST_F(IoCheckCloseRun, ARefusedEditEndsTheRunWithTheDatabasesMessage)
{
    project(33);
    EXPECT_EQ(run(true), CheckCloseEnd::StayedOpen);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("cbClose: the database refused the value")});
    EXPECT_TRUE(written().isEmpty());
    // Just two states, disabled and enabled again. No caption with dots lies between them, so the
    // run ended before its first step.
    EXPECT_EQ(button, (QStringList{(QStringLiteral("0 ") + LNG_Get_Text(4524)), QStringLiteral("1 ") + LNG_Get_Text(1254)}));
}

// Each writer reports its own failure once; all three run and the editor is unloaded.
TEST_F(IoCheckCloseRun, WriterFailuresAreReportedOnceEachAndTheEditorUnloads)
{
    project(33);
    // src is replaced by a plain file of the same name. No file can be created below it, so all
    // three writers fail.
    QDir(gProjectFolder + QStringLiteral("/src")).removeRecursively();
    {
        QFile f(gProjectFolder + QStringLiteral("/src"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The same failures with the error handlers on and off. What changes is the box title: with
    // them on it names the writer that failed, with them off it is cbClose.
    for (bool handlers : {true, false}) {
        SCOPED_TRACE(handlers);
        gErrorHandlersOn = handlers;
        kivtest::clearPromptHistory();
        // Counts and boxes start afresh in each pass, so that the second is not judged by what the
        // first left behind.
        unloads = 0;
        // Generated tells that the run went through to the writers, not that files were produced.
        EXPECT_EQ(run(), CheckCloseEnd::Generated);
        const QStringList b = boxes();
        ASSERT_EQ(b.size(), 3) << b.join(u'\n').toStdString();
        const QString title = handlers ? QStringLiteral("save_OS_IO_TABLES_C_File: ") : QStringLiteral("cbClose: ");
        EXPECT_TRUE(b[0].startsWith(title + QStringLiteral("ERROR: \""))) << b[0].toStdString();
        EXPECT_TRUE(b[2].startsWith(handlers ? QStringLiteral("save_modulhardwarecode_C_File: ") : title))
            << b[2].toStdString();
        EXPECT_EQ(unloads, 1);
    }
}

// The five texts belong to fixed places: IO, ALG, PWM, EEPROM and USERVAR. Here the first and the
// last have content, while blanks and a null string count as empty and lose their title too. Each
// part is its title, an empty line, the trimmed text and a line end, with an empty line between
// two parts.
TEST(IoCheckCloseSummary, TrimsEachTextAndLeavesOutEmptyOnes)
{
    const QString f[5] = {QStringLiteral("  1. pin\r\n  "), QStringLiteral("   "), QString(), QString(), QStringLiteral("2. var")};
    EXPECT_EQ(kiv::iodef::checkCloseSummary(f),
              QStringLiteral("IO_Edit:\r\n\r\n1. pin\r\n\r\nUSERVAR_Index:\r\n\r\n2. var\r\n"));
}

} // namespace
