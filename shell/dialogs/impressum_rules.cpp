// The about box's texts and link addresses.
#include "shell/dialogs/impressum_rules.h"

#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <QLocale>

namespace kiv::dialogs {

// Puts together the about box's texts and link addresses. The address rules in impressumLinks()
// depend on their arguments alone, while impressumLinksFromSettings() feeds them the stored
// language and the settings of section General. A missing setting is read as an empty string.
QString impressumVersionText(const QString& programTitle)
{
    return programTitle + QLatin1Char(' ') + QString::fromLatin1(kProgramVersion);
}

QString impressumBuildText(const QString& programFile)
{
    const QFileInfo info(programFile);
    const QString when = info.isFile() ? QLocale().toString(info.lastModified(), QLocale::ShortFormat)
                                       : QStringLiteral("n/a");
    return LNG_Get_Text(1185) + when;
}

ImpressumLinks impressumLinks(int16_t storedLanguage, const QString& site, const QString& tutorials)
{
    ImpressumLinks l;
    QString base = site.trimmed();
    // Every trailing slash goes, so that the paths added below bring the only one; a site of just
    // "/" ends up empty.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    l.homepage = base;
    // Without this test an empty site would give a download address made of the path alone.
    if (!base.isEmpty())
        l.downloads = base + (storedLanguage == 1 ? QStringLiteral("/deutsch/download") : QStringLiteral("/english/download"));
    l.tutorials = tutorials.trimmed();
    return l;
}

ImpressumLinks impressumLinksFromSettings()
{
    const QString general = QStringLiteral("General");
    return impressumLinks(gLngIdSetting, INI_Read_Key(general, QStringLiteral("AboutWebSite"), QString()),
                          INI_Read_Key(general, QStringLiteral("AboutVideoFeed"), QString()));
}

QString impressumCompanyLine()
{
    return INI_Read_Key(QStringLiteral("General"), QStringLiteral("AboutCompany"), QString());
}

} // namespace kiv::dialogs
