// Program instance slots 0..5 shared by the instances running on one PC through the
// settings keys ApiExeActive (slots taken) and ApiEagleActive (slots running EAGLE).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Reads ApiExeActive; the first call also chooses gApiInstance, marks it and saves the key.
// 0, or 5 when all slots were taken (this instance then shares slot 5).
int16_t Manage_Api_Exe_Read();
// Reads ApiEagleActive into gApiEagleActive; 0.
int16_t Manage_Api_Eagle_Read();
// Clears EAGLE flags of slots not taken and this instance's flag when it runs no EAGLE;
// writes ApiEagleActive when it cleared anything. 0.
int16_t Manage_Api_Eagle_Write();
// -1 when a slot other than gApiInstance has its EAGLE flag set, else 0.
int16_t Api_Eagle_Other_Active();
// Frees this instance's slot at exit: refreshes the table, clears the own flag, saves the key.
// Runs under the start lock, so instances that end or start at the same time keep the list whole.
int16_t Release_Api_Exe_Slot();

namespace kiv::apislots {
// Holds the program's start lock while it lives; nests within one process.
class StartGuard {
public:
    StartGuard();
    ~StartGuard();
    // Runs show now, or once the outermost guard has released the lock, so that no box
    // keeps other starting instances waiting.
    static void deferBox(std::function<void()> show);
    StartGuard(const StartGuard&) = delete;
    StartGuard& operator=(const StartGuard&) = delete;
};
// Whether another instance of the program runs (tests may replace the platform's answer).
void setOtherInstanceTest(std::function<bool()> test);
// True when every slot was taken at this instance's choice, so that it shares slot 5.
bool slotShared();
// Back to the start state (no slot chosen yet), tests.
void resetSlots();
}
