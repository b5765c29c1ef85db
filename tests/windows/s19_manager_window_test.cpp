// The S19 manager window offscreen: opened through the window registry, the checksum
// tool, listing and saving a file's S0 texts, and the S0 info from a module type's
// database in a fixture data folder; a screenshot goes to the test output.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "windows/s19manager/frm_s19_manage.h"
#include "windows/s19manager/s0_info.h"
#include "flasher/s19tools/s19_manage_rules.h"
#include "flasher/s19tools/s19_tools_port.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "tests/common/s19_test_support.h"
#include "shell/helpers/textfile.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace s19test;
namespace P = kiv::prompt;

namespace {

// Fixture that prepares a data folder, a product list and the file dialog's answer, then opens the
// window through the registry. The tests fill its fields, click its buttons and compare fields,
// collected boxes and the file on the disk.
class S19Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        useGerman();
        kiv::shell::fillMcuFamilyNames();
        gDataPath = dir.file("DATA");
        QDir().mkpath(gDataPath);
        QString err;
        // An empty catalogue made from the template is enough for the window to find a product
        // database in the data folder.
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(gDataPath + "/IO_DEF_TEST.MDB", kiv::db::DbKind::IoDef,
                                                     kiv::db::kIoDefTemplateVersion, err))
            << err.toStdString();
        // Two products share one database, and index 1 selects the second. A window that simply
        // took the first would show "OTHER".
        gProduct_List = {PRODUCT_STR{"IO_DEF_TEST.MDB", "OTHER", {}}, PRODUCT_STR{"IO_DEF_TEST.MDB", "TEST", {}}};
        gProduct_Count = 2;
        gProduct_Index = 1;
        P::setScriptedHandler([this](const P::Request& r) {
            // Title and text are folded into one string, "cdSave: ..." with a title and the bare
            // text without one; the expected strings in the tests follow that form.
            boxes << (r.title.isEmpty() ? QString() : r.title + ": ") + r.text;
            return P::defaultAnswer(r);
        });
        // Starts from a copy of the current port, so only the file dialog is replaced and its
        // other functions stay as they are.
        kiv::s19tools::S19ToolsPort p = kiv::s19tools::s19ToolsPort();
        p.openFile = [this](const kiv::s19tools::FileQuestion& q) -> std::optional<QString> {
            asked << q.title;
            // An empty chosen stands for a cancelled dialog.
            return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        };
        kiv::s19tools::setS19ToolsPort(p);
        // Comes last, because loading the window already reads the product list and index set
        // above.
        kiv::windows::showWindow(kiv::windows::Window::frmS19Manage);
        w = s19ManageWindow();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        // Unloaded while the prompt handler is still in place, so a box during the unloading would
        // not wait for a user.
        frmS19Manage_Unload();
        QCoreApplication::processEvents();
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    QString write(const QString& name, const QStringList& lines)
    {
        const QString path = dir.file(name);
        writeBytes(path, crlf(lines));
        return path;
    }
    // Reads a file back through the program's own S0 reader, so the tests compare texts and not
    // encoded records.
    QStringList s0Texts(const QString& path)
    {
        return kiv::s19manage::s0TextsOfFile(path).texts;
    }
    kivtest::ScratchDir dir;
    frmS19Manage* w = nullptr;
    QStringList boxes, asked;
    QString chosen;
};

// The selected product follows the global index: 1 gives "TEST", the second entry of the list.
TEST_F(S19Manager, LoadShowsCaptionsBaudAndProducts)
{
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1728));
    EXPECT_EQ(w->cdSetS0Info->text(), LNG_Get_Text(1735));
    EXPECT_EQ(w->cbBaudrate->count(), 12);
    EXPECT_EQ(w->cbBaudrate->currentText(), "125k");
    EXPECT_EQ(w->cbProdukte->currentText(), "TEST");
    EXPECT_EQ(w->tbChecksum->text(), "0");
    EXPECT_EQ(w->tbSWVersion->toolTip(), "Optional!");
}

