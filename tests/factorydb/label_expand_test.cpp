// The label expansion on in-memory label tables: the bracket language, the value step and
// the format patterns (German marks and names pinned).
#include "factorydb/operators/label_def.h"
#include "factorydb/operators/var_format.h"

#include <gtest/gtest.h>

namespace op = kiv::factorydb::operators;

namespace {

// Pins the label expansion and the value formatting to exact results, status codes and German
// messages. Tables supplies formats, values and a context; expandText rewrites a string in place
// and reports through a status and an error text, while expandLines builds complete output lines
// from the same kind of context. A second group hands pairs of value and pattern straight to
// varFormat. Both groups run under the German locale, so decimal commas, grouping dots and month
// names belong to the expected results.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// A format key is the decimal part of a Kenner: (KN12.1) takes the value 42 of entry 12 and the
// pattern stored under 0.1. Entry 14 has no value and entry 17 is not numeric, which the failure
// cases depend on.
struct Tables {
    op::LabelSnapshot snap;
    std::vector<LABEL_KENNER_STR> vars;
    Tables()
    {
        snap.formats = {{0.1, "0"}, {0.2, "0.00"}, {0.3, "HEX"}, {0.4, "#"}};
        vars = {{12, "KIV_TNR", "42"}, {13, "KIV_ANR", "7"}, {14, "KIV_IDNrn", ""}, {15, "KIV_X", "2.5"},
                {16, "KIV_Y", "255"}, {17, "KIV_Z", "abc"}};
    }
    // "5" is the label type that appears in the error messages, and "B" is the part that the
    // reference lists of a line are matched against.
    op::LabelContext context(bool check = false) const { return {snap, vars, "5", "B", check, kGerman}; }
};

struct BracketCase {
    const char* text;
    int16_t status;
    const char* result;  // the text afterwards (status 0)
    // Compared as a prefix, so a case may leave out the tail of a message; an empty string demands
    // that no error text was set.
    const char* error;   // the start of the error text ("" when none)
};
void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.text; }

class Brackets : public ::testing::TestWithParam<BracketCase> {};

TEST_P(Brackets, Expand)
{
    Tables t;
    QString s = QString::fromLatin1(GetParam().text);
    QString err;
    EXPECT_EQ(op::expandText(t.context(), s, "-3", err), GetParam().status) << err.toStdString();
    if (GetParam().status == 0) {
        EXPECT_EQ(s, QString::fromUtf8(GetParam().result));
    }
    const QString expected = QString::fromUtf8(GetParam().error);
    if (expected.isEmpty())
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    else
        EXPECT_TRUE(err.startsWith(expected)) << err.toStdString();
}

// A width cuts as well as pads: *8 fills 42 on the left, /8 on the right, and *1 keeps only the
// last digit. The fill follows the pattern, "0" giving zeros and "#" giving ###42. An inner result
// is used as a value and not looked up again, since 42 is no entry in the table. An open bracket
// without its partner stays as text, a lone closing one fails. A width of 40000 does not fit 16
// bits. 2.5 in hex gives 2, so the dot is read as a decimal point despite the German locale.
INSTANTIATE_TEST_SUITE_P(
    Table, Brackets,
    ::testing::Values(
        BracketCase{"(KN12.1*8)", 0, "00000042", ""}, BracketCase{"(KN12.1/8)", 0, "42000000", ""},
        BracketCase{"(KN12.1*1)", 0, "2", ""}, BracketCase{"(KN(KN12).2)", 0, "42,00", ""},
        BracketCase{"(KN(KN12.1).2)", 0, "42,00", ""}, BracketCase{"(abc)", 0, "abc", ""},
        BracketCase{"x (KN12) y (KN12.1)", 0, "x 42 y 42", ""}, BracketCase{"abc(", 0, "abc(", ""},
        BracketCase{"(KN12.4*5)", 0, "###42", ""}, BracketCase{"(KN13)", 0, "7", ""},
        BracketCase{"((KN12)(KN13))", 5, "",
                    "Beim Label Kenner -3 des Labeltyps 5 stimmt der verschachtelte Kennerstring mit Klammerauf-zu nicht ganz: "
                    "((KN12)(KN13))"},
        BracketCase{"(KN012)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 enthält der Kenner-Text ungültige Zeichen: (KN012)"},
        BracketCase{"(KN12a)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 enthält der Kenner-Text ungültige Zeichen: "},
        BracketCase{"(KN)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 enthält der Kenner-Text ungültige Zeichen: "},
        BracketCase{"(KN12.10)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 enthält der Kenner-Text ungültige Zeichen: "},
        BracketCase{"(KN12*)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 ist der Multiplikator nicht numerisch: (KN12*)"},
        BracketCase{"(KN12*x)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 ist der Multiplikator nicht numerisch: "},
        BracketCase{"(KN12.1*40000)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 ist der Multiplikator nicht numerisch: "},
        BracketCase{"(KN12.1*-1)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 ist der Multiplikator nicht numerisch: "},
        BracketCase{"(KN1000000000000)", 3, "", "Der Kenner 1000000000000 wurde nicht gefunden!"},
        BracketCase{"(KN99)", 3, "", "Der Kenner 99 wurde nicht gefunden!"},
        BracketCase{"(KN14)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 sind keine Daten für den Kenner 14 vorhanden!"},
        BracketCase{"(KN12.9)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 wurde der Formatstring 0.9 nicht gefunden!"},
        BracketCase{"(KN15.3)", 0, "2", ""}, BracketCase{"(KN16.3)", 0, "FF", ""},
        BracketCase{"(KN17.3)", 3, "",
                    "Beim Label Kenner -3 des Labeltyps 5 kann der Wert abc nicht in eine Hex-Zahl gewandelt werden, da es "
                    "keine gültige Zahl ist!"},
        BracketCase{"abc)", 3, "", "Beim Label Kenner -3 des Labeltyps 5 stimmt der Kennerstring mit Klammerauf-zu nicht ganz: abc)"}));

