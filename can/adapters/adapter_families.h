// The adapter families, one row per adapter number: which numbers select a family, what the
// menu calls it, the driver libraries it loads, its operations and the window that sets it
// up. The access layer, the settings file, the command line, the menu's adapter prompt and
// caption and the adapter windows all read it; a new family is one row here.
#pragma once

#include "can/adapters/adapter_operations.h"
#include "shell/windows/window_id.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::can {

struct AdapterFamily {
    int16_t number;
    // The name in the menu's adapter prompt, as it stands before the list of libraries.
    QString label;
    // The driver library tested before a channel opens.
    QString library;
    // A second library needed to open (the family's transports live in it), "" for none.
    QString wrapperLibrary;
    AdapterOperations operations;
    // The window that sets the family up (how it is shown and unloaded) and the menu item
    // that opens it; Window::Count, "" and nullptr for none (each row names its window).
    kiv::windows::Window setupWindow;
    QString setupMenuItem;
    void (*showSetup)() = nullptr;
    void (*unloadSetup)() = nullptr;
};

// The rows, by rising number.
const std::vector<AdapterFamily>& adapterFamilies();
// The row of a number; nullptr when the number selects no family.
const AdapterFamily* adapterFamily(int16_t number);
// Whether a number as the user gives it names a family: it is a family's number, or lies
// between two neighbouring family numbers and is rounded to one of them (halves to the even
// one). number gets the rounded value.
bool adapterNumberAccepted(double value, int16_t& number);

} // namespace kiv::can
