/* Test stand-in of the single-bus CAN database header. */
#ifndef CAN_DB_H
#define CAN_DB_H
#include "can_types.h"
/* Each signed integer code is its unsigned partner plus 0x10, as SINT 0x12 to UINT 0x02. */
#define FLOAT   0x24
#define ULONG   0x04
#define SLONG   0x14
#define UINT    0x02
#define SINT    0x12
#define UBYTE   0x01
#define SBYTE   0x11
#define CAN_NO_EEPROM_INIT 255
extern volatile const can_datenpunkt_db_const_typ can1_datenpunkt_db_const[];
extern volatile const can_block_db_const_typ can1_block_db_const[];
/* Arrays of pointers here; can_db_tables_data.h declares the same names as arrays of rows, so one
   source cannot include both. */
extern volatile const can_datenpunkt_db_const_typ *can_datenpunkt_db_const[];
extern volatile const can_block_db_const_typ *can_block_db_const[];
#endif
