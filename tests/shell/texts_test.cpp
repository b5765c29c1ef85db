// The text table: lookups by id in both languages, and a text for every id the program uses.
#include "shell/texts/lng.h"

#include "kiv_test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>
#include <vector>

using kiv::texts::textFor;

TEST(TextTable, EqualGermanTextsKeepTheirOwnEnglish)
{
    EXPECT_EQ(textFor(19, 1), "Die Datei ");
    EXPECT_EQ(textFor(19, 2), "The file ");
    EXPECT_EQ(textFor(973, 1), "Die Datei ");
    EXPECT_EQ(textFor(973, 2), "File ");
    EXPECT_EQ(textFor(17, 1), QString::fromUtf8("Öffnen der "));
    EXPECT_EQ(textFor(35, 2), " NO PRDUCTS IN \\DATA FOUND");
}

TEST(TextTable, IdsWithoutTextAreEmpty)
{
    for (int id : {16, 47, 146, 3132, -1, 0})
        for (int lng : {1, 2})
            EXPECT_TRUE(textFor(id, lng).isEmpty()) << id;
}

// Every text id the program looks up has a text in both languages. The ids are collected from
// the program's sources, so ids added later are covered too:
// - LNG_Get_Text(<number>) and LNG_Get_Text(<condition> ? <number> : <number>);
// - a function of the same file that hands an integer parameter to LNG_Get_Text, called with
//   a number in that place;
// - a struct whose field is looked up (LNG_Get_Text(x.field)), for each brace row of the same
//   file with as many items as the struct has fields and a number in the field's place.
namespace {

struct SourceFile {
    QString name;
    QString text;
};

std::vector<SourceFile> programSources()
{
    std::vector<SourceFile> files;
    const QDir root(QStringLiteral(KIV_SOURCE_DIR));
    for (const QString& top : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top == "tests" || top.startsWith("build") || top == "docs" || top == "tools" || top == "cmake")
            continue;
        QDirIterator it(root.filePath(top), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                files.push_back({root.relativeFilePath(f.fileName()), QString::fromUtf8(f.readAll())});
        }
    }
    return files;
}

