// The script parser: a script file, a text or the script records of an S19 file into the
// command table gScript_Commands.
#pragma once

#include "scripts/script_command.h"

#include <QString>
#include <cstdint>

// Parses a script. fileName: the script file, the S19 file, or (with scriptText) the file
// the text belongs to. silent non-zero: no information messages. fromS19: set to 1 when the
// S19 file's records were read; 1 on entry resolves DOWNLOAD against the S19 file fileName.
// Every error message is appended to errorText. 0 parsed, 6 error (the parse stops at the
// first line in error) or source not readable, 7 no line collected.
int16_t Read_Script_File(QString& fileName, int16_t& silent, QString& scriptText, int16_t& fromS19,
                         QString& errorText);
// The keyword's command code 1..24, -1 for an unknown word.
int16_t Script_Get_Command_Code(const QString& keyword);
// False when the first entry after gScript_Step with a non-zero code is CAN_READ.
bool Script_Next_Is_Not_CAN_READ();
// Lists the parsed lines in the script window's log and lets the window show the table
// (nothing while the window is not loaded).
void Script_Show_Lines();
// Fills the record from a CAN message notation (cfMode non-zero for CAN_READ_CF).
// 0 valid, 6 invalid with the messages logged and appended to errorText.
int16_t Script_Parse_CAN_Message(QString& text, Script_Command& record, QString& errorText, int16_t cfMode);

// Command codes.
enum ScriptCode : int16_t {
    SC_BL_ID = 1, SC_BAUD, SC_SCAN_ALL, SC_MODULE_SELECT, SC_MODULE_STOP, SC_MODULE_START,
    SC_MODULE_KIV_STOP, SC_MODULE_KIV_START, SC_WAIT, SC_SHOW_MESSAGE, SC_DOWNLOAD, SC_CAN_WRITE,
    SC_CAN_READ, SC_CAN_READ_CF, SC_CAN_RESET, SC_WRITE_BL_ID, SC_WRITE_BAUD, SC_WRITE_MODULE_NAME,
    SC_WRITE_HW_BL, SC_RESET_SETTINGS, SC_EEPROM_WRITE, SC_EEPROM_READ, SC_FACTORYDATA_WRITE,
    SC_SET_MCU_TYPE,
};
