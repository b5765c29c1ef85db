/*
 * Transfers EEPROM contents in small CAN frames, each answered before the next one goes out. Reads
 * fetch up to 8 bytes per frame and hand them to a store callback; writes send an open command,
 * data frames of up to 6 bytes and a lock command. Both rely on exchange for waiting, channel
 * reset and re-sending. Byte fields and texts sit directly on these two routines, typed values on
 * the byte fields. The shared message templates must have been built beforehand, and gEepromArea
 * applies to one write only, since each write sets it back to 0.
 */
#include "flasher/protocol/eeprom_access.h"

#include "can/can_access.h"
#include "flasher/can_trace.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/module_messages.h"
#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/tick.h"
#include "platform/codepage/codepage.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <cmath>
#include <functional>

using namespace kiv::wire;
using kiv::protocol::answerWaitPass;
using kiv::protocol::showModuleError;
using kiv::protocol::tickMs;

namespace {

// Limit for one send, not for the whole exchange: with one re-send allowed, a silent module takes
// about a second to be reported.
constexpr uint32_t kTryMs = 500;

bool isOld()
{
    return gFlasherOld == 1;
}

int32_t answerId()
{
    return isOld() ? kOldAnswerRx : gBlIdAnswerRx;
}

int32_t readId()
{
    return isOld() ? kOldEepromReadRx : gBlIdEepromReadRx;
}

// One frame's request and its wait, with a re-send counter the caller keeps.
enum class Wait { Answered, TimedOut };

struct FrameWait {
    int tries;       // re-sends allowed in this counter
    // A reference, so that several frames can draw on one allowance instead of each getting a
    // fresh one.
    int& resends;    // re-sends made so far in this counter
};

int32_t send(CAN_Message& frame)
{
    int16_t budget = 1;
    return CAN_Send_Wait(frame, 0, budget);
}

void resetAndResend(CAN_Message& frame)
{
    int16_t channel = 0;
    QString ignored;
    CAN_Interface_Reset(channel, ignored);
    // Sends a copy, as send takes a non-const reference and the shared template should keep its
    // contents for further re-sends.
    CAN_Message copy = frame;
    send(copy);
}

// Sends the frame, then polls until accept() takes a message (Answered) or the re-sends
// are used up (TimedOut). accept returns 1 take, 0 ignore, -1 failed answer (retry).
Wait exchange(CAN_Message& frame, FrameWait fw, CAN_Message& answer,
              const std::function<int(const CAN_Message&)>& accept)
{
    CAN_Message copy = frame;
    send(copy);
    QCoreApplication::processEvents();
    uint32_t start = tickMs();
    for (;;) {
        bool retryNow = false;
        // The unsigned difference stays right when the tick counter wraps: from FFFFFF00h to
        // 00000100h it gives 512 ms.
        if (uint32_t(tickMs() - start) > kTryMs)
            retryNow = true;
        if (!retryNow) {
            const int32_t st = answerWaitPass(answer);
            // Goes back to the time check, so a bus with no usable message still ends in a re-send
            // or a time-out.
            if (st != 0 || answer.LEN == 0)
                continue;
            const int verdict = accept(answer);
            if (verdict > 0)
                return Wait::Answered;
            // An ignored message does not restart the clock, so unrelated traffic cannot prolong
            // the wait.
            if (verdict == 0)
                continue;
            retryNow = true;
        }
        // Tested before counting up, so 0 tries means a single send. A failed answer with no
        // re-sends left is reported as TimedOut as well.
        if (fw.resends >= fw.tries)
            return Wait::TimedOut;
        ++fw.resends;
        resetAndResend(frame);
        start = tickMs();
    }
}

int clampTries(int16_t retries)
{
    // Values above 10 fall back to 1 rather than to 10: 10 stays 10, 11 becomes 1, and -1 becomes
    // 0.
    return retries > 10 ? 1 : (retries < 0 ? 0 : retries);
}

bool rangeOk(int32_t start, int32_t count)
{
    // Addresses travel as two bytes, so the last byte may lie at 65535 at most: start 65535 with
    // count 1 passes, with count 2 it fails. The 64-bit sum cannot overflow for a large start.
    return start >= 0 && (count <= 0 || int64_t(start) + count - 1 <= 65535);
}

QString timeoutText(int16_t id, const CAN_Message& frame)
{
    return LNG_Get_Text(id) + CAN_Msg_To_Text(frame) + ")";
}

// Reads count bytes into out; text mode accepts only the EEPROM-read identifier.
int16_t readBlock(int32_t start, int32_t count, int16_t retries, bool textMode, int16_t textId,
                  int16_t titleId, int16_t silent, QString& errText,
                  const std::function<void(int32_t, const CAN_Message&)>& store)
{
    if (count <= 0)
        return 0;
    if (!rangeOk(start, count)) {
        errText = LNG_Get_Text(textId) + QString::number(start) + "+" + QString::number(count) + ")";
        showModuleError(errText, LNG_Get_Text(titleId), silent != 0);
        return 1;
    }
    const int tries = clampTries(retries);
    // One counter for the whole block: with one try, a 30-byte read of four frames survives a
    // single lost answer in total, not one per frame.
    int resends = 0;
    const bool old = isOld();
    CAN_Message& frame = gMsgEepromRead;
    const uint8_t expectedType = frame.MSGTYPE;
    // pos counts from 1. Start 32 with count 20 gives requests at 32 and 40 for 8 bytes each and
    // at 48 for the last 4.
    for (int32_t pos = 1; pos <= count; pos += 8) {
        const int32_t address = start + pos - 1;
        const int n = std::min<int32_t>(count - pos + 1, 8);
        frame.DATA[0] = kCmdBoot;
        frame.DATA[1] = kSubRead;
        frame.DATA[2] = uint8_t(address >> 8);
        frame.DATA[3] = uint8_t(address & 0xFF);
        frame.DATA[4] = uint8_t(n);
        frame.LEN = 5;
        bool refused = false;
        CAN_Message answer;
        const Wait w = exchange(frame, {tries, resends}, answer, [&](const CAN_Message& m) {
            if (!old && m.MSGTYPE != expectedType)
                return 0;
            // An answer of the wrong length triggers a re-send at once. An accepted one has
            // exactly n bytes, which keeps the store callbacks inside their buffers.
            if (m.ID == readId())
                return m.LEN == n ? 1 : -1;
            // A message on the answer identifier instead of the read identifier carries no data.
            // The old generation retries, text mode goes on waiting and may end in a time-out, and
            // byte mode takes it as a refusal.
            if (m.ID == answerId()) {
                if (old)
                    return -1;
                if (textMode)
                    return 0;
                refused = true;
                return 1;
            }
            return 0;
        });
        if (w == Wait::TimedOut) {
            errText = timeoutText(textId, frame);
            showModuleError(errText, LNG_Get_Text(titleId), silent != 0);
            return 1;
        }
        CAN_Trace_Msg(answer, 1);
        if (refused)
            return 5;
        // Stored frame by frame, so bytes from earlier frames remain in the caller's buffer when a
        // later frame fails.
        store(pos - 1, answer);
    }
    return 0;
}

struct WriteTexts {
    int16_t open, data, lock;
    int16_t titleOpen, titleData, titleLock;
};

CAN_Message& openFrame(int16_t area)
{
    if (isOld())
        return gMsgEepromOpen;
    // Either the global or the parameter can select an area, and the order of the tests decides a
    // conflict: gEepromArea 2 with area 100 opens 100.
    if (gEepromArea == 100 || area == 100)
        return gMsgEepromOpen100;
    if (gEepromArea == 2 || area == 2)
        return gMsgEepromOpen2;
    if (gEepromArea == 3 || area == 3)
        return gMsgEepromOpen3;
    return gMsgEepromOpen;
}

// Open, data frames, lock. checkRefusal: a refusing acknowledgement ends the write (NEW).
int16_t writeBlock(int32_t start, const QByteArray& bytes, int32_t count, int16_t area,
                   int16_t retries, int16_t silent, QString& errText, const WriteTexts& t,
                   bool checkRefusal)
{
    if (!rangeOk(start, count)) {
        gEepromArea = 0;
        errText = LNG_Get_Text(t.data) + QString::number(start) + "+" + QString::number(count) + ")";
        showModuleError(errText, LNG_Get_Text(t.titleData), silent != 0);
        return 1;
    }
    const int tries = clampTries(retries);
    const bool old = isOld();
    const int32_t ackId = answerId();
    int16_t result = 0;
    QString failText;
    int16_t failTitle = 0;
    // Builds the acceptance test for one message type, capturing by value because the test
    // outlives this call. It never gives -1, so while writing only the time limit causes a
    // re-send.
    auto ackFor = [&](uint8_t type) {
        return [ackId, old, type](const CAN_Message& m) {
            if (m.ID != ackId)
                return 0;
            return (old || m.MSGTYPE == type) ? 1 : 0;
        };
    };

    CAN_Message& open = openFrame(area);
    CAN_Message answer;
    int resends = 0;
    if (exchange(open, {tries, resends}, answer, ackFor(open.MSGTYPE)) == Wait::TimedOut) {
        result = 1;
        failText = timeoutText(t.open, open);
        failTitle = t.titleOpen;
    } else {
        CAN_Trace_Msg(answer, 1);
    }

    if (result == 0) {
        CAN_Message& frame = gMsgEepromData;
        // Identifier and type are set again from the current globals, so the data frames do not
        // depend on what the template last held.
        if (old) {
            frame.ID = kOldEepromDataTx;
            frame.MSGTYPE = MSGTYPE_STANDARD;
        } else {
            frame.ID = gBlIdEepromDataTx;
            frame.MSGTYPE = uint8_t(gBlMsgType);
        }
        // Open, data and lock each start with a fresh allowance; all data frames of the block
        // share one.
        resends = 0;
        // Two of the eight bytes carry the address, leaving six for data: 20 bytes from 32 go out
        // at 32, 38 and 44 with 6 each and at 50 with 2, the last frame having LEN 4.
        for (int32_t pos = 1; pos <= count; pos += 6) {
            for (int i = 0; i < 8; ++i)
                frame.DATA[i] = 0;
            const int32_t address = start + pos - 1;
            frame.DATA[0] = uint8_t(address >> 8);
            frame.DATA[1] = uint8_t(address & 0xFF);
            const int n = std::min<int32_t>(count - pos + 1, 6);
            for (int i = 0; i < n; ++i)
                frame.DATA[2 + i] = uint8_t(bytes[pos - 1 + i]);
            frame.LEN = uint8_t(2 + n);
            if (exchange(frame, {tries, resends}, answer, ackFor(frame.MSGTYPE)) == Wait::TimedOut) {
                result = 1;
                failText = timeoutText(t.data, frame);
                failTitle = t.titleData;
                break;
            }
            // The length is tested first, so a short acknowledgement is not searched for a code
            // left over in the message buffer.
            if (checkRefusal && !old && answer.LEN > kAckCodeIndex
                && answer.DATA[kAckRefusedIndex] == kAckRefused) {
                errText = Modul_Err_Text(answer.DATA[kAckCodeIndex]);
                CAN_Trace_Msg(answer, 1);
                // Leaves the loop but not the function, so the lock still follows. Result 5 shows
                // no message here; the caller gets the text in errText.
                result = 5;
                break;
            }
            CAN_Trace_Msg(answer, 1);
        }
    }

    // The lock goes out after a time-out too, so the module's EEPROM is not left open.
    CAN_Message& lock = gMsgEepromLock;
    resends = 0;
    if (exchange(lock, {tries, resends}, answer, ackFor(lock.MSGTYPE)) == Wait::TimedOut) {
        // A lock time-out is reported only if nothing failed before, so the first cause is kept
        // and a refusal stays 5.
        if (result == 0) {
            result = 1;
            failText = timeoutText(t.lock, lock);
            failTitle = t.titleLock;
        }
    } else {
        CAN_Trace_Msg(answer, 1);
    }

    // The message comes after the lock attempt, so showing it does not delay closing the EEPROM.
    if (result == 1) {
        errText = failText;
        showModuleError(errText, LNG_Get_Text(failTitle), silent != 0);
    }
    gEepromArea = 0;
    return result;
}

} // namespace

