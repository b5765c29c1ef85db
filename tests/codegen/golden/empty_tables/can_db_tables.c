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
 volatile const can_datenpunkt_db_const_typ can1_datenpunkt_db_const[CAN_DP_MAX+1] ; // Array can1_....  with the dp of one CAN interface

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
 volatile const can_block_db_const_typ can1_block_db_const[CAN_BLOCK_MAX+1] ; // Array can1_....  with the CAN blocks of one CAN interface


//--------------------------------------------------------------------------------------------
// Pointer array to datapoint_db arrays per CAN interface
//--------------------------------------------------------------------------------------------
volatile const can_block_db_const_typ *can_block_db_const[CAN_BUS_MAX+1] =
{
                                 can1_block_db_const,      // Array can1_....  CAN interface 1
};




