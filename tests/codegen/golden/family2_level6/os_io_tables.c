/*--------------------------------------------------------------------------*/
/** \file     os_io_tables.c
*   \brief    Functions of operating system for initialization
*             and access to ports and pins of processor
*
*   \date     <date>    \author   KIV/
*
*   \platform HCS08DZ / HCS12XE / HCS12XD
* --------------------------------------------------------------------------*/


#include "os_io_tables.h" 
#include "bios_io.h" 



/** \ingroup io
*   \brief           Definition of port pins
* --------------------------------------------------------------------------*
*                    All the used pins with their initialization values are
*                    inserted in this table. The write- and read-functions
*                    #os_digin() and #os_digout() use the pin name as parameter.
*                    Output pins have to be inserted below the line
*                    #OS_PORT_INPUT_PIN_MAX
*                    Inputs and outputs could be debounced as high-low as well as
*                    low-high edges. One cycle is one call of #os_update_digin()
*                    or #os_update_digout().
*
*                    IMPORTANT: After inserting new lines the enum in os_io_tables.h
*                    has to be updated!
* --------------------------------------------------------------------------*/
const os_port_pin_def os_port_pin[] = {
//                                                                                                             Debounce cycles:
//  Pin-Name              Port                  Bit                   Direction             Pull-Dir              Pull-Enable           Interrupt Edge        Interrupt-Enable      Value                 Lo-Hi                 Hi-Lo                 Multiplex             Inverted              
//----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
//                                              (0-7)                 (PD_IN,               (PU_UP                (PE_ON                (PI_RISE              (PI_ON                (0,1)                 (0-255)               (0-255)               (0,1)                 (0,1)                 
//                                                                    PD_OUT),              PU_DOWN)              PE_OFF)               PI_FALL)              PI_OFF)                                                                                                                                                   
//----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
{   Start_Button          ,PORT_A               ,0                    ,PD_IN                ,PU_UP                ,PE_OFF               ,PI_RISE              ,PI_OFF               ,0                    ,3                    ,3                    ,0                    ,0                    }, //   Ärger  
{   DIN_2                 ,PORT_A               ,1                    ,PD_IN                ,PU_UP                ,PE_OFF               ,PI_RISE              ,PI_OFF               ,0                    ,3                    ,3                    ,0                    ,0                    },
{   OS_PORT_INPUT_PIN_MAX ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    },
{   DOUT_1                ,PORT_B               ,0                    ,PD_OUT               ,PU_UP                ,PE_OFF               ,PI_RISE              ,PI_OFF               ,0                    ,3                    ,3                    ,1                    ,1                    },
{   OS_PORT_PIN_MAX       ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    ,0                    },
};

// ACHTUNG: Es wurden die 1 Pins DOUT_1_HIDDEN ignored.



/** \ingroup io
*   \brief           Definition of analog inputs and outputs
* --------------------------------------------------------------------------*
*                    This is the list of analog inputs and outputs.
*                    You could enter a value range from Min to Max to generate
*                    an error if the value is not within the range.
*                    The errors could be masked by error filters
*                    ( #ERR_OFF, #ERR_MIN, #ERR_MAX, #ERR_MIN_MAX )
* --------------------------------------------------------------------------*/
const os_analog_pin_def os_analog_pin[] = {
//  Pin-Name              ADC-Channel           Direction             Value                 Min                   Max                   Error-Filter          Entprell-Takte        ADC-Max mV            Multiplex             Multiplex Type        Parameter 1           Samples               
//----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
//                                              (PD_IN                (0-                   (0-                   (0-                   (ERR_OFF              (0-255)               (0-65535)             (0,1)                 (0-255)               (0-255)               (0-255)               
//                                              PD_OUT)               32767)                32767)                32767)                ERR_MIN                                                                                                                             0 Standard            
//                                                                                                                                      ERR_MAX,                                                                                                                            1-255 ms oversample   
//                                                                                                                                      ERR_MIN_MAX                                                                                                                                               
//----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
{   Supply                ,0                    ,PD_IN                ,0                    ,0                    ,32767                ,ERR_OFF              ,0                    , 5000                ,0                    ,0                    ,12                   ,0                    },
{   AIN_2                 ,1                    ,PD_IN                ,0                    ,0                    ,32767                ,ERR_OFF              ,0                    , 5000                ,0                    ,0                    ,Supply               ,0                    },
{   OS_ANALOG_PIN_MAX     ,0                    ,PD_IN                ,0                    ,0                    ,32767                ,ERR_OFF              ,0                    , 0                   ,0                    ,0                    ,MAGIC_NUMBER_IO      ,0                    },
};



/** \ingroup io
*   \brief           Definition of PWM outputs
* --------------------------------------------------------------------------*
*                    This table lists the properties of the PWM outputs.
* --------------------------------------------------------------------------*/
const os_pwm_pin_def os_pwm_pin[] = {
//  Pin-Name              Timer-Channel         Pulse Type            Init-Type             ADC active            ADC-Channel           ADC max volt          ADC Filter            ADC Startbed          Digout vorw           Digout rueckw         Current max           Digout index          
//----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
//                        (0-5)                 (HIGH_TRUE,           (0,1)                 (0,1)                 (0-23)                (0-                   (1-100)               (0-23)                (0-n)                 (0-n)                 (0-n)                 (0-n)                 
//                                              LOW_TRUE)                                                                               65535)                                                                                                                                                    
//----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
{   PWM_1                 ,0                    ,HIGH_TRUE            ,0                    ,0                    ,0                    ,0                    ,1                    ,0                    ,0                    ,0                    ,0                    ,Start_Button         },
{   PWM_2                 ,0                    ,HIGH_TRUE            ,0                    ,0                    ,0                    ,0                    ,1                    ,0                    ,0                    ,0                    ,0                    ,3                    },
};


// 4MHz or 8MHz oscillator => Adapt PLL multiplicator
const uint8 bios_osc_clk = OSC_CLK_8MHZ;


// Device type number: This could activate module specific initialization code
const uint8 modul_geraetetyp_nr = 42;

