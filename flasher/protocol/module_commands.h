// Blocking requests to one module: addressing, program commands, restart, the wait for a
// bus scan, and the texts of the module error codes.
#pragma once

#include "can/can_message.h"
#include <QString>
#include <cstdint>

// 0 answered correctly, 1 no answer after tries + 1 sends, 2 send failed, answer invalid or
// address bytes differ. tries above 10 counts as 1. errText is set on every failure.
int16_t Modul_adressieren(CAN_Message& msg, int16_t tries, int16_t quiet, QString& errText);

// 0 answered correctly; 2 no answer within 500 ms or answer invalid.
int16_t Modul_Cmd_User_Stop(int16_t quiet, QString& errText);
int16_t Modul_Cmd_KIV_Stop(int16_t quiet, QString& errText);
int16_t Modul_Cmd_User_Start(int16_t quiet, QString& errText);
int16_t Modul_Cmd_KIV_Start(int16_t quiet, QString& errText);
int16_t Modul_Cmd_Restart(int16_t quiet, QString& errText);

// 0 go on, 6 the user declined. newBaud: the module's bootloader baud number when the
// user agreed and the system window is loaded, else 0.
int16_t Modul_Cmd_Stop_Check_Baudrate(int16_t& newBaud);

// 0 when the automaton went idle within 5 s having found exactly one module (or, with
// allowMany true, more than one); 1 otherwise.
int16_t Wait_Scan_Finished(int16_t& allowMany);

// Text of a module error code 0..26; "Error Text not found." for any other code.
QString Modul_Err_Text(int32_t code);

namespace kiv::protocol {
// One pass of the answer wait on channel 0: read, let events run, wait up to 1 ms when the
// queue was empty. Returns the read status.
int32_t answerWaitPass(CAN_Message& msg);
}
