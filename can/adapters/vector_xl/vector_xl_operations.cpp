#include "can/adapters/vector_xl/vector_xl_operations.h"

#include <map>

namespace kiv::can::vectorxl {

namespace {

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

} // namespace

QString errorText(int32_t code, int16_t)
{
    const auto it = vectorTexts().find(code);
    return it == vectorTexts().end() ? QStringLiteral("n/a (") + QString::number(code) + QLatin1Char(')')
                                     : QString::fromUtf8(it->second);
}

AdapterOperations operations()
{
    AdapterOperations o = notAvailableOperations();
    o.reset = [](int16_t, int16_t&, QString&) { return int32_t(0); };
    o.errorText = errorText;
    return o;
}

} // namespace kiv::can::vectorxl
