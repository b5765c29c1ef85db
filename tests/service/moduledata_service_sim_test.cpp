// The module data service without its window, on a private virtual bus with a simulated
// module and the protocol's own module access: the read, a setting and the name written
// into the module's EEPROM, and a write cut off once its transfer had begun.
#include "service/moduledata/moduledata_service.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "records/service_window_flags.h"
#include "service/moduledata/module_access.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "sim/sim_module.h"
#include "tests/common/flasher_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <gtest/gtest.h>
#include <memory>

using kiv::moduledata::ModuleDataService;

namespace {

// The protocol's access; only what it asks of the system window is answered here.
struct NoWindowAccess : kiv::service::ModuleAccess {
    bool systemWindowLoaded() const override { return true; }
    bool selectedEntryHasText() const override { return true; }
    bool moduleSelected() const override { return true; }
};

class ModuleDataServiceSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flasher state, the window flags and the prompt history are shared by the whole test
        // program, so each test starts by resetting them.
        kivtest::resetFlasherState();
        kiv::service::resetServiceWindowFlags();
        kivtest::clearPromptHistory();
        kivtest::profiles::language(2);
        bus = std::make_unique<kivtest::ModsimBus>(std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x010203)});
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        // the selected module: the common bootloader identifier, type 3, serial 010203h
        SetBootloaderIDs(0x1FFFFFF0, 1, 0);
        const uint8_t address[4] = {3, 1, 2, 3};
        // The serial number follows the type with its high byte first, so bytes 2 to 5 are 3, 1,
        // 2, 3. They have to agree with the module put on the bus above.
        for (int i = 0; i < 4; ++i)
            gMsgAddress.DATA[2 + i] = address[i];
        // These two values take the place of a scan that found one module and selected it. Without
        // them the gate would refuse for want of a selection.
        gModSelectFlag = 1;
        gModCount = 1;
        // The service reaches the module through this pointer to a fixture member, which is why
        // TearDown takes it back before the fixture goes.
        kiv::service::setModuleAccess(&access);
        // Boxes are answered with Ok and their texts kept, so a test can check both that a box
        // came and that none did.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            boxes << r.text;
            kiv::prompt::Answer a;
            a.button = kiv::prompt::Ok;
            return a;
        });
        svc = std::make_unique<ModuleDataService>();
        // A status becomes its kind with an "E" added for an error: "1" is a good read, "0E" a
        // failed write.
        svc->setStatus = [this](int kind, bool error, const QString& detail) {
            statuses << QStringLiteral("%1%2").arg(kind).arg(error ? "E" : "");
            details << detail;
        };
        svc->showData = [this] { ++shown; };
    }
    void TearDown() override
    {
        // The service goes first, while its access and the bus still exist. The prompt handler
        // holds this fixture's pointer and must be cleared before the fixture is destroyed.
        svc.reset();
        kiv::prompt::clearScriptedHandler();
        kiv::service::setModuleAccess(nullptr);
        bus.reset();
        kivtest::resetFlasherState();
    }
    QByteArray eeprom()
    {
        QByteArray out;
        // The bytes are copied out inside the callback, so the result is a snapshot that later
        // writes do not change.
        bus->withModule(0, [&](kiv::sim::SimModule& m) { out = m.eeprom(); });
        return out;
    }

    std::unique_ptr<kivtest::ModsimBus> bus;
    NoWindowAccess access;
    std::unique_ptr<ModuleDataService> svc;
    QStringList boxes;
    QStringList statuses;
    QStringList details;
    int shown = 0;
};

