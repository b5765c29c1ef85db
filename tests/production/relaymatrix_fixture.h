// The programming box on a test's own virtual bus: the relay-matrix simulator on the box's
// bus, a simulated module on the main bus coupled to it, and the program's channel 1 (and
// channel 0 when asked) opened through PCAN-Basic.
#pragma once

#include "can/can_access.h"
#include "can/can_access_port.h"
#include "can/can_globals.h"
#include "records/werksdaten.h"
#include "records/production_globals.h"
#include "production/relaymatrix/relay_matrix.h"
#include "production/relaymatrix/relay_matrix_modes.h"
#include "can/can_baud_table.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_relay_host.h"
#include "sim/sim_vbus_link.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QThread>
#include <memory>

namespace kivtest::relay {

// A MOLEX_22 product: GND pin 1 (bus 1), 12 V pin 12 (bus 3), CAN_H pin 9 (bus 9),
// CAN_L pin 10 (bus 2), bootloader pin 7 (bus 7) on GND outside the bootloader.
inline WERKSDATEN_STR molexProduct()
{
    WERKSDATEN_STR r;
    r.Teilenummer = QStringLiteral("100200");
    r.RelMatrix_Adapter = QStringLiteral("MOLEX_22");
    r.RelMatrix_CAN_Type = QStringLiteral("CAN_HS");
    r.RelMatrix_P_GND = QStringLiteral("1");
    r.RelMatrix_P_12V = QStringLiteral("12");
    r.RelMatrix_P_CAN_H = QStringLiteral("9");
    r.RelMatrix_P_CAN_L = QStringLiteral("10");
    r.RelMatrix_P_HW_BL = QStringLiteral("7");
    r.RelMatrix_P_HW_BL_GND = 1;
    return r;
}

// The same wiring as the columns of a part-number row of the factory store.
inline kivtest::profiles::Row molexPartColumns()
{
    return {{"RelMatrix_Adapter", "MOLEX_22"}, {"RelMatrix_CAN_Type", "CAN_HS"}, {"RelMatrix_P_GND", "1"},
            {"RelMatrix_P_12V", "12"},         {"RelMatrix_P_CAN_H", "9"},       {"RelMatrix_P_CAN_L", "10"},
            {"RelMatrix_P_HW_BL", "7"},        {"RelMatrix_P_HW_BL_GND", 1}};
}

// The box wiring of a factory-data record, through the adapter table.
inline kiv::sim::BoxWiring wiringOf(const WERKSDATEN_STR& r)
{
    RelaisMatrix_Init_Adapter_Cfg();
    int16_t index = -1;
    RelaisMatrix_Get_Adapter_Index(r.RelMatrix_Adapter, index);
    auto bus = [&](const QString& pin) -> int {
        if (index < 0 || pin.trimmed().isEmpty())
            return 0;
        const int p = pin.trimmed().toInt();
        const auto& cfg = rmState().AdapterCfg[size_t(index)];
        return p >= 1 && size_t(p) < cfg.Pin.size() ? cfg.Pin[size_t(p)].Bus : 0;
    };
    auto buses = [&](const QString& list) {
        std::vector<int> out;
        for (const QString& p : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (int b = bus(p))
                out.push_back(b);
        return out;
    };
    kiv::sim::BoxWiring w;
    w.supply = buses(r.RelMatrix_P_12V + QStringLiteral(",") + r.RelMatrix_P_24V);
    w.ground = buses(r.RelMatrix_P_GND);
    w.canH = bus(r.RelMatrix_P_CAN_H.split(QLatin1Char(',')).value(0));
    w.canL = bus(r.RelMatrix_P_CAN_L.split(QLatin1Char(',')).value(0));
    w.hwBl = bus(r.RelMatrix_P_HW_BL);
    return w;
}

// One request as the matrix logged it: SW_Mode and bytes 1..7.
struct Sent {
    int mode;
    std::array<uint8_t, 7> bytes;
    bool operator==(const Sent& o) const { return mode == o.mode && bytes == o.bytes; }
};
inline std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    os << "SW" << s.mode << "[";
    for (uint8_t b : s.bytes)
        os << int(b) << " ";
    return os << "]";
}

class BoxBusTest : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        // Settings the switches save land in the test's own folder.
        gAppPath = settingsDir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        gCanInterface = 5;
        kivtest::profiles::language(1);
        gLngIdSetting = 1;
        ASSERT_EQ(RelaisMatrix_Init_Adapter_Cfg(), 0);
    }
    void TearDown() override
    {
        if (box)
            box->stop();
        if (modules)
            modules->stop();
        CanBusFixture::TearDown();
    }

    // The matrix (and the module when given) on the bus, and channel 1 open.
    void startBox(const WERKSDATEN_STR& product, const std::vector<kiv::sim::ModuleConfig>& mods = {},
                  bool openBox = true)
    {
        if (!mods.empty()) {
            modules = std::make_unique<kiv::sim::SimHost>(kiv::sim::virtualBusLinks("main", hubAddress()));
            modules->withSim([&](kiv::sim::Simulator& sim) {
                for (const auto& c : mods)
                    sim.addModule(c);
            });
            QString e;
            ASSERT_TRUE(modules->start(e)) << e.toStdString();
        }
        box = std::make_unique<kiv::sim::RelayMatrixHost>(kiv::sim::virtualBusLinks("progbox", hubAddress()),
                                                          modules.get(), 0);
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) { m.setWiring(wiringOf(product)); });
        QString e;
        ASSERT_TRUE(box->start(e)) << e.toStdString();
        gFA = product;
        if (openBox)
            ASSERT_EQ(start(0x031C, 1), 0) << err.toStdString();
    }
    void initProduct()
    {
        QString e;
        ASSERT_EQ(kiv::relaymatrix::initCurrentProduct(e), 0) << e.toStdString();
    }
    void knobs(const std::function<void(kiv::sim::RelayKnobs&)>& fn)
    {
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) { fn(m.knobs()); });
    }
    std::vector<Sent> requests()
    {
        std::vector<Sent> out;
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) {
            for (const auto& e : m.log())
                if (!e.fromMatrix) {
                    Sent s{e.frame.DATA[0], {}};
                    for (int i = 0; i < 7; ++i)
                        s.bytes[size_t(i)] = e.frame.DATA[i + 1];
                    out.push_back(s);
                }
        });
        return out;
    }
    void clearLog()
    {
        box->withMatrix([](kiv::sim::SimRelayMatrix& m) { m.clearLog(); });
    }
    // The program's own send times of a request, taken on its thread by its clock: the
    // reading the request takes right after its first write (the first reading since
    // sendTimes was cleared), then each repeat as it is handed to the driver; and the
    // begin and end of each of its fixed waits.
    void timeRequestsAtTheSender()
    {
        const RelayMatrixClock base = relayMatrixClock();
        RelayMatrixClock c = base;
        c.now = [this, now = base.now] {
            const uint32_t t = now();
            if (sendTimes.empty())
                sendTimes.push_back(t);
            return t;
        };
        c.sleep = [this, now = base.now, sleep = base.sleep](int ms) {
            const uint32_t from = now();
            sleep(ms);
            waits.emplace_back(from, now());
        };
        setRelayMatrixClock(c);
        kiv::can::CanAccessPort p = kiv::can::canAccessPort();
        p.traceSent = [this, now = base.now, before = p.traceSent](const CAN_Message& m) {
            if (m.ID == kiv::sim::SimRelayMatrix::kRequestId && !sendTimes.empty())
                sendTimes.push_back(now());
            before(m);
        };
        kiv::can::setCanAccessPort(p);
    }
    kiv::sim::BoxOutputs outputs()
    {
        kiv::sim::BoxOutputs o;
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) { o = m.outputs(); });
        return o;
    }
    QString damage()
    {
        QString d;
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) { d = m.damage(); });
        return d;
    }
    uint8_t leds()
    {
        uint8_t l = 0;
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) { l = m.leds(); });
        return l;
    }
    void withModule(const std::function<void(kiv::sim::SimModule&)>& fn)
    {
        modules->withSim([&](kiv::sim::Simulator& sim) { fn(sim.module(0)); });
    }

    kivtest::ScratchDir settingsDir;
    std::vector<uint32_t> sendTimes;                     // see timeRequestsAtTheSender
    std::vector<std::pair<uint32_t, uint32_t>> waits;    // see timeRequestsAtTheSender
    std::unique_ptr<kiv::sim::SimHost> modules;
    std::unique_ptr<kiv::sim::RelayMatrixHost> box;
};

// Bytes 1..7 with the given relays (COM, bus) set.
inline std::array<uint8_t, 7> relays(std::initializer_list<std::pair<int, int>> list, uint8_t extra6 = 0)
{
    std::array<uint8_t, 7> b{};
    for (auto [com, bus] : list) {
        const int k = kiv::sim::SimRelayMatrix::relayOf(com, bus);
        b[size_t(k / 8)] |= uint8_t(1 << (k % 8));
    }
    b[6] |= extra6;
    return b;
}
inline std::array<uint8_t, 7> led(uint8_t mask) { return {mask, 0, 0, 0, 0, 0, 0}; }

} // namespace kivtest::relay
