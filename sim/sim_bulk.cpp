#include "sim/sim_bulk.h"

namespace kiv::sim {

std::vector<ModuleConfig> bulkModules(const ModuleConfig& base, int count, uint32_t firstSerial, int types)
{
    std::vector<ModuleConfig> out;
    if (count <= 0)
        return out;
    types = types < 1 ? 1 : types;
    out.reserve(size_t(count));
    // 7919 is prime, so k -> k * 7919 mod count visits every index once when count is not
    // a multiple of it.
    const int stride = count % 7919 == 0 ? 1 : 7919;
    for (int i = 0; i < count; ++i) {
        const int k = int((int64_t(i) * stride) % count);
        ModuleConfig c = base;
        c.deviceType = uint8_t((base.deviceType + k % types) & 0xFF);
        c.serial = (firstSerial + uint32_t(k) * 7) & 0xFFFFFF;
        const QString n = QString::number(c.serial);
        c.description = "BULK " + n;
        c.name = "Bulk module " + n;
        c.swVersion = "SW " + n;
        out.push_back(c);
    }
    return out;
}

} // namespace kiv::sim
