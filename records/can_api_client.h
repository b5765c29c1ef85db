// The per-channel slot record of the CAN layer (CAN-API 2 clients and the PCAN-Basic
// channel of a slot) and the slots themselves, which the settings file keeps.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <array>
#include <cstdint>

struct CAN_Api_Client {
    QString DeviceName;            // PEAK device name ("Pcan_usb" ...)
    QString ClientName;            // at most 20 characters
    QString NetName;
    uint8_t ClientHandle = 0;
    uint8_t NetHandle = 0;
    uint8_t HwHandle = 0;
    int32_t BaudCode = 0;          // bit-timing code the channel runs at
    int16_t Active = 0;
    int16_t Reconnect = 0;
    uint8_t BasicChannel = 0;      // PCAN-Basic channel handle, 0 none chosen
    uint8_t BasicErrLanguage = 0;  // 7 German, 9 English
    uint8_t AddedClient = 0;
    int16_t BasicChannelChosen = 0; // -1 once a free PCAN-Basic channel was chosen
};

constexpr int kCanChannelCount = 33;   // channel index 0..32: 0 main CAN, 1 programming box

using CanApiClients = std::array<CAN_Api_Client, kCanChannelCount>;

#define KIV_CAN_SLOT_GLOBALS(X) \
    X(CanApiClients, gCanApiClients)

KIV_DECLARE_GLOBALS(KIV_CAN_SLOT_GLOBALS)
