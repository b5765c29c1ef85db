/*
 * Demangles type names, keeping the mangled form on failure, and stores each result.
 */
#include "platform/state/port.h"

#include <cstdlib>
#include <cxxabi.h>
#include <deque>
#include <mutex>
#include <string>

namespace kiv::state {

const char* portTypeName(const std::type_info& type)
{
    static std::mutex guard;
    // Appending to a deque moves no existing element, so pointers returned earlier stay valid.
    static std::deque<std::string> names;
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const std::lock_guard lock(guard);
    names.emplace_back(status == 0 && readable ? readable : type.name());
    std::free(readable);
    return names.back().c_str();
}

} // namespace kiv::state
