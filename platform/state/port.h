// A port: one struct of std::function members with its defaults, the one in use and a
// reset back to the defaults, kept in one slot per port type.
//
//     namespace { FooPort defaults() { ... } using Slot = kiv::state::PortSlot<FooPort, defaults>; }
//     FooPort& fooPort() { return Slot::get(); }
//     void setFooPort(FooPort port) { Slot::set(std::move(port)); }
//     void resetFooPort() { Slot::reset(); }
//
// set() takes the default for every std::function member left empty and every other member
// as given. The slot registers its reset with the reset registry (phase Ports) at static
// initialisation, named for the port's type.
#pragma once

#include "platform/state/reset_registry.h"

#include <cstddef>
#include <functional>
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

template <class M>
void fillMember(M& given, M& fallback)
{
    if constexpr (IsFunction<M>::value) {
        if (!given)
            given = std::move(fallback);
    }
}

inline constexpr std::size_t maxPortFields = 48;

// Calls fillMember for each field of given with the same field of fallback.
template <class P>
void fillFields(P& given, P& fallback)
{
    constexpr std::size_t n = fieldCount<P>();
    static_assert(n <= maxPortFields, "a port has more fields than fillFields binds");

    if constexpr (n == 1) {
        auto& [a1] = given;
        auto& [b1] = fallback;
        fillMember(a1, b1);
    } else if constexpr (n == 2) {
        auto& [a1, a2] = given;
        auto& [b1, b2] = fallback;
        fillMember(a1, b1); fillMember(a2, b2);
    } else if constexpr (n == 3) {
        auto& [a1, a2, a3] = given;
        auto& [b1, b2, b3] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3);
    } else if constexpr (n == 4) {
        auto& [a1, a2, a3, a4] = given;
        auto& [b1, b2, b3, b4] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
    } else if constexpr (n == 5) {
        auto& [a1, a2, a3, a4, a5] = given;
        auto& [b1, b2, b3, b4, b5] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5);
    } else if constexpr (n == 6) {
        auto& [a1, a2, a3, a4, a5, a6] = given;
        auto& [b1, b2, b3, b4, b5, b6] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6);
    } else if constexpr (n == 7) {
        auto& [a1, a2, a3, a4, a5, a6, a7] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7);
    } else if constexpr (n == 8) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
    } else if constexpr (n == 9) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9);
    } else if constexpr (n == 10) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10);
    } else if constexpr (n == 11) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11);
    } else if constexpr (n == 12) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
    } else if constexpr (n == 13) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13);
    } else if constexpr (n == 14) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14);
    } else if constexpr (n == 15) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15);
    } else if constexpr (n == 16) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
    } else if constexpr (n == 17) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17);
    } else if constexpr (n == 18) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18);
    } else if constexpr (n == 19) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19);
    } else if constexpr (n == 20) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
    } else if constexpr (n == 21) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21);
    } else if constexpr (n == 22) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22);
    } else if constexpr (n == 23) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23);
    } else if constexpr (n == 24) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
    } else if constexpr (n == 25) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25);
    } else if constexpr (n == 26) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26);
    } else if constexpr (n == 27) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27);
    } else if constexpr (n == 28) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
    } else if constexpr (n == 29) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29);
    } else if constexpr (n == 30) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30);
    } else if constexpr (n == 31) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31);
    } else if constexpr (n == 32) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
    } else if constexpr (n == 33) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33);
    } else if constexpr (n == 34) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34);
    } else if constexpr (n == 35) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35);
    } else if constexpr (n == 36) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
    } else if constexpr (n == 37) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37);
    } else if constexpr (n == 38) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38);
    } else if constexpr (n == 39) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39);
    } else if constexpr (n == 40) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
    } else if constexpr (n == 41) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41);
    } else if constexpr (n == 42) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42);
    } else if constexpr (n == 43) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42, a43] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42, b43] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42); fillMember(a43, b43);
    } else if constexpr (n == 44) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42, a43, a44] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42, b43, b44] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42); fillMember(a43, b43); fillMember(a44, b44);
    } else if constexpr (n == 45) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42, a43, a44, a45] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42, b43, b44, b45] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42); fillMember(a43, b43); fillMember(a44, b44);
        fillMember(a45, b45);
    } else if constexpr (n == 46) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42, a43, a44, a45, a46] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42, b43, b44, b45, b46] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42); fillMember(a43, b43); fillMember(a44, b44);
        fillMember(a45, b45); fillMember(a46, b46);
    } else if constexpr (n == 47) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42, a43, a44, a45, a46, a47] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42, b43, b44, b45, b46, b47] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42); fillMember(a43, b43); fillMember(a44, b44);
        fillMember(a45, b45); fillMember(a46, b46); fillMember(a47, b47);
    } else if constexpr (n == 48) {
        auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
               a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
               a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36,
               a37, a38, a39, a40, a41, a42, a43, a44, a45, a46, a47, a48] = given;
        auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
               b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24,
               b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36,
               b37, b38, b39, b40, b41, b42, b43, b44, b45, b46, b47, b48] = fallback;
        fillMember(a1, b1); fillMember(a2, b2); fillMember(a3, b3); fillMember(a4, b4);
        fillMember(a5, b5); fillMember(a6, b6); fillMember(a7, b7); fillMember(a8, b8);
        fillMember(a9, b9); fillMember(a10, b10); fillMember(a11, b11); fillMember(a12, b12);
        fillMember(a13, b13); fillMember(a14, b14); fillMember(a15, b15); fillMember(a16, b16);
        fillMember(a17, b17); fillMember(a18, b18); fillMember(a19, b19); fillMember(a20, b20);
        fillMember(a21, b21); fillMember(a22, b22); fillMember(a23, b23); fillMember(a24, b24);
        fillMember(a25, b25); fillMember(a26, b26); fillMember(a27, b27); fillMember(a28, b28);
        fillMember(a29, b29); fillMember(a30, b30); fillMember(a31, b31); fillMember(a32, b32);
        fillMember(a33, b33); fillMember(a34, b34); fillMember(a35, b35); fillMember(a36, b36);
        fillMember(a37, b37); fillMember(a38, b38); fillMember(a39, b39); fillMember(a40, b40);
        fillMember(a41, b41); fillMember(a42, b42); fillMember(a43, b43); fillMember(a44, b44);
        fillMember(a45, b45); fillMember(a46, b46); fillMember(a47, b47); fillMember(a48, b48);
    }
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
