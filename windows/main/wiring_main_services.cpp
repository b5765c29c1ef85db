// The program's services for the lower layers: the production event log and the main window.
#include "windows/main/wiring.h"

#include "production/production_log.h"
#include "production/screenshot/production_screenshot.h"
#include "shell/helpers/main_services.h"
#include "windows/main/menu_port.h"

#include <QStatusBar>
#include <QWidget>

namespace kiv::wiring {
namespace {

class ProgramServices final : public kiv::shell::MainServices {
public:
    // A row marked byOperator is logged under "User " plus the current operator's name, and its
    // userText is ignored. Title and text are set after Production_Log_Fill has prepared the
    // record. The database status is converted with toInt, so an answer that is not a number comes
    // back as 0.
    int16_t logEvent(const kiv::shell::EventRow& row) override
    {
        PRODUCTION_LOG_STR rec;
        const QString user = row.byOperator ? QStringLiteral("User ") + kiv::production::operatorName() : row.userText;
        Production_Log_Fill(rec, row.category, row.state, row.type, user);
        rec.log_title = row.title;
        rec.log_text = row.text;
        int16_t writeRow = 1;
        int16_t silent = row.silent ? 1 : 0;
        return int16_t(Production_Log_DB_Status(rec, writeRow, silent).toInt());
    }
    void logScreenshot(QWidget* window) override
    {
        if (window)
            Production_Log_Screenshot(window);
    }
    // The menu port is asked on each call, so a hook bound later is picked up. The result is null
    // while no hook is bound, and callers have to check for it.
    QWidget* mainWindow() override
    {
        return kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr;
    }
    void setStatusText(const QString& text) override
    {
        if (QWidget* w = mainWindow())
            if (auto* bar = w->findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
                bar->showMessage(text);
    }
};

} // namespace

void installProgramServices()
{
    // Only a pointer is handed over, so the object has to outlive this function. Being static it
    // is built once, and a repeated call installs the same object.
    static ProgramServices services;
    kiv::shell::installMainServices(&services);
}

} // namespace kiv::wiring
