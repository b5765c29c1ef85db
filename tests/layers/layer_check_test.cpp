// Every #include "folder/…" of the source tree against the layer table.
#include "tests/layers/layer_table.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"

namespace {

using namespace kivlayers;

QString sourceDir() { return QStringLiteral(KIV_SOURCE_DIR); }

// The layer of a path relative to the source folder, -1 when no folder of the table holds it.
int layerOf(const QString& path)
{
    int layer = -1;
    qsizetype longest = -1;
    for (const FolderLayer& f : kFolders) {
        const QString prefix = QString::fromLatin1(f.prefix);
        if (path.startsWith(prefix) && prefix.size() > longest) {
            layer = f.layer;
            longest = prefix.size();
        }
    }
    if (layer > kFlasher && layer < kTop && path.section(QLatin1Char('/'), -1).startsWith(QLatin1String("frm_")))
        return kTop;
    return layer;
}

bool allowed(int from, int to)
{
    if (from == kTests)
        return true;
    if (to == kTests || to == kSim)
        return from == kSim && to == kSim;
    if (from == kSim)
        return to <= kFlasher;
    return to <= from;
}

struct Include {
    QString file;
    QString included;
};

std::vector<Include> allIncludes()
{
    std::vector<Include> out;
    const QString top = sourceDir();
    static const QRegularExpression rx(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_]+/[^\"]+)\""),
                                       QRegularExpression::MultilineOption);
    for (const FolderLayer& f : kFolders) {
        const QString folder = QString::fromLatin1(f.prefix);
        if (folder.count(QLatin1Char('/')) != 1)
            continue; // a subfolder rule: its files are met below its top folder
        QDirIterator it(top + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            const QString rel = path.mid(top.size() + 1);
            for (auto m = rx.globalMatch(text); m.hasNext();)
                out.push_back({rel, m.next().captured(1)});
        }
    }
    return out;
}

TEST(Layers, EveryIncludeIsAllowed)
{
    const std::vector<Include> includes = allIncludes();
    ASSERT_GT(includes.size(), 500u) << "source folder " << sourceDir().toStdString();
    QStringList faults;
    for (const Include& i : includes) {
        const int from = layerOf(i.file);
        const int to = layerOf(i.included);
        if (from < 0 || to < 0 || allowed(from, to))
            continue;
        faults << i.file + QStringLiteral(" includes ") + i.included;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The subsystem libraries link in layer order, each after the ones above it, without a
// group that the linker searches again and again.
TEST(Layers, TheLibrariesLinkWithoutARescanGroup)
{
    QFile file(sourceDir() + QStringLiteral("/CMakeLists.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("LINK_GROUP")));
    EXPECT_FALSE(text.contains(QStringLiteral("RESCAN")));
}

TEST(Layers, TableKnowsTheLayersOfTheShape)
{
    EXPECT_EQ(layerOf(QStringLiteral("windows/main/wiring.cpp")), kTop);
    EXPECT_EQ(layerOf(QStringLiteral("shell/settings/settings.cpp")), kShell);
    EXPECT_EQ(layerOf(QStringLiteral("windows/system/frm_system.cpp")), kTop);
    EXPECT_EQ(layerOf(QStringLiteral("flasher/s19/s19_line.cpp")), kFlasher);
    EXPECT_EQ(layerOf(QStringLiteral("records/werksdaten.h")), kShell);
    EXPECT_EQ(layerOf(QStringLiteral("moduletest/modtest_receiver.cpp")), kModuleTest);
    EXPECT_EQ(layerOf(QStringLiteral("graph/editors/iodef/io_def_upgrade.cpp")), kGraph);
    EXPECT_EQ(layerOf(QStringLiteral("windows/production/frm_produktion.cpp")), kTop);
    EXPECT_EQ(layerOf(QStringLiteral("factorydb/window/werksdaten_form.cpp")), kFactoryDb);
    EXPECT_FALSE(allowed(kCan, kFlasher));
    EXPECT_FALSE(allowed(kProjectDb, kCodegen));
    EXPECT_FALSE(allowed(kFactoryDb, kProduction));
    EXPECT_FALSE(allowed(kFlasher, kModuleTest));
    EXPECT_TRUE(allowed(kGraph, kCodegen));
    EXPECT_TRUE(allowed(kProduction, kFactoryDb));
    EXPECT_FALSE(allowed(kProduction, kSim));
    EXPECT_TRUE(allowed(kSim, kCan));
    EXPECT_TRUE(allowed(kTests, kSim));
}

} // namespace
