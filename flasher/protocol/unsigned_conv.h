// Moves module values between their unsigned reading and signed storage, and shifts
// 32-bit patterns logically.
#pragma once

#include <QVariant>
#include <cstdint>

// v, or v + 2^32 when negative.
double MsLongToUnsigned(int32_t v);
// A 32-bit integer v when v >= 0, else the double v + 2^32.
QVariant MsLongToUnsignedVariant(int32_t v);
// d in 0 .. 2^32-1 rounded half to even, as the 32-bit pattern. Out of range: a message
// box (not in silent or batch modes), result 0 and ok false.
int32_t MsUnsignedToLong(double d, bool* ok = nullptr);
// v in 0..65535 as 16-bit pattern; out of range: ok false, result 0.
int16_t MsUnsignedToInteger(int32_t v, bool& ok);
// v, or v + 65536 when negative.
int32_t MsIntegerToUnsigned(int16_t v);
// v in 0..255 as signed byte; out of range: ok false, result 0.
int16_t MsUnsignedToSignedByte(int32_t v, bool& ok);
// v, or v + 256 when negative.
int16_t MsSignedByteToUnsigned(int16_t v);
// Logical shifts of the 32-bit pattern; n outside 0..31 gives 0 (left shift by 0 gives v).
int32_t MsShiftRight(int32_t v, int32_t n);
int32_t MsShiftLeft(int32_t v, int32_t n);
