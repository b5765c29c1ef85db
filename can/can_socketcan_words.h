// A SocketCAN failure in the program's language: what went wrong with which interface and
// rate, the kernel's own answer, the command that puts it right, and how to go back to the
// virtual bus.
#pragma once

#include "can/transport/socketcan_bittiming.h"

#include <QString>
#include <cstdint>

namespace kiv::can {

// The lead line and the advice of a failure (lines joined by CR LF); "" for kind None.
QString socketCanFailureWords(const SocketCanFailure& f);
// The line that says how to choose the virtual bus again (in a command-line run: the setting).
QString virtualBusHint();
// The failure the family's driver library reported last (kind None when none).
SocketCanFailure lastSocketCanFailure(int16_t adapter);

// The bit-timing word a channel opens or changes to: the code itself, or for the
// user-defined row's marker the user's own word (setting PeakBaudRateUser) when it is a
// valid timing. false with the refusal that names the setting when it is not.
bool resolveUserBaudCode(int32_t code, int32_t& resolved, QString& errText);
// Whether a word is the bit timing of a CAN rate (not the marker, at most 1000 kbit/s).
bool validBitTimingWord(int32_t word);
// The refusal of the user-defined row without a valid word: it quotes the setting
// [Flasher] PeakBaudRateUser as the settings file has it, or says that it is missing.
QString userBaudWordRefusal();

} // namespace kiv::can
