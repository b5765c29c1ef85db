/*
 * Moves single values between the registry store and QVariant. Both functions look for the key
 * first and return the store's error code when that fails, so a missing key is reported before the
 * value is touched. The registry type decides the conversion on reading, the variant's type on
 * writing.
 */
#include "can/can_registry.h"

#include "platform/codepage/codepage.h"
#include "platform/registry/registry_store.h"

namespace R = kiv::registry;

int32_t Reg_Read_Value(int32_t& rootKey, const QString& subKey, const QString& valueName, QVariant& value,
                       int16_t)
{
    const uint32_t root = uint32_t(rootKey);
    if (const int32_t r = R::keyExists(root, subKey); r != R::kOk)
        return r;
    R::Value v;
    if (const int32_t r = R::readValue(root, subKey, valueName, v); r != R::kOk)
        return r;
    if (v.type == R::REG_SZ || v.type == R::REG_EXPAND_SZ) {
        // The buffer of size + 1 blanks: the characters, the NUL, one blank.
        value = kiv::codepage::fromCp1252(v.data) + QLatin1Char(' ');
    } else if (v.type == R::REG_DWORD) {
        // A 32-bit number must be exactly 4 bytes; any other size is an error and leaves value as
        // it was.
        if (v.data.size() != 4)
            return R::kInvalidData;
        uint32_t n = 0;
        // The lowest byte comes first: 01 02 00 00 gives 513. FF FF FF FF comes back as -1, since
        // the result is a signed int.
        for (int i = 0; i < 4; ++i)
            n |= uint32_t(uint8_t(v.data[i])) << (8 * i);
        value = int(int32_t(n));
    }
    return R::kOk;
}

int32_t Reg_Write_Value(int32_t rootKey, const QString& subKey, const QString& valueName, const QVariant& value,
                        int16_t)
{
    const uint32_t root = uint32_t(rootKey);
    if (const int32_t r = R::keyExists(root, subKey); r != R::kOk)
        return r;
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return R::writeValue(root, subKey, valueName, R::dwordValue(value.toInt()));
    case QMetaType::QString:
        return R::writeValue(root, subKey, valueName, R::textValue(value.toString()));
    default:
        return R::kOk;
    }
}
