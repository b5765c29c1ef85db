#include "factorydb/logdb/week_code.h"

namespace kiv::factorydb::logdb {
namespace {
// Julian day of the Sunday that begins the day's week, in weeks.
qint64 weekIndex(const QDate& d) { return (d.toJulianDay() - d.dayOfWeek() % 7) / 7; }
} // namespace

QString productionWeekCode(const QDate& day)
{
    const qint64 w = 14 + weekIndex(day) - weekIndex(QDate(2009, 1, 1));
    const auto mod = [](qint64 a, qint64 m) { return ((a % m) + m) % m; };
    return QString(QChar(char16_t(u'A' + mod(w / 26 + 12, 26)))) + QChar(char16_t(u'A' + mod(w, 26)));
}
} // namespace kiv::factorydb::logdb
