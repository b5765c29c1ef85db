// What the C table writers read: a copy of the shared tables and the switches of the open
// project, so that each file's lines are a pure function of it.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::codegen {

struct CodegenInput {
    int16_t family = 0;
    int16_t libVersion = 0;
    int16_t featureLevel = 0;
    QString date;                 // the short date of the date line
    int16_t kivMode = 0;
    MCU_HW_DEF_STR hw;
    CanBlockList blocks;
    CanDpList dataPoints;
    CanBaudrateList buses;
    CanGatewayList routes;
    QString canDbVersion;
    QString canEnums;
    PortPinList ports;
    AnalogPinList analogs;
    PwmPinList pwms;
    NameList eepromNames;
    NameList uservarNames;
    QString productName;

    bool multiBus() const { return family == 4 || family == 5; }
};

// The author tag of the date lines.
inline constexpr const char* kAuthorTag = "KIV/";

// The open project's tables and switches (counts limit the rows taken).
CodegenInput inputFromGlobals();

// Tests: the date the writers put in the date line (default: today).
void setCodegenDateSource(std::function<QDate()> today);
void resetCodegenDateSource();
QString codegenShortDate();

} // namespace kiv::codegen
