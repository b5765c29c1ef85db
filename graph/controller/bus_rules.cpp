/*
 * Decides how the CAN settings of a project row and of the module definitions fit together, and
 * converts the rate and timing texts. The functions depend only on their arguments and keep no
 * state, so they can be called in any order; projectBusList builds its item texts with
 * busNameLabel.
 */
#include "graph/controller/bus_rules.h"

#include "projectdb/dbaccess/db_fields.h"

#include <cmath>

namespace kiv::graphwin {

int busDefinitionToCopy(const CAN_BAUDRATE_STR& bus, const CanBaudrateList& defs, int defCount, int16_t& listIndex)
{
    listIndex = -1;
    defCount = std::min<int>(defCount, int(defs.size()));
    // A user-defined rate is never overwritten: a match only sets listIndex, and without a match
    // nothing is marked.
    const bool user = bus.Baudrate.toUpper() == QLatin1String("DEF-USER");
    for (int i = 0; i < defCount; ++i) {
        const CAN_BAUDRATE_STR& d = defs[size_t(i)];
        if (d.Baudrate.trimmed() != bus.Baudrate.trimmed())
            continue;
        listIndex = int16_t(i);
        // A row that already equals its definition needs no copy, so -1 is returned although
        // listIndex is set.
        const bool differs = d.Clock_Source != bus.Clock_Source || d.Time_Segment2 != bus.Time_Segment2
                             || d.Time_Segment1 != bus.Time_Segment1 || d.Prescaler != bus.Prescaler
                             || d.Jump_Width != bus.Jump_Width;
        return !user && differs ? i : -1;
    }
    if (user || defCount == 0)
        return -1;
    const int fallback = defCount > 1 ? 1 : 0;
    listIndex = int16_t(fallback);
    return fallback;
}

QString busNameLabel(const QString& names, int bus)
{
    // The "=" is part of the key, so bus 1 does not match "10=X". From "0=A, 1=B" bus 1 gets "
    // (B)".
    const QString key = QString::number(bus) + u'=';
    for (const QString& item : names.split(u',')) {
        const QString t = item.trimmed();
        if (t.startsWith(key))
            return QStringLiteral(" (") + t.mid(key.size()) + u')';
    }
    return {};
}

BusList projectBusList(const MCU_HW_DEF_STR& hw, const CanBaudrateList& rows, int defCount, int16_t family)
{
    BusList l;
    // Buses without a row of their own get a name made from their number.
    auto id = [&rows](int i) {
        return i < int(rows.size()) ? rows[size_t(i)].can_bus_id : QStringLiteral("CAN_BUS_") + QString::number(i);
    };
    const int mask = int(kiv::db::leadingNumber(hw.HW_CAN_Mask));
    if (defCount > 1 && mask > 1) {
        l.enable = true;
        const int preferred = int(kiv::db::leadingNumber(hw.HW_CAN_Default));
        bool first = true;
        for (int i = 0; i <= 4; ++i) {
            if ((mask & (1 << i)) == 0)
                continue;
            l.items << id(i) + busNameLabel(hw.HW_CAN_Names, i);
            l.buses.push_back(i);
            // The first bus in the mask is chosen until the preferred one turns up. Mask 5 with
            // default 2 lists buses 0 and 2 and chooses 2; with default 1, which is not in the
            // mask, 0 stays chosen. chosen is a bus number, not a position in the list.
            if (first || i == preferred)
                l.chosen = i;
            first = false;
        }
        return l;
    }
    if (defCount > 1 || family == 4 || family == 5) {
        l.items << id(0);
        l.buses.push_back(0);
    }
    return l;
}

QString rateText(double kbit)
{
    QString s = QString::number(kbit, 'f', 2);
    // Zeros go only while a point is left, so 100.00 becomes "100" and not "1"; 33.30 becomes
    // "33.3".
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s;
}

bool timingNumber(const QString& text, int16_t& value)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    const double r = std::nearbyint(d);
    if (r < -32768 || r > 32767)
        return false;
    value = int16_t(r);
    return true;
}

} // namespace kiv::graphwin
