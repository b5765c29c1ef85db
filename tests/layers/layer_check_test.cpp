// The tree against the layer table: every #include "folder/…" of the source tree, the
// sources of each layer's library and the places of the widget classes.
#include "tests/layers/layer_table.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"

namespace {

using namespace kivlayers;

// Reads the source tree and the lists the build writes, and holds both against the table kFolders.
// layerOf() turns a path into a layer and allowed() judges a pair of layers; allIncludes() and
// classDeclarations() collect the facts from the text of the files by regular expressions. The
// tests gather all faults before they fail, so one run names every offending file. Several first
// demand a minimum of input, since a wrong source folder would otherwise pass with nothing to
// check. The rules themselves are also tried on small made-up input.
QString sourceDir() { return QStringLiteral(KIV_SOURCE_DIR); }

// The layer of a path relative to the source folder (its top folder), -1 when no folder of
// the table holds it.
int layerOf(const QString& path)
{
    // The slash is added back so that whole folder names are compared: can/adapters/x.h gives
    // "can/", while a folder canvas would give "canvas/" and not match it. A file directly in the
    // source folder matches nothing.
    const QString top = path.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
    for (const FolderLayer& f : kFolders)
        if (top == QLatin1String(f.prefix))
            return f.layer;
    return -1;
}

// Whether a file of layer from may include one of layer to. The special layers are settled first,
// because the number comparison at the end only fits the program's own layers.
bool allowed(int from, int to)
{
    if (from == kTests)
        return true;
    // Tests have returned above, so what remains is that only the simulation may include the
    // simulation, and nobody else the tests.
    if (to == kTests || to == kSim)
        return from == kSim && to == kSim;
    // The simulation sees the program only up to kFlasher. Without this line the comparison below
    // would decide by its number alone.
    if (from == kSim)
        return to <= kFlasher;
    // Layers are numbered from the bottom up: a file may include its own layer and those below.
    // The shell may include records, but records not the shell.
    return to <= from;
}

// A file that can't be opened reads as empty, so callers that need the file must check for that.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The .h, .cpp (and .qrc, .ui) files below a top folder, relative to the source folder.
QStringList filesBelow(const QString& folder, QStringList patterns = {QStringLiteral("*.h"), QStringLiteral("*.cpp")})
{
    QStringList out;
    const QString top = sourceDir();
    // Subfolders are included, so can/ also yields the files of can/windows/.
    QDirIterator it(top + QLatin1Char('/') + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(top.size() + 1);
    // The order in which a directory is listed isn't fixed; sorting keeps lists and messages the
    // same from run to run.
    out.sort();
    return out;
}

// One arrow of the include graph. Both paths are relative to the source folder, so layerOf() takes
// either.
struct Include {
    QString file;
    QString included;
};

std::vector<Include> allIncludes()
{
    std::vector<Include> out;
    // Only quoted paths with a folder count: <QFile> and "kiv_test_paths.h" are passed over. Just
    // blanks may stand before the #, so a line commented out with // doesn't match. The multiline
    // option lets ^ match at each line, not only at the start of the text.
    static const QRegularExpression rx(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_]+/[^\"]+)\""),
                                       QRegularExpression::MultilineOption);
    for (const FolderLayer& f : kFolders)
        for (const QString& rel : filesBelow(QString::fromLatin1(f.prefix))) {
            const QString text = readText(sourceDir() + QLatin1Char('/') + rel);
            for (auto m = rx.globalMatch(text); m.hasNext();)
                out.push_back({rel, m.next().captured(1)});
        }
    return out;
}

TEST(Layers, EveryIncludeIsAllowed)
{
    const std::vector<Include> includes = allIncludes();
    // With a wrong source folder there would be no includes and so no faults; the minimum keeps
    // the test from passing that way.
    ASSERT_GT(includes.size(), 500u) << "source folder " << sourceDir().toStdString();
    QStringList faults;
    for (const Include& i : includes) {
        const int from = layerOf(i.file);
        const int to = layerOf(i.included);
        // An included path whose folder isn't in the table has no layer to compare and is passed
        // over here.
        if (from < 0 || to < 0 || allowed(from, to))
            continue;
        faults << i.file + QStringLiteral(" includes ") + i.included;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Every folder of the tree that holds program code is a folder of the table.
TEST(Layers, EveryTopFolderWithCodeIsALayer)
{
    // Folders that may hold code without being a layer; build folders and hidden ones are left out
    // by their names below.
    const QSet<QString> outside = {QStringLiteral("cmake"), QStringLiteral("docs"), QStringLiteral("tools")};
    QStringList unknown;
    for (const QString& folder : QDir(sourceDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (outside.contains(folder) || folder.startsWith(QLatin1String("build")) || folder.startsWith(QLatin1Char('.')))
            continue;
        // layerOf() wants a path, so a made-up file name is added. A folder without any .h or .cpp
        // file needs no entry in the table.
        if (layerOf(folder + QStringLiteral("/x.h")) < 0 && !filesBelow(folder).isEmpty())
            unknown << folder;
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char(' ')).toStdString();
}

// Each top folder's sources are exactly its library's sources, as the build lists them
// (<build>/layers/<library>.sources). Left out of the libraries: the program entry points
// (*_main.cpp) and the CAN adapters' driver libraries, which are shared libraries of their own.
bool builtApart(const QString& rel)
{
    // The first part matches an entry point in any folder. The second covers the adapters'
    // drivers, in subfolders of can/adapters/ too, but only their .cpp files: the header of a
    // driver still belongs to the library.
    static const QRegularExpression rx(QStringLiteral("(_main\\.cpp$)|(^can/adapters/(.*_driver\\.cpp|driver_support\\.(h|cpp))$)"));
    return rx.match(rel).hasMatch();
}

TEST(Layers, EachTopFolderIsOneLibrary)
{
    const QString top = sourceDir() + QLatin1Char('/');
    for (const FolderLayer& f : kFolders) {
        // A folder without a library of its own has no list to compare with.
        if (!f.library)
            continue;
        const QString folder = QString::fromLatin1(f.prefix);
        const QString listFile = QStringLiteral(KIV_BUILD_DIR "/layers/") + QLatin1String(f.library) + QStringLiteral(".sources");
        const QString list = readText(listFile);
        // readText() gives the same for a missing and an empty list; either would make the
        // comparison below meaningless.
        ASSERT_FALSE(list.isEmpty()) << listFile.toStdString();
        QStringList inLibrary, elsewhere;
        for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // This must come before the check of the source folder: the build folder may lie
            // inside it, and generated files would then count as sources from elsewhere.
            if (line.startsWith(QStringLiteral(KIV_BUILD_DIR "/")))
                continue; // written by the build
            EXPECT_TRUE(line.startsWith(top)) << f.library << ": " << line.toStdString();
            // Cuts off the source folder, so the path has the same form as those from
            // filesBelow().
            const QString rel = line.mid(top.size());
            (rel.startsWith(folder) ? inLibrary : elsewhere) << rel;
        }
        inLibrary.sort();
        QStringList inFolder;
        for (const QString& rel : filesBelow(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qrc"), QStringLiteral("*.ui")}))
            if (!builtApart(rel))
                inFolder << rel;
        // The difference is taken both ways, so the message can tell a file the build lists but
        // the folder lacks from one that was never built in.
        QStringList onlyInLibrary, onlyInFolder;
        for (const QString& rel : inLibrary)
            if (!inFolder.contains(rel))
                onlyInLibrary << rel;
        for (const QString& rel : inFolder)
            if (!inLibrary.contains(rel))
                onlyInFolder << rel;
        EXPECT_TRUE(onlyInLibrary.isEmpty() && onlyInFolder.isEmpty())
            << f.library << ": not below its folder: " << onlyInLibrary.join(QLatin1Char(' ')).toStdString()
            << "; below its folder, not built into it: " << onlyInFolder.join(QLatin1Char(' ')).toStdString()
            << "\nThe build takes a folder's files as cmake last listed them: after adding, moving or"
               " removing a file, re-run cmake (cmake -S . -B build, or tools/setup.sh).";
        // A source from another folder is a fault of its own, even when the folder's files match.
        EXPECT_TRUE(elsewhere.isEmpty()) << f.library << " builds " << elsewhere.join(QLatin1Char(' ')).toStdString();
    }
}

// The libraries of the other layers that a library's files include (its own excluded), by
// the includes of the files built into it.
QStringList librariesIncludedBy(const FolderLayer& lib, const std::vector<Include>& includes)
{
    // A set, since many files include the same library but it is linked once.
    QSet<QString> out;
    for (const Include& inc : includes) {
        // Entry points and drivers are linked on their own, so what they include says nothing
        // about what this library needs.
        if (!inc.file.startsWith(QLatin1String(lib.prefix)) || builtApart(inc.file))
            continue;
        const QString top = inc.included.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
        // Leaving out the library's own layer keeps it from being listed as a user of itself.
        // Folders without a library add nothing.
        for (const FolderLayer& f : kFolders)
            if (top == QLatin1String(f.prefix) && f.library && f.layer != lib.layer)
                out.insert(QString::fromLatin1(f.library));
    }
    // A set has no fixed order; the caller compares with a sorted list.
    QStringList sorted(out.begin(), out.end());
    sorted.sort();
    return sorted;
}

// A library links the libraries whose headers its files include, and no others: an edit in
// a layer relinks only what uses it.
TEST(Layers, EachLibraryLinksWhatItIncludes)
{
    const std::vector<Include> includes = allIncludes();
    for (const FolderLayer& f : kFolders) {
        if (!f.library)
            continue;
        const QString listFile = QStringLiteral(KIV_BUILD_DIR "/layers/") + QLatin1String(f.library) + QStringLiteral(".links");
        QFile file(listFile);
        // Opened directly and not through readText(): an empty file is valid here, for a library
        // that links no other, but a missing one is not.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << listFile.toStdString();
        QStringList links = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        links.sort();
        // Equality catches both a library that is included but not linked and one that is linked
        // but no longer included.
        EXPECT_EQ(links, librariesIncludedBy(f, includes))
            << f.library << ": the libraries in USES of its kiv_library() are not those its files include";
    }
}

TEST(Layers, IncludedLibrariesComeFromTheFilesBuiltIn)
{
    const FolderLayer codegen{"codegen/", kCodegen, "kiv_codegen"};
    // Two of the five includes count: projectdb from a.cpp and shell from the header b.h. Left out
    // are codegen itself, the include of an entry point (tool_main.cpp) and the file of another
    // folder.
    const std::vector<Include> includes = {
        {QStringLiteral("codegen/a.cpp"), QStringLiteral("projectdb/x.h")},
        {QStringLiteral("codegen/a.cpp"), QStringLiteral("codegen/b.h")},
        {QStringLiteral("codegen/b.h"), QStringLiteral("shell/texts/lng.h")},
        {QStringLiteral("codegen/tool_main.cpp"), QStringLiteral("can/can_access.h")},
        {QStringLiteral("graph/g.cpp"), QStringLiteral("flasher/f.h")},
    };
    EXPECT_EQ(librariesIncludedBy(codegen, includes), (QStringList{"kiv_projectdb", "kiv_shell"}));
}

// A widget class is a class deriving from a Qt widget class or from one of ours.
QSet<QString> qtWidgetClasses()
{
    // Bare class names, in the form classDeclarations() gives the bases. Models such as
    // QAbstractTableModel are no widgets and don't belong here.
    return QSet<QString>{
        "QWidget", "QDialog", "QMainWindow", "QFrame", "QLabel", "QLineEdit", "QComboBox", "QFontComboBox",
        "QPushButton", "QAbstractButton", "QCheckBox", "QRadioButton", "QToolButton", "QCommandLinkButton",
        "QGroupBox", "QTextEdit", "QPlainTextEdit", "QTextBrowser", "QListWidget", "QTreeWidget", "QTableWidget",
        "QListView", "QTreeView", "QTableView", "QColumnView", "QUndoView", "QHeaderView", "QAbstractItemView",
        "QAbstractScrollArea", "QScrollArea", "QAbstractSpinBox", "QSpinBox", "QDoubleSpinBox", "QDateTimeEdit",
        "QDateEdit", "QTimeEdit", "QMdiArea", "QMdiSubWindow", "QMenu", "QMenuBar", "QToolBar", "QStatusBar",
        "QTabWidget", "QTabBar", "QStackedWidget", "QSplitter", "QProgressBar", "QAbstractSlider", "QSlider",
        "QScrollBar", "QDial", "QLCDNumber", "QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog",
        "QColorDialog", "QFontDialog", "QErrorMessage", "QWizard", "QWizardPage", "QDockWidget",
        "QCalendarWidget", "QGraphicsView", "QOpenGLWidget", "QKeySequenceEdit", "QRubberBand", "QSizeGrip",
        "QSplashScreen", "QToolBox", "QDialogButtonBox", "QFocusFrame"};
}

// The bases are kept without access words, template arguments and namespaces, so they can be
// looked up by name alone.
struct ClassDecl {
    QString file;
    QString name;
    QStringList bases;
};

std::vector<ClassDecl> classDeclarations(const QString& text, const QString& file)
{
    // Finds classes that have a base list; one without bases can't be a widget. A word in capitals
    // before the name is skipped as a macro, and final after it is allowed. The colon must not be
    // part of a "::", and the list runs to the opening brace.
    static const QRegularExpression rx(QStringLiteral("\\b(?:class|struct)\\s+(?:[A-Z_][A-Z0-9_]*\\s+)?(\\w+)\\s*(?:final\\s*)?:(?!:)\\s*([^{;]+)\\{"));
    static const QRegularExpression access(QStringLiteral("\\b(public|protected|private|virtual)\\b"));
    std::vector<ClassDecl> out;
    for (auto m = rx.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        ClassDecl d{file, match.captured(1), {}};
        for (QString base : match.captured(2).split(QLatin1Char(','))) {
            // The template arguments are cut before the namespace: Holder<kiv::Row> must become
            // Holder, whereas cutting at the last "::" first would leave "Row>".
            base = base.remove(access).section(QLatin1Char('<'), 0, 0).trimmed();
            d.bases << base.section(QStringLiteral("::"), -1);
        }
        out.push_back(d);
    }
    return out;
}

QStringList widgetClassesOutside(const std::vector<ClassDecl>& decls, const QStringList& allowedFolders)
{
    QSet<QString> widgets = qtWidgetClasses();
    // Repeated until a pass adds nothing, because a class may be listed before its base. Grown :
    // Base : QDialog is found in whatever order the files were read. The loop ends, as each
    // further pass needs at least one new name.
    for (bool grew = true; grew;) {
        grew = false;
        for (const ClassDecl& d : decls)
            if (!widgets.contains(d.name))
                for (const QString& b : d.bases)
                    if (widgets.contains(b)) {
                        widgets.insert(d.name);
                        grew = true;
                        // One widget base is enough, so the remaining bases needn't be looked at.
                        break;
                    }
    }
    QStringList out;
    for (const ClassDecl& d : decls) {
        // Only classes of the program are reported, not a declaration that bears the name of a Qt
        // widget.
        if (!widgets.contains(d.name) || qtWidgetClasses().contains(d.name))
            continue;
        // Compared by the start of the path, so subfolders of an allowed folder are allowed as
        // well.
        bool inside = false;
        for (const QString& a : allowedFolders)
            inside = inside || d.file.startsWith(a);
        if (!inside)
            out << d.file + QStringLiteral(": ") + d.name;
    }
    return out;
}

// Widgets are allowed in two folders of can/ and one of shell/, not in the rest of these layers.
const QStringList kWidgetFolders = {QStringLiteral("windows/"), QStringLiteral("can/windows/"),
                                    QStringLiteral("can/calculator/"), QStringLiteral("shell/dialogs/")};

TEST(Layers, NoWidgetClassOutsideTheWindowFolders)
{
    // All declarations are gathered before the rule is applied, since a class and its widget base
    // may lie in different folders.
    std::vector<ClassDecl> decls;
    for (const FolderLayer& f : kFolders) {
        // Tests and the simulation may have widgets of their own.
        if (f.layer == kTests || f.layer == kSim)
            continue;
        for (const QString& rel : filesBelow(QString::fromLatin1(f.prefix))) {
            const auto found = classDeclarations(readText(sourceDir() + QLatin1Char('/') + rel), rel);
            decls.insert(decls.end(), found.begin(), found.end());
        }
    }
    ASSERT_GT(decls.size(), 50u);
    const QStringList outside = widgetClassesOutside(decls, kWidgetFolders);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char('\n')).toStdString();
}

// The widget rule finds a widget class through Qt's classes and through ours.
TEST(Layers, WidgetRuleFindsDerivedWidgets)
{
    std::vector<ClassDecl> decls;
    const auto add = [&](const char* text, const char* file) {
        const auto found = classDeclarations(QString::fromLatin1(text), QString::fromLatin1(file));
        decls.insert(decls.end(), found.begin(), found.end());
    };
    add("class frmA : public QWidget {\n Q_OBJECT\n};", "windows/a/frm_a.h");
    // The widget is only the second base, so looking at the first alone would miss it.
    add("class Base final : public QObject, public QDialog {};", "production/base.h");
    // Reached only through Base and with a namespace before the name; this needs both the repeated
    // passes and the cut at "::".
    add("class Grown : public kiv::Base {};", "factorydb/grown.h");
    add("struct Plain : public QObject {};\nclass Model : public QAbstractTableModel {};", "graph/plain.h");
    add("class Chooser : public QComboBox {};", "can/windows/chooser.h");
    const QStringList outside = widgetClassesOutside(decls, kWidgetFolders);
    // The faults come in the order in which the classes were added. frmA and Chooser are widgets
    // in allowed folders, Plain and Model are no widgets.
    EXPECT_EQ(outside, (QStringList{"production/base.h: Base", "factorydb/grown.h: Grown"}));
}

TEST(Layers, TableKnowsTheLayersOfTheShape)
{
    EXPECT_EQ(layerOf(QStringLiteral("windows/main/wiring.cpp")), kWindows);
    EXPECT_EQ(layerOf(QStringLiteral("windows/system/frm_system.cpp")), kWindows);
    EXPECT_EQ(layerOf(QStringLiteral("shell/settings/settings.cpp")), kShell);
    EXPECT_EQ(layerOf(QStringLiteral("records/werksdaten.h")), kRecords);
    EXPECT_EQ(layerOf(QStringLiteral("flasher/s19/s19_line.cpp")), kFlasher);
    EXPECT_EQ(layerOf(QStringLiteral("moduletest/modtest_receiver.cpp")), kModuleTest);
    EXPECT_EQ(layerOf(QStringLiteral("graph/editors/iodef/io_def_upgrade.cpp")), kGraph);
    EXPECT_EQ(layerOf(QStringLiteral("factorydb/controller/factory_data_form.cpp")), kFactoryDb);
    EXPECT_EQ(layerOf(QStringLiteral("docs/architecture.md")), -1);
    // The refused pairs among the program's layers each point upwards; turned round, as with shell
    // and records, they are allowed.
    EXPECT_FALSE(allowed(kCan, kFlasher));
    EXPECT_FALSE(allowed(kRecords, kShell));
    EXPECT_TRUE(allowed(kShell, kRecords));
    EXPECT_FALSE(allowed(kProjectDb, kCodegen));
    EXPECT_FALSE(allowed(kFactoryDb, kProduction));
    EXPECT_FALSE(allowed(kFlasher, kModuleTest));
    EXPECT_FALSE(allowed(kProduction, kWindows));
    EXPECT_TRUE(allowed(kGraph, kCodegen));
    EXPECT_TRUE(allowed(kWindows, kProduction));
    // The last three pairs are settled by the special rules of allowed() and not by comparing
    // layer numbers.
    EXPECT_FALSE(allowed(kProduction, kSim));
    EXPECT_TRUE(allowed(kSim, kCan));
    EXPECT_TRUE(allowed(kTests, kSim));
}

// The subsystem libraries link in layer order, each after the ones above it, without a
// group that the linker searches again and again.
TEST(Layers, TheLibrariesLinkWithoutARescanGroup)
{
    const QString text = readText(sourceDir() + QStringLiteral("/CMakeLists.txt"));
    // An unread file would contain neither word and pass both checks below.
    ASSERT_FALSE(text.isEmpty());
    // The whole text is searched, so either word fails the test even in a CMake comment.
    EXPECT_FALSE(text.contains(QStringLiteral("LINK_GROUP")));
    EXPECT_FALSE(text.contains(QStringLiteral("RESCAN")));
}

} // namespace
