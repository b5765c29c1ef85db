/*
 * Converts between signed storage and unsigned reading by adding or subtracting 2^8, 2^16 or 2^32,
 * and shifts bit patterns without sign extension.
 */
#include "flasher/protocol/unsigned_conv.h"

#include "flasher/protocol/module_messages.h"
#include "shell/texts/lng.h"

#include <cmath>

double MsLongToUnsigned(int32_t v)
{
    // A double holds all 32-bit values exactly; -1 becomes 4294967295.
    return v >= 0 ? double(v) : double(v) + 4294967296.0;
}

QVariant MsLongToUnsignedVariant(int32_t v)
{
    if (v >= 0)
        return QVariant(int(v));
    return QVariant(double(v) + 4294967296.0);
}

int32_t MsUnsignedToLong(double d, bool* ok)
{
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(d >= 0.0 && d < 4294967296.0)) {
        if (ok)
            *ok = false;
        kiv::protocol::showModuleError(LNG_Get_Text(2522) + "4294967296" + LNG_Get_Text(2762)
                                           + QString::number(d, 'g', 17) + "!",
                                       "MsUnsignedToLong", false);
        return 0;
    }
    const double r = std::nearbyint(d);
    // 4294967295.6 passes the first test but rounds up to 2^32, so it is refused here, without a
    // box.
    if (r >= 4294967296.0) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    if (r <= 2147483647.0)
        return int32_t(r);
    // The subtraction is done in 64 bits because r does not fit int32_t yet; 4294967295 becomes
    // -1.
    return int32_t(int64_t(r) - 4294967296LL);
}

int16_t MsUnsignedToInteger(int32_t v, bool& ok)
{
    ok = v >= 0 && v <= 65535;
    if (!ok)
        return 0;
    return int16_t(v <= 32767 ? v : v - 65536);
}

int32_t MsIntegerToUnsigned(int16_t v)
{
    return v >= 0 ? int32_t(v) : int32_t(v) + 65536;
}

int16_t MsUnsignedToSignedByte(int32_t v, bool& ok)
{
    ok = v >= 0 && v <= 255;
    if (!ok)
        return 0;
    // 200 becomes -56, and MsSignedByteToUnsigned turns it back into 200.
    return int16_t(v <= 127 ? v : v - 256);
}

int16_t MsSignedByteToUnsigned(int16_t v)
{
    return v >= 0 ? v : int16_t(v + 256);
}

int32_t MsShiftRight(int32_t v, int32_t n)
{
    // C++ leaves shifts by a negative count or by 32 and more undefined.
    if (n < 0 || n > 31)
        return 0;
    // The unsigned cast brings in zeros from the left: -1 shifted by 28 gives 15.
    return int32_t(uint32_t(v) >> n);
}

int32_t MsShiftLeft(int32_t v, int32_t n)
{
    if (n == 0)
        return v;
    if (n < 0 || n > 31)
        return 0;
    return int32_t(uint32_t(v) << n);
}
