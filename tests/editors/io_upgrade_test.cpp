// The I/O definition database upgrade and its two menu commands, on real SQLite files, with
// scripted boxes and dialogs; any failure must leave the source byte-identical.
#include "tests/editors/io_fixture.h"
#include "tests/common/station_profiles.h"

#include "graph/editors/editor_menu.h"
#include "graph/editors/iodef/io_def_file_ops.h"
#include "graph/editors/iodef/io_def_upgrade.h"
#include "graph/graph_globals.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/recorders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using kiv::prompt::Cancel;
using kiv::prompt::No;
using kiv::prompt::Yes;

// Points the data folder at the scratch folder, so that the menu commands find just the databases
// a test has made. Template and source carry different baud rows, and the source has a pin and an
// index name of its own; reading these back afterwards shows which file each table came from.
// Digests taken before and after show whether a file was touched.
class IoUpgrade : public kivtest::IoEditorsTest {
protected:
    void SetUp() override
    {
        IoEditorsTest::SetUp();
        gDataPath = dir.file(QStringLiteral("DATA"));
        QDir().mkpath(gDataPath);
    }
    QString data(const QString& name) const { return gDataPath + u'/' + name; }

    // The template of the data folder with one baud definition of its own.
    QString makeTemplate(int version = 33, const QString& folder = QStringLiteral("DATA"))
    {
        const QString path = makeIoDef(folder + QStringLiteral("/IO_DEF_MUSTER.MDB"), version);
        // The marker row: if TEMPLATE_250K is found in an upgraded source, its baud table came
        // from the template.
        insert(path, QStringLiteral("CAN_BAUDRATEN_DEF"),
               {{QStringLiteral("Baudrate"), QStringLiteral("TEMPLATE_250K")}, {QStringLiteral("activ"), 0}, {QStringLiteral("Jump_Width"), 1},
                {QStringLiteral("Prescaler"), 2}, {QStringLiteral("Time_Segment1"), 3}, {QStringLiteral("Time_Segment2"), 4}});
        return path;
    }
    // A source of that version with a pin, an index name and a baud definition of its own.
    QString makeSource(const QString& name, int version)
    {
        const QString path = makeIoDef(QStringLiteral("DATA/") + name, version);
        insert(path, QStringLiteral("PORT_PIN_DEF"), kivtest::ioPortRow(QStringLiteral("DI_KEEP"), QStringLiteral("PD_IN"), -1, version));
        // Index names are added from version 9 on only, so the version 3 sources below carry just
        // the pin and the baud row.
        if (version >= 9)
            insert(path, QStringLiteral("EEPROM_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("EE_KEEP")}});
        insert(path, QStringLiteral("CAN_BAUDRATEN_DEF"),
               {{QStringLiteral("Baudrate"), QStringLiteral("SOURCE_125K")}, {QStringLiteral("activ"), 0}, {QStringLiteral("Jump_Width"), 1},
                {QStringLiteral("Prescaler"), 2}, {QStringLiteral("Time_Segment1"), 3}, {QStringLiteral("Time_Segment2"), 4}});
        return path;
    }
    // The upgrade works on a copy with the ending .upgrade in the data folder. An empty list means
    // that the copy was either moved into place or removed.
    QStringList leftovers() const
    {
        return QDir(gDataPath).entryList({QStringLiteral("*.upgrade")}, QDir::Files);
    }
};

// The path without errors: the rows are carried over into a copy of the template, the source is
// renamed to IO_DEF_A_OLD.MDB, and the copy takes its name. Pins and index names come from the
// source, baud rates from the template, so SOURCE_125K must be gone.
TEST_F(IoUpgrade, AnOlderSourceGetsTheNewLayoutKeepsItsRowsAndTheTemplatesBaudRates)
{
    const QString templ = makeTemplate();
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QByteArray before = digest(source);
    // Mode "1" is the interactive run, which shows a version notice and a final message; "0" is
    // the batch run. The recorded boxes are added to the output if the status is wrong.
    EXPECT_EQ(update_io_def_database(templ, source, QStringLiteral("1")), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(column(source, QStringLiteral("MCU_HW_DEF"), QStringLiteral("DB_Version")), QStringList{QStringLiteral("33")});
    EXPECT_EQ(column(source, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("Bezeichnung")), QStringList{QStringLiteral("DI_KEEP")});
    EXPECT_EQ(column(source, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")), QStringList{QStringLiteral("EE_KEEP")});
    EXPECT_EQ(column(source, QStringLiteral("CAN_BAUDRATEN_DEF"), QStringLiteral("Baudrate")),
              QStringList{QStringLiteral("TEMPLATE_250K")});
    // a column the old layout lacks is there now
    EXPECT_NE(column(source, QStringLiteral("PWM_PIN_DEF"), QStringLiteral("visible")), QStringList{QStringLiteral("<error>")});
    // the old file is the backup, unchanged
    EXPECT_EQ(digest(data(QStringLiteral("IO_DEF_A_OLD.MDB"))), before);
    EXPECT_TRUE(leftovers().isEmpty());
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 2) << b.join(u'\n').toStdString();
    // The version notice has an empty title, so its recorded text starts with ": ".
    EXPECT_EQ(b[0], QStringLiteral(": ") + LNG_Get_Text(2230) + QStringLiteral("20") + LNG_Get_Text(2231) + QStringLiteral("33 updaten =>") + source);
    EXPECT_EQ(b[1], QStringLiteral("update_io_def_database: ") + LNG_Get_Text(2234));
    // The global module description is left holding the new version after the upgrade.
    EXPECT_EQ(gMCU_HW_DEF.DB_Version, QStringLiteral("33"));
}

// One combination that must end without an upgrade. Status 6 belongs to a template that is not
// newer than the source, 3 to the template of version 5.
struct RefusalCase {
    const char* name;
    int sourceVersion;
    int templateVersion;
    const char* mode;
    int answer;          // 0: none scripted
    int16_t status;
    const char* question; // start of the expected question ("" none)
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class IoUpgradeRefusal : public IoUpgrade, public ::testing::WithParamInterface<RefusalCase> {};

// Beside the status, each case checks that the source has the same bytes, that no backup appeared
// and that no working copy remained. A case without a question must not show any box at all.
TEST_P(IoUpgradeRefusal, LeavesTheSourceByteIdentical)
{
    const RefusalCase& c = GetParam();
    const QString templ = makeTemplate(c.templateVersion);
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), c.sourceVersion);
    const QByteArray before = digest(source);
    // An answer is scripted only where a question is expected; the batch cases have to manage
    // without one.
    if (c.answer)
        answer(c.answer);
    EXPECT_EQ(update_io_def_database(templ, source, QString::fromLatin1(c.mode)), c.status);
    EXPECT_EQ(digest(source), before);
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("IO_DEF_A_OLD.MDB"))));
    EXPECT_TRUE(leftovers().isEmpty());
    const QStringList b = boxes();
    if (QByteArray(c.question).isEmpty()) {
        EXPECT_TRUE(b.isEmpty()) << b.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(b.size(), 1) << b.join(u'\n').toStdString();
        // Only the start is compared, so the text after it may change. The question holds an
        // umlaut and is therefore read as UTF-8, not as Latin-1 like the mode.
        EXPECT_TRUE(b[0].startsWith(QStringLiteral("update_io_def_database: ") + QString::fromUtf8(c.question))) << b[0].toStdString();
    }
}

