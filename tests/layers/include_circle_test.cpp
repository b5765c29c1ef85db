// No include circles among the program's files. A header and its source are one node; a
// source without a header of its own (frm_x_part.cpp beside frm_x.h) is part of that node.
// An arrow is an #include "folder/…" from one node to another, and a circle is a set of
// nodes that all reach each other along the arrows.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"
#include "tests/layers/layer_table.h"

#include <algorithm>
#include <functional>

namespace {

// The folders checked, relative to the source folder: every layer of the program.
QStringList checkedFolders()
{
    QStringList folders;
    for (const kivlayers::FolderLayer& f : kivlayers::kFolders)
        if (f.layer < kivlayers::kSim)
            folders << QString::fromLatin1(f.prefix);
    return folders;
}

// File (relative to the source folder) → text.
using Tree = QMap<QString, QString>;

QString folderOf(const QString& file) { return file.section(QLatin1Char('/'), 0, -2); }
QString withoutExtension(const QString& file) { return file.section(QLatin1Char('.'), 0, -2); }

// The node of a file: its path without the extension. A source without a header of its own
// belongs to the longest header beside it whose name and "_" begin the source's name.
QString nodeOf(const QString& file, const Tree& tree)
{
    const QString base = withoutExtension(file);
    if (!file.endsWith(QLatin1String(".cpp")) || tree.contains(base + QStringLiteral(".h")))
        return base;
    QString best;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const QString header = it.key();
        if (!header.endsWith(QLatin1String(".h")) || folderOf(header) != folderOf(file))
            continue;
        const QString node = withoutExtension(header);
        if (base.startsWith(node + QLatin1Char('_')) && node.size() > best.size())
            best = node;
    }
    return best.isEmpty() ? base : best;
}

// The circles of a tree, each as its nodes sorted, the circles sorted by their first node.
QList<QStringList> includeCircles(const Tree& tree)
{
    static const QRegularExpression rx(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_]+/[^\"]+)\""),
                                       QRegularExpression::MultilineOption);
    QMap<QString, QSet<QString>> arrows;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const QString from = nodeOf(it.key(), tree);
        QSet<QString>& to = arrows[from];
        for (auto m = rx.globalMatch(it.value()); m.hasNext();) {
            const QString included = m.next().captured(1);
            if (!tree.contains(included))
                continue;
            const QString node = nodeOf(included, tree);
            if (node != from)
                to.insert(node);
        }
    }

    // Tarjan's strongly connected components.
    QMap<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> circles;
    int next = 0;
    std::function<void(const QString&)> visit = [&](const QString& v) {
        index[v] = low[v] = next++;
        stack << v;
        onStack.insert(v);
        for (const QString& w : arrows.value(v)) {
            if (!index.contains(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v])
            return;
        QStringList component;
        QString w;
        do {
            w = stack.takeLast();
            onStack.remove(w);
            component << w;
        } while (w != v);
        if (component.size() > 1) {
            component.sort();
            circles << component;
        }
    };
    for (auto it = arrows.begin(); it != arrows.end(); ++it)
        if (!index.contains(it.key()))
            visit(it.key());
    std::sort(circles.begin(), circles.end(), [](const QStringList& a, const QStringList& b) { return a.first() < b.first(); });
    return circles;
}

Tree treeBelow(const QStringList& folders)
{
    const QString top = QStringLiteral(KIV_SOURCE_DIR);
    Tree tree;
    for (const QString& folder : folders) {
        QDirIterator it(top + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                tree.insert(path.mid(top.size() + 1), QString::fromUtf8(file.readAll()));
        }
    }
    return tree;
}

QString describe(const QList<QStringList>& circles)
{
    QStringList lines;
    for (const QStringList& c : circles)
        lines << c.join(QStringLiteral(" <-> "));
    return lines.join(QLatin1Char('\n'));
}

TEST(IncludeCircles, NoneInTheProgram)
{
    const Tree tree = treeBelow(checkedFolders());
    ASSERT_GT(tree.size(), 500) << KIV_SOURCE_DIR;
    const QList<QStringList> circles = includeCircles(tree);
    EXPECT_TRUE(circles.isEmpty()) << describe(circles).toStdString();
}

struct CircleCase {
    const char* name;
    Tree tree;
    QString expected;   // the circles as describe() writes them
};

TEST(IncludeCircles, FinderCases)
{
    const QString a = QStringLiteral("#include \"w/a.h\"\n");
    const QString b = QStringLiteral("#include \"w/b.h\"\n");
    const QString c = QStringLiteral("#include \"w/c.h\"\n");
    const std::vector<CircleCase> cases = {
        {"two headers", {{"w/a.h", b}, {"w/b.h", a}}, "w/a <-> w/b"},
        {"through the sources", {{"w/a.h", ""}, {"w/a.cpp", a + b}, {"w/b.h", ""}, {"w/b.cpp", b + a}}, "w/a <-> w/b"},
        {"header and the other's source", {{"w/a.h", b}, {"w/b.h", ""}, {"w/b.cpp", b + a}}, "w/a <-> w/b"},
        {"a chain", {{"w/a.h", b}, {"w/b.h", c}, {"w/c.h", ""}, {"w/c.cpp", c}}, ""},
        {"three", {{"w/a.h", ""}, {"w/a.cpp", b}, {"w/b.h", c}, {"w/c.h", ""}, {"w/c.cpp", a}}, "w/a <-> w/b <-> w/c"},
        {"a part of a window",
         {{"w/a.h", ""}, {"w/a.cpp", a + b}, {"w/a_part.cpp", a + c}, {"w/c.h", ""}, {"w/c.cpp", a}},
         "w/a <-> w/c"},
        {"the longest header owns the part",
         {{"w/a.h", ""}, {"w/a_b.h", ""}, {"w/a_b_part.cpp", a}, {"w/a.cpp", "#include \"w/a_b.h\"\n"}},
         "w/a <-> w/a_b"},
        {"a source of its own name is no part", {{"w/a.h", ""}, {"w/ab.cpp", a}, {"w/a.cpp", ""}}, ""},
        {"a header of the folder above owns no part", {{"w/a.h", ""}, {"w/a_x/part.cpp", b}, {"w/b.h", a}}, ""},
        {"outside the tree and commented out",
         {{"w/a.h", "#include \"shell/x.h\"\n// #include \"w/b.h\"\n"}, {"w/b.h", a}}, ""},
        {"two apart",
         {{"w/a.h", b}, {"w/b.h", a}, {"w/c.h", "#include \"w/d.h\"\n"}, {"w/d.h", c}},
         "w/a <-> w/b\nw/c <-> w/d"},
    };
    for (const CircleCase& k : cases)
        EXPECT_EQ(describe(includeCircles(k.tree)).toStdString(), k.expected.toStdString()) << k.name;
}

} // namespace
