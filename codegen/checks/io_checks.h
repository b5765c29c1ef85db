// The checks of the I/O definition tables before the I/O sources are written. Each returns
// 5 with the numbered findings in text, or 0 and leaves text unchanged.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/io_def_records.h"

#include <QSet>
#include <QString>
#include <cstdint>

int16_t Validate_PORT_PIN_DEF(QString& text);
int16_t Validate_ANALOG_PIN_DEF(QString& text);
int16_t Validate_PWM_PIN_DEF(QString& text);
int16_t Validate_Name_List(const NameList& names, int16_t count, QString& text);

namespace kiv::codegen {

// The other names a port pin's name must not repeat: they share a C scope with the pins;
// and the names the tables declare.
struct PinNameContext {
    AnalogPinList analogs;
    PwmPinList pwms;
    CanBlockList blocks;
    CanDpList dataPoints;
    NameList eepromNames;
    NameList uservarNames;
    QSet<QString> tableNames; // the names the generated tables declare themselves
};
PinNameContext pinNameContextFromGlobals();

int16_t validatePortPins(const PortPinList& rows, QString& text);
int16_t validatePortPins(const PortPinList& rows, const PinNameContext& others, QString& text);
int16_t validateAnalogPins(const AnalogPinList& rows, const QSet<QString>& tableNames, QString& text);
int16_t validatePwmPins(const PwmPinList& rows, const QSet<QString>& tableNames, QString& text);
int16_t validateNameList(const NameList& names, int16_t count, const QSet<QString>& tableNames, QString& text);
} // namespace kiv::codegen
