// The check of the project's CAN database (blocks, data points, gateway routes) before the
// CAN tables are written: 5 with the numbered findings in text, or 0 and text unchanged.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QSet>
#include <QString>
#include <cstdint>

int16_t Validate_CAN_DP(QString& text);

namespace kiv::codegen {

struct CanCheckInput {
    CanBlockList blocks;
    CanDpList dataPoints;
    CanGatewayList routes;
    QString hwCanMask;
    PortPinList ports;
    AnalogPinList analogs;
    PwmPinList pwms;
    QSet<QString> tableNames; // the names the generated tables declare themselves
};

CanCheckInput canCheckInputFromGlobals();
int16_t validateCanDb(const CanCheckInput& in, QString& text);

} // namespace kiv::codegen
