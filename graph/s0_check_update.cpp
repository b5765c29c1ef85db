#include "graph/s0_check_update.h"

#include "flasher/s19/s0_header.h"

int16_t gProjectOpenedForS19 = 0;

namespace kiv::graph {

namespace {

std::vector<S0CheckCall>& calls()
{
    static std::vector<S0CheckCall> c;
    return c;
}

UpdateS0Check addToFile()
{
    return [](const QString& path, const QString& part, const QString& hw) {
        QString err;
        return int16_t(s19_Add_S0_Check(path, hw, part, err));
    };
}

} // namespace

UpdateS0Check& updateS0CheckImpl()
{
    static UpdateS0Check impl = addToFile();
    return impl;
}

const std::vector<S0CheckCall>& s0CheckCalls() { return calls(); }

void resetS0Check()
{
    calls().clear();
    updateS0CheckImpl() = addToFile();
    gProjectOpenedForS19 = 0;
}

} // namespace kiv::graph

int16_t Update_S0_Check_Teilenummer(const QString& s19Path, const QString& partNumber, const QString& hwVersion)
{
    kiv::graph::calls().push_back({s19Path, partNumber, hwVersion});
    return kiv::graph::updateS0CheckImpl()(s19Path, partNumber, hwVersion);
}