namespace kiv::protocol {

int typeSize(const QString& typeName)
{
    const QString t = typeName.toUpper();
    if (t == "INTEGER")
        return 2;
    if (t == "LONG")
        return 4;
    if (t == "BYTE" || t == "CHAR")
        return 1;
    return 0;
}

} // namespace kiv::protocol

int16_t read_HCS08_EEPromdaten_Bytefeld(int32_t start, std::vector<uint8_t>& data, int32_t count,
                                        int16_t retries, int16_t silent, QString& errText)
{
    if (count > 0 && data.size() < size_t(count))
        data.resize(size_t(count), 0);
    return readBlock(start, count, retries, false, 2647, 2508, silent, errText,
                     [&](int32_t offset, const CAN_Message& m) {
                         for (int i = 0; i < m.LEN; ++i)
                             data[size_t(offset + i)] = m.DATA[i];
                     });
}

int16_t read_HCS08_EEPromdaten(int32_t start, QString& text, int32_t count, int16_t retries,
                               int16_t silent, QString& errText)
{
    // Starts out as blanks, so positions that were not read before a failure come out as blanks in
    // text.
    QByteArray bytes(std::max<int32_t>(count, 0), ' ');
    const int16_t r = readBlock(start, count, retries, true, 2648, 2509, silent, errText,
                                [&](int32_t offset, const CAN_Message& m) {
                                    for (int i = 0; i < m.LEN; ++i) {
                                        const uint8_t b = m.DATA[i];
                                        bytes[offset + i] = (b == 0x00 || b == 0xFF) ? ' ' : char(b);
                                    }
                                });
    // Runs after a failed read too: text is replaced in any case, and callers must go by the
    // result.
    text = kiv::codepage::fromCp1252(bytes);
    return r;
}

