// Every store of shared state (a list of shared variables, a file's own state, a port)
// registers its reset where it is defined. The test programs run them all to start each
// case from the program's defaults; the program itself never needs to.
//
//     void resetTrace() { ... }
//     KIV_REGISTER_RESET(Stores, kiv::trace::resetTrace)
//
// Register at namespace scope in the .cpp that defines the store, so the registration is
// linked whenever the store is.
#pragma once

#include <vector>
#ifndef Q_MOC_RUN   // moc cannot parse the standard concepts
#include <concepts>
#include <ranges>
#include <type_traits>
#include <utility>
#endif

namespace kiv::state {

// Resets run phase by phase: windows are closed first (closing one may still report into
// the stores), then the stores, then the ports go back to their defaults.
enum class ResetPhase { Windows = 0, Stores = 1, Ports = 2 };

struct RegisteredReset {
    const char* name;
    ResetPhase phase;
    void (*reset)();
    bool (*atDefaults)();   // null: the store has no comparison with its defaults
};

// Adds a reset; true, so that a namespace-scope constant can hold the call.
bool registerReset(const char* name, ResetPhase phase, void (*reset)(), bool (*atDefaults)() = nullptr);
const std::vector<RegisteredReset>& registeredResets();
// Runs every registered reset, phase by phase, in registration order within a phase.
void runRegisteredResets();

#ifndef Q_MOC_RUN
namespace detail {
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Whether == can be used all the way down (containers declare it for any element type).
template <class T>
constexpr bool deepComparable()
{
    if constexpr (std::ranges::range<T>)
        return deepComparable<std::remove_cvref_t<std::ranges::range_value_t<T>>>();
    else if constexpr (IsPair<T>::value)
        return deepComparable<std::remove_cv_t<typename T::first_type>>()
               && deepComparable<typename T::second_type>();
    else
        return std::equality_comparable<T>;
}
} // namespace detail

// A value equals the default of its type. A container of values without == compares its
// size only; any other type without == counts as equal.
template <class T>
bool equalsDefault(const T& value, const T& defaultValue)
{
    if constexpr (detail::deepComparable<T>())
        return bool(value == defaultValue);
    else if constexpr (std::ranges::sized_range<const T>)
        return std::ranges::size(value) == std::ranges::size(defaultValue);
    else
        return true;
}

#endif

} // namespace kiv::state

#define KIV_RESET_CAT2_(a, b) a##b
#define KIV_RESET_CAT_(a, b) KIV_RESET_CAT2_(a, b)
// KIV_REGISTER_RESET(phase, function [, atDefaults predicate])
#define KIV_REGISTER_RESET(phase, fn, ...)                                                   \
    namespace {                                                                              \
    [[maybe_unused]] const bool KIV_RESET_CAT_(kivResetRegistered_, __LINE__) =              \
        ::kiv::state::registerReset(#fn, ::kiv::state::ResetPhase::phase, &fn __VA_OPT__(, ) \
                                        __VA_ARGS__);                                        \
    }
