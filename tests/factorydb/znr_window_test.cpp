// The drawing-number window driven offscreen: a module type's I/O definition database in a
// scratch data folder, the ERP on the throw-away PostgreSQL.
#include "factorydb/factorydb_globals.h"
#include "windows/factorydb/frm_update_znr.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/project_db.h"
#include "projects/project_windows.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/common/test_paths.h"
#include "tests/factorydb/erp_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// The window as an image in build/test-output; its path.
QString screenshot(QWidget* w, const QString& name)
{
    // Without a known bin folder the path is built from the running program's folder; the image
    // goes into a folder beside bin.
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    // Saving does not create folders, so the folder has to exist first.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // A failed save returns an empty string, which the caller checks.
    return w->grab().save(path) ? path : QString();
}

// SQL on an I/O definition file through a connection of the test's own.
QStringList sqlite(const QString& path, const QString& sql, const QVariantList& binds = {})
{
    // Gives each call a connection name of its own, so that it cannot replace a connection still
    // in use.
    static int n = 0;
    const QString name = QStringLiteral("znr_raw_%1").arg(++n);
    QStringList out;
    {
        // The inner block ends the life of database and query before removeDatabase is called; Qt
        // requires that no object still uses the connection then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        // Statements such as UPDATE or CREATE TRIGGER deliver no rows and return an empty list.
        while (q.isSelect() && q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.value(i).toString();
            // One string per row with its columns joined, for example "12.200|T2|Anzeige|Anzeige".
            out << cols.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Drives the real window with two module types on disk and five articles in the ERP. SetUp writes
// the stored state, open() shows the window, and the tests then click its controls and compare
// three results: the widgets, the recorded boxes and the database file, which they read through
// sqlite(). The seed data is tuned to the expected lists, so a changed row there affects several
// tests at once.
class ZnrWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::projectdb::resetProjectDbGlobals();
        kiv::factorydb::resetFactorydbGlobals();
        kiv::shell::fillMcuFamilyNames();
        gErrorHandlersOn = true;
        kivtest::clearPromptHistory();
        // Yes/no boxes get the member answer, read when the box appears, so a test can change it
        // after SetUp. Other boxes get their default.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
            if (r.style & (kiv::prompt::YesNo | kiv::prompt::YesNoCancel))
                a.button = answer;
            return a;
        });
        gAppPath = dir.path();
        gDataPath = dir.file(QStringLiteral("DATA"));
        // The folder must exist before the two database files are created in it.
        QDir().mkpath(gDataPath);
        QString err;
        // 30 is the lowest version the window accepts; the second file, with 29, lies just below
        // it.
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(abc(), kiv::db::DbKind::IoDef, 30, err)) << err.toStdString();
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(gDataPath + QStringLiteral("/IO_DEF_OLD.MDB"), kiv::db::DbKind::IoDef, 29, err))
            << err.toStdString();
        // Both fields hold comma lists: "12.,77" fills the two search fields and "T1,T9" is the
        // list of known part numbers.
        sqlite(abc(), QStringLiteral("UPDATE MCU_HW_DEF SET Infor_Zeichnungsnummer = ?, Infor_Teilenummer = ?"),
               {QStringLiteral("12.,77"), QStringLiteral("T1,T9")});
        // 12.100 with T1 is also in the ERP, 99 with T9 is not. The pair covers a stored row that
        // is found again and one that is reported as missing.
        sqlite(abc(), QStringLiteral("INSERT INTO ZNR_TNR_DEF (ZNR, TNR, Description, Description_TNR) VALUES "
                                     "('12.100', 'T1', 'Alt', 'AltT'), ('99', 'T9', 'Weg', 'WegT')"));
        ASSERT_TRUE(erp.create(err)) << err.toStdString();
        gErpStore = erp.setting();
        gErpPassword = erp.password();
        // Number, article, text and part number. T2S ends in an S that the window has to remove,
        // and 12.500 is blocked, so a search for "12." lists four of the five rows.
        const char* rows[][4] = {{"12.100", "VA100", "Steuerung", "T1"}, {"12.200", "VA200", "Anzeige", "T2S"},
                                 {"12.300", "VA300", "Modul", "T3"},     {"12.400", "VA400", "Sensor", "T4"},
                                 {"12.500", "VA500", "gesperrt", "T5"}};
        // Each article gets one 'M' line with quantity 1, so its part number is unambiguous. The
        // added " kompl." is cleaned away again: the stored description of T1 reads "Steuerung".
        for (const auto& r : rows) {
            ASSERT_TRUE(erp.insert(QStringLiteral("relac"),
                                   {{"zchnummer", r[0]}, {"mnr", r[1]}, {"ktxt", r[2]}, {"bemerkung", ""}}, err))
                << err.toStdString();
            ASSERT_TRUE(erp.insert(QStringLiteral("relab"),
                                   {{"utnr", r[1]}, {"mnr", r[3]}, {"ktxt", QString::fromLatin1(r[2]) + " kompl."}, {"te", 1}, {"saext", "M"}},
                                   err))
                << err.toStdString();
        }
    }
    void TearDown() override
    {
        // The window goes first, before the connection is closed and the globals it works with are
        // reset. It is null if the test never opened it.
        if (auto* w = kiv::factorydb::updateZnrWindow()) {
            w->close();
            delete w;
        }
        for (const auto& b : kivtest::promptHistory())
            EXPECT_FALSE(b.text.contains(erp.password())) << "password in a box";
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        // Releases the module type's file before the scratch folder is destroyed along with the
        // fixture.
        DB_ADO_Close_CANDP_IODEF();
        kiv::projectdb::resetProjectDbGlobals();
        gErrorHandlersOn = false;
        gAppPath.clear();
        gDataPath.clear();
    }
    // The part of the file name after IO_DEF_ is what the combo box shows, here ABC.
    QString abc() const { return gDataPath + QStringLiteral("/IO_DEF_ABC.MDB"); }
    frmUpdateZNR* open()
    {
        // Index 0 makes ABC the current module type; the old database is index 1.
        gProduct_Index = 0;
        kiv::factorydb::showUpdateZnrWindow();
        frmUpdateZNR* w = kiv::factorydb::updateZnrWindow();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Joins title and text of each box in order of appearance, so one comparison covers wording,
    // sequence and number of boxes.
    QStringList titledTexts() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + QStringLiteral(": ") + r.text;
        return out;
    }
    // Returns an empty string when no box was shown, since back() on an empty history is
    // undefined.
    QString lastBox() const { return kivtest::promptHistory().empty() ? QString() : kivtest::promptHistory().back().text; }
    // The drawing number is the part of the list line before the first tab.
    static QString znrOf(QListWidget* l, int i) { return l->item(i)->text().section(u'\t', 0, 0); }
    // Sends the signal directly, with the row made current first, so no mouse position has to be
    // worked out for the offscreen list.
    static void doubleClick(QListWidget* l, int i)
    {
        l->setCurrentRow(i);
        emit l->itemDoubleClicked(l->item(i));
    }
    // The second pattern keeps the stored "77", which matches no article. The check box must be
    // ticked before the click, as it decides whether part numbers are loaded.
    void searchWithPartNumbers(frmUpdateZNR* w)
    {
        w->tbSearchPattern->setText(QStringLiteral("12."));
        w->chFANr->setChecked(true);
        QTest::mouseClick(w->cdSearchInfor, Qt::LeftButton);
    }

    kivtest::ScratchDir dir;
    kivtest::factory::TestErp erp;
    // Reply to yes/no boxes; a test sets it before the action that asks.
    int answer = kiv::prompt::Yes;
};

