/*
 * Supplies the current time and the identity of the station, with texts for both. Each comes from
 * a replaceable slot: setClock and setStation fill it, and while it is empty the system clock or
 * the environment is used.
 */
#include "factorydb/store/station_info.h"

#include <QSysInfo>

namespace kiv::factorydb::store {
namespace {

Clock& clockSlot()
{
    // Built on first use, so the slot is ready even for calls made during static initialisation.
    static Clock c;
    return c;
}

std::optional<StationInfo>& stationSlot()
{
    static std::optional<StationInfo> s;
    return s;
}

QString envOr(const char* name, const QString& fallback)
{
    // A variable that is set but empty still wins over the fallback.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

} // namespace

StationInfo StationInfo::fromEnvironment()
{
    StationInfo s;
    s.computerName = envOr("COMPUTERNAME", QSysInfo::machineHostName());
    QString login = qEnvironmentVariable("USER");
    // Unlike in envOr, an empty USER counts as absent here and LOGNAME is tried.
    if (login.isEmpty())
        login = qEnvironmentVariable("LOGNAME");
    s.userName = envOr("USERNAME", login);
    s.userDomain = envOr("USERDOMAIN", QString());
    return s;
}

QString StationInfo::stationText() const
{
    // The closing semicolon stays without a domain: "PC1", "anna" and "" give "PC1; anna; ;".
    return computerName + QStringLiteral("; ") + userName + QStringLiteral("; ") + userDomain + QLatin1Char(';');
}

void setClock(Clock clock) { clockSlot() = std::move(clock); }

QDateTime now() { return clockSlot() ? clockSlot()() : QDateTime::currentDateTime(); }

void setStation(std::optional<StationInfo> station) { stationSlot() = std::move(station); }

StationInfo station() { return stationSlot() ? *stationSlot() : StationInfo::fromEnvironment(); }

QString changeDateText() { return now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

QString sortableDateText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace kiv::factorydb::store
