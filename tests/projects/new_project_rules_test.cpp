// The pure rules of the new-project dialog: the drawing-number filter, the name prefix, the
// checks of the free part of a name and the files a copy renames or removes.
#include "projects/newproject/project_name_rules.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiv::newproject;

namespace {

ProductList products()
{
    auto p = [](const char* name, std::vector<ZNR_TNR_DEF_STR> z) {
        return PRODUCT_STR{QStringLiteral("IO_DEF_%1.MDB").arg(name), QString::fromLatin1(name), std::move(z)};
    };
    return {p("A", {{"1.123.456.01", "T1", "a1", ""}, {"1.124.456.01", "T2", "a2", ""}, {"1.12.1.1", "", "a3", ""}}),
            p("B", {{"1.123.4567.ab", "T3", "b1", ""}, {"", "", "", ""}, {"1.999.1", "", "bad", ""}}),
            p("C", {{"1.555.100.AB", "", "c1", ""}})};
}

// An entry's text is the number, a tab and the description; the part before the first tab is
// enough to compare the selection.
QStringList texts(const ZnrFilterResult& r)
{
    QStringList out;
    for (const auto& e : r.entries)
        out << e.text.section(u'\t', 0, 0);
    return out;
}

} // namespace

// The length of each box decides how it matches. With 123 and 45 the second box is a prefix and
// finds both 456 and 4567; with 456 it must equal the whole part, so 4567 drops out. While the
// first box has fewer than three characters the others do not count, which is why 12, 999, x lists
// the same as 12 alone. 5555 finds nothing, since no part equals it.
TEST(NewProjectRules, FilterTakesPrefixesUpToTwoCharactersAndWholePartsFromThree)
{
    struct C { const char* b0; const char* b1; const char* b2; QStringList want; };
    const C cases[] = {
        {"", "", "", {"1.123.456.01", "1.124.456.01", "1.12.1.1", "1.123.4567.ab", "1.555.100.AB"}},
        {"1", "", "", {"1.123.456.01", "1.124.456.01", "1.12.1.1", "1.123.4567.ab"}},
        {"12", "999", "x", {"1.123.456.01", "1.124.456.01", "1.12.1.1", "1.123.4567.ab"}}, // boxes 1-2 ignored
        {"123", "", "", {"1.123.456.01", "1.123.4567.ab"}},
        {"12", "", "", {"1.123.456.01", "1.124.456.01", "1.12.1.1", "1.123.4567.ab"}},
        {"123", "45", "", {"1.123.456.01", "1.123.4567.ab"}},
        {"123", "456", "", {"1.123.456.01"}},       // three characters: the whole part
        {"123", "4567", "A", {"1.123.4567.ab"}},    // box 2 a prefix, any case
        {"123", "4567", "AB", {"1.123.4567.ab"}},
        {"123", "4567", "ABC", {}},
        {"555", "100", "ab", {"1.555.100.AB"}},
        {"55", "", "", {"1.555.100.AB"}},
        {"5555", "", "", {}},
    };
    const ProductList list = products();
    for (const C& c : cases) {
        SCOPED_TRACE(std::string(c.b0) + "." + c.b1 + "." + c.b2);
        const ZnrFilterResult r = filterDrawingNumbers(list, 3, c.b0, c.b1, c.b2);
        EXPECT_EQ(texts(r), c.want);
        // The empty row of product B is neither listed nor reported; the number with a missing
        // part is.
        EXPECT_EQ(r.faulty, QStringList{"1.999.1"}); // reported on every run, never listed
    }
}

TEST(NewProjectRules, EntriesCarryProductAndIndexAndTheDescription)
{
    const ZnrFilterResult r = filterDrawingNumbers(products(), 3, "123", "4567", "");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].text, "1.123.4567.ab\tb1");
    // The product's index sits in the low 16 bits and the number's index within that product above
    // them: product B is 1 and its first number 0, which gives 1.
    EXPECT_EQ(r.entries[0].data, 1 + 65536 * 0);
    const ZnrFilterResult c = filterDrawingNumbers(products(), 3, "12", "", "");
    EXPECT_EQ(c.entries[1].data, 0 + 65536 * 1);
    // only the counted products are searched
    EXPECT_TRUE(filterDrawingNumbers(products(), 2, "555", "", "").entries.empty());
}

