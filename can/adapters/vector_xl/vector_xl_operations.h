// Vector XL back-end over the wrapper library: one Vector channel for the process, chosen
// by the setting VectorChannelIndex; the driver configuration for the channel window; the
// bit rates of the bit-timing codes.
#pragma once

#include "can/adapters/adapter_operations.h"

#include <QString>
#include <array>
#include <cstdint>

struct XL_Channel_Info {
    uint8_t ChannelIndex = 0;
    uint32_t ChannelMask = 0;
    QString Name;
    QString TransceiverName;
    uint32_t BusCapabilities = 0;   // 0x10000: the channel can be activated for CAN
    uint8_t IsOnBus = 0;
    uint32_t BitRate = 0;
};

struct XL_Channel_List {
    uint8_t Count = 0;
    std::array<XL_Channel_Info, 64> Channels;
};

// 0 with the list filled, 2 when a library is missing, else the wrapper's code (errText set).
int16_t Vector_XL_Config(XL_Channel_List& list, QString& errText);
// bit/s of one of the twelve codes, else 0; and back.
int32_t Baudcode_To_Bitrate(int16_t code);
int16_t Bitrate_To_Baudcode(int32_t bitRate);

namespace kiv::can::vectorxl {

// The wrapper library's file name.
QString wrapperLibraryName();
constexpr uint32_t kCanCapability = 0x10000;

AdapterOperations operations();
QString errorText(int32_t code, int16_t slot);

} // namespace kiv::can::vectorxl
