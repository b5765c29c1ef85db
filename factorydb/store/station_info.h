// Who and when, for the change columns of the stores: the station (computer, user, domain)
// and the clock, both replaceable by tests.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace kiv::factorydb::store {

struct StationInfo {
    QString computerName;
    QString userName;
    QString userDomain;

    // COMPUTERNAME, USERNAME and USERDOMAIN when set; else the host name, the login name
    // and an empty domain.
    static StationInfo fromEnvironment();
    // computer + "; " + user + "; " + domain + ";"
    QString stationText() const;
};

using Clock = std::function<QDateTime()>;

// The clock of the stores (the system clock unless set; an empty function restores it).
void setClock(Clock clock);
QDateTime now();

// The station of the stores (the environment's unless set; nullopt restores it).
void setStation(std::optional<StationInfo> station);
StationInfo station();

// now() as "dd.MM.yyyy HH:mm:ss", the form of the change-date columns.
QString changeDateText();
// A time as sortable text "yyyy-MM-dd HH:mm:ss" (date columns on SQLite).
QString sortableDateText(const QDateTime& t);

} // namespace kiv::factorydb::store
