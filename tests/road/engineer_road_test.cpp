// The application engineer's road on the demo station: a new project from the template, a CAN
// block and a data point typed into the CAN database editor, check and close, a pin of the
// I/O definition edited, the C tables written and compiled with gcc, and a compile without
// the tool chain that says so once. Input goes through the X server; results are read from
// the windows' texts, the project's files and its databases.
#include "shell/texts/lng.h"
#include "tests/road/road.h"

#include "kiv_test_paths.h"
#include "windows/main/mdiform1.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using kivtest::road::Desk;
using kivtest::road::RoadStation;

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// One column of the first row of a query on a database file, as an auditor reads it.
QStringList column(const QString& file, const QString& query)
{
    static std::atomic<int> n{0};
    const QString name = QStringLiteral("engineer_road_%1").arg(++n);
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(query))
                while (q.next())
                    out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Whether the point of the control lies within every widget around it up to its window (not
// cut off by a scrolled or too small parent).
bool inSight(QWidget* control, QPoint at)
{
    for (QWidget* w = control; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        at = w->mapToParent(at);
        if (!w->parentWidget()->rect().contains(at))
            return false;
    }
    return true;
}

class EngineerRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = Desk::unavailableReason();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        ASSERT_TRUE(road.ok()) << road.error().toStdString();
    }
    void TearDown() override { road.stop(); }

    // The main menu's item, opened from its menu in the menu bar.
    void menu(const char* menuName, const char* itemName)
    {
        QMenuBar* bar = main->menuBar();
        auto* m = main->findChild<QMenu*>(QString::fromLatin1(menuName));
        ASSERT_TRUE(bar && m) << menuName;
        desk.click(bar, bar->actionGeometry(m->menuAction()).center());
        ASSERT_TRUE(desk.waitFor([&] { return m->isVisible(); }, 5000)) << menuName;
        QAction* item = nullptr;
        for (QAction* a : m->actions())
            if (a->objectName() == QLatin1String(itemName))
                item = a;
        ASSERT_TRUE(item) << itemName;
        desk.click(m, m->actionGeometry(item).center());
        desk.pause(200);
    }
    // The cell's text typed as a user does: a click on it, the keys, Enter.
    void typeIntoCell(QTableView* view, int row, int column, const QString& text)
    {
        const QModelIndex i = view->model()->index(row, column);
        ASSERT_TRUE(i.isValid()) << row << "," << column;
        const QRect r = view->visualRect(i);
        ASSERT_TRUE(inSight(view->viewport(), r.center()))
            << "cell " << row << "," << column << " is not in sight";
        desk.click(view->viewport(), r.center());
        desk.type(text);
        desk.key(QStringLiteral("Return"));
        desk.pause(150);
    }
    // A click on a control that is in sight (not hidden by its window's edges).
    void press(QWidget* control)
    {
        ASSERT_TRUE(control);
        ASSERT_TRUE(inSight(control, control->rect().center()))
            << control->objectName().toStdString() << " is not in sight";
        desk.click(control);
    }
    // Row and column of the first cell that shows the text.
    static std::pair<int, int> cellShowing(QTableView* view, const QString& text)
    {
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (!view->isColumnHidden(c) && m->index(r, c).data().toString() == text)
                    return {r, c};
        return {-1, -1};
    }
    // The column whose header caption is the text.
    static int columnCaptioned(QTableView* view, const QString& caption)
    {
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (!view->isColumnHidden(c) &&
                view->model()->headerData(c, Qt::Horizontal).toString().simplified() == caption)
                return c;
        return -1;
    }
    QString modals() const { return desk.modalsSeen().join(QLatin1Char('\n')); }

    RoadStation road;
    Desk desk;
    MDIForm1* main = nullptr;
};

