/* Test stand-in of the CAN table row types; KIV_BLOCK_COLS gives the block row's member count. */
#ifndef CAN_TYPES_H
#define CAN_TYPES_H
typedef struct {
    unsigned int block;
    unsigned char start;
    unsigned char length;
    unsigned char type;
    unsigned char fifth;
} can_datenpunkt_db_const_typ;

typedef struct {
#if KIV_BLOCK_COLS >= 8
    unsigned char bus;
#endif
    unsigned long id;
    unsigned char ext;
    unsigned long max;
    unsigned long min;
    unsigned char dlc;
    unsigned char tx;
#if KIV_BLOCK_COLS >= 9
    unsigned char gw;
#endif
    unsigned long mask;
#if KIV_BLOCK_COLS >= 12
    unsigned char mux_start;
    unsigned char mux_length;
    unsigned char mux_val;
#endif
} can_block_db_const_typ;
#endif