// The items of a brace row split at top-level commas; quoted texts stay whole.
QStringList rowItems(const QString& row)
{
    static const QRegularExpression item(QStringLiteral(R"RX("(?:[^"\\]|\\.)*"|[^,]+)RX"));
    QStringList items;
    for (auto m = item.globalMatch(row); m.hasNext();) {
        const QString t = m.next().captured(0).trimmed();
        if (!t.isEmpty())
            items << t;
    }
    return items;
}

void collectIds(const SourceFile& f, std::map<int, QString>& ids)
{
    const QString& t = f.text;
    const auto add = [&](const QString& number, const QString& how) { ids.emplace(number.toInt(), f.name + " " + how); };
    static const QRegularExpression direct(QStringLiteral(R"(LNG_Get_Text\(\s*(?:int16_t\()?\s*(\d+)\s*\)?\s*\))"));
    for (auto m = direct.globalMatch(t); m.hasNext();)
        add(m.next().captured(1), "LNG_Get_Text");
    static const QRegularExpression choice(QStringLiteral(R"(LNG_Get_Text\([^()]*?\?\s*(\d+)\s*:\s*(\d+)\s*\))"));
    for (auto m = choice.globalMatch(t); m.hasNext();) {
        const auto c = m.next();
        add(c.captured(1), "LNG_Get_Text ?:");
        add(c.captured(2), "LNG_Get_Text ?:");
    }

    // Functions handing a parameter to LNG_Get_Text.
    static const QRegularExpression function(QStringLiteral(R"(\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\{)"));
    static const QRegularExpression intParam(QStringLiteral(R"(^(?:const\s+)?(?:int|int16_t|int32_t|short)\s+(\w+)$)"));
    for (auto m = function.globalMatch(t); m.hasNext();) {
        const auto fm = m.next();
        const QStringList params = fm.captured(2).split(u',', Qt::SkipEmptyParts);
        const QString body = t.mid(fm.capturedEnd(), 600);
        for (int i = 0; i < params.size(); ++i) {
            const auto pm = intParam.match(params[i].trimmed());
            if (!pm.hasMatch())
                continue;
            const QRegularExpression use(QStringLiteral(R"(LNG_Get_Text\(\s*(?:int16_t\()?\s*%1\s*\))").arg(pm.captured(1)));
            if (!use.match(body).hasMatch())
                continue;
            const QRegularExpression call(QStringLiteral(R"(\b%1\s*\(([^()]*)\))").arg(fm.captured(1)));
            for (auto c = call.globalMatch(t); c.hasNext();) {
                const QStringList args = c.next().captured(1).split(u',');
                if (i < args.size() && QRegularExpression(QStringLiteral(R"(^\d+$)")).match(args[i].trimmed()).hasMatch())
                    add(args[i].trimmed(), fm.captured(1) + "()");
            }
        }
    }

    // Tables of structs whose field is looked up.
    static const QRegularExpression fieldUse(QStringLiteral(R"(LNG_Get_Text\(\s*(?:int16_t\()?\s*\w+(?:\.|->)(\w+)\s*\)?\s*\))"));
    QSet<QString> used;
    for (auto m = fieldUse.globalMatch(t); m.hasNext();)
        used.insert(m.next().captured(1));
    if (used.isEmpty())
        return;
    static const QRegularExpression structDef(QStringLiteral(R"(struct\s+\w+\s*\{([^{}]*)\})"));
    static const QRegularExpression comment(QStringLiteral(R"(//[^\n]*)"));
    static const QRegularExpression lastWord(QStringLiteral(R"((\w+)\s*(?:=[^,]*)?$)"));
    static const QRegularExpression row(QStringLiteral(R"(\{([^{}]*)\})"));
    for (auto s = structDef.globalMatch(t); s.hasNext();) {
        QStringList fields;
        QString members = s.next().captured(1);
        members.remove(comment);
        for (const QString& decl : members.split(u';')) {
            if (decl.trimmed().isEmpty() || decl.contains(u'('))
                continue;
            for (const QString& part : decl.split(u','))
                fields << lastWord.match(part.trimmed()).captured(1);
        }
        for (int i = 0; i < fields.size(); ++i) {
            if (!used.contains(fields[i]))
                continue;
            for (auto r = row.globalMatch(t); r.hasNext();) {
                const QStringList items = rowItems(r.next().captured(1));
                // 0 in a table row stands for "no text".
                if (items.size() == fields.size() && QRegularExpression(QStringLiteral(R"(^[1-9]\d*$)")).match(items[i]).hasMatch())
                    add(items[i], "table field " + fields[i]);
            }
        }
    }
}

} // namespace

TEST(TextTable, EveryIdTheProgramLooksUpHasTextsInBothLanguages)
{
    std::map<int, QString> ids;
    for (const SourceFile& f : programSources())
        collectIds(f, ids);
    // Ids built at run time from a first id and an index.
    for (int page = 0; page <= 4; ++page) {
        ids.emplace(1311 + page, "graph/editors/iolist: tab page texts 1311 + page");
        ids.emplace(1276 + page, "graph/editors/iodef: tab page texts 1276 + page");
    }
    // The scan must see the lookups it is meant to check.
    for (int id : {19, 338, 436, 1643, 1644})
        EXPECT_TRUE(ids.count(id)) << "text " << id << " not found as a lookup in the sources";
    for (const auto& [id, where] : ids)
        for (int lng : {1, 2})
            EXPECT_FALSE(textFor(int16_t(id), lng).isEmpty())
                << "text " << id << (lng == 1 ? " (German)" : " (English)") << " is empty; looked up in " << where.toStdString();
}