int16_t save_HCS08_EEPromdaten_Bytefeld(int32_t start, const std::vector<uint8_t>& data,
                                        int32_t count, int16_t area, int16_t retries,
                                        int16_t silent, QString& errText)
{
    // Limited to the bytes present, so a count larger than data shortens the write instead of
    // reading past its end.
    const int32_t n = std::max<int32_t>(0, std::min<int32_t>(count, int32_t(data.size())));
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), n);
    return writeBlock(start, bytes, n, area, retries, silent, errText,
                      {2663, 2664, 2665, 2515, 2514, 2515}, true);
}

int16_t save_HCS08_EEPromdaten(int32_t start, const QString& text, int32_t count, int16_t area,
                               int16_t retries, int16_t silent, QString& errText)
{
    QByteArray bytes = kiv::codepage::toCp1252(text.left(std::max<int32_t>(count, 0)));
    // A text shorter than count is not padded and the rest of the field keeps its old contents; a
    // caller wanting the full width must pad first, as Modul_Daten_Write does.
    const int32_t n = std::max<int32_t>(0, std::min<int32_t>(count, int32_t(bytes.size())));
    return writeBlock(start, bytes, n, area, retries, silent, errText,
                      {2649, 2650, 2651, 2512, 2510, 2511}, true);
}

