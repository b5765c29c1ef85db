// Adapter status and error texts.
#include "can/can_status.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "shell/settings/settings.h"
#include "shell/texts/lng.h"

#include <map>

namespace {

QString hexNa(int32_t code) { return QStringLiteral("n/a (0x") + QString::number(uint32_t(code), 16).toUpper() + QLatin1Char(')'); }

const std::map<int32_t, const char*>& sontheimTexts()
{
    static const std::map<int32_t, const char*> t = {
        {0, "No error"},
        {-1, "Receive-Timeout"},
        {-2, "Transmit-Timeout"},
        {-3, "Error on CAN-Bus (Bus-Off)"},
        {-4, "No filter is enabled"},
        {-5, "Identifier already enabled"},
        {-6, "Identifier not enabled"},
        {-7, "Parameter is not valid or nullpinter detected"},
        {-8, "Not a valid handle. Call function canOpen at first."},
        {-9, "It was tried to open more than 512 handles"},
        {-10, "Error on initialising the hardware"},
        {-11, "Currently not used / reserved"},
        {-15, "Currently not used / reserved"},
        {-16, "Currently not used / reserved"},
        {-12, "A driver component is missing or failing"},
        {-13, "Baudrate already set by another handle. No rights (no owner) to change baudrate."},
        {-14, "Baudrate not set before"},
        {-17, "Net is not available. Maybe hardware is unplugged."},
        {-18, "Net does not exist. New nets (CAN interfaces) could be available in future versions."},
        {-19, "Maximum of ten filters already set for this handle"},
        {-20, "Maximum of ten filters already set for this handle"},
        {-21, "Windows-driver / DLL not installed"},
        {-22, "Handle is not allowed (not owner) to set baudrate. Please take a look at function canSetBaudrateForce."},
        {-23, "Installed firmware not working with this API version."},
        {-24, "Automatic firmware-upgrade has detected an invalid firmware (checksum mismatch). Installed firmware is not working with windows (RMos FW on PowerPCI)"},
        {-25, "Firmware-upgrade failed."},
        {-26, "Hardware is not longer supported."},
        {-27, "Opening a file failed."},
        {-100, "Getting device information failed (PowerPCI & PC104)"},
        {-101, "Resource issue (PowerPCI & PC104)"},
        {-103, "Resource issue (PowerPCI & PC104)"},
        {-102, "Resource issue, no interrupt (PowerPCI & PC104)"},
        {-104, "Software-synchronisation failed. OS resource issue."},
        {-105, "Currently not used / reserved."},
        {-107, "Currently not used / reserved."},
        {-108, "Currently not used / reserved."},
        {-109, "Currently not used / reserved."},
        {-110, "Currently not used / reserved."},
        {-106, "Net not available (non plug & play)"},
        {-111, "Issues to communicate with windows-service"},
        {-112, "Not possible to initialize more channels."},
        {-113, "Passed pointer to variable too small"},
        {-114, "Only 16 bridge-filters can be set for one net. Limit is reached."},
        {-200, "Communication with hardware is not working properly. Hardware is not responding."},
        {-201, "More than 512 different process connected to API."},
        {int32_t(0xFFFF0000u), "Function is failing."},
        {0x0FFF0000, "Function is failing."},
    };
    return t;
}

const std::map<int32_t, const char*>& vectorTexts()
{
    static const std::map<int32_t, const char*> t = {
        {0, "The driver call was successful."},
        {10, "The receive queue of the port is empty.\r\nThe user can proceed normally."},
        {11, "The transmit queue of a channel is full.\r\nThe transmit event will be lost."},
        {12, "The hardware is  busy  and  not  able to transmit an event at once."},
        {14, "Only used in the  MOST option to differ between the free- and 'MOST Analyses' library."},
        {101, "At least one parameter passed to the driver was wrong or invalid."},
        {111, "The driver attempted to access a channel with an invalid index."},
        {112, "The user made a call to a port specifying channel(s) for which he had not declared access at opening of the port."},
        {113, "The user called a port function whose execution must be online, but the port is offline."},
        {116, "The user called a function whose desired channels must be offline, but at least one channel is online."},
        {117, "The user called a feature which is not implemented."},
        {118, "The driver attempted to access a port by an invalid pointer or index."},
        {121, "The timeout condition occurred while waiting for the response event of  a command."},
        {129, "The hardware is not present (or could not be found) at a channel. This may occur with removable hardware or faulty hardware."},
        {201, "The attempt to load or open the driver failed. Reason could be the driver file which cannot be found, is already loaded or part of a previously unloaded driver."},
        {202, "The user called a function with the wrong bus type. (e.g. try to activate a LIN channel for CAN)."},
        {255, "An unspecified error occurred."},
    };
    return t;
}

const std::map<int32_t, int16_t>& pcanTextIds()
{
    static const std::map<int32_t, int16_t> t = {
        {0, 86}, {1, 87}, {2, 88}, {4, 89}, {8, 90}, {0x10, 91}, {0x20, 92}, {0x40, 93}, {0x80, 94},
        {0x100, 95}, {0x200, 96}, {0x400, 97}, {0x800, 98}, {0x1400, 99}, {0x1800, 100}, {0x1C00, 101},
        {0x2000, 102}, {0x4000, 103}, {0x8000, 104}, {0x10000, 59},
    };
    return t;
}

} // namespace

QString CAN_Error_Text(int32_t code, int16_t slot)
{
    switch (gCanInterface) {
    case kiv::can::kSontheim: {
        const auto it = sontheimTexts().find(code);
        return it == sontheimTexts().end() ? hexNa(code) : QString::fromUtf8(it->second);
    }
    case kiv::can::kPcanBasic:
        return kiv::can::pcanbasic::errorText(code, slot);
    case kiv::can::kVectorXl: {
        const auto it = vectorTexts().find(code);
        return it == vectorTexts().end() ? QStringLiteral("n/a (") + QString::number(code) + QLatin1Char(')')
                                         : QString::fromUtf8(it->second);
    }
    default: {
        const auto it = pcanTextIds().find(code);
        return it == pcanTextIds().end() ? hexNa(code) : LNG_Get_Text(it->second);
    }
    }
}

int32_t CAN_Interface_Status(QString& text, int16_t slot)
{
    if (slot < 0 || slot >= kCanChannelCount || !gCanChannelOpen[size_t(slot)]) {
        text = LNG_Get_Text(85);
        return 0;
    }
    int32_t status = 0;
    switch (gCanInterface) {
    case kiv::can::kPcanBasic: status = kiv::can::pcanbasic::status(slot); break;
    case kiv::can::kPcanPci:
    case kiv::can::kPcanUsb: status = kiv::can::pcanlight::status(gCanInterface); break;
    default: status = 0; break;   // Sontheim, Vector XL and the CAN-API 2 of this build make no call
    }
    text = CAN_Error_Text(status, slot);
    return status;
}

int16_t CAN_Interface_Status_Reset(int16_t slot, QString& text)
{
    if (CAN_Interface_Status(text, slot) == 0)
        return 0;
    const int16_t r = CAN_Interface_Reset_Complete(slot, text);
    return r == 0 ? 7 : r;
}
