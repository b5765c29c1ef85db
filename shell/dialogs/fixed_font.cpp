/*
 * Picks an installed fixed-pitch family for a wanted name and builds fonts from it. The choice for
 * each name is made once and kept in a static table, so a font installed later is not seen for a
 * name already asked.
 */
#include "shell/dialogs/fixed_font.h"

#include <QFontDatabase>
#include <QHash>

namespace kiv::dialogs {
namespace {
bool isFixed(const QString& family)
{
    return !family.isEmpty() && QFontDatabase::hasFamily(family) && QFontDatabase::isFixedPitch(family);
}

QString choose(const QString& wanted)
{
    if (isFixed(wanted))
        return wanted;
    const QString dejaVu = QStringLiteral("DejaVu Sans Mono");
    if (isFixed(dejaVu))
        return dejaVu;
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (QFontDatabase::isFixedPitch(f))
            return f;
    // With no fixed-pitch family installed, a wanted name is returned although it failed the
    // check.
    return wanted.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : wanted;
}
} // namespace

QString fixedPitchFamily(const QString& wanted)
{
    static QHash<QString, QString> chosen;
    auto it = chosen.constFind(wanted);
    if (it != chosen.constEnd())
        return *it;
    const QString family = choose(wanted);
    chosen.insert(wanted, family);
    return family;
}

QFont fixedPitchFont(const QString& wanted, qreal pointSize)
{
    QFont f(fixedPitchFamily(wanted));
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    // The hints steer Qt's substitution when the family itself cannot be used.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

} // namespace kiv::dialogs