// With equal or older templates the interactive run asks and No gives 6, while the batch run gives
// 6 without asking. In the question "Neu" is the template's version and "Old" the source's. A
// template of version 5 is refused with 3 and no box in either mode, although it is newer than the
// source of version 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, IoUpgradeRefusal,
    ::testing::Values(
        RefusalCase{"same_version_interactive_no", 33, 33, "1", No, 6,
                    "Die neue Datenbank hat kein neueres Format! Beide haben die Version 33.\r\nWould you like"},
        RefusalCase{"same_version_batch", 33, 33, "0", 0, 6, ""},
        RefusalCase{"newer_source_interactive_no", 33, 20, "1", No, 6,
                    "Die neue Datenbank hat ein älteres Format! Neu: 20, Old:33.\r\n"},
        RefusalCase{"newer_source_batch", 33, 20, "0", 0, 6, ""},
        RefusalCase{"template_version_5", 3, 5, "1", 0, 3, ""},
        RefusalCase{"template_version_5_batch", 3, 5, "0", 0, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The backup name is taken already, so the interactive run asks before it renames anything. Cancel
// gives 3 and leaves both the source and the earlier backup as they were.
TEST_F(IoUpgrade, AnExistingBackupAndCancelRenamesNothing)
{
    const QString templ = makeTemplate();
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QString backup = data(QStringLiteral("IO_DEF_A_OLD.MDB"));
    // The old backup is a copy of the template and so differs from the source; if the source were
    // moved over it, the digest would show that.
    QFile::copy(templ, backup);
    const QByteArray before = digest(source), backupBefore = digest(backup);
    // Answers are used up in the order of the boxes: without this one the Cancel would go to the
    // version notice and not to the question about the backup.
    answer(kiv::prompt::Ok); // the version notice
    answer(Cancel);
    EXPECT_EQ(update_io_def_database(templ, source, QStringLiteral("1")), 3);
    EXPECT_EQ(digest(source), before);
    EXPECT_EQ(digest(backup), backupBefore);
    EXPECT_EQ(boxes().last(), QStringLiteral("update_io_def_database: ") + LNG_Get_Text(2232) + backup + LNG_Get_Text(2233));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The trigger is put into the template and reaches the working copy with it, so saving fails there
// after some rows have already been written. The source is only read until the copy is complete,
// which is why a failure at this point costs nothing but the copy.
TEST_F(IoUpgrade, ASaverFailingHalfWayLeavesTheSourceAndRemovesTheCopy)
{
    const QString templ = makeTemplate();
    // the copy refuses port pins: the module description is written before, in the same transaction
    sql(templ, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PORT_PIN_DEF BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QByteArray before = digest(source);
    EXPECT_EQ(update_io_def_database(templ, source, QStringLiteral("0")), 3);
    EXPECT_EQ(digest(source), before);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("IO_DEF_A_OLD.MDB"))));
    // interactive: the same, with the "finished with errors" notice
    kivtest::clearPromptHistory();
    // The same source can be used again because the batch run above left it unchanged.
    EXPECT_EQ(update_io_def_database(templ, source, QStringLiteral("1")), 3);
    EXPECT_EQ(digest(source), before);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("IO_DEF_A_OLD.MDB"))));
    EXPECT_EQ(boxes().last(), QStringLiteral("update_io_def_database: ") + LNG_Get_Text(2235));
}

