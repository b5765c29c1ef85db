// Adapter status.
#pragma once

#include <QString>
#include <cstdint>

// The driver status of the slot's channel with its text; 0 and text 85 when not open.
int32_t CAN_Interface_Status(QString& text, int16_t slot);
// 0 status good; 7 bad status and the channel was reopened; else the reopen's result.
int16_t CAN_Interface_Status_Reset(int16_t slot, QString& text);
