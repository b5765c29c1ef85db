// Slot choice and release run under the start lock of the program, so two instances
// that start at the same moment never take the same slot.
#include "shell/settings/instance_slots.h"

#include "platform/instance_lock/instance_lock.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/program_name.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/slot_flags.h"
#include "records/graph_records.h"
#include "shell/texts/lng.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace {

// False until exeReadLocked has run once. While it is false the next read chooses a slot, and
// Release_Api_Exe_Slot has nothing to free.
bool gExeReadDone = false;
bool gSlotShared = false;
std::function<bool()>& otherTest()
{
    // Built on first use, so it is ready even during static initialisation. Empty means that the
    // platform is asked.
    static std::function<bool()> t;
    return t;
}

QString lockName() { return kiv::settings::programName(); }

// Count of living guards: the lock is taken on the step from 0 to 1 and released on the step back
// to 0.
int gGuardDepth = 0;
std::unique_ptr<kiv::instance::StartLock> gGuardLock;
std::vector<std::function<void()>> gDeferredBoxes;

bool otherInstance()
{
    if (otherTest())
        return otherTest()();
    return kiv::instance::otherInstanceRunning(lockName());
}

// A whole number 0..5 in the entry, or -1.
int slotEntry(const QString& entry)
{
    bool ok = false;
    const int v = entry.trimmed().toInt(&ok);
    return ok && v >= 0 && v < kApiSlotCount ? v : -1;
}

int16_t saveExeList()
{
    // Saved silently (-1), because the callers hold the start lock; the failure box is queued
    // instead.
    const int16_t rc = Save_Config_INI(QStringLiteral("ApiExeActive"), -1);
    if (rc != 0)
        kiv::apislots::StartGuard::deferBox([] { kiv::settings::showWriteFailure(QStringLiteral("ApiExeActive")); });
    return rc;
}

// Needs a living StartGuard in the caller, since reading, choosing and saving must be one step
// against other instances. Only the first run chooses and saves; later runs refresh the table.
int16_t exeReadLocked()
{
    // This instance counts as running from its first slot choice on, mutex or not.
    if (!otherTest())
        kiv::instance::createMutex(lockName());
    gApiExeActive.fill(0);
    const bool first = !gExeReadDone;
    if (first)
        gApiInstance = 0;
    int16_t result = 0;
    const QString text = INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ApiExeActive"), QString()).trimmed();
    // When the first read finds a list but no other instance, the list is a leftover: it is
    // ignored and slot 0 is taken.
    if (!text.isEmpty() && otherInstance()) {
        const QStringList entries = text.split(QLatin1Char(','));
        int chosen = -1;
        for (int i = 0; i < entries.size(); ++i) {
            const int n = slotEntry(entries[i]);
            if (n < 0)
                continue;
            gApiExeActive[n] = -1;
            // Counts on taken slot numbers in ascending order, so the first position whose number
            // differs is the first gap. With "0,2,3" position 1 holds 2 and slot 1 is chosen; with
            // "0,1" nothing differs and the length gives slot 2.
            if (chosen < 0 && n != i)
                chosen = i;
        }
        if (first) {
            if (chosen >= 0 && chosen < kApiSlotCount)
                gApiInstance = int16_t(chosen);
            else if (chosen < 0 && entries.size() < kApiSlotCount)
                gApiInstance = int16_t(entries.size());
            else {
                // With "0,1,2,3,4,5" there is neither a gap nor room at the end: the last slot is
                // shared and 5 makes the caller report it.
                gApiInstance = kApiSlotCount - 1;
                gSlotShared = true;
                result = 5;
            }
        }
    }
    if (first) {
        gApiExeActive[gApiInstance] = -1;
        saveExeList();
    }
    gExeReadDone = true;
    return result;
}

} // namespace

int16_t Manage_Api_Exe_Read()
{
    kiv::apislots::StartGuard guard;
    const int16_t result = exeReadLocked();
    if (result == 5)
        kiv::apislots::StartGuard::deferBox([] {
            const QString text = LNG_Get_Text(2726) + QStringLiteral("5 ") + lockName() + LNG_Get_Text(2727)
                                 + QStringLiteral("5") + LNG_Get_Text(2728);
            kiv::prompt::msgBox(text, kiv::prompt::Critical, QStringLiteral("Manage_Api_Exe_Read"));
        });
    return result;
}

int16_t Release_Api_Exe_Slot()
{
    kiv::apislots::StartGuard guard;
    if (!gExeReadDone)
        return 0;
    // The save writes the whole table, so slots that other instances took since the last read must
    // be fetched first.
    exeReadLocked();
    gApiExeActive[gApiInstance] = 0;
    return saveExeList();
}

int16_t Manage_Api_Eagle_Read()
{
    gApiEagleActive.fill(0);
    const QString text = INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ApiEagleActive"), QString()).trimmed();
    if (!text.isEmpty())
        for (const QString& e : text.split(QLatin1Char(','))) {
            // Position plays no part here: "0,3" sets flags 0 and 3, and an entry that is no slot
            // number is skipped.
            const int n = slotEntry(e);
            if (n >= 0)
                gApiEagleActive[n] = -1;
        }
    return 0;
}

int16_t Manage_Api_Eagle_Write()
{
    Manage_Api_Eagle_Read();
    bool changed = false;
    for (int i = 0; i < kApiSlotCount; ++i) {
        // Relies on gApiExeActive, so Manage_Api_Exe_Read has to run before. The own flag counts
        // as changed even when it was already 0, so an instance without EAGLE writes the key on
        // every call.
        if ((!gApiExeActive[i] && gApiEagleActive[i])
            || (i == gApiInstance && !(gEagleActive != 0))) {
            gApiEagleActive[i] = 0;
            changed = true;
        }
    }
    if (changed)
        INI_Write_Key(QStringLiteral("Flasher"), QStringLiteral("ApiEagleActive"), Api_Eagle_Active_Text());
    return 0;
}

int16_t Api_Eagle_Other_Active()
{
    for (int i = 0; i < kApiSlotCount; ++i)
        if (i != gApiInstance && gApiEagleActive[i])
            return -1;
    return 0;
}

namespace kiv::apislots {
StartGuard::StartGuard()
{
    if (gGuardDepth++ == 0)
        gGuardLock = std::make_unique<kiv::instance::StartLock>(lockName());
}

StartGuard::~StartGuard()
{
    if (--gGuardDepth != 0)
        return;
    gGuardLock.reset();
    // The queue is moved out before a box runs, so a box that takes a guard or queues another one
    // does not disturb the loop.
    auto boxes = std::move(gDeferredBoxes);
    gDeferredBoxes.clear();
    for (auto& show : boxes)
        show();
}

void StartGuard::deferBox(std::function<void()> show)
{
    if (gGuardDepth > 0)
        gDeferredBoxes.push_back(std::move(show));
    else
        show();
}

void setOtherInstanceTest(std::function<bool()> test) { otherTest() = std::move(test); }
bool slotShared() { return gSlotShared; }
void resetSlots()
{
    // The test installed by setOtherInstanceTest stays in place.
    gSlotShared = false;
    resetSlotFlags();
    gExeReadDone = false;
}

namespace {
bool slotsAtDefaults() { return !gSlotShared && !gExeReadDone; }
} // namespace
KIV_REGISTER_RESET(Stores, resetSlots, &slotsAtDefaults)
} // namespace kiv::apislots
