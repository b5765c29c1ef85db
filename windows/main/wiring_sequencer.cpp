// The production sequencer's outside needs: the system window's message list for the
// run's trace file, and the check of the allowed-bootloader list at the article load.
#include "windows/main/wiring.h"

#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/sequencer/sequencer_module_search.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/article_data.h"

#include <QListWidget>

namespace kiv::wiring {

void wireSequencer()
{
    kiv::production::produktionAutomatic().systemWindowLines = [] {
        QStringList lines;
        if (auto* w = kiv::flasher::systemWindow(); w && w->List1)
            for (int i = 0; i < w->List1->count(); ++i)
                lines << w->List1->item(i)->text();
        return lines;
    };
    ArticleLogPort log = articleLogPort();
    log.checkBlVersions = [](const QString& text, QStringList& list, QString& err) {
        std::vector<BL_VERSION_STR> versions;
        const int16_t r = Check_BL_Versions(text, versions, err);
        // the list keeps its elements as texts; the parse checks them
        list.clear();
        if (r == 0)
            for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
                list << item.trimmed();
        return r;
    };
    setArticleLogPort(log);
}

} // namespace kiv::wiring