TEST_F(ModuleDataServiceSim, ReadFillsTheRecordFromTheModule)
{
    // The call returns only when the transfer is over, so the status, the record and the released
    // queue can be checked straight after it.
    svc->readData();
    EXPECT_EQ(statuses, QStringList({"1"})) << details.join("|").toStdString();
    EXPECT_EQ(svc->dataRead, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(svc->record.Modulname.trimmed(), QStringLiteral("Simulated module"));
    EXPECT_EQ(svc->busy, 0);
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(ModuleDataServiceSim, AWriteBeforeAnyReadSendsNothing)
{
    const QByteArray before = eeprom();
    svc->writeModuleName(QStringLiteral("Pumpe links"));
    EXPECT_EQ(boxes, QStringList({"First read module data before writing!"}));
    EXPECT_TRUE(statuses.isEmpty());
    // The whole EEPROM is compared, which also catches a write to some other place.
    EXPECT_EQ(eeprom(), before);
}

TEST_F(ModuleDataServiceSim, CopTimeoutAndNameAreWrittenIntoTheModuleAndReadBack)
{
    svc->readData();
    ASSERT_EQ(svc->dataRead, 1);
    // If the module already held 5, the checks after the write would pass without any write.
    ASSERT_NE(svc->record.COP_Timeout, 5);
    // The read has left its "1" here, which would otherwise stand before the status of the write.
    statuses.clear();

    svc->writeCopTimeout(5);
    EXPECT_EQ(statuses, QStringList({"0"})) << details.join("|").toStdString();
    QByteArray e = eeprom();
    EXPECT_EQ(uint8_t(e.at(158)), 0xFA) << "the guard byte is the value's complement";
    EXPECT_EQ(uint8_t(e.at(159)), 5);
    EXPECT_EQ(svc->record.COP_Timeout, 5) << "the record shows what the module holds after the write";

    statuses.clear();
    svc->writeModuleName(QStringLiteral("Pumpe links"));
    EXPECT_EQ(statuses, QStringList({"0"})) << details.join("|").toStdString();
    e = eeprom();
    // Only the 11 letters are compared, because the rest of the 30 byte field is filled with
    // spaces.
    EXPECT_EQ(e.mid(127, 11), QByteArray("Pumpe links"));
    EXPECT_EQ(svc->record.Modulname.trimmed(), QStringLiteral("Pumpe links"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_EQ(svc->busy, 0);
}

TEST_F(ModuleDataServiceSim, ARefusedWriteIsSaidAndTheModulesValueReadBack)
{
    svc->readData();
    ASSERT_EQ(svc->dataRead, 1);
    const int32_t copBefore = svc->record.COP_Timeout;
    ASSERT_NE(copBefore, 6);
    statuses.clear();
    details.clear();
    bus->withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::EepromData;
        f.kind = kiv::sim::FaultKind::Refuse;
        f.value = 3;
        // The fault is used up by one data frame, so the read-back after the refused write gets
        // its answers and the old value can be shown again.
        f.remaining = 1;
        m.addFault(f);
    });
    svc->writeCopTimeout(6);
    EXPECT_EQ(statuses, QStringList({"0E"}));
    EXPECT_EQ(details, QStringList({Modul_Err_Text(3)}));
    // Text 3725 follows when the module could be read back after the failed write, and 3726 when
    // it could not.
    EXPECT_EQ(boxes, QStringList({LNG_Get_Text(3724) + LNG_Get_Text(3725)}));
    EXPECT_EQ(svc->record.COP_Timeout, copBefore);
    // The record alone would not prove this, so the byte is taken from the module itself.
    EXPECT_EQ(uint8_t(eeprom().at(159)), uint8_t(copBefore)) << "the module kept its value";
    EXPECT_EQ(svc->dataRead, 1);
    EXPECT_EQ(svc->busy, 0);
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
}

TEST_F(ModuleDataServiceSim, AModuleThatFallsSilentMidWriteLeavesItsFieldUnknown)
{
    svc->readData();
    ASSERT_EQ(svc->dataRead, 1);
    statuses.clear();
    std::vector<ModuleDataService::Field> unknown;
    svc->showUnknown = [&](ModuleDataService::Field f) { unknown.push_back(f); };
    bus->withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::Any;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        // No count is set as in the refusal test above, and the target is any frame, so the
        // silence lasts and the read-back fails too. That is the case where the field must be
        // shown as unknown.
        f.skip = 4; // addressing, open and two data frames
        m.addFault(f);
    });
    svc->writeModuleName(QStringLiteral("0123456789"));
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses[0], QStringLiteral("0E"));
    // the protocol's own box for the lost answer, then the note on the read-back
    ASSERT_EQ(boxes.size(), 2) << boxes.join("|").toStdString();
    EXPECT_EQ(boxes.last(), LNG_Get_Text(3724) + LNG_Get_Text(3726));
    EXPECT_EQ(unknown, std::vector<ModuleDataService::Field>({ModuleDataService::Field::ModuleName}));
    // With the flag at 0 the gate refuses the next write, because the record may no longer agree
    // with the module.
    EXPECT_EQ(svc->dataRead, 0) << "a new read is needed before the next write";
    EXPECT_EQ(svc->busy, 0);
    EXPECT_FALSE(kiv::automaton::canAutomaton().queueTaken());
}

} // namespace
