/*--------------------------------------------------------------------------*/
/** \file     can_db_tables.c
*   \brief    CAN bus database
*
*   \date     <date>    \author   KIV/
*
*   \platform HCS08DZ / HCS12XE / HCS12XD
* --------------------------------------------------------------------------*/


#include "can_db_tables.h" 
#include "can_db_tables_data.h" 



/** \ingroup can_tables
*   \brief           Table of all CAN datapoints
* --------------------------------------------------------------------------*
*                    Every line defines a datapoint within a CAN block.
*                    Every datapoint is assigned to a CAN block ID
*                    #can_block_id, the order of the IDs has to be the same as
*                    the CAN block table #can_block_db_const.
*                    The table contains bit position, bit length and datatype.
*                    The datapoints are used with #can_db_set_value() or #can_db_get_value().
*                    As parameter use the name from the list #can_dp_id verwendet,
*                    the order has to be the same as in this table.
* --------------------------------------------------------------------------*/
 volatile const can_datenpunkt_db_const_typ can_datenpunkt_db_const[CAN_DP_MAX+1] = { // Array can1_....  with the dp of one CAN interface
 //CAN block index        Pos bit0             Length,               Data type             Data format           LineNr: datapoint-ID  
 //-----------------------------------------------------------------------------------------------------------------
 //(16 Bit)              (0-63)                (1-32)                                      (0=Intel, 1=Motorola) 
 //-----------------------------------------------------------------------------------------------------------------
{  RX_A                  ,0                    ,8                    ,UBYTE                ,1                    },  //dp_a                  
{  RX_C                  ,0                    ,16                   ,SINT                 ,1                    },  //dp_c                  
};



/** \ingroup can_tables
*   \brief           Table of all CAN blocks
* --------------------------------------------------------------------------*
*                    Every line defines a CAN block and sets the CAN-ID,
*                    the minimal and maximal time between to messages for sending,
*                    the length of a message and the direction (0=Rx, 1=Tx).
*                    The CAN-IDs must be defined in can_db.h.
*                    Every CAN block is assigned to a ID, the order has to be
*                    the same as in this table.
* --------------------------------------------------------------------------*/
 volatile const can_block_db_const_typ can_block_db_const[CAN_BLOCK_MAX+1] = { // Array can1_....  with the CAN blocks of one CAN interface
 //CAN bus index         CAN-ID                EXT-ID                Max,                  Min                   Msg-Len DLC           TX Flag               CAN-ID-Mask           
 //--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
 //(8 Bit)               (32 Bit)              (0,1)                 (32 Bit)              (32 Bit)              (0-8)                 (0,1)                 (29bit)               
 //--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
{  CAN_BUS_0             ,0x100                ,0                    ,100                  ,10                   ,8                    ,0                    ,0                    } ,  //RX_A                  
{  CAN_BUS_0             ,0x101                ,0                    ,100                  ,10                   ,8                    ,0                    ,0x00F                } ,  //RX_B                  
{  CAN_BUS_1             ,0x18FF0001           ,1                    ,100                  ,10                   ,8                    ,0                    ,0                    } ,  //RX_C                  
{  CAN_BUS_2             ,0x300                ,0                    ,100                  ,10                   ,8                    ,1                    ,0                    } ,  //TX_D                  
};


 volatile const can_bus_db_const_typ can_bus_db_const[CAN_BUS_MAX+1] = 
{
 //                                                                             Manual setting of segment / jumper-with register
 //HW CAN-Modul          HW CAN-Modul active   CAN Baudrate          Gateway Input         {   Name Str.         SJ                    Prescaler             T_SEG1                T_SEG2                CLK_SRC   }           
 //----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
 //(8 Bit)               (8 Bit)               (8 Bit)               (8 Bit)               {   (10 Byte)         (8 Bit)               (8 Bit)               (8 Bit)               (8 Bit)               (8 Bit)               
 //----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
{  CAN_BUS_0             ,TRUE                 ,BIOS_CAN_EXT_BAUDRATE,IS_GW_INPUT          ,{   "250KBIT"        ,1                    ,4                    ,11                   ,4                    ,1  }  },             
{  CAN_BUS_1             ,FALSE                ,BIOS_CAN_EXT_BAUDRATE,IS_NO_GW_INPUT       ,{   "250KBIT"        ,1                    ,4                    ,11                   ,4                    ,1  }  },             
{  CAN_BUS_2             ,TRUE                 ,BIOS_CAN_EXT_BAUDRATE,IS_NO_GW_INPUT       ,{   "250KBIT"        ,1                    ,4                    ,11                   ,4                    ,1  }  },             
};



 volatile const can_gateway_db_const_typ can_gateway_db_const[CAN_GATEWAY_DB_MAX+1] = 
{
 //Input Bus ID          Output Bus ID         
 //--------------------------------------------
 //(8 Bit)               (8 Bit)               
 //--------------------------------------------
{  CAN_BUS_0             ,CAN_BUS_1            },
{  CAN_BUS_0             ,CAN_BUS_2            },
};




