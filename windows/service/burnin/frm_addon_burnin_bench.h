// The burn-in bench on the loaded system window: its scan button, module list and log.
#pragma once

#include "service/burnin/burnin_bench.h"

namespace kiv::burnin {

class SystemWindowBench : public BurnInBench {
public:
    int selectedIndex() const override;
    void startScan() override;
    void selectModule(int i) override;
    void clearSystemLog() override;
};

// From now on the station works through the system window.
void installSystemWindowBench();

} // namespace kiv::burnin
