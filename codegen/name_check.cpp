#include "codegen/name_check.h"

#include "codegen/codegen_globals.h"
#include "shell/helpers/text_trim.h"

namespace kiv::codegen {

namespace {
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString shownCharacter(const QString& c)
{
    if (c.size() == 1 && c[0].unicode() < 0x20)
        return QStringLiteral("#") + Hex8(QString::number(c[0].unicode()), 2);
    return c;
}

std::vector<NameFinding> nameFindings(const QString& name, bool withEmptyTest)
{
    std::vector<NameFinding> out;
    const QString trimmed = trimBlanks(name);
    if (withEmptyTest && trimmed.isEmpty())
        return {{NameFinding::Empty, QString()}};
    if (name.contains(u'-'))
        return {{NameFinding::Hyphen, QString()}};
    if (name.contains(u' '))
        return {{NameFinding::Blank, QString()}};
    if (!name.isEmpty() && name[0] >= u'0' && name[0] <= u'9')
        return {{NameFinding::LeadingDigit, QString()}};
    for (const QString& c : gForbidden_Chars)
        if (name.contains(c))
            out.push_back({NameFinding::Forbidden, shownCharacter(c)});
    for (const QString& w : gReserved_Words)
        if (trimmed == w) {
            out.push_back({NameFinding::Reserved, w});
            break;
        }
    return out;
}

} // namespace kiv::codegen
