// The direction swap and the enumeration converter.
#include "graph/editors/sym/sym_convert.h"

#include "graph/editors/sym/sym_files.h"
#include "graph/editors/sym/sym_number.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <vector>

namespace P = kiv::prompt;

namespace kiv::sym {

std::optional<int32_t> cLiteral(const QString& text)
{
    static const QRegularExpression rx(QStringLiteral("^([+-]?)\\s*(0[xX]([0-9a-fA-F]+)|(0[0-7]*)|([1-9][0-9]*))[uUlL]*$"));
    const auto m = rx.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const bool negative = m.captured(1) == QLatin1String("-");
    bool ok = false;
    qulonglong v = 0;
    bool wraps = true;
    if (!m.captured(3).isEmpty()) {
        v = m.captured(3).toULongLong(&ok, 16);
    } else if (!m.captured(4).isEmpty()) {
        v = m.captured(4).toULongLong(&ok, 8);
    } else {
        v = m.captured(5).toULongLong(&ok, 10);
        wraps = false;
    }
    if (!ok)
        return std::nullopt;
    int64_t s = 0;
    if (wraps && !negative && v > uint64_t(std::numeric_limits<int32_t>::max())) {
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
        return int32_t(uint32_t(v));
    }
    if (v > uint64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1u : 0u))
        return std::nullopt;
    s = negative ? -int64_t(v) : int64_t(v);
    return int32_t(s);
}

namespace {

// A number of a header: a C literal, else read as the symbol files read numbers.
std::optional<int32_t> headerNumber(const QString& text)
{
    if (const auto c = cLiteral(text))
        return c;
    const double v = std::nearbyint(symVal(text));
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return int32_t(v);
}

struct Member {
    QString name;
    int32_t value = 0;
};

struct HeaderEnum {
    size_t first = 0; // index of the first member
    QString name;
};

// One enumeration as "enum <name>(" + items, lines kept to 80 characters.
void writeEnumeration(const QString& opening, const std::vector<Member>& members, QStringList& out)
{
    QString current = opening;
    for (size_t i = 0; i < members.size(); ++i) {
        QString item = QString::number(members[i].value) + QStringLiteral("=\"") + members[i].name + u'"';
        if (i + 1 < members.size())
            item += QStringLiteral(", ");
        if (current.size() + item.size() > 80) {
            out << current;
            current = QStringLiteral("  ") + item;
        } else {
            current += item;
        }
    }
    out << current + u')';
}

// The line without its comments; inComment carries a block comment over lines.
QString withoutComments(const QString& line, bool& inComment)
{
    QString out;
    int pos = 0;
    while (pos < line.size()) {
        if (inComment) {
            const int e = int(line.indexOf(QLatin1String("*/"), pos));
            if (e < 0)
                return out;
            inComment = false;
            pos = e + 2;
            continue;
        }
        const int lineComment = int(line.indexOf(QLatin1String("//"), pos));
        const int block = int(line.indexOf(QLatin1String("/*"), pos));
        if (lineComment >= 0 && (block < 0 || lineComment < block))
            return out + line.mid(pos, lineComment - pos);
        if (block < 0)
            return out + line.mid(pos);
        out += line.mid(pos, block - pos) + u' ';
        inComment = true;
        pos = block + 2;
    }
    return out;
}

} // namespace
} // namespace kiv::sym

int16_t CreateSymDirChange(const QString& source, const QString& target)
{
    const QString proc = QStringLiteral("CreateSymDirChange");
    const auto lines = kiv::sym::readTextLines(source, proc);
    if (!lines)
        return 4;
    QStringList out;
    out.reserve(lines->size() + 1);
    for (QString l : *lines) {
        if (l.contains(QLatin1String("{SEND}")))
            l.replace(QStringLiteral("{SEND}"), QStringLiteral("{RECEIVE}"));
        else if (l.contains(QLatin1String("{RECEIVE}")))
            l.replace(QStringLiteral("{RECEIVE}"), QStringLiteral("{SEND}"));
        out << l;
    }
    out << QString();
    return kiv::sym::writeTextLines(target, out, proc) ? 0 : 4;
}

int16_t getSymDefine(const QString& line, QString& name, int32_t& value)
{
    if (!line.contains(QLatin1String("#ifndef ")) && !line.contains(QLatin1String("#define ")))
        return 6;
    int16_t status = 6;
    int state = 0;
    for (const QString& part : line.split(u' ')) {
        const QString p = part.trimmed();
        if (state == 2) {
            if (p.isEmpty())
                continue;
            const auto v = kiv::sym::headerNumber(p);
            if (!v)
                return 8;
            value = *v;
            return 0;
        }
        if (state == 1) {
            if (p.isEmpty())
                continue;
            name = p;
            status = 7;
            state = 2;
            continue;
        }
        if (part.contains(QLatin1String("#define")) || part.contains(QLatin1String("#ifndef")))
            state = 1;
    }
    return status;
}

