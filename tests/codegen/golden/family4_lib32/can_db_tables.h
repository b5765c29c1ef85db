#ifndef _CAN_DB_TABLES_H_
#define _CAN_DB_TABLES_H_


/*--------------------------------------------------------------------------*/
/** \file     can_db_tables.h
*   \brief    CAN bus database
*
*   \date     <date>    \author   KIV/
*
*   \platform HCS08DZ / HCS12XE / HCS12XD
* --------------------------------------------------------------------------
*   \defgroup Name      can_tables
* --------------------------------------------------------------------------*/



// Change the Baudrate either to extended mode or a fix rate from the list below:
#define CAN_BAUDRATE BIOS_CAN_EXT_BAUDRATE
// einstellbare BAUDRATEN
// BIOS_CAN_EXT_BAUDRATE
// BIOS_CAN_1MBIT
// BIOS_CAN_800KBIT
// BIOS_CAN_500KBIT
// BIOS_CAN_250KBIT
// BIOS_CAN_125KBIT
// BIOS_CAN_100KBIT
// BIOS_CAN_83_33KBIT
// BIOS_CAN_50KBIT
// BIOS_CAN_33_33KBIT
// BIOS_CAN_20KBIT
// BIOS_CAN_10KBIT


//SETTING FOR BIOS_CAN_EXT_BAUDRATE 
#define  CAN_BAUDRATE_def_BEZEICHNUNG  250KBIT
#define  CAN_BAUDRATE_def_sj           1
#define  CAN_BAUDRATE_def_pre          4
#define  CAN_BAUDRATE_def_t_seg1       11
#define  CAN_BAUDRATE_def_t_seg2       4
#define  CAN_BAUDRATE_def_source       1



// Activate the user-defined filter settings:
#define USER_CAN_FILTER_ACTIVE

#ifdef USER_CAN_FILTER_ACTIVE

    #define CAN0_FILTER_A 0x100
    #define CAN0_FILTER_B 0x101
    #define CAN0_MASK_A   0x000
    #define CAN0_MASK_B   0x00F
    #define CAN0_MASK_DIVISION BIOS_CAN_ID_NORM_A_AND_B

    #define CAN1_FILTER_A 0x18FF0001
    #define CAN1_FILTER_B 0x18FF0001
    #define CAN1_MASK_A   0x00000000
    #define CAN1_MASK_B   0x00000000
    #define CAN1_MASK_DIVISION BIOS_CAN_ID_EXT_A_AND_B

    #define CAN2_FILTER_A 0x000
    #define CAN2_FILTER_B 0x000
    #define CAN2_MASK_A   0x000
    #define CAN2_MASK_B   0x000
    #define CAN2_MASK_DIVISION BIOS_CAN_ID_ALL_CLOSED

#endif

// Datentypen
#define FLOAT   0x24
//#define W_FLOAT 0x24
#define ULONG   0x04
//#define W_ULONG 0x04
#define SLONG   0x14
#define UINT    0x02
//#define W_UINT  0x02
#define SINT    0x12
//#define M_SINT  0x12   // als MEMO-Feld in der Datenbank
//#define W_SINT  0x12
#define UBYTE   0x01
//#define W_UBYTE 0x01
#define SBYTE   0x11
//#define TEXT    0x01
//#define M_TEXT  0x01



#define IS_GW_INPUT      1
#define IS_NO_GW_INPUT   0


// Defines for initialization of CAN datapoints by EEPROM
#define CAN_NO_EEPROM_INIT 255
#define CAN_INIT_EEPROM_SIZE 20


typedef enum
{
    CAN_GW_0              =   0,
    CAN_GW_1              =   1,
    CAN_GATEWAY_DB_MAX    =   2
}can_gateway_id;

/// Define CAN busses: All the possible CAN busses. Only use these busses in table #can_block_db_const
typedef enum
{
    CAN_BUS_0 = 0,
    CAN_BUS_1    ,
    CAN_BUS_2    ,
    CAN_BUS_3    ,
    CAN_BUS_4    ,
    CAN_BUS_MAX
} can_bus_id;



/// Define datapoints: Order must be the same as in table#can_datenpunkt_db_const
typedef enum
{
    dp_a                    = 0,
    dp_c                       ,
    CAN_DP_MAX            
}can_dp_id;




/// Define CAN blocks: Order must be the same as in table #can_block_db_const
typedef enum
{
    RX_A                    = 0,
    RX_B                       ,
    RX_C                       ,
    TX_D                       ,
    CAN_BLOCK_MAX         
} can_block_id;





/// Activate direct routing of CAN messages
#define CAN_GW_MODE_ROUTE

#endif