// The ending goes if it is an underscore, one capital and at most one digit, with something before
// the underscore. Noxil_V2 becomes Noxil, while Noxil_V22 has a digit too many and _B would leave
// nothing.
TEST(NewProjectRules, BaseNameLosesOnlyACapitalOrCapitalDigitEnding)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Noxil_B", "Noxil"}, {"Noxil_V2", "Noxil"}, {"Noxil_b", "Noxil_b"}, {"Noxil_V22", "Noxil_V22"},
        {"AB", "AB"}, {"_B", "_B"}, {"X_B", "X"}, {"X_B2", "X"}, {"Noxil", "Noxil"}, {"", ""}, {"Noxil_2", "Noxil_2"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(productBaseName(in), out) << in;
}

// Names made of dots alone are refused, but dots beside other characters pass, as in ..a and v1.2.
TEST(NewProjectRules, FreePartsThatLeaveTheFolderOrAreNoFileNameAreRefused)
{
    const std::pair<const char*, bool> cases[] = {
        {"a b", false}, {"test", false}, {"v1.2", false}, {"..a", false},
        {"../x", true}, {"a/b", true}, {"a\\b", true}, {"..", true}, {".", true}, {"...", true},
        {"a:b", true}, {"a*", true}, {"a?", true}, {"a\"b", true}, {"a<b", true}, {"a>b", true}, {"a|b", true},
        {"a\tb", true}, {"a\x01", true},
    };
    for (const auto& [in, refused] : cases)
        EXPECT_EQ(freePartRefused(QString::fromLatin1(in)), refused) << in;
    // Each blank turns into its own underscore, so two blanks in a row give two.
    EXPECT_EQ(projectNameOf("Noxil_2_", "a b  c"), "Noxil_2_a_b__c");
}

TEST(NewProjectRules, BoxesComeFromTheNumberElseTheProductsFirstElseEmpty)
{
    const ProductList list = products();
    EXPECT_EQ(drawingNumberBoxes("1.7.8.9", &list[0]), (std::array<QString, 3>{"7", "8", "9"}));
    EXPECT_EQ(drawingNumberBoxes("1.7.8", &list[0]), (std::array<QString, 3>{"123", "456", "01"}));
    EXPECT_EQ(drawingNumberBoxes("", &list[2]), (std::array<QString, 3>{"555", "100", "AB"}));
    // A single empty row counts as no drawing number at all, so there is nothing to fall back on.
    PRODUCT_STR none{"IO_DEF_N.MDB", "N", {ZNR_TNR_DEF_STR{}}};
    EXPECT_EQ(drawingNumberBoxes("x", &none), (std::array<QString, 3>{}));
    EXPECT_FALSE(hasDrawingNumbers(none));
    EXPECT_TRUE(hasDrawingNumbers(list[0]));
}

// The file's stem must equal the project name, and .s must be followed by a digit, in either
// letter case; that keeps .sch and .sym out.
TEST(NewProjectRules, CopyRenamesAndFamilies)
{
    const std::pair<const char*, bool> outputs[] = {
        {"old.s19", true}, {"OLD.S19", true}, {"old.s1", true}, {"old.s2x", true}, {"old.s", false},
        {"old.sch", false}, {"old.sym", false}, {"older.s19", false}, {"new.s19", false},
    };
    for (const auto& [f, yes] : outputs)
        EXPECT_EQ(isBuildOutputOf("old", f), yes) << f;
    // Families 2 and 6 count as the same in both directions, so going from one to the other is no
    // change of family.
    EXPECT_FALSE(familyChangedFlag(2, 6));
    EXPECT_FALSE(familyChangedFlag(6, 2));
    EXPECT_TRUE(familyChangedFlag(2, 3));
    EXPECT_TRUE(familyChangedFlag(4, 5));
}

// The folder itself counts as inside. The comparison goes by whole path parts, so p2 is not inside
// p although the text begins alike, and an empty folder name contains nothing.
TEST(NewProjectRules, InsideFolderSeesThroughDotsAndMissingParts)
{
    const QString t = QDir::tempPath();
    EXPECT_TRUE(isInsideFolder(t + "/p/sub/x", t + "/p"));
    EXPECT_TRUE(isInsideFolder(t + "/p", t + "/p/"));
    EXPECT_TRUE(isInsideFolder(t + "/q/../p/x", t + "/p"));
    EXPECT_FALSE(isInsideFolder(t + "/p2/x", t + "/p"));
    EXPECT_FALSE(isInsideFolder(t + "/x", ""));
}
