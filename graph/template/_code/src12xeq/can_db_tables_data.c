/* CAN tables of the project: written by the program from the CAN database. */
#define CAN_BLOCK_USER_MAX 4