// Check mode forgives only what depends on the data: an empty value or an absent format yields an
// empty text with status 0. An unknown Kenner and a malformed one still return 3.
TEST(LabelExpansion, CheckModeAcceptsMissingValuesAndFormats)
{
    Tables t;
    QString err;
    for (const char* text : {"(KN14)", "(KN12.9)"}) {
        QString s = QString::fromLatin1(text);
        EXPECT_EQ(op::expandText(t.context(true), s, "-3", err), 0) << text;
        EXPECT_EQ(s, "");
    }
    QString s = "(KN99)";
    EXPECT_EQ(op::expandText(t.context(true), s, "-3", err), 3);
    s = "(KN12a)";
    EXPECT_EQ(op::expandText(t.context(true), s, "-3", err), 3);
}

// Fifty levels must collapse to the one value 42, each level passing the inner result on. The
// second text holds 2500 separate brackets, 10000 characters, which are all replaced within one
// call.
TEST(LabelExpansion, DeepNestingAndLongTextsNeedNoRecursion)
{
    Tables t;
    QString nested;
    for (int i = 0; i < 50; ++i)
        nested += "(KN";
    nested += "12";
    for (int i = 0; i < 50; ++i)
        nested += ")";
    QString err;
    EXPECT_EQ(op::expandText(t.context(), nested, "-3", err), 0) << err.toStdString();
    EXPECT_EQ(nested, "42");
    QString plain = QString("(ab)").repeated(2500);
    EXPECT_EQ(op::expandText(t.context(), plain, "-3", err), 0);
    EXPECT_EQ(plain, QString("ab").repeated(2500));
}

// Each number has one accepted spelling, so leading zeros, trailing decimal zeros, a plus sign,
// exponents and -0 are refused. This is why (KN12.10) fails above instead of being read as 12.1.
TEST(LabelExpansion, CanonicalNumbers)
{
    for (const char* ok : {"0", "12", "-3", "12.1", "0.25", "1000000000000"})
        EXPECT_TRUE(op::canonicalNumber(ok)) << ok;
    for (const char* bad : {"", "012", "12.", "12.10", "+1", " 1", "1e3", "-0", "1,5", "12a", "-"})
        EXPECT_FALSE(op::canonicalNumber(bad)) << bad;
}

TEST(LabelExpansion, LinesChooseTheirTextAndStopAtTheFirstFailure)
{
    Tables t;
    t.snap.lines = {{"^XA", ""}, {"^FD", "12"}, {"^FE", "12.1"}, {"^FT", "-3"}, {"^FU", "-4"}, {"^FV", "12"}};
    // For -3 the general entry with the empty list comes first, yet "A;B" wins because it names
    // part B. For -4 there is only an entry for X and no general one to fall back on.
    t.snap.refs = {{-3, "", "(KN13)"}, {-3, "A;B", "(KN12)b"}, {-3, "A; C", "(KN12)c"}, {-3, "", "second"},
                   {-4, "X", "x"}};
    std::vector<QString> lines;
    QString err;
    EXPECT_EQ(op::expandLines(t.context(), lines, err), 3);
    // The failing line keeps its prefix without a line end, and the line after it stays empty
    // because work stops there. The vector still has one element per input line. A line without a
    // number yields just its prefix.
    EXPECT_EQ(lines, (std::vector<QString>{"^XA\r\n", "^FD42\r\n", "^FE42\r\n", "^FT42b\r\n", "^FU", ""}));
    EXPECT_EQ(err, "Label Kenner -4 des Labeltyps 5 konnte nicht gefunden werden oder es gibt kein allgemeines Label "
                   "dafür (zuletzt TNRn=X)!");
}

