// The records of the pin, rule and list tables of an I/O definition database. Flags are
// 16-bit values, true -1 and false 0.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One digital port pin row.
struct PORT_PIN_DEF_STR {
    QString name;              // the customer name when set, else Bezeichnung
    QString Bezeichnung_Kunde; // the customer name, or empty
    QString base_name;         // Bezeichnung when a customer name is set, else empty
    QString comment;
    QString port;
    QString bit;
    QString direction;
    QString pullup;
    QString pull_enable;
    QString int_edge;
    QString int_enable;
    QString value;
    int16_t multiplex = 0;
    QString multiplex_type;
    QString hi_entprell_cnt;
    QString lo_entprell_cnt;
    int16_t visible = 0;
    int16_t inverted = 0;
    QString Steckerpin;
    QString Nadeladapter;
    QString Voltage_LH;
    QString Voltage_HL;
    QString Compare_Value;
    QString Kal_ADC_Name;
    QString Kal_Current_Values;
    QString Kal_EEPROM_Index;
    QString Stromsenke_Kanal;
    QString Stromsenke_Rueckkanal;
    QString Invert_OC;
    QString Voltage_ON;
    QString Voltage_OFF;
    QString Delay_Time;
    QString Supply_Voltage;
    QString Second_Pin;
    int16_t duplicate = 0; // derived on reading, never stored
    QString Tester_Comment;

    bool operator==(const PORT_PIN_DEF_STR&) const = default;
};

// One analog pin row.
struct ANALOG_PIN_DEF_STR {
    QString name;
    QString Bezeichnung_Kunde;
    QString base_name;
    QString comment;
    QString adc_channel;
    QString direction;
    QString value;
    QString min;
    QString max;
    QString error_filter;
    QString entprell_cnt;
    int16_t visible = 0;
    int32_t adc_max = 0;
    QString adc_unit;
    int16_t multiplex = 0;
    QString multiplex_type;
    QString parameter_1;
    QString parameter_2;
    QString samples;
    QString Steckerpin;
    QString Nadeladapter;
    int16_t Toleranz = 0;
    QString Compare_Value;
    QString Poti_Value;
    QString Delay_Time;
    QString Supply_Voltage;
    QString Second_Pin;
    int16_t duplicate = 0; // derived on reading, never stored
    QString Tester_Comment;

    bool operator==(const ANALOG_PIN_DEF_STR&) const = default;
};

// One PWM output row; the names in another order than in the other pin records.
struct PWM_PIN_DEF_STR {
    QString Bezeichnung_Kunde;
    QString base_name;
    QString name;
    QString timer_channel;
    QString pulse_type;
    QString init;
    QString adc_active;
    QString adc_channel;
    QString adc_max_volt;
    QString adc_filter;
    QString adc_startbed;
    QString digout_vorw;
    QString digout_rueckw;
    QString current_max;
    QString comment;
    QString digout_index;
    int16_t visible = 0;

    bool operator==(const PWM_PIN_DEF_STR&) const = default;
};

// One connector pin by pin type.
struct COMMON_PIN_DEF_STR {
    QString Pin_Type;
    QString Pin_Type_Name;
    QString Steckerpin;
    QString Nadeladapter;
    QString Universal_Name;
    QString Universal_Name_Ext1;
    QString Universal_Name_Ext2;
    QString Universal_Name_Ext3;
    QString Universal_Name_Ext4;
    QString Universal_Name_Ext5;
    QString Tester_Comment;

    bool operator==(const COMMON_PIN_DEF_STR&) const = default;
};

// One part-number variant rule.
struct VARIANTEN_DEF_STR {
    QString TNR;
    QString Tabelle;
    QString Zeile;
    QString Spalte;
    QString Wert;
    QString Beschreibung;

    bool operator==(const VARIANTEN_DEF_STR&) const = default;
};

// One drawing number of a module type with its part number.
struct ZNR_TNR_DEF_STR {
    QString ZNR;
    QString TNR;
    QString Description;
    QString Description_TNR;

    bool operator==(const ZNR_TNR_DEF_STR&) const = default;
};

using PortPinList = std::vector<PORT_PIN_DEF_STR>;
using AnalogPinList = std::vector<ANALOG_PIN_DEF_STR>;
using PwmPinList = std::vector<PWM_PIN_DEF_STR>;
using CommonPinList = std::vector<COMMON_PIN_DEF_STR>;
using VariantenList = std::vector<VARIANTEN_DEF_STR>;
using NameList = std::vector<QString>;
