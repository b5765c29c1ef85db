// The simulator's designation and name options and its EEPROM control lines.
#include "sim/modsim_options.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>

using namespace kiv::sim;

namespace {

// Runs the parser on a description and name shared by 20 modules, and the eeprom control line on
// one module, where %n becomes the module's index plus one.
TEST(ModsimEeprom, DescriptionAndNameCarryTheModuleNumber)
{
    ModsimOptions o;
    QString error;
    ASSERT_TRUE(parseModsimOptions({"--count", "20", "--description", "KIV %n", "--name", "PULO"}, o, error))
        << error.toStdString();
    ASSERT_EQ(o.modules.size(), 20u);
    EXPECT_EQ(o.modules[13].description, "KIV 14");
    EXPECT_EQ(o.modules[0].description, "KIV 1");
    EXPECT_EQ(o.modules[5].name, "PULO");
}

TEST(ModsimEeprom, WriteAndReadLines)
{
    Simulator sim;
    sim.addModule({});
    EXPECT_EQ(applyControl(sim, "eeprom 0 0x200 79 03 0x00", 0), "ok");
    EXPECT_EQ(sim.module(0).eeprom().mid(0x200, 3), QByteArray("\x79\x03\x00", 3));
    EXPECT_EQ(applyControl(sim, "eeprom 0 512 3", 0), "79 03 00");
    // A lone plain number such as 3 is a count of bytes to read, while a lone 0x value is written
    // as one byte.
    EXPECT_EQ(applyControl(sim, "eeprom 0 512 0x10", 0), "ok");
    EXPECT_EQ(uint8_t(sim.module(0).eeprom()[512]), 0x10);
    // The EEPROM ends at 2047, so two bytes from there are refused for reading and for writing
    // alike.
    for (const char* bad : {"eeprom 0 512 ZZ", "eeprom 0 5000 1", "eeprom 0 2047 5", "eeprom 0 2047 01 02",
                            "eeprom 3 512 1", "eeprom 0 2047 2"})
        EXPECT_TRUE(applyControl(sim, bad, 0).startsWith("error:")) << bad;
}

} // namespace
