// The order number of the production window: its normal form, its check (form, mode and
// year) and the list of recent orders.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::production {

// What the number check looks at; selectMode switches the window's mode (0 VA, 1 FA) and
// returns the mode then in force, which the later checks read.
struct OrderCheckEnv {
    int16_t faMode = 0;
    int16_t werksdatenOnly = 0;
    int32_t aeAsFaOrder = 0;
    int16_t level = 0;          // operator level, 4 = MASTER
    QDate today;                // the clock's date (year rule)
    std::function<int16_t(int16_t mode)> selectMode;
};

} // namespace kiv::production

// Upper case; a number of digits only gets "FA" (FA mode) or "VA" in front.
QString Normalize_Auftragsnummer(const QString& order, int16_t faMode);
// 0 when the number is valid, 4 with the reason in message. May switch the mode first.
int16_t Check_Auftragsnummer(const QString& order, QString& message, kiv::production::OrderCheckEnv& env);
// Moves order to the front of the comma list (at most max entries) and returns the entries.
QStringList Update_Recent_Orders(QString& list, const QString& order, int max);
