// Figures of the C table writers on a large project and of the acceptance filter search.
#include "codegen/checks/can_db_check.h"
#include "codegen/checks/io_checks.h"
#include "codegen/codegen_globals.h"
#include "codegen/table_writers.h"
#include "codegen/writers/can_filters.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

// Times three things in turn: five table writers on a large generated project, the checks of CAN
// and I/O tables, and the search for acceptance filters. The writers and Validate_CAN_DP read the
// project from global lists filled here, while the other checks and the filter search get their
// data as arguments. The order in main matters: after the writers it completes the blocks and
// shortens the pin list in those same globals. Limits and statuses are printed, and the exit code
// does not depend on them.
void fillLargeProject()
{
    gMcuFamilyIndex = 4;
    gProjectLibVersion = 32;
    gCANDP_DB_Version = "2";
    gMCU_HW_DEF.HW_CAN_Default = "0";
    gMCU_HW_DEF.HW_CAN_Mask = "7";
    for (int b = 0; b < 3; ++b) {
        CAN_BAUDRATE_STR r;
        r.can_bus_id = QStringLiteral("CAN_BUS_%1").arg(b);
        r.Baudrate = "250KBIT";
        gProject_CAN_Baudrate.push_back(r);
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i) {
        CAN_BLOCK_STR b;
        b.can_bus = QStringLiteral("CAN_BUS_%1").arg(i % 3);
        b.name = QStringLiteral("BLOCK_%1").arg(i);
        b.can_id = QStringLiteral("0x%1").arg(rng() & 0x7FF, 0, 16);
        b.can_id_extended = "0";
        b.send = i % 2 == 0 ? "0" : "1";
        b.can_id_mask = i % 50 == 0 ? "0x003" : "0";
        b.can_bus_gw = "NONE";
        gCAN_Block.push_back(b);
    }
    for (int i = 0; i < 5000; ++i) {
        CAN_DP_STR d;
        d.variable_Name = QStringLiteral("dp_%1").arg(i);
        d.CAN_Block_Name = QStringLiteral("BLOCK_%1").arg(i / 10);
        d.bit_start = QString::number((i % 8) * 8);
        d.bit_length = "8";
        gCAN_DP.push_back(d);
    }
    for (int i = 0; i < 1000; ++i) {
        PORT_PIN_DEF_STR p;
        p.name = QStringLiteral("PIN_%1").arg(i);
        p.port = "PORT_A";
        p.Kal_EEPROM_Index = QString::number(i % 40);
        gPORT_PIN_DEF.push_back(p);
    }
    gCAN_Block_Count = 500;
    gCAN_DP_Count = 5000;
    gProject_CAN_Baudrate_Count = 3;
    gPORT_PIN_DEF_Count = 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::profiles::language(2);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    fillLargeProject();
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    // The statuses are combined bit by bit, so s is 0 only if all five writers returned 0. A
    // nonzero value can be a mix: 1 and 2 give 3.
    int16_t s = save_CAN_DB_TABLES_C_File(dir.filePath("can_db_tables.c"));
    s |= save_CAN_DB_TABLES_H_File(dir.filePath("can_db_tables.h"));
    s |= save_OS_IO_TABLES_C_File(dir.filePath("os_io_tables.c"));
    s |= save_OS_IO_TABLES_H_File(dir.filePath("os_io_tables.h"));
    s |= save_modulhardwarecode_C_File(dir.filePath("modulhardwarecode.c"));
    std::printf("five writers, 500 blocks (250 receiving, 3 buses), 5000 data points, 1000 pins: %lld ms "
                "(limit 1000 ms, status %d)\n",
                (long long)t.elapsed(), int(s));

    kiv::codegen::resetCodegenGlobals();
    // Set again after the reset, to the value fillLargeProject used.
    gProjectLibVersion = 32;
    // fillLargeProject leaves these fields empty; the check now gets numbers to read in each
    // block.
    for (auto& b : gCAN_Block) {
        b.send_Period_ms_max = "100";
        b.send_Period_ms_min = "10";
        b.data_length = "8";
        b.mux_start = b.mux_length = b.mux_val = "0";
    }
    // The list and its count are shortened together, since the count is a separate global.
    gPORT_PIN_DEF.resize(200);
    gPORT_PIN_DEF_Count = 200;
    QString findings;
    t.restart();
    const int16_t canStatus = Validate_CAN_DP(findings);
    // Read before the I/O checks restart the timer; the sum of both parts is compared with the
    // limit of 1000 ms.
    const qint64 canMs = t.elapsed();
    std::printf("Validate_CAN_DP, 500 blocks, 5000 data points, 200 pins: %lld ms (status %d)\n", (long long)canMs,
                int(canStatus));
    // The pin entries are default-constructed, so the figure is for lists of this length without
    // values filled in.
    PortPinList ports(300);
    AnalogPinList analogs(100);
    PwmPinList pwms(50);
    NameList names;
    for (int i = 0; i < 500; ++i)
        names.push_back(QStringLiteral("NAME_%1").arg(i));
    t.restart();
    kiv::codegen::validatePortPins(ports, findings);
    kiv::codegen::validateAnalogPins(analogs, {}, findings);
    kiv::codegen::validatePwmPins(pwms, {}, findings);
    Validate_Name_List(names, 500, findings);
    // Called a second time on the same names to stand for two index lists, as the printed line
    // says.
    Validate_Name_List(names, 500, findings);
    const qint64 ioMs = t.elapsed();
    std::printf("I/O checks, 300/100/50 pins and 2 x 500 index names: %lld ms; checks together %lld ms (limit 1000 ms)\n",
                (long long)ioMs, (long long)(canMs + ioMs));
    std::mt19937 rng(1);
    // Mixes plausible values with malformed and empty ones. The pool has 12 entries and the draws
    // below use rng() % 12, so both must change together.
    const QStringList pool{"", "0", "1", "0x7FF", "0xZZ", "9", "-1", "abc", "CAN_BUS_0", "NONE", "int", "a-b"};
    t.restart();
    int tables = 0;
    // Runs for one second of wall time, so tables is already the rate per second. Drawing the
    // random blocks is part of that time.
    while (t.elapsed() < 1000) {
        kiv::codegen::CanCheckInput in;
        in.hwCanMask = "3";
        for (int i = 0; i < 3; ++i) {
            CAN_BLOCK_STR b;
            b.name = pool[int(rng() % 12)];
            b.can_id = pool[int(rng() % 12)];
            b.can_bus = pool[int(rng() % 12)];
            in.blocks.push_back(b);
        }
        QString text;
        kiv::codegen::validateCanDb(in, text);
        ++tables;
    }
    std::printf("random CAN tables checked: %d per second\n", tables);

    for (int own : {0, 10})
        for (int c : {50, 100, 250, 500}) {
            // Seeded from the two sizes, so a given pair gets the same identifiers in each run and
            // its times can be compared.
            std::mt19937 rng(uint32_t(c + own));
            kiv::codegen::FilterIds ids;
            // The mask of 0x7FF keeps identifiers to 11 bits; the same value can be drawn twice.
            for (int i = 0; i < c; ++i)
                ids.plain[0].push_back(rng() & 0x7FF);
            // The second number of each pair has just its lowest three bits free, so it lies
            // between 0 and 7.
            for (int i = 0; i < own; ++i)
                ids.masked[0].push_back({rng() & 0x7FF, rng() & 0x7});
            kiv::codegen::FilterResult r;
            // Restarted after the lists are filled, so the figure holds the search alone.
            t.restart();
            kiv::codegen::Calculate_The_Masks(ids, r);
            std::printf("filter search c=%d, own masks %d: %lld ms (pruned)\n", c, own, (long long)t.elapsed());
        }
    return 0;
}