TEST_F(ZnrWindow, OpensOnTheCurrentModuleTypeWithItsStoredRows)
{
    frmUpdateZNR* w = open();
    EXPECT_EQ(gUpdateZNROpen, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ZNR aus Infor sammeln"));
    ASSERT_EQ(w->Combo1->count(), 2);
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("ABC"));
    // The stored "12.,77" is split at the comma into the two fields.
    EXPECT_EQ(w->tbSearchPattern->text(), QStringLiteral("12."));
    EXPECT_EQ(w->tbSearchPattern2->text(), QStringLiteral("77"));
    EXPECT_EQ(w->tbTNRs->toPlainText(), QStringLiteral("T1,T9"));
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(w->List1->item(0)->text().contains(QStringLiteral("\tx\t")));
    EXPECT_FALSE(w->chDeleteTNR->isEnabled());
    // -1 means that no standard row is chosen yet.
    EXPECT_EQ(w->state().Standard_Index, -1);
    // the stored rows carry no search row: the double click does nothing, writing refuses
    doubleClick(w->List1, 0);
    EXPECT_TRUE(w->tbZNRStandard->text().isEmpty());
    // Ticked so that the refusal comes from the missing search and not from the missing part
    // numbers.
    w->chFANr->setChecked(true);
    QTest::mouseClick(w->cdInsertDB, Qt::LeftButton);
    EXPECT_EQ(lastBox(), QStringLiteral("Es muss zuerst In Infor gesucht werden!"));
    w->close();
    EXPECT_EQ(gUpdateZNROpen, 0);
}