// One file operation that is made to fail, and the mode in which it is used. The values tested
// below are copy, move_first, move_second and replace.
struct FileFailCase {
    const char* name;
    const char* failing; // copy, move, replace
    const char* mode;
};
void PrintTo(const FileFailCase& c, std::ostream* os) { *os << c.name; }
class IoUpgradeFileFailure : public IoUpgrade, public ::testing::WithParamInterface<FileFailCase> {};

// Swaps a single file operation for a failing one and leaves the other members of the port unset.
// Whichever step fails, the source must be back under its own name with its old bytes, and the
// working copy must be gone.
TEST_P(IoUpgradeFileFailure, LeavesTheSourceInPlace)
{
    const FileFailCase& c = GetParam();
    const QString templ = makeTemplate();
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QByteArray before = digest(source);
    kiv::iodef::IoDefFilePort ops;
    const QByteArray failing(c.failing);
    auto real = kiv::iodef::realIoDefFilePort();
    if (failing == "copy")
        ops.copyFile = [](const QString&, const QString&) { return false; };
    // In the interactive run the first move takes the source to its backup name and the second
    // puts the copy in its place. Only the second fails here; later calls reach the real function
    // again, so a move back can succeed. The counter sits behind a shared pointer, so that copies
    // of the function object share one count.
    if (failing == "move_second")
        ops.moveFile = [real, n = std::make_shared<int>(0)](const QString& a, const QString& b) {
            return ++*n == 2 ? false : real.moveFile(a, b);
        };
    if (failing == "move_first")
        ops.moveFile = [](const QString&, const QString&) { return false; };
    if (failing == "replace")
        ops.replaceFile = [](const QString&, const QString&) { return false; };
    kiv::iodef::setIoDefFilePort(ops);
    EXPECT_EQ(update_io_def_database(templ, source, QString::fromLatin1(c.mode)), 3);
    EXPECT_EQ(digest(source), before);
    EXPECT_TRUE(leftovers().isEmpty());
    // This box is expected in mode "0" too: a failed file operation is reported even in the batch
    // run.
    EXPECT_TRUE(boxes().join(u'\n').contains(QStringLiteral("update_io_def_database: ERROR : \""))) << boxes().join(u'\n').toStdString();
}

