// The CAN access layer: open, read, write, reset, baud change and close of a channel
// on the selected adapter family, and the sends every module user goes through.
#pragma once

#include "can/can_message.h"
#include <QString>
#include <cstdint>

// 0 channel open, 2 not opened (errText set).
int16_t CAN_Interface_Start(int32_t baudCode, int16_t& channel, QString& errText, int32_t& actualCode);
// 0 one message read; 32 queue empty (ID cleared); other values: nothing read.
int32_t CAN_Interface_Read(CAN_Message& msg, int16_t& channel);
// 0 handed to the driver; else the driver's code.
int32_t CAN_Interface_Write(CAN_Message& msg, int16_t& channel, int32_t& sendTime);
int16_t CAN_Interface_Reset(int16_t& channel, QString& errText);
int16_t CAN_Interface_Reset_Complete(int16_t& channel, QString& errText);
int16_t CAN_Interface_Baudrate_Change(int32_t newCode, int16_t& onlyIfDifferent, int16_t channel,
                                      QString& errText);
int16_t CAN_Interface_Close(int16_t& channel);
// Send with retries every 100 ms within budgetMs (1 means 2000; changed in place).
int32_t CAN_Send_Wait(CAN_Message& msg, int16_t channel, int16_t& budgetMs);
// The scan's request, sent as CAN_Send_Wait with 2000 ms; a frame that no node acknowledges
// reaches no module: unanswered is set and the code returned without a word (the scan then
// ends as a scan without an answer), where any other failure is said as CAN_Send_Wait says it.
int32_t CAN_Send_Scan(CAN_Message& msg, int16_t channel, bool& unanswered);
// In command-line runs, a channel whose interface failed (went down, removed, bus-off, a
// transmit queue that does not move) ends the run as a bus failure with its words; true when
// it did. A missing acknowledgement is no such failure: the frame reached no module.
bool CAN_End_Run_On_Bus_Failure();
int32_t CAN_Send_Hex(int32_t id, int16_t msgType, const QString& hexData);
int32_t CAN_Send_Error(CAN_Message& msg, int32_t& code);

// Waits up to timeoutMs for a frame to become readable on the channel (true when one
// may be there). Polling loops use it in place of a blind 1 ms sleep.
bool CAN_Interface_Wait(int16_t channel, int timeoutMs);