TEST_F(ZnrWindow, SearchDoubleClickAndWrite)
{
    frmUpdateZNR* w = open();
    searchWithPartNumbers(w);
    ASSERT_EQ(w->List1->count(), 4) << titledTexts().join(u'\n').toStdString();
    EXPECT_EQ(znrOf(w->List1, 0), QStringLiteral("12.100"));
    EXPECT_EQ(znrOf(w->List1, 3), QStringLiteral("12.400"));
    // only the row of a known part number is ticked; it matches the first stored row
    EXPECT_EQ(w->List1->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w->List1->item(1)->checkState(), Qt::Unchecked);
    // Found by matching the first stored row, 12.100, without a double click. The numbers in
    // brackets are both 0 for the first row and both 1 for the second.
    EXPECT_EQ(w->tbZNRStandard->text(), QStringLiteral("12.100 (0, 0)"));
    // The ERP holds T2S; the S is dropped and the log below says so.
    EXPECT_TRUE(w->List1->item(1)->text().contains(QStringLiteral("VA200\tT2\t"))) << w->List1->item(1)->text().toStdString();
    const QString log = w->tbLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("SMD-Baugruppe bei 12.200 T2 Anzeige: Habe das 'S' einfach entfernt!"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Nicht in Infor: 99 T9 Weg"))) << log.toStdString();
    // T9 is in the stored list but was not found, so it is proposed for removal. T2 is not
    // proposed for adding yet, because its row is unticked.
    EXPECT_EQ(w->tbTNRDel->toPlainText(), QStringLiteral("T9"));
    EXPECT_TRUE(w->tbTNRAdd->toPlainText().isEmpty());
    // Ticked but locked: removal can be changed only once updating the part numbers is switched
    // on, as the click on chUpdateTNR shows further down.
    EXPECT_TRUE(w->chDeleteTNR->isChecked());
    EXPECT_FALSE(w->chDeleteTNR->isEnabled());
    EXPECT_EQ(w->pbLoad->value(), 0);
    const QString shot = screenshot(w, QStringLiteral("znr_window_after_search.png"));
    EXPECT_FALSE(shot.isEmpty());
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // Ticking the row is enough to put T2 on the list of additions, as it is not among T1 and T9.
    w->List1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(w->tbTNRAdd->toPlainText(), QStringLiteral("T2"));
    // Makes 12.200 the standard row and starts the blink timer.
    doubleClick(w->List1, 1);
    EXPECT_EQ(w->tbZNRStandard->text(), QStringLiteral("12.200 (1, 1)"));
    EXPECT_TRUE(w->tiZNRSelected->isActive());
    QTest::mouseClick(w->chUpdateTNR, Qt::LeftButton);
    EXPECT_TRUE(w->chDeleteTNR->isEnabled());
    EXPECT_TRUE(w->chDeleteTNR->isChecked());

    // Emptied so that the exact comparison below sees just the boxes of the write.
    kivtest::clearPromptHistory();
    QTest::mouseClick(w->cdInsertDB, Qt::LeftButton);
    EXPECT_EQ(titledTexts(), (QStringList{"cdInsertDB: Wollen Sie die 2 / 4 ausgewählten Zeilen wirklich in die Datenbank eintragen?",
                                          "cdInsertDB: Yep, hab es erfolgreich eingetragen!"}));
    // The old rows are replaced, so 99 is gone. The standard row is written first: 12.200 precedes
    // 12.100 although it stands second in the list, and sorting by rowid makes that visible.
    EXPECT_EQ(sqlite(abc(), QStringLiteral("SELECT ZNR, TNR, Description, Description_TNR FROM ZNR_TNR_DEF ORDER BY rowid")),
              (QStringList{"12.200|T2|Anzeige|Anzeige", "12.100|T1|Steuerung|Steuerung"}));
    // The list follows the order of the new rows, T2 before T1, and T9 is removed because
    // chDeleteTNR is ticked.
    EXPECT_EQ(sqlite(abc(), QStringLiteral("SELECT Infor_Teilenummer FROM MCU_HW_DEF")), QStringList{"T2,T1"});
    EXPECT_EQ(w->tbTNRs->toPlainText(), QStringLiteral("T2,T1"));
    EXPECT_TRUE(w->tbTNRDel->toPlainText().isEmpty());
}

TEST_F(ZnrWindow, ErpLostAtTheFourthRowKeepsTheFirstThree)
{
    frmUpdateZNR* w = open();
    int calls = 0;
    // Replaces the window's look-up step by one that cuts the connection before the fourth call
    // and then runs the real function. The counter is captured by reference and has to outlive the
    // search.
    w->state().loadMnr = [&calls](ZNR_INFOR_STR& r, QString& e) {
        if (++calls == 4)
            gErpStore = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=u;");
        return DB_ADO_ZNR_Load_MNR(r, e);
    };
    searchWithPartNumbers(w);
    const QStringList boxes = titledTexts();
    ASSERT_GE(boxes.size(), 2);
    // Two boxes follow each other: the look-up's own error, then the window's. The second ends
    // after the line break because the look-up left its error text empty.
    EXPECT_TRUE(boxes[boxes.size() - 2].startsWith(QStringLiteral("DB_ADO_ZNR_Load_MNR: ERROR: \"")));
    EXPECT_EQ(boxes.back(), QStringLiteral("cdSearchInfor: Fehler bei 12.400 VA400 Sensor:\r\n"));
    // The rows stay listed after the failure, the first three with their part numbers, and the
    // comparison with the stored rows still takes place.
    ASSERT_EQ(w->List1->count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(w->state().Infor_Rows[size_t(i)].TNR.isEmpty()) << i;
    EXPECT_TRUE(w->state().Infor_Rows[3].TNR.isEmpty());
    EXPECT_TRUE(w->tbLog->toPlainText().contains(QStringLiteral("Nicht in Infor: 99 T9 Weg")));
}

TEST_F(ZnrWindow, FailedModuleDescriptionWriteLeavesTheTableUnchanged)
{
    frmUpdateZNR* w = open();
    searchWithPartNumbers(w);
    ASSERT_EQ(w->List1->count(), 4);
    // Blocks all three ways of changing MCU_HW_DEF, so the test does not depend on which one the
    // window uses. They are created after the search and hit just the write.
    for (const char* op : {"UPDATE", "INSERT", "DELETE"})
        sqlite(abc(), QStringLiteral("CREATE TRIGGER no_%1 BEFORE %1 ON MCU_HW_DEF BEGIN SELECT RAISE(ABORT, 'locked'); END")
                          .arg(QLatin1String(op)));
    const QStringList before = sqlite(abc(), QStringLiteral("SELECT ZNR, TNR FROM ZNR_TNR_DEF ORDER BY rowid"));
    // Switches on updating the part numbers, which brings MCU_HW_DEF into the write.
    QTest::mouseClick(w->chUpdateTNR, Qt::LeftButton);
    QTest::mouseClick(w->cdInsertDB, Qt::LeftButton);
    EXPECT_EQ(lastBox(), QStringLiteral("Nein, es gab einen Fehler beim Eintragen!"));
    // Both tables have to change together or not at all: with the module description blocked,
    // ZNR_TNR_DEF keeps its old rows in their old order.
    EXPECT_EQ(sqlite(abc(), QStringLiteral("SELECT ZNR, TNR FROM ZNR_TNR_DEF ORDER BY rowid")), before);
    EXPECT_EQ(w->tbTNRs->toPlainText(), QStringLiteral("T1,T9"));
}

TEST_F(ZnrWindow, RefusalsBeforeWriting)
{
    frmUpdateZNR* w = open();
    w->tbSearchPattern->setText(QStringLiteral("12."));
    QTest::mouseClick(w->cdSearchInfor, Qt::LeftButton);  // without part numbers
    ASSERT_EQ(w->List1->count(), 4);
    // Without part numbers there is nothing to compare with the known ones, so even 12.400 is
    // ticked, unlike in a search with them.
    EXPECT_EQ(w->List1->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(w->tbZNRStandard->text(), QStringLiteral("12.100 (0, 0)"));
    QTest::mouseClick(w->cdInsertDB, Qt::LeftButton);
    EXPECT_EQ(lastBox(), QStringLiteral("Lesen Sie zuerst aus Infor mit den TNRs!"));
    // Ticking the box after the search passes the first refusal, but the rows still carry no part
    // numbers, and the check of each row stops the write.
    w->chFANr->setChecked(true);
    QTest::mouseClick(w->cdInsertDB, Qt::LeftButton);
    EXPECT_EQ(lastBox(), QStringLiteral("Keine Teilenummer eingtragen bei 12.100 Steuerung\r\nHaben Sie noch nicht die TNRs aus Infor gelesen?"));
    // the standard row unticked
    for (int i = 1; i < 4; ++i)
        w->List1->item(i)->setCheckState(Qt::Unchecked);
    // The standard row is unticked last. It remains the standard but is no longer among the rows
    // to write, which is refused.
    w->List1->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(w->cdInsertDB, Qt::LeftButton);
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Standard-Teilenummer 12.100 (0, 0) nicht in der Listbox"))) << lastBox().toStdString();
    // None of the three refusals may have touched the stored rows.
    EXPECT_EQ(sqlite(abc(), QStringLiteral("SELECT ZNR FROM ZNR_TNR_DEF ORDER BY rowid")), (QStringList{"12.100", "99"}));
}

TEST_F(ZnrWindow, VersionBelowThirtyRefusesSearch)
{
    frmUpdateZNR* w = open();
    kivtest::clearPromptHistory();
    w->Combo1->setCurrentIndex(1);
    // Called by hand after the index is set. The comparison below expects exactly one box, so the
    // index change alone must not raise one.
    w->Combo1_Click();
    EXPECT_EQ(titledTexts(), QStringList{"Combo1: Die IO_DEF-Datenbank IO_DEF_OLD.MDB muss mindestens in der Version 30 vorliegen!"});
    EXPECT_EQ(w->List1->count(), 0);
    // The refused database delivers no patterns, and the text from ABC stays in the field.
    EXPECT_EQ(w->tbSearchPattern->text(), QStringLiteral("12."));
    QTest::mouseClick(w->cdSearchInfor, Qt::LeftButton);
    EXPECT_TRUE(lastBox().endsWith(QStringLiteral("muss mindestens in der Version 30 vorliegen!")));
    EXPECT_EQ(w->List1->count(), 0);
}

TEST_F(ZnrWindow, MoreThanThirtyRowsAskFirst)
{
    QString err;
    // Adds 12.600 to 12.626, padded to two digits so that each number is distinct and none has to
    // be shortened.
    for (int i = 0; i < 27; ++i)
        ASSERT_TRUE(erp.insert(QStringLiteral("relac"),
                               {{"zchnummer", QStringLiteral("12.6%1").arg(i, 2, 10, QLatin1Char('0'))}, {"mnr", "VA100"}, {"ktxt", "M"}}, err));
    frmUpdateZNR* w = open();
    // Declining must leave the list empty, not cut it at thirty rows.
    answer = kiv::prompt::No;
    searchWithPartNumbers(w);  // 4 + 27 = 31 kept rows
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Es wurden insgesamt 31 Datensätze gefunden"))) << lastBox().toStdString();
    EXPECT_EQ(w->List1->count(), 0);
}

TEST_F(ZnrWindow, MenuOpensAndExcludesTheNewProjectDialog)
{
    // The menu reaches the window through these connections, so they must be made before the first
    // menu item runs.
    kiv::menu::installProgramPorts();
    kiv::wiring::wireUpdateZnrWindow();
    gProduct_Index = 0;
    ASSERT_TRUE(kiv::menu::runMenuItem(QStringLiteral("mZNR")));
    ASSERT_NE(kiv::factorydb::updateZnrWindow(), nullptr);
    EXPECT_EQ(gUpdateZNROpen, 1);
    kivtest::clearPromptHistory();
    // While the window is open, the new-project command is refused with a box that names the
    // window to close.
    kiv::menu::runMenuItem(QStringLiteral("mProjectNew"));
    EXPECT_EQ(titledTexts(), QStringList{"cb_Save_Project: Schließen Sie zuerst das Fenster ZNR_Aktualisieren!"});
    kiv::factorydb::updateZnrWindow()->close();
    EXPECT_EQ(gUpdateZNROpen, 0);
    // The flag alone stands for the open module selection, to test the exclusion the other way
    // round without showing that dialog.
    gProjectNameOpen = 1;
    kivtest::clearPromptHistory();
    kiv::menu::runMenuItem(QStringLiteral("mZNR"));
    EXPECT_EQ(titledTexts(), QStringList{"mZNR_Click: Schließen Sie zuerst das Fenster der Modulauswahl des grafischen Projektes!"});
    // The flag is global and is put back by hand, so that it cannot block the window in a later
    // test.
    gProjectNameOpen = 0;
    // TearDown does not touch the wiring, so the complete set is connected again here for the
    // tests that follow.
    kiv::wiring::wireWindows();
}

} // namespace
