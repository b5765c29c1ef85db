/*
 * Supplies the fallback table, whose driver operations give fixed results without touching a
 * library, and turns PCAN driver codes into language texts; a code missing from the text map falls
 * through to the hexadecimal form.
 */
#include "can/adapters/adapter_operations.h"

#include "shell/texts/lng.h"

#include <map>

namespace kiv::can {

namespace {

const std::map<int32_t, int16_t>& pcanTextIds()
{
    // Codes are matched whole, not bit by bit: 0x30, the sum of 0x10 and 0x20, has no row and so
    // gets no text of its own.
    static const std::map<int32_t, int16_t> t = {
        {0, 86}, {1, 87}, {2, 88}, {4, 89}, {8, 90}, {0x10, 91}, {0x20, 92}, {0x40, 93}, {0x80, 94},
        {0x100, 95}, {0x200, 96}, {0x400, 97}, {0x800, 98}, {0x1400, 99}, {0x1800, 100}, {0x1C00, 101},
        {0x2000, 102}, {0x4000, 103}, {0x8000, 104}, {0x10000, 59},
    };
    return t;
}

} // namespace

QString hexNotAvailable(int32_t code)
{
    // The unsigned cast keeps a negative code readable: -1 gives "n/a (0xFFFFFFFF)" instead of a
    // minus sign.
    return QStringLiteral("n/a (0x") + QString::number(uint32_t(code), 16).toUpper() + QLatin1Char(')');
}

QString pcanCodeText(int32_t code)
{
    const auto it = pcanTextIds().find(code);
    return it == pcanTextIds().end() ? hexNotAvailable(code) : LNG_Get_Text(it->second);
}

AdapterOperations notAvailableOperations()
{
    AdapterOperations o;
    o.start = [](int16_t, int32_t, int16_t, QString&) { return int16_t(2); };
    o.read = [](int16_t, int16_t, CAN_Message&) { return int32_t(6); };
    o.write = [](int16_t, int16_t, CAN_Message&) { return int32_t(6); };
    o.wait = [](int16_t, int16_t, int) { return false; };
    o.reset = [](int16_t, int16_t&, QString&) { return int32_t(6); };
    o.close = [](int16_t, int16_t) { return int32_t(6); };
    o.status = [](int16_t, int16_t) { return int32_t(0); };
    o.baudChange = [](int16_t, int32_t, int16_t, int16_t, QString&) { return int16_t(6); };
    o.errorText = [](int32_t code, int16_t) { return pcanCodeText(code); };
    o.actualCode = [](int32_t requested) { return requested; };
    return o;
}

} // namespace kiv::can
