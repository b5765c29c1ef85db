// The self-update, the version check and the bit-timing calculator bound to the production
// log, the main window and the open project.
#include "windows/main/wiring.h"

#include "can/calculator/baud_calculator_port.h"
#include "factorydb/factorydb_services.h"
#include "graph/graph_globals.h"
#include "production/production_log.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "windows/main/menu_handlers.h"
#include "shell/update/production_updater.h"
#include "shell/update/update_port.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QWidget>

namespace kiv::wiring {
namespace {

// The self-update's log records, production events, restarts and the production login.
void wireUpdates()
{
    kiv::update::UpdatePort p = kiv::update::updatePort();
    p.saveUpdaterEntry = [](const QString& entry, const QString& version) {
        PRODUCTION_LOG_STR rec;
        rec.pc_network_name = qEnvironmentVariable("COMPUTERNAME", QSysInfo::machineHostName());
        rec.pc_user_name = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
        rec.domain = qEnvironmentVariable("USERDOMAIN");
        rec.prog_version = version;
        rec.time = QDateTime::currentDateTime();
        rec.log_text = entry;
        bool ok = false;
        const int status = DB_ADO_Save_Produktion_Auto_Updater(0, rec).toInt(&ok);
        return ok ? status : 1;
    };
    p.unloadMain = [] {
        if (kiv::menu::menuPort().unloadMain)
            kiv::menu::menuPort().unloadMain();
    };
    p.openProductionLogin = [] { kiv::menu::mProduktion_Click(); };
    kiv::update::setUpdatePort(p);
    // The production start goes through the self-update.
    kiv::menu::MenuPort m = kiv::menu::menuPort();
    m.productionUpdater = [] { Production_Updater(); };
    kiv::menu::setMenuPort(std::move(m));
}

// The calculator works on the open project's module description and bit-timing rows.
void wireBaudCalculator()
{
    BaudCalculatorPort p = baudCalculatorPort();
    p.projectOpen = [] { return gProjectOpen; };
    p.oscillatorConstant = [] { return gMCU_HW_DEF.HW_OSC_CLK; };
    p.busClockMHz = [] { return int(gMCU_HW_DEF.HW_BUS_CLK); };
    p.busRowCount = [] { return int(gProject_CAN_Baudrate.size()); };
    p.writeBusRow = [](int bus, const CAN_Bittiming_Result& r, int16_t clockSource) {
        if (bus < 0 || bus >= int(gProject_CAN_Baudrate.size()))
            return false;
        CAN_BAUDRATE_STR& row = gProject_CAN_Baudrate[size_t(bus)];
        row.Prescaler = r.Presc;
        row.Time_Segment1 = r.T_seg1;
        row.Time_Segment2 = r.T_seg2;
        row.Jump_Width = r.SJW;
        row.Clock_Source = clockSource;
        return true;
    };
    setBaudCalculatorPort(p);
}

} // namespace

void wireShellWindows()
{
    wireUpdates();
    wireBaudCalculator();
}

} // namespace kiv::wiring
