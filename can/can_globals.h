// Shared state of the CAN adapter layer: per-channel open flags and slots, the code of
// the last open, the driver handles, and where the drivers and transports are found.
#pragma once

#include "records/adapter_numbers.h"
#include "platform/state/global_list.h"
#include "records/can_api_client.h"

#include <QString>
#include <array>
#include <cstdint>

using CanChannelFlags = std::array<int16_t, kCanChannelCount>;

#define KIV_CAN_GLOBALS(X)                                                                       \
    X(CanChannelFlags, gCanChannelOpen) /* -1 open */                                            \
    X(int32_t, gCanBaudCode, 0) /* code of the last open or baud change */                       \
    X(int32_t, gSontheimHandle, 0) /* Sontheim driver handle */                                  \
    X(int32_t, gXlPortHandle, 0)                                                                 \
    X(int32_t, gXlAccessMask, 0)                                                                 \
    /* Address (host:port) of the virtual CAN bus hub; "" for the default 127.0.0.1:47101.      \
       The environment variable KIV_CANHUB overrides it. */                                      \
    X(QString, gCanHubAddress)

KIV_DECLARE_GLOBALS(KIV_CAN_GLOBALS)

namespace kiv::can {

// The driver library file of an adapter number ("" for a number without a family).
QString driverLibraryName(int16_t adapter);

// Folder the driver libraries are loaded from (gAppPath, the program folder, unless set).
QString driverFolder();
void setDriverFolder(const QString& folder);

// The transport a family's channel uses, unless set: the choice of the settings file
// (section CanTransport, key Channel<N>: "socketcan:<interface>"), else the virtual bus:
// "vbus:main" for channel 0, "vbus:progbox" for channel 1, "vbus:can<N>" for the others, on
// the hub of gCanHubAddress. A value the settings hold that names no transport is passed on
// as it stands, so that the open refuses it.
QString transportName(int16_t adapter, int16_t channel);
// The settings file's choice for a channel: "" for the virtual bus (value "vbus", empty or
// missing), else "socketcan:<interface>". False with the refusal text for any other value
// or an interface name the kernel cannot take (never cut).
bool channelTransportSetting(int16_t channel, QString& transport, QString& error);
// Checks a choice as channelTransportSetting checks the saved one: transport "" or
// "socketcan:<interface>", else false with the refusal text.
bool checkChannelTransport(int16_t channel, const QString& value, QString& transport, QString& error);
// Saves the choice of a channel ("" or "vbus": the virtual bus) into the settings file;
// false with the refusal text for a choice channelTransportSetting would refuse, false with
// an empty text when the settings file cannot be written.
bool saveChannelTransport(int16_t channel, const QString& transport, QString& error);
// The settings key of a channel's choice: Channel<N>.
QString channelTransportKey(int16_t channel);
void setTransportName(int16_t adapter, int16_t channel, const QString& name);

// Every variable above back to its start value; open channels are forgotten, not closed (tests).
void resetCanGlobals();

} // namespace kiv::can