// The interactive run puts the copy into place with two moves, the batch run with one replace, so
// the last step needs a case for each mode.
INSTANTIATE_TEST_SUITE_P(Cases, IoUpgradeFileFailure,
                         ::testing::Values(FileFailCase{"template_copy", "copy", "0"},
                                           FileFailCase{"source_to_backup", "move_first", "1"},
                                           FileFailCase{"copy_into_place_interactive", "move_second", "1"},
                                           FileFailCase{"copy_into_place_batch", "replace", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a project open, both commands show one message and return before a file is asked for, which
// the counter proves. Both messages carry the same title and differ just in their text.
TEST_F(IoUpgrade, OneDatabaseMenuRefusesWhileAProjectIsOpen)
{
    ASSERT_EQ(kivtest::profiles::editorWithProject(dir.file(QStringLiteral("station"))).opened, 0);
    // Drops the boxes that opening the project may have shown, so that the comparison below sees
    // the two refusals alone.
    kivtest::clearPromptHistory();
    int asked = 0;
    kiv::iodef::setIoDefUpgradePort({[&](const kiv::iodef::IoDefFileChoice&) { ++asked; return std::optional<QString>(); }});
    mIO_DEF_updaten_Click();
    mIO_DEF_updaten_ALL_Click();
    EXPECT_EQ(boxes(), (QStringList{QStringLiteral("mIO_DEF_updaten: ") + LNG_Get_Text(2294),
                                    QStringLiteral("mIO_DEF_updaten: ") + LNG_Get_Text(2293)}));
    EXPECT_EQ(asked, 0);
}

// The template lies in the data folder, so the command takes it from there and asks for the source
// only: one title is recorded.
TEST_F(IoUpgrade, OneDatabaseMenuChoosesTheSourceAndUpgradesIt)
{
    const QString templ = makeTemplate();
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    std::deque<std::optional<QString>> choices{source};
    QStringList titles;
    kiv::iodef::setIoDefUpgradePort({[&](const kiv::iodef::IoDefFileChoice& c) {
        titles << c.title;
        EXPECT_EQ(c.filter, QStringLiteral("MS-Access Datei (*.mdb) | *.mdb"));
        EXPECT_EQ(c.startFolder, gDataPath);
        auto r = choices.front();
        choices.pop_front();
        return r;
    }});
    mIO_DEF_updaten_Click();
    EXPECT_EQ(titles, QStringList{LNG_Get_Text(2247)});
    const QStringList b = boxes();
    // Only the first and the last box are compared, the instruction and the final message; the
    // version notice comes between them.
    ASSERT_GE(b.size(), 2);
    EXPECT_EQ(b.first(), QStringLiteral("mIO_DEF_updaten_Click: ") + LNG_Get_Text(2244) + QStringLiteral("\r\n\r\n")
                             + LNG_Get_Text(2245) + LNG_Get_Text(2246));
    EXPECT_EQ(b.last(), QStringLiteral("update_io_def_database: ") + LNG_Get_Text(2234));
    EXPECT_EQ(column(source, QStringLiteral("MCU_HW_DEF"), QStringLiteral("DB_Version")), QStringList{QStringLiteral("33")});
    EXPECT_TRUE(QFileInfo::exists(data(QStringLiteral("IO_DEF_A_OLD.MDB"))));
}

// Three attempts on one source, which must keep its bytes through all of them: choosing the
// template as source, choosing one file for both roles, and cancelling.
TEST_F(IoUpgrade, OneDatabaseMenuRefusesTheTemplateAndTheSameFileTwice)
{
    makeTemplate();
    const QString source = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QByteArray before = digest(source);
    std::deque<std::optional<QString>> choices;
    // The queue is captured by reference, so each new list assigned below is used by this same
    // function. An empty queue acts as a cancelled dialog.
    kiv::iodef::setIoDefUpgradePort({[&](const kiv::iodef::IoDefFileChoice&) {
        auto r = choices.empty() ? std::optional<QString>() : choices.front();
        if (!choices.empty())
            choices.pop_front();
        return r;
    }});
    choices = {data(QStringLiteral("IO_DEF_MUSTER.MDB"))};
    mIO_DEF_updaten_Click();
    EXPECT_EQ(boxes().last(), QStringLiteral("mIO_DEF_updaten_Click: ") + LNG_Get_Text(2248));
    // without a template in the data folder the second choice must differ from the first
    QFile::remove(data(QStringLiteral("IO_DEF_MUSTER.MDB")));
    // With the template deleted, the command asks twice, for source and template, and gets the
    // same path both times.
    choices = {source, source};
    mIO_DEF_updaten_Click();
    EXPECT_EQ(boxes().last(), QStringLiteral("mIO_DEF_updaten_Click: ") + LNG_Get_Text(2250));
    // a cancelled choice ends silently
    const auto shown = boxes().size();
    choices = {};
    mIO_DEF_updaten_Click();
    EXPECT_EQ(boxes().size(), shown + 1); // only the instruction
    EXPECT_EQ(digest(source), before);
}

// Each matching database is copied to OLD_IO_DEFs with its original bytes before it is upgraded.
// IO_DEF_B already has the template's version, so it is copied and checked but not changed: the
// final message counts 2 checked and 1 upgraded. The template itself is neither copied nor
// counted.
TEST_F(IoUpgrade, AllDatabasesOfTheFolderAreCopiedAwayCheckedAndCounted)
{
    makeTemplate();
    const QString a = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QString b = makeSource(QStringLiteral("IO_DEF_B.MDB"), 33);
    const QByteArray aBefore = digest(a), bBefore = digest(b);
    // Version 20 could be upgraded, so its absence from the copies and from the count shows that
    // files are picked by name.
    makeIoDef(QStringLiteral("DATA/OTHER.MDB"), 20);
    mIO_DEF_updaten_ALL_Click();
    const QString old = data(QStringLiteral("OLD_IO_DEFs"));
    EXPECT_EQ(digest(old + QStringLiteral("/IO_DEF_A.MDB")), aBefore);
    EXPECT_EQ(digest(old + QStringLiteral("/IO_DEF_B.MDB")), bBefore);
    EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("/IO_DEF_MUSTER.MDB")));
    EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("/OTHER.MDB")));
    EXPECT_EQ(column(a, QStringLiteral("MCU_HW_DEF"), QStringLiteral("DB_Version")), QStringList{QStringLiteral("33")});
    EXPECT_EQ(digest(b), bBefore); // same version: left alone, not counted
    EXPECT_EQ(boxes().last(), QStringLiteral("mIO_DEF_updaten_ALL_Click: ") + LNG_Get_Text(2276) + u'2' + LNG_Get_Text(2277) + u'1'
                                  + LNG_Get_Text(2278) + gDataPath + LNG_Get_Text(2279) + gDataPath
                                  + QStringLiteral("/OLD_IO_DEFs") + LNG_Get_Text(2280));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The template matches the name pattern of the databases but is skipped, so both counts are 0 and
