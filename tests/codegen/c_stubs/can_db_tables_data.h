/* Test stand-in of the multi-bus CAN database types. */
#ifndef CAN_DB_TABLES_DATA_H
#define CAN_DB_TABLES_DATA_H
#include "can_types.h"
#define NONE 255
#define TRUE 1
#define FALSE 0
#define BIOS_CAN_EXT_BAUDRATE 9
typedef struct {
    unsigned char hw_modul;
    unsigned char active;
    unsigned char baudrate;
    unsigned char gw_input;
    struct {
        /* Holds nine characters and the closing zero. C also accepts a literal of ten characters,
           which is then stored without the zero. */
        char name[10];
        unsigned char sj;
        unsigned char pre;
        unsigned char t_seg1;
        unsigned char t_seg2;
        unsigned char clk_src;
    } setting;
} can_bus_db_const_typ;
typedef struct {
    unsigned char input_bus;
    unsigned char output_bus;
} can_gateway_db_const_typ;
/* Rows directly, not pointers to tables as in can_db.h, so a row's bus is not given by the table
   it stands in. */
extern volatile const can_datenpunkt_db_const_typ can_datenpunkt_db_const[];
extern volatile const can_block_db_const_typ can_block_db_const[];
extern volatile const can_bus_db_const_typ can_bus_db_const[];
extern volatile const can_gateway_db_const_typ can_gateway_db_const[];
#endif
