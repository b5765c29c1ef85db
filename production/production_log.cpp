#include "production/production_log.h"

#include "production/production_globals.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"

#include <QHostInfo>
#include <QSysInfo>

int16_t gSilentMode = 0;

namespace kiv::production {
namespace {
struct Store {
    std::vector<LoggedStatus> rows;
    std::vector<std::pair<QString, int32_t>> pane;
    QString runLog;
    QString errors;
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace

const std::vector<LoggedStatus>& loggedStatusRows() { return store().rows; }
const std::vector<std::pair<QString, int32_t>>& paneLines() { return store().pane; }
QString runLogText() { return store().runLog; }
QString errorText() { return store().errors; }
QString& operatorName() { return gUser.Name; }

void resetProductionLog()
{
    store() = Store();
    gSilentMode = 0;
    gUser = USER_STR{};
}

} // namespace kiv::production

void Production_Log_Fill(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                         const QString& userText)
{
    rec.pc_network_name = QSysInfo::machineHostName();
    rec.pc_user_name = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    rec.domain = QHostInfo::localDomainName();
    rec.prog_version = QString::fromLatin1(kProgramVersion);
    rec.prog_state = progState;
    rec.time = QDateTime::currentDateTime();
    rec.order_number.clear();
    rec.module_number.clear();
    rec.module_name.clear();
    const QString& op = kiv::production::operatorName();
    rec.order_user = !op.isEmpty() ? op : !userText.isEmpty() ? userText : QStringLiteral("User n/a");
    rec.log_category = categoryFlag != 0 ? 1 : 0;
    rec.log_type = logType;
}

QVariant Production_Log_DB_Status(PRODUCTION_LOG_STR& rec, int16_t& writeLogRow, int16_t& suppressError)
{
    kiv::production::LoggedStatus row{rec, writeLogRow != 0, suppressError != 0};
    if (row.rec.log_title.size() > 255)
        row.rec.log_title = row.rec.log_title.left(252) + QStringLiteral("...");
    kiv::production::store().rows.push_back(row);
    return 0;
}

void Production_Ext_Log(const QString& text, int32_t level, int16_t& flag, QVariant& colour, QVariant& further)
{
    auto& s = kiv::production::store();
    s.pane.emplace_back(text, level);
    s.runLog += text + QStringLiteral("\r\n");
    if (level == 255 && flag == -1)
        s.errors += text + QStringLiteral("\r\n");
}

void produktion_richtext_extern(const QString& text, int32_t level)
{
    kiv::production::store().pane.emplace_back(text, level);
}

void Production_Log_Fill_Order(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                               int16_t faFlag)
{
    Production_Log_Fill(rec, categoryFlag, progState, logType, QString());
    int32_t done = 0;
    int32_t ordered = 0;
    if (faFlag != 0) {
        rec.order_number = gFA.Fertigungsauftrag.isEmpty() ? QStringLiteral("FAxxxxxx") : gFA.Fertigungsauftrag;
        rec.module_number = gFA.Teilenummer;
        rec.module_name = gFA.Bezeichnung;
        ordered = gFA.Stueck;
        done = gFA.Stueck_Geloggt;
    } else {
        rec.order_number = gVA.Auftrag.ANR.isEmpty() ? QStringLiteral("VAxxxxxx") : gVA.Auftrag.ANR;
        rec.module_number = gVA.VA_Artikelnummer;
        rec.module_name = gVA.Artikelbezeichnung;
        ordered = gVA.Auftrag.MENG;
        done = gVA.Programmed_Count;
    }
    rec.status_text = QString::number(done) + QStringLiteral(" / ") + QString::number(ordered) +
                      (gProductionProgBoxActive != 0 ? QStringLiteral(" [ProgBox=ON]") : QStringLiteral(" [ProgBox=OFF]"));
    rec.order_user = gUser.Name;
}
