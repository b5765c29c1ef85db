// Code page tables checked byte by byte against the C library's iconv.
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace kiv::codepage;

namespace {

// One byte decoded by iconv; an empty string when iconv has no character for it.
QString iconvDecode(const char* codepage, unsigned char b)
{
    iconv_t cd = iconv_open("UTF-16LE", codepage);
    // The text is not empty, so a missing converter fails the comparison and does not pass for an
    // undefined byte.
    if (cd == iconv_t(-1))
        return QStringLiteral("<no iconv>");
    char in[1] = {char(b)};
    char16_t out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof(out);
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    // ol holds the bytes left over: one character leaves 6 of 8, and (8 - 6) / 2 is one code unit.
    return QString::fromUtf16(out, (sizeof(out) - ol) / 2);
}

QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

TEST(Codepage, Cp1252MatchesIconvForEveryDefinedByte)
{
    const QString text = fromCp1252(allBytes());
    // Must stop the test on a mismatch, since the loop indexes text by byte value.
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        const QString ref = iconvDecode("CP1252", static_cast<unsigned char>(b));
        // A byte without a character keeps its own number as code point, for example 0x81 becomes
        // U+0081. The round trip below depends on this, as a question mark could not be turned
        // back.
        if (ref.isEmpty())
            EXPECT_EQ(text[b].unicode(), b) << "undefined byte " << b;
        else
            EXPECT_EQ(QString(text[b]), ref) << "byte " << b;
    }
}

TEST(Codepage, Cp850MatchesIconvForEveryByte)
{
    const QString text = fromCp850(allBytes());
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(QString(text[b]), iconvDecode("CP850", static_cast<unsigned char>(b))) << "byte " << b;
}

TEST(Codepage, EveryByteRoundTrips)
{
    EXPECT_EQ(toCp1252(fromCp1252(allBytes())), allBytes());
    EXPECT_EQ(toCp850(fromCp850(allBytes())), allBytes());
}

TEST(Codepage, CharactersOutsideBecomeQuestionMark)
{
    struct Case { QString text; QByteArray cp1252; QByteArray cp850; };
    // The literals are split after a hex escape because a following e or b would be read as
    // another hex digit. The emoji is a surrogate pair and must give one question mark, not two.
    const Case cases[] = {
        {QStringLiteral("Größe €"), QByteArray("Gr\xF6\xDF" "e \x80"), QByteArray("Gr\x94\xE1" "e ?")},
        {QStringLiteral("Ω"), "?", "?"},
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b", "a?b"},   // one character, two code units
        {QStringLiteral("╔═╗"), "???", "\xC9\xCD\xBB"},
        {QString(), QByteArray(), QByteArray()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toCp1252(c.text), c.cp1252) << c.text.toStdString();
        EXPECT_EQ(toCp850(c.text), c.cp850) << c.text.toStdString();
        // The expected bytes tell whether the text fits, which works because no input contains a
        // question mark itself.
        EXPECT_EQ(fitsCp1252(c.text), !c.cp1252.contains('?')) << c.text.toStdString();
        EXPECT_EQ(fitsCp850(c.text), !c.cp850.contains('?')) << c.text.toStdString();
    }
}
