// SocketCAN failures in the program's words, and the user-defined rate's own word.
#include "can/can_socketcan_words.h"
#include "can/adapters/adapter_families.h"
#include "can/adapters/driver_library.h"
#include "can/can_access_port.h"
#include "can/can_baud_table.h"
#include "can/transport/can_frame.h"
#include "platform/ini/ini_file.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_sections.h"
#include "shell/texts/lng.h"

#include <cstring>

namespace kiv::can {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// An error number of 0 gives an empty text, which joined leaves out.
QString kernelAnswer(int err)
{
    return err ? LNG_Get_Text(4001).arg(QString::fromLocal8Bit(std::strerror(err))) : QString();
}

// Puts CR LF only between lines that have text, so an absent kernel answer leaves no blank line.
QString joined(std::initializer_list<QString> lines)
{
    QString t;
    for (const QString& l : lines)
        if (!l.isEmpty())
            t += (t.isEmpty() ? QString() : kCrLf) + l;
    return t;
}

// At least four digits: 0x1C is written "001C".
QString hexWord(uint32_t w) { return QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper(); }
} // namespace

// A command-line run has no menu at hand: its way back is the setting.
QString virtualBusHint()
{
    // The member is tested before the call because calling an empty std::function throws.
    if (canAccessPort().flashCmdMode && canAccessPort().flashCmdMode())
        return LNG_Get_Text(5400).arg(INI_File_Path(), LNG_Get_Text(2446));
    return LNG_Get_Text(4013).arg(LNG_Get_Text(2446));
}

// Lines stand in a fixed order: what failed, the kernel's answer if there is one, then the command
// to run if the fault has one. Each known kind returns from the switch; the last return serves a
// value outside the enumeration.
QString socketCanFailureWords(const SocketCanFailure& f)
{
    const QString name = QString::fromStdString(f.iface);
    const QString rate = QString::number(f.need);
    switch (f.kind) {
    case SocketCanFault::None: return {};
    case SocketCanFault::NameInvalid: return LNG_Get_Text(4007).arg(name);
    case SocketCanFault::NoSockets: return joined({LNG_Get_Text(4006).arg(name), kernelAnswer(f.err)});
    case SocketCanFault::NotFound: return LNG_Get_Text(4005).arg(name);
    case SocketCanFault::Down: {
        // The bit rate is added only when one is needed: can0 with need 500000 gives "ip link set
        // can0 up type can bitrate 500000", with need 0 just "ip link set can0 up".
        const QString cmd = QStringLiteral("ip link set ") + name + QStringLiteral(" up") +
                            (f.need ? QStringLiteral(" type can bitrate ") + rate : QString());
        return joined({LNG_Get_Text(4003).arg(name), kernelAnswer(f.err), LNG_Get_Text(4004).arg(cmd)});
    }
    case SocketCanFault::RateMismatch: {
        // The interface goes down first because the kernel refuses to change the bit timing of a
        // running one.
        const QString cmd = QStringLiteral("ip link set ") + name + QStringLiteral(" down; ip link set ") + name +
                            QStringLiteral(" up type can bitrate ") + rate;
        return joined({LNG_Get_Text(4000).arg(name, QString::number(f.have), rate), kernelAnswer(f.err),
                       LNG_Get_Text(4002).arg(cmd)});
    }
    case SocketCanFault::RateTooHigh: return LNG_Get_Text(4008).arg(name, hexWord(f.word), rate);
    case SocketCanFault::SocketFailed: return joined({LNG_Get_Text(4009).arg(name), kernelAnswer(f.err)});
    case SocketCanFault::WentDown: return joined({LNG_Get_Text(4010).arg(name), kernelAnswer(f.err)});
    case SocketCanFault::Removed: return joined({LNG_Get_Text(4011).arg(name), kernelAnswer(f.err)});
    case SocketCanFault::QueueFull: return LNG_Get_Text(4012).arg(name, QString::number(f.waitedMs));
    case SocketCanFault::RateHeld: {
        // A holder without a known name is shown as "?", still with its process number.
        const QString holder = LNG_Get_Text(4062).arg(f.holder.empty() ? QStringLiteral("?") : QString::fromStdString(f.holder),
                                                      QString::number(f.holderPid));
        return LNG_Get_Text(4061).arg(name, QString::number(f.have), holder, rate);
    }
    case SocketCanFault::TimingMismatch: {
        // The command spells out each segment from the timing word. With a bit rate alone the
        // kernel would work out segments of its own, which can differ from those of the word at
        // the same rate.
        const SocketCanTiming t = timingOfCode(f.word);
        const QString cmd = QStringLiteral("ip link set %1 down; ip link set %1 up type can tq %2 prop-seg %3 "
                                           "phase-seg1 %4 phase-seg2 %5 sjw %6")
                                .arg(name)
                                .arg(t.tq)
                                .arg(t.propSeg)
                                .arg(t.phaseSeg1)
                                .arg(t.phaseSeg2)
                                .arg(t.sjw);
        return joined({LNG_Get_Text(4063).arg(name, QString::number(f.have), hexWord(f.word)), kernelAnswer(f.err),
                       LNG_Get_Text(4002).arg(cmd)});
    }
    case SocketCanFault::NoAck: return LNG_Get_Text(4021).arg(name, QString::number(f.waitedMs));
    case SocketCanFault::BusOff: return LNG_Get_Text(4020).arg(name);
    }
    return {};
}