// the command still ends with its usual message.
TEST_F(IoUpgrade, AFolderWithOnlyTheTemplateChecksNothing)
{
    makeTemplate();
    mIO_DEF_updaten_ALL_Click();
    EXPECT_TRUE(boxes().last().contains(LNG_Get_Text(2276) + u'0' + LNG_Get_Text(2277) + u'0')) << boxes().last().toStdString();
}

// Both sources are older than the template, so the batch stops because of version 5 itself and not
// because of a version comparison. The message names the first database. The second was not even
// copied, which shows that copying and upgrading go file by file.
TEST_F(IoUpgrade, ATemplateOfVersionFiveStopsTheBatchAtTheFirstDatabase)
{
    makeTemplate(5);
    const QString a = makeSource(QStringLiteral("IO_DEF_A.MDB"), 3);
    const QString b = makeSource(QStringLiteral("IO_DEF_B.MDB"), 3);
    const QByteArray aBefore = digest(a);
    mIO_DEF_updaten_ALL_Click();
    EXPECT_EQ(boxes().last(), QStringLiteral("mIO_DEF_updaten_Click: ") + LNG_Get_Text(2241) + a);
    EXPECT_EQ(digest(a), aBefore);
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("OLD_IO_DEFs/IO_DEF_B.MDB")))); // the loop stopped
}

