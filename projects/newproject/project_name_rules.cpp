/*
 * Holds the dialog's rules for names, drawing numbers and paths as functions without state.
 * Drawing numbers are split into four parts, matched against the three boxes and packed with their
 * product index into list entries that the form unpacks again. The name and file rules serve
 * OKButton_Click, which uses them to refuse names, build the new one and sort out copied files.
 * Only isInsideFolder looks at the disk.
 */
#include "projects/newproject/project_name_rules.h"

#include <QDir>
#include <QFileInfo>

namespace kiv::newproject {

namespace {
bool isCapital(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

// Cuts a trailing underscore and capital, with or without one digit: "ABC_X" and "ABC_X2" both
// give "ABC", while "ABC_x" stays. The length check keeps n - 3 from going negative.
QString productBaseName(const QString& name)
{
    const qsizetype n = name.size();
    if (n < 3)
        return name;
    if (isCapital(name[n - 1]) && name[n - 2] == u'_')
        return name.left(n - 2);
    if (isCapital(name[n - 2]) && name[n - 3] == u'_' && isDigit(name[n - 1]))
        return name.left(n - 3);
    return name;
}

// An empty result marks a malformed number: "10.ABC.123.4567" gives four parts, "10.ABC.123" none.
QStringList drawingNumberParts(const QString& number)
{
    const QStringList parts = number.split(u'.');
    return parts.size() == 4 ? parts : QStringList();
}

// Compares box by box, ignoring parts[0] and case. A later box counts only once the one before it
// has three or more characters and equals its part. For "10.ABC.123.4567", "ab" alone matches,
// "ABC" with "12" matches, and "ABC" with "124" does not.
bool drawingNumberMatches(const QString& box0, const QString& box1, const QString& box2, const QStringList& parts)
{
    if (parts.size() != 4)
        return false;
    const QString p1 = box0.toUpper(), p2 = box1.toUpper(), p3 = box2.toUpper();
    const QString z1 = parts[1].toUpper(), z2 = parts[2].toUpper(), z3 = parts[3].toUpper();
    const qsizetype l1 = p1.size(), l2 = p2.size(), l3 = p3.size();
    if (l1 == 0)
        return true;
    if (l1 <= 2)
        return p1 == z1.left(l1);
    if (p1 != z1)
        return false;
    if (l2 < 3)
        return p2 == z2.left(l2);
    if (p2 != z2)
        return false;
    return l3 < z3.size() ? p3 == z3.left(l3) : p3 == z3;
}

ZnrFilterResult filterDrawingNumbers(const ProductList& products, int count, const QString& box0, const QString& box1,
                                     const QString& box2)
{
    ZnrFilterResult r;
    const int n = std::min<int>(count, int(products.size()));
    for (int p = 0; p < n; ++p) {
        const auto& list = products[size_t(p)].ZNR_List;
        for (size_t k = 0; k < list.size(); ++k) {
            const QString& number = list[k].ZNR;
            // Empty numbers are skipped silently; only malformed ones are reported as faulty.
            if (number.isEmpty())
                continue;
            const QStringList parts = drawingNumberParts(number);
            if (parts.isEmpty()) {
                r.faulty << number;
                continue;
            }
            // Packs both indices into one value: product 1 with number index 4 gives 262145. The
            // product index must stay below 65536 and the number index below 32768 to fit.
            if (drawingNumberMatches(box0, box1, box2, parts))
                r.entries.push_back({number + u'\t' + list[k].Description, int32_t(p) + 65536 * int32_t(k)});
        }
    }
    return r;
}

std::array<QString, 3> drawingNumberBoxes(const QString& number, const PRODUCT_STR* product)
{
    QStringList parts = drawingNumberParts(number);
    // A malformed or empty number falls back to the product's first one; if that fails too, all
    // three boxes are empty.
    if (parts.isEmpty() && product && !product->ZNR_List.empty())
        parts = drawingNumberParts(product->ZNR_List.front().ZNR);
    if (parts.isEmpty())
        return {};
    return {parts[1], parts[2], parts[3]};
}

// Entries with both fields empty do not count, so a non-empty list can still mean no drawing
// numbers.
bool hasDrawingNumbers(const PRODUCT_STR& product)
{
    for (const auto& z : product.ZNR_List)
        if (!z.ZNR.isEmpty() || !z.TNR.isEmpty())
            return true;
    return false;
}

// Refuses control characters, characters not allowed in Windows file names, and names of dots
// only, such as "..", which would mean another folder. Empty text passes; the caller checks that
// first.
bool freePartRefused(const QString& t)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    bool onlyDots = !t.isEmpty();
    for (QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            return true;
        if (c != u'.')
            onlyDots = false;
    }
    return onlyDots;
}

QString projectNameOf(const QString& prefix, const QString& freePart)
{
    QString f = freePart;
    f.replace(u' ', u'_');
    return prefix + f;
}

// Needs a digit right after ".s": for "pump", "pump.s19" matches, but "pump.sch" and "pump.s" do
// not.
bool isBuildOutputOf(const QString& oldName, const QString& fileName)
{
    const QString head = oldName + QStringLiteral(".s");
    if (!fileName.startsWith(head, Qt::CaseInsensitive) || fileName.size() <= head.size())
        return false;
    return isDigit(fileName[head.size()]);
}

// False only if both are 2 or 6: from 2 to 6 is no change, from 2 to 3 is one. Equal values
// outside that pair give true, so callers compare first.
bool familyChangedFlag(int16_t oldFamily, int16_t newFamily)
{
    const auto hcs08 = [](int16_t f) { return f == 2 || f == 6; };
    return !(hcs08(oldFamily) && hcs08(newFamily));
}

// Works for a path that does not exist yet, as the new project folder. The folder itself counts as
// inside; a blank path or folder gives false.
bool isInsideFolder(const QString& path, const QString& folder)
{
    if (path.trimmed().isEmpty() || folder.trimmed().isEmpty())
        return false;
    const auto norm = [](const QString& p) {
        QFileInfo fi(p);
        QString s = fi.exists() ? fi.canonicalFilePath() : QString();
        if (s.isEmpty()) {
            // the part that exists made canonical, the rest appended
            QString tail;
            QString cur = QDir::cleanPath(fi.absoluteFilePath());
            // Climbs to the nearest existing parent, collecting the names passed: with only "/p"
            // present, "/p/a/b" ends at "/p" with tail "/a/b". Links in the existing part are thus
            // resolved.
            while (!cur.isEmpty() && !QFileInfo::exists(cur)) {
                tail = u'/' + QFileInfo(cur).fileName() + tail;
                const QString up = QFileInfo(cur).path();
                // At the root the parent is the path itself, so without this the loop would not
                // end.
                if (up == cur)
                    break;
                cur = up;
            }
            s = (QFileInfo::exists(cur) ? QFileInfo(cur).canonicalFilePath() : cur) + tail;
        }
        return QDir::cleanPath(s);
    };
    const QString p = norm(path), f = norm(folder);
    // The added slash keeps "/p/ab" from counting as inside "/p/a"; a root folder already ends
    // with one.
    return p == f || p.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

} // namespace kiv::newproject
