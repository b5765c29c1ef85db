/*
 * Decides whether a name can stand in the generated C and explains why not. nameFindings runs the
 * quick tests first and returns at the first hit; only a name that passes them reaches
 * characterAndWordFindings, which collects all its hits. usableCName answers the plain yes or no
 * without the forbidden and reserved tables.
 */
#include "codegen/name_check.h"

#include "codegen/codegen_globals.h"
#include "shell/helpers/text_trim.h"

namespace kiv::codegen {

namespace {
// Only U+0020 is removed, so tabs and line ends stay and are still found by the character tests.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

bool identifierCharacter(char32_t c)
{
    // Plain ASCII ranges are used because Unicode letter tests would also accept umlauts.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The characters of name (whole code points) that no identifier holds and that the
// forbidden table does not name, each once, in the order they first occur.
QStringList otherBadCharacters(const QString& name)
{
    QStringList out;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is taken as one character so that a message shows it whole; a lone
        // surrogate counts as a character of its own.
        const qsizetype n = (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString c = name.mid(i, n);
        i += n;
        if (n == 1 && identifierCharacter(c[0].unicode()))
            continue;
        if (!gForbidden_Chars.contains(c) && !out.contains(c))
            out << c;
    }
    return out;
}
} // namespace

const QStringList& cKeywords()
{
    static const QStringList words = QStringLiteral("auto,break,case,char,const,continue,default,do,double,else,enum,extern,"
                                                    "float,for,goto,if,inline,int,long,register,restrict,return,short,"
                                                    "signed,sizeof,static,struct,switch,typedef,union,unsigned,void,"
                                                    "volatile,while,_Bool,_Complex,_Imaginary")
                                         .split(u',');
    return words;
}

bool usableCName(const QString& name, const QSet<QString>& tableNames)
{
    // The empty test must come first, as name[0] needs at least one character.
    if (name.isEmpty() || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    for (const QChar c : name)
        if (!identifierCharacter(c.unicode()))
            return false;
    return !cKeywords().contains(name) && !tableNames.contains(name);
}

bool isPortSeparatorName(const QString& name)
{
    return name == QLatin1String("OS_PORT_INPUT_PIN_MAX") || name == QLatin1String("OS_PORT_PIN_MAX");
}

QString shownCharacter(const QString& c)
{
    if (c.size() == 1 && c[0].unicode() < 0x20)
        return QStringLiteral("#") + Hex8(QString::number(c[0].unicode()), 2);
    return c;
}

std::vector<NameFinding> characterAndWordFindings(const QString& name, const QSet<QString>& tableNames)
{
    std::vector<NameFinding> out;
    for (const QString& c : gForbidden_Chars)
        if (name.contains(c))
            out.push_back({NameFinding::Forbidden, shownCharacter(c)});
    for (const QString& c : otherBadCharacters(name))
        out.push_back({NameFinding::Forbidden, shownCharacter(c)});
    // Names arriving through nameFindings hold no blanks any more; trimming matters for direct
    // callers.
    const QString trimmed = trimBlanks(name);
    // Words such as "if" stand in both lists; the flag prevents a second finding for them.
    bool reserved = false;
    for (const QString& w : gReserved_Words)
        if (trimmed == w) {
            out.push_back({NameFinding::Reserved, w});
            reserved = true;
            break;
        }
    if (!reserved && cKeywords().contains(trimmed))
        out.push_back({NameFinding::Reserved, trimmed});
    // Independent of the word tests, so one name can be both Reserved and Declared.
    if (tableNames.contains(trimmed))
        out.push_back({NameFinding::Declared, trimmed});
    return out;
}

// The order decides which finding is shown: "1-a b" breaks three rules but yields only Hyphen.
std::vector<NameFinding> nameFindings(const QString& name, bool withEmptyTest, const QSet<QString>& tableNames)
{
    const QString trimmed = trimBlanks(name);
    if (withEmptyTest && trimmed.isEmpty())
        return {{NameFinding::Empty, QString()}};
    if (name.contains(u'-'))
        return {{NameFinding::Hyphen, QString()}};
    if (name.contains(u' '))
        return {{NameFinding::Blank, QString()}};
    if (!name.isEmpty() && name[0] >= u'0' && name[0] <= u'9')
        return {{NameFinding::LeadingDigit, QString()}};
    return characterAndWordFindings(name, tableNames);
}

} // namespace kiv::codegen