TEST_F(EngineerRoad, NewProjectBlockAndPinTypedInAndTheCTablesCompile)
{
    main = road.start({});
    ASSERT_TRUE(main);
    // the engineer works with the main window over the whole screen
    desk.maximise(main);
    desk.pause(300);

    // a new project from the template: product DEMO by its drawing number
    menu("mGrafischeProgrammierung", "mProjectNew");
    auto* name = desk.waitForWindow<QWidget>(QStringLiteral("frmProjectName"));
    ASSERT_TRUE(name) << modals().toStdString();
    const QString parts[3] = {QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("01")};
    for (int i = 0; i < 3; ++i) {
        auto* part = Desk::find<QLineEdit>(name, QStringLiteral("tbZNR_%1").arg(i));
        ASSERT_TRUE(part);
        desk.click(part);
        desk.key(QStringLiteral("ctrl+a"));
        desk.type(parts[i]);
    }
    auto* projectName = Desk::find<QLineEdit>(name, QStringLiteral("tbProjectName"));
    ASSERT_TRUE(projectName);
    desk.click(projectName);
    auto* products = Desk::find<QListWidget>(name, QStringLiteral("listProducts"));
    ASSERT_TRUE(products);
    ASSERT_TRUE(desk.waitFor([&] { return products->count() == 1; }, 5000)) << Desk::textsOf(name).toStdString();
    desk.key(QStringLiteral("ctrl+a"));
    desk.type(QStringLiteral("road"));
    press(Desk::find<QPushButton>(name, QStringLiteral("OKButton")));
    auto* graph = desk.waitForWindow<QWidget>(QStringLiteral("frmGrafikprogrammierung"));
    ASSERT_TRUE(graph) << modals().toStdString();
    auto* label = Desk::find<QLabel>(graph, QStringLiteral("lProject"));
    ASSERT_TRUE(label);
    // the product and revision go before the typed name
    ASSERT_TRUE(desk.waitFor([&] { return label->text().endsWith(QLatin1String("_road")); }, 20000))
        << Desk::textsOf(graph).toStdString() << "\n" << modals().toStdString();
    const QString opened = label->text();
    const QString project = road.station().stationFolder() + QStringLiteral("/projects/") + opened;
    ASSERT_TRUE(QFileInfo(project + u'/' + opened + QStringLiteral(".sch")).isFile()) << project.toStdString();

    // the CAN database: one block and one data point, only where the engineer sees columns
    press(Desk::find<QPushButton>(graph, QStringLiteral("cdDB_Edit")));
    auto* editor = desk.waitForWindow<QWidget>(QStringLiteral("frmDB_Edit"));
    ASSERT_TRUE(editor) << modals().toStdString();
    auto* blocks = Desk::find<QTableView>(editor, QStringLiteral("DataGrid1"));
    auto* points = Desk::find<QTableView>(editor, QStringLiteral("DataGrid2"));
    ASSERT_TRUE(blocks && points);
    const int nameCol = columnCaptioned(blocks, QStringLiteral("Name"));
    ASSERT_GE(nameCol, 0);
    typeIntoCell(blocks, 0, nameCol, QStringLiteral("STATUS"));
    ASSERT_TRUE(desk.waitFor([&] { return blocks->model()->rowCount() == 2; }, 5000)) << modals().toStdString();
    // the captions in the language of the run
    const std::pair<int16_t, const char*> blockCells[] = {{4502, "0"}, {4503, "100"}, {4504, "0"}, {4505, "8"},
                                                          {4506, "1"}};
    const int idCol = nameCol + 1; // the identifier follows the name
    typeIntoCell(blocks, 0, idCol, QStringLiteral("0x180"));
    for (const auto& [caption, text] : blockCells) {
        const int c = columnCaptioned(blocks, LNG_Get_Text(caption));
        ASSERT_GE(c, 0) << LNG_Get_Text(caption).toStdString();
        typeIntoCell(blocks, 0, c, QString::fromLatin1(text));
    }
    typeIntoCell(points, 0, 0, QStringLiteral("Speed"));
    ASSERT_TRUE(desk.waitFor([&] { return points->model()->rowCount() == 2; }, 5000)) << modals().toStdString();
    for (int c = 1; c <= 3; ++c)
        typeIntoCell(points, 0, c, c == 1 ? QStringLiteral("STATUS") : c == 2 ? QStringLiteral("0") : QStringLiteral("16"));

    // the hidden fields of the new block hold what a block has when nothing else is said
    const QString canDb = project + QStringLiteral("/CAN_DP.MDB");
    ASSERT_TRUE(QFileInfo(canDb).isFile()) << QDir(project).entryList().join(u' ').toStdString();
    EXPECT_EQ(column(canDb, QStringLiteral("SELECT name || '|' || can_id || '|' || can_bus || '|' || can_bus_gw || '|' || "
                                           "mux_start || '|' || mux_length || '|' || mux_val FROM CAN_BLOCK")),
              QStringList{QStringLiteral("STATUS|0x180|0|NONE|0|0|0")});
    EXPECT_EQ(column(canDb, QStringLiteral("SELECT variable_Name || '|' || CAN_Block_Name || '|' || bit_start || '|' || "
                                           "bit_length FROM CAN_DP")),
              QStringList{QStringLiteral("Speed|STATUS|0|16")});

    auto* check = Desk::find<QPushButton>(editor, QStringLiteral("cbClose"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(), QStringLiteral("Überprüfen und Schließen"));
    const int seenBefore = int(desk.modalsSeen().size());
    press(check);
    ASSERT_TRUE(desk.waitFor([&] { return !Desk::visibleWidget<QWidget>(QStringLiteral("frmDB_Edit")); }, 15000))
        << Desk::textsOf(editor).toStdString() << "\n" << modals().toStdString() << "\nbutton: " << check->text().toStdString()
        << " enabled " << check->isEnabled() << " at " << check->mapToGlobal(check->rect().center()).x() << ","
        << check->mapToGlobal(check->rect().center()).y() << " window " << editor->window()->objectName().toStdString()
        << " saved " << editor->window()->grab().save(QStringLiteral("/tmp/eng_dbedit.png"));
    EXPECT_EQ(int(desk.modalsSeen().size()), seenBefore) << modals().toStdString();
    // the window did not just vanish: the status line says the check passed and what it wrote
    auto* status = Desk::find<QLabel>(graph, QStringLiteral("lStatusDisplay"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().contains(
        QStringLiteral("CAN-Datenbank geprüft: keine Fehler. Geschrieben: can_db_tables.c, can_db_tables.h.")))
        << status->text().toStdString();

    const QString src = project + QStringLiteral("/src/");
    const QString c = fileText(src + QStringLiteral("can_db_tables.c")), h = fileText(src + QStringLiteral("can_db_tables.h"));
    EXPECT_TRUE(c.contains(QStringLiteral("0x180"))) << c.toStdString();
    EXPECT_TRUE(h.contains(QStringLiteral("STATUS"))) << h.toStdString();
    EXPECT_TRUE(h.contains(QStringLiteral("Speed"))) << h.toStdString();

    // the I/O definition: the product's pins are there to edit; one renamed
    press(Desk::find<QPushButton>(graph, QStringLiteral("cdIO_Edit")));
    auto* io = desk.waitForWindow<QWidget>(QStringLiteral("frmIO_Edit"));
    ASSERT_TRUE(io) << modals().toStdString();
    auto* pins = Desk::find<QTableView>(io, QStringLiteral("DataGrid1"));
    ASSERT_TRUE(pins);
    ASSERT_TRUE(desk.waitFor([&] { return cellShowing(pins, QStringLiteral("DI_1")).first >= 0; }, 5000))
        << Desk::textsOf(io).toStdString();
    EXPECT_GE(cellShowing(pins, QStringLiteral("DO_1")).first, 0);
    // the pin's name belongs to the module; its pull-up is the engineer's
    const int pinRow = cellShowing(pins, QStringLiteral("DI_1")).first;
    const int pullupCol = columnCaptioned(pins, QStringLiteral("Pullup"));
    ASSERT_GE(pullupCol, 0);
    typeIntoCell(pins, pinRow, pullupCol, QStringLiteral("PU_UP"));
    press(Desk::find<QPushButton>(io, QStringLiteral("cbClose")));
    ASSERT_TRUE(desk.waitFor([&] { return !Desk::visibleWidget<QWidget>(QStringLiteral("frmIO_Edit")); }, 15000))
        << Desk::textsOf(io).toStdString() << "\n" << modals().toStdString();
    // the product's pins as a real product has them: the inputs' end and the pins' end rows
    EXPECT_EQ(column(project + QStringLiteral("/IO_DEF_DEMO.MDB"),
                     QStringLiteral("SELECT Bezeichnung || '|' || pullup FROM PORT_PIN_DEF ORDER BY rowid")),
              (QStringList{QStringLiteral("DI_1|PU_UP"), QStringLiteral("OS_PORT_INPUT_PIN_MAX|0"),
                           QStringLiteral("DO_1|DONT_CARE"), QStringLiteral("OS_PORT_PIN_MAX|0")}));
    const QString ioTables = fileText(src + QStringLiteral("os_io_tables.c"));
    EXPECT_TRUE(ioTables.contains(QStringLiteral("PU_UP"))) << ioTables.toStdString();
    EXPECT_TRUE(status->text().contains(QStringLiteral(
        "E/A-Definition geprüft: keine Fehler. Geschrieben: os_io_tables.c, os_io_tables.h, modulhardwarecode.c.")))
        << status->text().toStdString();

    // the names list: the output under the outputs, as the function plan may use it
    press(Desk::find<QPushButton>(graph, QStringLiteral("cbListeIO")));
    auto* names = desk.waitForWindow<QWidget>(QStringLiteral("frmListeIO"));
    ASSERT_TRUE(names) << modals().toStdString();
    auto* pages = Desk::find<QTabWidget>(names, QStringLiteral("SSTab1"));
    auto* digital = Desk::find<QPlainTextEdit>(names, QStringLiteral("tbDigIO"));
    ASSERT_TRUE(pages && digital);
    const int page = pages->indexOf(digital->parentWidget());
    ASSERT_GE(page, 0);
    desk.click(pages->tabBar(), pages->tabBar()->tabRect(page).center());
    ASSERT_TRUE(desk.waitFor([&] { return digital->isVisible(); }, 5000)) << Desk::textsOf(names).toStdString();
    const QString dashes(30, u'-');
    const QString listed = digital->toPlainText().remove(u'\r').trimmed();
    EXPECT_EQ(listed, QStringLiteral("Digitale Eingänge:\n") + dashes + QStringLiteral("\nDI_1\n\nDigitale Ausgänge:\n")
                          + dashes + QStringLiteral("\nDO_1"))
        << listed.toStdString();
    names->close();

    // the C tables compile beside the library's CAN headers (their stand-ins)
    QProcess gcc;
    gcc.start(QStringLiteral("gcc"), {QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                                      QStringLiteral("-c"), src + QStringLiteral("can_db_tables.c"), QStringLiteral("-I"), src,
                                      QStringLiteral("-I"), QStringLiteral(KIV_SOURCE_DIR "/tests/codegen/c_stubs"),
                                      QStringLiteral("-o"), project + QStringLiteral("/can_db_tables.o")});
    ASSERT_TRUE(gcc.waitForFinished(60000));
    EXPECT_EQ(gcc.exitCode(), 0) << gcc.readAllStandardError().toStdString();

    // compiling on a station without the tool chain: one box, then the status line says why
    auto* compile = Desk::find<QPushButton>(graph, QStringLiteral("cdCompile"));
    ASSERT_TRUE(compile);
    if (compile->isEnabled()) {
        const int before = int(desk.modalsSeen().size());
        bool answered = false;
        desk.onModal(QStringLiteral("Die Compiler-Werkzeuge fehlen"), [&](QWidget*) {
            answered = true;
            desk.key(QStringLiteral("Return"));
        });
        press(compile);
        EXPECT_TRUE(desk.waitFor([&] { return status->text().contains(QStringLiteral("Die Compiler-Werkzeuge fehlen")); },
                                 15000))
            << status->text().toStdString() << "\n" << modals().toStdString();
        desk.pause(1500); // a second box would show by now
        EXPECT_TRUE(answered) << modals().toStdString();
        EXPECT_EQ(int(desk.modalsSeen().size()), before + 1) << modals().toStdString();
        EXPECT_FALSE(Desk::textsOf(graph).contains(QStringLiteral(".map"))) << Desk::textsOf(graph).toStdString();
    } else {
        ADD_FAILURE() << "Kompilieren is not offered: " << Desk::textsOf(graph).toStdString();
    }
    if (HasFailure()) {
        main->grab().save(QStringLiteral("/tmp/eng_main.png"));
    }
}

} // namespace
