/*--------------------------------------------------------------------------*/
/** \file     can_db_tables.c
*   \brief    CAN bus database
*
*   \date     <date>    \author   KIV/
*
*   \platform HCS08DZ / HCS12XE / HCS12XD
* --------------------------------------------------------------------------*/


#include "can_db_tables.h" 
#include "can_db.h" 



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
 volatile const can_datenpunkt_db_const_typ can1_datenpunkt_db_const[CAN_DP_MAX+1] = { // Array can1_....  with the dp of one CAN interface
 //CAN block index        Pos bit0             Length,               Data type             EEPROM init variable  LineNr: datapoint-ID  
 //-----------------------------------------------------------------------------------------------------------------
 //(16 Bit)              (0-63)                (1-32)                                      
 //-----------------------------------------------------------------------------------------------------------------
{  RX_STATUS             ,0                    ,16                   ,UINT                 ,CAN_NO_EEPROM_INIT   },  //dp_speed              
{  RX_STATUS             ,16                   ,8                    ,SBYTE                ,CAN_NO_EEPROM_INIT   },  //dp_temp               
{  TX_COMMAND_WITH_A_LONG_NAME,0               ,32                   ,ULONG                ,CAN_NO_EEPROM_INIT   },  //dp_cmd                
};

//--------------------------------------------------------------------------------------------------------
// Pointer array to datapoint_db arrays per CAN interface
//--------------------------------------------------------------------------------------------------------
volatile const can_datenpunkt_db_const_typ *can_datenpunkt_db_const[CAN_BUS_MAX+1] =
{
                     can1_datenpunkt_db_const ,  // can1_....  CAN interface 1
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
 volatile const can_block_db_const_typ can1_block_db_const[CAN_BLOCK_MAX+1] = { // Array can1_....  with the CAN blocks of one CAN interface
 //CAN-ID                EXT-ID                Max,                  Min                   Msg-Len DLC           TX Flag               CAN-ID-Mask           
 //----------------------------------------------------------------------------------------------------------------------------------------------------------
 //(32 Bit)              (0,1)                 (32 Bit)              (32 Bit)              (0-8)                 (0,1)                 (29bit)               
 //----------------------------------------------------------------------------------------------------------------------------------------------------------
{  0x100                 ,0                    ,100                  ,10                   ,8                    ,0                    ,0                    } ,  //RX_STATUS             
{  0x200                 ,0                    ,100                  ,10                   ,8                    ,1                    ,0                    } ,  //TX_COMMAND_WITH_A_LONG_NAME
};


//--------------------------------------------------------------------------------------------
// Pointer array to datapoint_db arrays per CAN interface
//--------------------------------------------------------------------------------------------
volatile const can_block_db_const_typ *can_block_db_const[CAN_BUS_MAX+1] =
{
                                 can1_block_db_const,      // Array can1_....  CAN interface 1
};