// What is typed when OLD_IO_DEFs exists already, and the text number of the message that must
// follow. In input, nullopt is a cancelled box and an empty string is a confirmed one without a
// name.
struct OldFolderCase {
    const char* name;
    bool secondExists;
    std::optional<QString> input;
    int16_t textId;       // 0: the "ERROR: " box
};
void PrintTo(const OldFolderCase& c, std::ostream* os) { *os << c.name; }
class IoUpgradeOldFolder : public IoUpgrade, public ::testing::WithParamInterface<OldFolderCase> {};

// OLD_IO_DEFs is made beforehand, so the command asks for another folder name and proposes
// OLD_IO_DEFs_2. When the answer is refused, it must end before the first copy: the existing
// folder stays empty and the source keeps its bytes.
TEST_P(IoUpgradeOldFolder, RefusalsCopyNothing)
{
    const OldFolderCase& c = GetParam();
    makeTemplate();
    const QString a = makeSource(QStringLiteral("IO_DEF_A.MDB"), 20);
    const QByteArray before = digest(a);
    QDir().mkpath(data(QStringLiteral("OLD_IO_DEFs")));
    if (c.secondExists)
        QDir().mkpath(data(QStringLiteral("OLD_IO_DEFs_2")));
    answerInput(c.input);
    mIO_DEF_updaten_ALL_Click();
    const auto& h = kivtest::promptHistory();
    // At least three boxes: the one shown first, the request for a name at index 1, and the
    // refusal at the end. The assertion also protects the access to h[1].
    ASSERT_GE(h.size(), 3u);
    EXPECT_EQ(h[1].title, QStringLiteral("Exists already"));
    EXPECT_EQ(h[1].text, LNG_Get_Text(2274) + gDataPath + QStringLiteral("/OLD_IO_DEFs") + LNG_Get_Text(2275));
    EXPECT_EQ(h[1].defaultText, QStringLiteral("OLD_IO_DEFs_2"));
    if (c.textId)
        EXPECT_EQ(boxes().last(), QStringLiteral("mIO_DEF_updaten_ALL_Click: ") + LNG_Get_Text(c.textId));
    else
        EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("mIO_DEF_updaten_ALL_Click: ERROR: \""))) << boxes().last().toStdString();
    EXPECT_EQ(digest(a), before);
    EXPECT_TRUE(QDir(data(QStringLiteral("OLD_IO_DEFs"))).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("IO_DEF_A_OLD.MDB"))));
}

// The proposed name is refused if that folder exists as well, an empty name counts as a cancel
// (2243 in both cases), and a name with ".." that leads out of the data folder ends in the "ERROR:
// " box.
INSTANTIATE_TEST_SUITE_P(
    Cases, IoUpgradeOldFolder,
    ::testing::Values(OldFolderCase{"second_name_exists_too", true, QStringLiteral("OLD_IO_DEFs_2"), 2242},
                      OldFolderCase{"cancelled", false, std::nullopt, 2243},
                      OldFolderCase{"empty_name", false, QString(), 2243},
                      OldFolderCase{"name_leaving_the_folder", false, QStringLiteral("../elsewhere"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