SocketCanFailure lastSocketCanFailure(int16_t adapter)
{
    SocketCanFailure f;
    const AdapterFamily* family = adapterFamily(adapter);
    if (!family)
        return f;
    // A family with a wrapper library is asked through that wrapper, otherwise through its driver
    // library. An unknown adapter, or a library that get does not return, leaves the failure as
    // constructed.
    const QString lib = family->wrapperLibrary.isEmpty() ? family->library : family->wrapperLibrary;
    if (DriverLibrary* l = DriverLibrary::get(lib))
        decodeSocketCanFailure(l->lastFailure().toStdString(), f);
    return f;
}

bool validBitTimingWord(int32_t word)
{
    // Words are accepted in signed or unsigned 16-bit form: -1 and 0xFFFF both become 0xFFFF
    // below. The user-defined markers are excluded, so the user's word cannot refer back to
    // itself.
    if (word == kCanBaudUserMarker || word == 0x8888 || word < -32768 || word > 0xFFFF)
        return false;
    const uint32_t rate = bitRateOfCode(uint16_t(word));
    // the fastest CAN rate, within the rounding of the odd rates
    return rate > 0 && uint64_t(rate) * 1000 <= uint64_t(1000000) * 1001;
}

bool resolveUserBaudCode(int32_t code, int32_t& resolved, QString& errText)
{
    // A code other than the two markers goes through unchecked. After a refusal resolved still
    // holds the marker, so it is to be used only when the result is true.
    resolved = code;
    if (code != kCanBaudUserMarker && code != 0x8888)
        return true;
    if (validBitTimingWord(gPeakBaudRateUser)) {
        // The user's word comes out sign-extended from 16 bits, whichever form the setting had:
        // 0xC000 becomes -16384.
        resolved = int32_t(int16_t(uint16_t(gPeakBaudRateUser)));
        return true;
    }
    errText = userBaudWordRefusal();
    return false;
}

QString userBaudWordRefusal()
{
    // Reads the text from the file instead of using gPeakBaudRateUser, because the number could
    // not show what was written there or tell a missing key from a bad value. A blank value is
    // reported like a missing one.
    const std::optional<QString> written =
        kiv::ini::readKey(INI_File_Path(), kiv::settings::kFlasher, QStringLiteral("PeakBaudRateUser"));
    if (!written || written->trimmed().isEmpty())
        return LNG_Get_Text(4060);
    return LNG_Get_Text(4014).arg(written->trimmed());
}

} // namespace kiv::can
