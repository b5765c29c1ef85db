// The factory store's calls of production after the wiring: the very part of production's
// port, with what production put in it, not a copy made before.
#include "factorydb/factory_production_port.h"
#include "production/production_port.h"
#include "production/relaymatrix/relay_matrix.h"
#include "windows/main/wiring.h"

#include <gtest/gtest.h>

namespace {

class FactoryProductionWiring : public ::testing::Test {
protected:
    void TearDown() override
    {
        resetProductionPort();
        kiv::wiring::wireFactoryProduction();
    }
};

TEST_F(FactoryProductionWiring, TheStoreCallsWhatProductionsPortHolds)
{
    std::vector<QString> titles;
    ProductionPort p = productionPort();
    p.shared.logDbStatus = [&titles](PRODUCTION_LOG_STR& r, bool, bool) {
        titles.push_back(r.log_title);
        return int16_t(0);
    };
    setProductionPort(p);
    kiv::wiring::wireFactoryProduction();

    PRODUCTION_LOG_STR rec;
    rec.log_title = QStringLiteral("Auftrag");
    EXPECT_EQ(factoryProductionPort().logDbStatus(rec, true, false), 0);
    EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Auftrag")});
    // production's own relay matrix behind the members it left as they were
    kiv::relaymatrix::resetRelayMatrix();
    ASSERT_EQ(productionPort().initAdapterCfg(), 0);
    int16_t index = 5;
    EXPECT_EQ(factoryProductionPort().adapterIndex(QStringLiteral("TYCO_14"), index), 0);
    EXPECT_EQ(index, 3);
}

} // namespace
