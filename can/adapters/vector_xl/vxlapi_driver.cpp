// The Vector XL driver library of this build: the channels the hardware offers (control
// "channels idx:mask:caps:name:transceiver;..."), read by the wrapper library.
#include "can/adapters/driver_support.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gMutex;
const char kDefaultChannels[] =
    "0:0x1:0x10000:Virtual Channel 1:Virtual CAN;1:0x2:0x10000:Virtual Channel 2:Virtual CAN";
std::string gChannels = kDefaultChannels;

} // namespace

KIV_DRIVER_EXPORT int32_t KIV_Driver_Control(const char* command)
{
    if (!command)
        return -1;
    std::lock_guard lock(gMutex);
    if (std::strcmp(command, "clear") == 0) {
        gChannels = kDefaultChannels;
        return 0;
    }
    if (std::strncmp(command, "channels", 8) == 0) {
        gChannels = command[8] == ' ' ? command + 9 : "";
        if (gChannels == "none")
            gChannels.clear();
        return 0;
    }
    return -1;
}

// The channel list in the control's form into text (size bytes); 0, or 101 when it does not fit.
KIV_DRIVER_EXPORT int32_t KIV_XL_Channels(char* text, uint32_t size)
{
    std::lock_guard lock(gMutex);
    if (!text || gChannels.size() + 1 > size)
        return 101;
    std::memcpy(text, gChannels.c_str(), gChannels.size() + 1);
    return 0;
}