// Goes through the outcomes of the button: a record without its checksum is completed (1721), a
// complete one is confirmed and left alone (1722), text that is no record stays as it is with
// checksum "0", and an empty field gets its own message (1723).
TEST_F(S19Manager, ChecksumToolCompletesAndChecksRecords)
{
    w->tbs19->setText("  S1051234AABB ");
    QTest::mouseClick(w->cdChecksum, Qt::LeftButton);
    // The sum leaves out the type "S1" but includes the length. By the S-record rule
    // 05+12+34+AA+BB is 1B0 in hex; the low byte B0 inverted gives 4F. Length 05 counts two
    // address bytes, two data bytes and the checksum.
    const QString sum = s19_Checksum("051234AABB");
    EXPECT_EQ(w->tbs19->text(), "S1051234AABB" + sum);
    EXPECT_EQ(w->tbChecksum->text(), sum);
    EXPECT_EQ(w->tbLog->toPlainText(), LNG_Get_Text(1721));
    // The field now holds the completed record, so the same click checks it instead of adding a
    // second checksum.
    QTest::mouseClick(w->cdChecksum, Qt::LeftButton);
    EXPECT_EQ(w->tbs19->text(), "S1051234AABB" + sum);
    EXPECT_EQ(w->tbLog->toPlainText(), LNG_Get_Text(1722));
    w->tbs19->setText("S1031234");   // a record of length 3: no data, only the checksum slot
    QTest::mouseClick(w->cdChecksum, Qt::LeftButton);
    // Again without the type: 03+12+34 is 49 in hex, which inverts to B6.
    EXPECT_EQ(w->tbs19->text(), "S1031234" + s19_Checksum("031234"));
    EXPECT_EQ(w->tbLog->toPlainText(), LNG_Get_Text(1721));
    w->tbs19->setText("XYZ");
    QTest::mouseClick(w->cdChecksum, Qt::LeftButton);
    EXPECT_EQ(w->tbs19->text(), "XYZ");
    EXPECT_EQ(w->tbChecksum->text(), "0");
    w->tbs19->setText("   ");
    QTest::mouseClick(w->cdChecksum, Qt::LeftButton);
    EXPECT_EQ(w->tbLog->toPlainText(), LNG_Get_Text(1723));
}

TEST_F(S19Manager, OpenListsEveryS0TextAndSavingWritesThemBack)
{
    const QString data = record("S1", 0x8000, QByteArray(16, 'a'));
    // One S0 record stands behind the data on purpose, to show that the listing does not stop at
    // the first data record.
    chosen = write("a.s19", {s0Record("KIV-Check>>>Z1 Lib-1-v3"), s0Record("KIV-ProgData>>>125k"), data,
                             s0Record("KIV-Script>>>WAIT 10")});
    QTest::mouseClick(w->cdPath, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{LNG_Get_Text(1713)});
    EXPECT_EQ(w->tbPath->text(), chosen);
    EXPECT_EQ(w->tbLines->toPlainText(), "KIV-Check>>>Z1 Lib-1-v3\nKIV-ProgData>>>125k\nKIV-Script>>>WAIT 10");
    QTest::mouseClick(w->cdSave, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{LNG_Get_Text(1718)});
    EXPECT_EQ(s0Texts(chosen), (QStringList{"KIV-Check>>>Z1 Lib-1-v3", "KIV-ProgData>>>125k", "KIV-Script>>>WAIT 10"}));
    QStringList lines;
    Read_Textfile(chosen, lines);
    // Saving puts the S0 records in front: the script text that stood behind the data has moved
    // up, and the data record is now the last line.
    EXPECT_EQ(lines.last(), data);

    // a line of 253 characters is refused and the file stays as it was
    const QByteArray before = readBytes(chosen);
    boxes.clear();
    // An S0 record's length byte goes up to 255 and includes two address bytes and the checksum,
    // which leaves 252 characters of text; 253 is the first length that does not fit.
    w->tbLines->setPlainText("ok\n" + QString(253, 'x'));
    QTest::mouseClick(w->cdSave, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    // The number in the message counts from 0: the long text is the second line and is reported as
    // "Zeile 1".
    EXPECT_EQ(boxes[0], "cdSave: Zeile 1" + LNG_Get_Text(1716) + QString(253, 'x'));
    // The first line was valid, yet nothing of it was written: one line that is too long refuses
    // the whole save.
    EXPECT_EQ(readBytes(chosen), before);

    // an empty box writes the path as the only S0 text
    w->tbLines->clear();
    QTest::mouseClick(w->cdSave, Qt::LeftButton);
    // The path is not only written but also shown in the box afterwards.
    EXPECT_EQ(w->tbLines->toPlainText(), chosen);
    EXPECT_EQ(s0Texts(chosen), QStringList{chosen});

    // a file that is gone
    boxes.clear();
    w->tbPath->setText(dir.file("gone.s19"));
    QTest::mouseClick(w->cdSave, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{"cdSave: " + LNG_Get_Text(1720) + dir.file("gone.s19")});
}

// Follows the S0 info from the refusal with an open project over the built texts to the saved
// file, and ends with a missing library version reader.
TEST_F(S19Manager, S0InfoFromTheModuleTypesDatabase)
{
    gProjectOpen = true;
    w->tbLines->setPlainText("unchanged");
    QTest::mouseClick(w->cdSetS0Info, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{"cdSetS0Info: " + LNG_Get_Text(1725)});
    // The refusal comes before anything is built, so the user's lines stay.
    EXPECT_EQ(w->tbLines->toPlainText(), "unchanged");

    gProjectOpen = false;
    boxes.clear();
    // Replaces the real reader. The 47 has to turn up twice, in the global and as "-v47" at the
    // end of the check text.
    kiv::s19manage::setLibraryVersionReader([](const QString&, int16_t, QString&) { return int16_t(47); });
    w->tbModulename->setText("MODUL");
    w->tbZeichnungsnr->setText("ZNR-4711");
    QTest::mouseClick(w->cdSetS0Info, Qt::LeftButton);
    EXPECT_EQ(gDrawingNumber, "ZNR-4711");
    EXPECT_EQ(gProjectLibVersion, 47);
    const QStringList lines = w->tbLines->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("KIV-Check>>>ZNR-4711")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("-v47")) << lines[0].toStdString();
    // The two semicolons keep the place of the software version, which was left empty, so the
    // module name stays the third part.
    EXPECT_EQ(lines.last(), "KIV-ProgData>>>125k;;MODUL");
    EXPECT_EQ(boxes, QStringList{"cdSetS0Info: " + LNG_Get_Text(1727)}) << boxes.join("\n").toStdString();

    // saved: the old script record is gone
    chosen = write("b.s19", {s0Record("KIV-Script>>>WAIT 1"), record("S1", 0x8000, QByteArray(4, 'b'))});
    // Opening the file fills the box with that file's own S0 texts, so the built ones are kept
    // here and put back before saving.
    const QString info = w->tbLines->toPlainText();
    QTest::mouseClick(w->cdPath, Qt::LeftButton);
    w->tbLines->setPlainText(info);
    QTest::mouseClick(w->cdSave, Qt::LeftButton);
    // The saved texts replace the file's old S0 records as a whole; none of them is carried over.
    EXPECT_EQ(s0Texts(chosen), lines);

    const QString shots = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(shots);
    EXPECT_TRUE(w->grab().save(shots + "/frmS19Manage.png"));
    std::printf("screenshot: %s\n", qPrintable(shots + "/frmS19Manage.png"));

    // without a reader the library version is reported and the texts are built all the same
    kiv::s19manage::setLibraryVersionReader({});
    boxes.clear();
    QTest::mouseClick(w->cdSetS0Info, Qt::LeftButton);
    // The missing reader adds its own message in front of the closing one, so there are two boxes
    // instead of one.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(LNG_Get_Text(1726))) << boxes[0].toStdString();
}