int16_t CreateEnumSymFile(const QString& header)
{
    const QString proc = QStringLiteral("CreateEnumSymFile");
    if (!QFileInfo(header).isFile())
        return 4;
    const auto lines = kiv::sym::readTextLines(header, proc);
    if (!lines)
        return 4;
    using kiv::sym::Member;
    enum class State { Outside, EnumSeen, Inside, AfterLast };
    std::vector<Member> constants;
    std::vector<Member> members;
    std::vector<kiv::sym::HeaderEnum> enums;
    QString guard;
    State state = State::Outside;
    int64_t counter = 0;
    bool defineMet = false;
    bool inComment = false;
    int errorLine = -1;
    for (int lineNo = 0; lineNo < lines->size() && errorLine < 0; ++lineNo) {
        const QString line = kiv::sym::withoutComments((*lines)[lineNo], inComment);
        int16_t lineError = 0;
        if (line.contains(QLatin1String("enum "))) {
            state = State::EnumSeen;
        } else if (line.contains(QLatin1String("#ifndef "))) {
            QString name;
            int32_t v = 0;
            const int16_t s = getSymDefine(line, name, v);
            if (s == 6)
                lineError = 3112;
            else
                guard = name;
        } else if (line.contains(QLatin1String("#define "))) {
            defineMet = true;
            Member c;
            const int16_t s = getSymDefine(line, c.name, c.value);
            if (s == 0) {
                if (c.name != guard)
                    constants.push_back(c);
            } else if (s != 7) {
                lineError = 3111;
            }
        }
        if (lineError) {
            P::msgBox(LNG_Get_Text(lineError) + (*lines)[lineNo], P::OkOnly | P::Critical, proc);
            errorLine = lineNo;
            break;
        }
        const QString t = line.trimmed();
        if (line.contains(u'{') && state == State::EnumSeen) {
            state = State::Inside;
            counter = 0;
            enums.push_back({members.size(), QString()});
        } else if (!t.isEmpty() && (state == State::Inside || state == State::AfterLast)) {
            const int brace = int(line.indexOf(u'}'));
            if (brace >= 0) {
                state = State::Outside;
                const int semi = int(line.indexOf(u';'));
                enums.back().name = semi > brace + 1 ? line.mid(brace + 1, semi - brace - 1).trimmed()
                                                     : QStringLiteral("Enum") + QString::number(enums.size());
            } else if (state == State::Inside) {
                const int comma = int(line.indexOf(u','));
                QString entry = comma < 0 ? line : line.left(comma);
                if (comma < 0)
                    state = State::AfterLast;
                Member m;
                const int eq = int(entry.indexOf(u'='));
                if (eq >= 0) {
                    const auto v = kiv::sym::headerNumber(entry.mid(eq + 1));
                    if (!v) {
                        errorLine = lineNo;
                        break;
                    }
                    counter = *v;
                    entry = entry.left(eq);
                }
                if (counter > std::numeric_limits<int32_t>::max()) {
                    errorLine = lineNo;
                    break;
                }
                m.name = entry.trimmed();
                m.value = int32_t(counter);
                members.push_back(m);
                ++counter;
            } else {
                errorLine = lineNo;
            }
        }
    }
    if (errorLine >= 0) {
        P::msgBox(LNG_Get_Text(3113) + QString::number(errorLine), P::OkOnly | P::Critical, proc);
        return 4;
    }
    if (!defineMet && enums.empty()) {
        P::msgBox(LNG_Get_Text(3116), P::OkOnly | P::Critical);
        return 0;
    }
    QStringList out = {QStringLiteral("FormatVersion=3.1 // Do not edit!"), QStringLiteral("MuxChar=*"),
                       QStringLiteral("DecimalSeparator=."), QStringLiteral("UniqueVariables=True"), QString(),
                       QStringLiteral("{ENUMS}")};
    if (defineMet)
        kiv::sym::writeEnumeration(QStringLiteral("enum Enum_Defines("), constants, out);
    for (size_t e = 0; e < enums.size(); ++e) {
        const size_t end = e + 1 < enums.size() ? enums[e + 1].first : members.size();
        const std::vector<Member> part(members.begin() + std::ptrdiff_t(enums[e].first),
                                       members.begin() + std::ptrdiff_t(end));
        QString name = enums[e].name;
        if (name.isEmpty()) // still open at the end of the header
            name = QStringLiteral("Enum") + QString::number(e + 1);
        kiv::sym::writeEnumeration(QStringLiteral("enum ") + name + u'(', part, out);
    }
    const QString target = header + QStringLiteral(".sym");
    if (!kiv::sym::writeTextLines(target, out, proc))
        return 4;
    P::msgBox(LNG_Get_Text(3114) + target + LNG_Get_Text(3115), P::OkOnly | P::Information, proc);
    return 0;
}
