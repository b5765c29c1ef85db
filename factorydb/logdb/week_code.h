// The two-letter production week code of a day.
#pragma once

#include <QDate>
#include <QString>

namespace kiv::factorydb::logdb {
// w = 14 + calendar weeks (Sunday to Saturday) from 01.01.2009 to the day; first letter
// "A" + ((w / 26) + 12) mod 26, second "A" + w mod 26.
QString productionWeekCode(const QDate& day);
}
