/*
 * Finds the names the generated C tables declare by themselves, by generating the tables without
 * the user's rows and reading the result back with a small C scanner. tableOwnNames strips a copy
 * of the project, runs four writers on it and passes their lines to declaredIdentifiers. That
 * function blanks comments and literals, takes the macro names from the preprocessor lines and
 * follows the other tokens with a stack of open braces. The writers have to be called with
 * NameGate::Skip, because osIoTablesHText calls tableOwnNames under NameGate::Refuse.
 */
#include "codegen/writers/table_names.h"

#include "codegen/name_check.h"
#include "codegen/writers/can_db_tables_text.h"
#include "codegen/writers/os_io_tables_text.h"

#include <vector>

namespace kiv::codegen {

namespace {

bool wordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool wordPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The text without comments and the contents of string and character literals.
QString withoutComments(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
            while (i < s.size() && s[i] != u'\n')
                ++i;
            // Puts back the line end the loop ran over, so that a #define on the next line still
            // starts a line.
            out += u'\n';
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            // Stops on the closing slash, which the loop's own increment then passes; a comment
            // left open swallows the rest of the text.
            i = e < 0 ? s.size() : e + 1;
            out += u' ';
        } else if (c == u'"' || c == u'\'') {
            ++i;
            // A backslash skips two characters, so an escaped quote does not end the literal.
            while (i < s.size() && s[i] != c && s[i] != u'\n')
                i += s[i] == u'\\' ? 2 : 1;
            out += QStringLiteral("0");
        } else {
            out += c;
        }
    }
    return out;
}

// Identifiers and single punctuation characters; numbers become "0".
QStringList tokens(const QString& s)
{
    QStringList out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (wordStart(c)) {
            const qsizetype b = i;
            while (i < s.size() && wordPart(s[i]))
                ++i;
            out << s.mid(b, i - b);
        } else if (c.isDigit()) {
            // Takes suffixes and hex digits along: 0x1F is one number and leaves no word "x1F"
            // behind.
            while (i < s.size() && (wordPart(s[i]) || s[i] == u'.'))
                ++i;
            out << QStringLiteral("0");
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

bool isWord(const QString& t) { return !t.isEmpty() && wordStart(t[0]); }

} // namespace

QSet<QString> declaredIdentifiers(const QStringList& lines)
{
    QSet<QString> names;
    QString code;
    // Comments are removed from the joined text, since a block comment can span several lines.
    for (const QString& raw : withoutComments(lines.join(u'\n')).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'#')) {
            const QStringList t = tokens(line.mid(1));
            if (t.size() >= 2 && t[0] == QLatin1String("define"))
                names.insert(t[1]);
            continue;
        }
        code += line + u'\n';
    }
    enum class Brace { Enum, Other };
    std::vector<Brace> open;
    QStringList top; // the tokens of the current declaration outside braces
    QString previous;
    for (const QString& t : tokens(code)) {
        if (t == QLatin1String("{")) {
            // After a "=" the brace opens an initialiser, whose words are values and not
            // enumerators.
            open.push_back(open.empty() && top.contains(QStringLiteral("enum")) && !top.contains(QStringLiteral("="))
                               ? Brace::Enum
                               : Brace::Other);
        } else if (t == QLatin1String("}")) {
            if (!open.empty())
                open.pop_back();
        } else if (!open.empty()) {
            // An enumerator follows "{" or ",": "A = B, C" yields A and C, while B is skipped
            // because it follows "=".
            if (open.size() == 1 && open.back() == Brace::Enum && isWord(t) &&
                (previous == QLatin1String("{") || previous == QLatin1String(",")))
                names.insert(t);
        } else if (t == QLatin1String(";")) {
            // The declared object or type: the word before the first "[", "=" or ";".
            QString name;
            // The last word wins: "extern const os_port_pin_def os_port_pin[];" gives os_port_pin,
            // and a typedef gives the name after its closing brace.
            for (const QString& x : top) {
                if (x == QLatin1String("[") || x == QLatin1String("="))
                    break;
                if (isWord(x))
                    name = x;
            }
            // An unnamed "enum { ... };" leaves just the word enum, which the keyword test drops.
            if (!name.isEmpty() && !cKeywords().contains(name))
                names.insert(name);
            top.clear();
        } else {
            top << t;
        }
        previous = t;
    }
    return names;
}

QSet<QString> tableOwnNames(const CodegenInput& in)
{
    CodegenInput own = in;
    own.blocks.clear();
    own.dataPoints.clear();
    own.eepromNames.clear();
    own.uservarNames.clear();
    own.canEnums.clear();
    // A table left without rows brings out its placeholder, such as OS_PORT_PIN_MAX, which then
    // counts as an own name.
    std::erase_if(own.ports, [](const PORT_PIN_DEF_STR& p) { return !isPortSeparatorName(p.name); });
    std::erase_if(own.analogs, [](const ANALOG_PIN_DEF_STR& a) { return a.name != QLatin1String(kAnalogSeparatorName); });
    std::erase_if(own.pwms, [](const PWM_PIN_DEF_STR& p) { return p.name != QLatin1String(kPwmSeparatorName); });
    QSet<QString> names;
    for (const GeneratedText& t : {canDbTablesCText(own, NameGate::Skip), canDbTablesHText(own, NameGate::Skip),
                                   osIoTablesCText(own, NameGate::Skip), osIoTablesHText(own, NameGate::Skip)})
        names.unite(declaredIdentifiers(t.lines));
    return names;
}

} // namespace kiv::codegen
