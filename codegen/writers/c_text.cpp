/*
 * Supplies the pieces that the table writers assemble: padded cells, comment heads and name
 * checks. The append functions add lines to the caller's list in call order and hold no state, so
 * the caller decides the layout. The refuse functions put their verdict into a GeneratedText, and
 * the table writers return as soon as one yields true.
 */
#include "codegen/writers/c_text.h"

#include "codegen/name_check.h"

#include "projectdb/left_align_text.h"
#include "shell/texts/lng.h"

#include <QSet>

namespace kiv::codegen {

// The overflow reported by Left_Align_Text is dropped, so a caller that wants the next column to
// make up for a long text calls Left_Align_Text itself.
QString cell(const QString& x)
{
    int16_t overflow = 0;
    return Left_Align_Text(x, 22, overflow);
}

QString ccell(const QString& x) { return cell(QStringLiteral(",") + x); }

// A negative n counts as 0 and gives an empty string.
QString repeated(QChar c, int n) { return QString(std::max(n, 0), c); }

// Stops at the first repeat. The comparison is case-sensitive, as C is, so Speed and speed may
// stand together.
bool refuseRepeatedName(const QStringList& names, GeneratedText& t)
{
    QSet<QString> seen;
    for (const QString& n : names) {
        if (seen.contains(n)) {
            t.error = LNG_Get_Text(4110) + n + LNG_Get_Text(4111);
            t.removeOld = true;
            return true;
        }
        seen.insert(n);
    }
    return false;
}

bool refuseUnusableName(const QStringList& names, const QSet<QString>& tableNames, GeneratedText& t)
{
    for (const QString& n : names)
        if (!usableCName(n, tableNames)) {
            t.error = LNG_Get_Text(4110) + n + LNG_Get_Text(4114);
            t.removeOld = true;
            return true;
        }
    return false;
}

namespace {
QString dateLine(const QString& date)
{
    return QStringLiteral("*   \\date     ") + date + QStringLiteral("    \\author   ") + QString::fromLatin1(kAuthorTag);
}
const QString kTopRule = QStringLiteral("/*--------------------------------------------------------------------------*/");
const QString kRule = QStringLiteral("* --------------------------------------------------------------------------");
} // namespace

// Leaves the C comment open, because a header adds its group line before closing it; each caller
// must append the closing mark.
static void appendHeadLines(QStringList& out, const QString& fileName, const QStringList& brief, const QString& date)
{
    out << kTopRule << QStringLiteral("/** \\file     ") + fileName;
    out << brief;
    out << QStringLiteral("*") << dateLine(date) << QStringLiteral("*")
        << QStringLiteral("*   \\platform HCS08DZ / HCS12XE / HCS12XD");
}

void appendSourceHead(QStringList& out, const QString& fileName, const QStringList& brief, const QString& date)
{
    appendHeadLines(out, fileName, brief, date);
    out << kRule + QStringLiteral("*/");
}

void appendHeaderHead(QStringList& out, const QString& guard, const QString& fileName, const QString& brief,
                      const QString& group, const QString& date)
{
    out << QStringLiteral("#ifndef ") + guard << QStringLiteral("#define ") + guard;
    appendEmpty(out, 2);
    appendHeadLines(out, fileName, {brief}, date);
    out << kRule << group << kRule + QStringLiteral("*/");
}

void appendDocBlock(QStringList& out, const QString& group, const QString& title, const QStringList& texts)
{
    out << QStringLiteral("/** \\ingroup ") + group << QStringLiteral("*   \\brief           ") + title
        << kRule + QStringLiteral("*");
    // An empty text becomes a bare star, which keeps a blank line inside the comment.
    for (const QString& t : texts)
        out << (t.isEmpty() ? QStringLiteral("*") : QStringLiteral("*") + QString(20, u' ') + t);
    out << kRule + QStringLiteral("*/");
}

void appendEmpty(QStringList& out, int n)
{
    for (int i = 0; i < n; ++i)
        out << QString();
}

} // namespace kiv::codegen