TEST_F(S19Manager, NoProductShowsNaAndTheMissingDatabase)
{
    // The window from SetUp was filled with the two products, so it has to be loaded again to see
    // the empty list.
    frmS19Manage_Unload();
    QCoreApplication::processEvents();
    gProduct_List.clear();
    gProduct_Count = 0;
    // Out of range on purpose; loading has to bring it back to 0.
    gProduct_Index = 3;
    kiv::windows::showWindow(kiv::windows::Window::frmS19Manage);
    w = s19ManageWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gProduct_Index, 0);
    EXPECT_EQ(w->cbProdukte->currentText(), "n/a");
    QTest::mouseClick(w->cdSetS0Info, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    // The placeholder "n/a" is treated like a product's name, so the message shows the path built
    // from it.
    EXPECT_EQ(boxes[0], LNG_Get_Text(1724) + "\r\n" + kiv::s19manage::productDatabasePath("n/a"));
}

// Parts at the end are dropped when empty, but an empty version before a name keeps its semicolon;
// otherwise the name would be read as the version.
TEST(S19ManageRules, ProgramDataText)
{
    using kiv::s19manage::progDataText;
    EXPECT_EQ(progDataText("125k", "", ""), "KIV-ProgData>>>125k");
    EXPECT_EQ(progDataText("125k", "V1.2", ""), "KIV-ProgData>>>125k;V1.2");
    EXPECT_EQ(progDataText("125k", "", "NAME"), "KIV-ProgData>>>125k;;NAME");
    EXPECT_EQ(progDataText("250k", "V1", "NAME"), "KIV-ProgData>>>250k;V1;NAME");
}

// Lines that are empty or hold only blanks are skipped: five lines with three blank ones would
// give two records, as the four here do. The last check is the counterpart of the refused 253
// characters, as 252 is still accepted.
TEST(S19ManageRules, BlankLinesGiveNoRecords)
{
    const auto s = kiv::s19manage::s0RecordsForSave("a\n   \n\nb ");
    EXPECT_TRUE(s.error.isEmpty());
    ASSERT_EQ(s.records.size(), 2);
    EXPECT_TRUE(kiv::s19manage::s0RecordsForSave(QString(252, 'y')).error.isEmpty());
}

} // namespace
