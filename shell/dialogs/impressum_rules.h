// What the about box shows: the version line, the build line and its three link
// addresses (installation settings; the download page follows the stored language).
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::dialogs {

struct ImpressumLinks {
    QString homepage, downloads, tutorials;
};

// The program title, a blank and the program's version.
QString impressumVersionText(const QString& programTitle);
// Text 1185 followed by the modification time of the program file, or "n/a".
QString impressumBuildText(const QString& programFile);
// The links from the web site and video feed settings: the download page is the site's
// "/deutsch/download" when the stored language is 1, else "/english/download"; an empty
// site gives no home page and no download page.
ImpressumLinks impressumLinks(int16_t storedLanguage, const QString& site, const QString& tutorials);
// The installation settings: web site, video feed and company line (section General).
ImpressumLinks impressumLinksFromSettings();
QString impressumCompanyLine();

} // namespace kiv::dialogs