// The stored key differs from 0.1 by 1e-10, so comparing doubles for equality would miss it.
// Rounded to four decimals both are 0.1000 and the pattern 000 gives 042.
TEST(LabelExpansion, FormatKeyIsComparedOnFourDecimals)
{
    Tables t;
    t.snap.formats = {{0.1000000001, "000"}};
    QString s = "(KN12.1)";
    QString err;
    EXPECT_EQ(op::expandText(t.context(), s, "-3", err), 0) << err.toStdString();
    EXPECT_EQ(s, "042");
}

struct FormatCase {
    const char* value;
    const char* pattern;
    const char* result;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.value << " | " << c.pattern; }

class VarFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VarFormat, Pattern)
{
    EXPECT_EQ(op::varFormat(QString::fromUtf8(GetParam().value), QString::fromUtf8(GetParam().pattern), kGerman),
              QString::fromUtf8(GetParam().result));
}

// Halves round away from zero, so 2,5 gives 3 and -2,5 gives -3. Sections after a semicolon serve
// negative numbers and zero, and a trailing comma divides by 1000. In text patterns @ pads with
// blanks, & pads with nothing and ! fills from the left. The letters mm mean minutes after hh but
// months in a date.
INSTANTIATE_TEST_SUITE_P(
    Table, VarFormat,
    ::testing::Values(
        // numbers
        FormatCase{"42", "00000", "00042"}, FormatCase{"1234,5", "#,##0.00", "1.234,50"},
        FormatCase{"1234567", "#,##0", "1.234.567"}, FormatCase{"0,5", "#.##", ",5"}, FormatCase{"0,5", "0.00%", "50,00%"},
        FormatCase{"2,5", "0", "3"}, FormatCase{"-2,5", "0", "-3"}, FormatCase{"-3", "0;(0)", "(3)"},
        FormatCase{"0", "0;(0);\"null\"", "null"}, FormatCase{"5", "\"Nr. \"0", "Nr. 5"}, FormatCase{"1500000", "0,", "1500"},
        FormatCase{"3,14159", "0.000", "3,142"}, FormatCase{"7", "#", "7"}, FormatCase{"0", "#", ""},
        // text
        FormatCase{"abc", ">", "ABC"}, FormatCase{"ABC", "<", "abc"}, FormatCase{"ab", "@@@@", "  ab"},
        FormatCase{"ab", "!@@@@", "ab  "}, FormatCase{"ab", "&&&&", "ab"}, FormatCase{"abcdef", "@@@", "abcdef"},
        FormatCase{"12345", "@@-@@@", "12-345"}, FormatCase{"abc", ">@@@@", " ABC"},
        // dates and times
        FormatCase{"09.03.2026 14:05:06", "dd.mm.yyyy", "09.03.2026"}, FormatCase{"09.03.2026 14:05:06", "d/m/yy", "9.3.26"},
        FormatCase{"09.03.2026 14:05:06", "hh:nn:ss", "14:05:06"}, FormatCase{"09.03.2026 14:05:06", "hh:mm", "14:05"},
        FormatCase{"09.03.2026 14:05:06", "mmmm yyyy", "März 2026"}, FormatCase{"09.03.2026 14:05:06", "dddd", "Montag"},
        FormatCase{"09.03.2026 14:05:06", "h AM/PM", "2 PM"}, FormatCase{"09.03.2026 04:05:06", "h:nn am/pm", "4:05 am"},
        FormatCase{"09.03.2026", "yyyy-mm-dd", "2026-03-09"}, FormatCase{"09.03.2026", "q", "1"}));

} // namespace

// The number pattern must not turn an empty value into 00000, and text that is no number comes
// back unchanged.
TEST(VarFormatText, EmptyAndNonNumericValuesUnderNumberPatterns)
{
    EXPECT_EQ(op::varFormat("", "00000", kGerman), "");
    EXPECT_EQ(op::varFormat("abc", "00000", kGerman), "abc");
}