int16_t read_Modul_Value(int32_t address, int32_t& value, const QString& typeName,
                         int16_t retries, int16_t silent, QString& errText, int16_t byteOrder)
{
    const int size = kiv::protocol::typeSize(typeName);
    value = 0;
    // An unknown type name gives value 0 and result 0 without any transfer.
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(size_t(size), 0);
    const int16_t r = read_HCS08_EEPromdaten_Bytefeld(address, bytes, size, retries, silent, errText);
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        // Bytes 12h, 34h give 1234h with byteOrder 0 and 3412h with any other value.
        const uint8_t b = bytes[size_t(byteOrder == 0 ? i : size - 1 - i)];
        v = (v << 8) | b;
    }
    // A LONG with its top bit set comes out negative, while an INTEGER stays within 0..65535 in
    // this wide form.
    value = int32_t(v);
    return r;
}

int16_t read_Modul_Value(int32_t address, int16_t& value, const QString& typeName,
                         int16_t retries, int16_t silent, QString& errText, int16_t byteOrder)
{
    int32_t wide = 0;
    const int16_t r = read_Modul_Value(address, wide, typeName, retries, silent, errText, byteOrder);
    // Keeps the low 16 bits as a signed number, so a stored FFFFh becomes -1 here.
    value = int16_t(uint16_t(uint32_t(wide) & 0xFFFF));
    return r;
}

int16_t save_Modul_Value(int32_t address, double value, const QString& typeName, int16_t area,
                         int16_t retries, int16_t silent, QString& errText, int16_t byteOrder)
{
    const double r = std::nearbyint(value);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(r >= -2147483648.0 && r <= 4294967295.0)) {
        gEepromArea = 0;
        errText = LNG_Get_Text(2664) + QString::number(value, 'g', 17) + ")";
        showModuleError(errText, LNG_Get_Text(2514), silent != 0);
        return 1;
    }
    // Goes through int64_t because converting a negative double straight to an unsigned type is
    // undefined. Signed and unsigned values both fit: -1 becomes FFFFFFFFh.
    const uint32_t pattern = uint32_t(int64_t(r));
    const int size = kiv::protocol::typeSize(typeName);
    std::vector<uint8_t> bytes(size_t(size), 0);
    for (int i = 0; i < size; ++i) {
        // INTEGER 64005 (FA05h) with byteOrder 0 uses shifts 8 and 0 and gives FAh, 05h. Bits
        // beyond the type's size are dropped, so 300 as BYTE is stored as 44.
        const int shift = 8 * (byteOrder == 0 ? size - 1 - i : i);
        bytes[size_t(i)] = uint8_t((pattern >> shift) & 0xFF);
    }
    return save_HCS08_EEPromdaten_Bytefeld(address, bytes, size, area, retries, silent, errText);
}
