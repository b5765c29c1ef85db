// A port: one struct of std::function members with its defaults, the one in use and a
// reset back to the defaults, kept in one slot per port type.
//
//     namespace { FooPort defaults() { ... } using Slot = kiv::state::PortSlot<FooPort, defaults>; }
//     FooPort& fooPort() { return Slot::get(); }
//     void setFooPort(FooPort port) { Slot::set(std::move(port)); }
//     void resetFooPort() { Slot::reset(); }
//
// set() takes the default for every std::function member left empty, also inside a port
// part held as a member, and every other member as given. The slot registers its reset with the reset registry (phase Ports) at static
// initialisation, named for the port's type.
#pragma once

#include "platform/state/port_fields.h"  // tieFields, written by the build
#include "platform/state/reset_registry.h"

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace kiv::state {

// The readable name of a type ("kiv::can::CanAccessPort"); the text lives to the end of the program.
const char* portTypeName(const std::type_info& type);

namespace detail {

// Converts to any member type, to count an aggregate's fields by brace-initialising it.
struct AnyMember {
    template <class T>
    operator T() const;
};

template <class T, class... A>
concept BraceInitialisable = requires { T{std::declval<A>()...}; };

template <class T, class... A>
constexpr std::size_t fieldCount()
{
    if constexpr (BraceInitialisable<T, A..., AnyMember>)
        return fieldCount<T, A..., AnyMember>();
    else
        return sizeof...(A);
}

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};

// A port struct held as a member of a larger port (it says so with `using PortPart = void;`).
template <class M>
concept PortPart = std::is_aggregate_v<M> && requires { typename M::PortPart; };

template <class P>
void fillFields(P& given, P& fallback);

template <class M>
void fillMember(M& given, M& fallback)
{
    if constexpr (IsFunction<M>::value) {
        if (!given)
            given = std::move(fallback);
    } else if constexpr (PortPart<M>) {
        fillFields(given, fallback);
    }
}

// Calls fillMember for each field of given with the same field of fallback.
template <class P>
void fillFields(P& given, P& fallback)
{
    constexpr std::size_t n = fieldCount<P>();
    static_assert(n <= maxTiedFields, "a port has more fields than fillFields binds");
    auto g = tieFields<n>(given);
    auto f = tieFields<n>(fallback);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fillMember(std::get<I>(g), std::get<I>(f)), ...);
    }(std::make_index_sequence<n>{});
}

} // namespace detail

// The defaults of a port whose members are all empty (the callers check them).
template <class P>
P emptyPort()
{
    return P{};
}

// The slot of port type P; Defaults returns the port the program starts from. P is an
// aggregate of public members.
template <class P, P (*Defaults)()>
class PortSlot {
    static_assert(std::is_aggregate_v<P>, "a port is an aggregate of public members");

public:
    // The port in use, made from the defaults on first use.
    static P& get()
    {
        (void)registered;
        static P port = Defaults();
        return port;
    }
    // Empty std::function members of given take the default's.
    static void set(P given)
    {
        P fallback = Defaults();
        detail::fillFields(given, fallback);
        get() = std::move(given);
    }
    static void reset() { get() = Defaults(); }
    static P defaults() { return Defaults(); }

private:
    inline static const bool registered = registerReset(portTypeName(typeid(P)), ResetPhase::Ports, &reset);
};

} // namespace kiv::state
