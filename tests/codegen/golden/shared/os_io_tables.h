#ifndef _OS_IO_TABLES_H_
#define _OS_IO_TABLES_H_


/*--------------------------------------------------------------------------*/
/** \file     os_io_tables.h
*   \brief    Tables for definitions of I/O ports and their properties
*
*   \date     <date>    \author   KIV/
*
*   \platform HCS08DZ / HCS12XE / HCS12XD
* --------------------------------------------------------------------------
*   \defgroup Name      io
* --------------------------------------------------------------------------*/


#include "bios_base.h"
#include "os_io.h"

#define OSC_CLK_4MHZ 0
#define OSC_CLK_8MHZ 1


/** \ingroup io
*   \brief           List of used pin names
* --------------------------------------------------------------------------*
*                    All the used pin names are inserted in this table.
*                    IMPORTANT: The order of the pins has to be the same as
*                    in #os_port_pin!
* --------------------------------------------------------------------------*/
enum {
Start_Button          =0,
DIN_2                 ,
OS_PORT_INPUT_PIN_MAX ,
DOUT_1                ,
OS_PORT_PIN_MAX       
};




typedef struct {
  uint16 name;
  uint16 port;
  uint8 bit;
  uint8 direction;
  uint8 pullup;
  uint8 pull_enable;
  uint8 int_edge;
  uint8 int_enable;
  uint8 value;
  uint8 hi_entprell_cnt;
  uint8 lo_entprell_cnt;
  uint8 multiplex;
  uint8 inverted;
}os_port_pin_def;

extern const os_port_pin_def os_port_pin[];




/** \ingroup io
*   \brief           List of analog pins
* --------------------------------------------------------------------------*
*                    All the used analog pins are inserted in this table.
*                    IMPORTANT: The order of the pins has to be the same as
*                    in #os_analog_pin!
* --------------------------------------------------------------------------*/
enum {
Supply                =0,
AIN_2                 ,
OS_ANALOG_PIN_MAX     
};




typedef struct {
  uint16 name;
  uint8  adc_channel;
  uint8  direction;
  uint16 value;
  uint16 min;
  uint16 max;
  uint8  error_filter;
  uint8  entprell_cnt;
  uint16 adc_max;
  uint8  multiplex;
  uint8  multiplex_type;
  uint8  parameter1;   // e.g. HSD number to calculate calibration value of current flow
  uint8  samples;   
}os_analog_pin_def;

extern const os_analog_pin_def os_analog_pin[];


/** \ingroup io
*   \brief           List of PWM pins
* --------------------------------------------------------------------------*
*                    All the used PWM pins are inserted in this table.
*                    IMPORTANT: The order of the pins has to be the same as
*                    in #os_pwm_pin!
* --------------------------------------------------------------------------*/
enum {
PWM_1                 =0,
PWM_2                 
};



typedef struct {
  uint8  name;
  uint8  timer_channel;
  uint8  pulse_type;
  uint8  init_type;
  uint8  adc_active;
  uint8  adc_channel;
  uint16 adc_max_volt;
  uint8  adc_filter;
  uint8  adc_startbed;
  uint8  digout_vorw;
  uint8  digout_rueckw;
  uint16 current_max;
  uint8  digout_index;
}os_pwm_pin_def;

extern const os_pwm_pin_def os_pwm_pin[];



/** \ingroup io
*   \brief           List of EEPROM_INDEX
* --------------------------------------------------------------------------*
*                    Enum for EEPROM_INDEX instead of numbers
* --------------------------------------------------------------------------*/
enum {
EE_SPEED              =0,
EE_TEMP               
};


/** \ingroup io
*   \brief           List of USERVAR_INDEX
* --------------------------------------------------------------------------*
*                    Enum for USERVAR_INDEX instead of numbers
* --------------------------------------------------------------------------*/
enum {
UV_ONE                =0,
};


extern const uint8 bios_osc_clk;

extern const uint8 modul_geraetetyp_nr;

#define MACRO_MODUL_GERAETETYP_NR 42

#define HSDDATENSATZ_SIZE_DYNAMIC 22

//#define USER_VARIABLE_SIZE_DYNAMIC 10

#define IO_DEF_FILENAME "TEST"

#endif

