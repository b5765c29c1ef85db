// The operators' rights in the production window: the built-in matrix of five levels by
// fifteen elements, and the enabled and visible state of every control it decides.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace kiv::production::authority {

using Matrix = std::array<std::array<bool, 15>, 5>;

// The built-in text: 75 values, row after row, level 0 first.
const QString& builtInMatrixText();

// Splits and checks a matrix text: 0 built, 5 with the box text in error.
int16_t Init_Authority_Matrix(const QString& text, Matrix& matrix, QString& error);

// What Set_Authority_Mode reads besides the level.
struct Inputs {
    int level = 0;
    bool lockAll = false;
    bool lockProg = false;
    bool scannerPorts = false;     // cbCOMScanner lists a port
    bool scannerOn = false;        // chScanner checked
    bool faMode = false;
    bool printerOn = false;        // chDrucker checked
    bool progBoxInUse = false;     // gProductionProgBoxActive
    int selectedMode = 0;          // the checked opProgMode option
};

struct ControlState {
    std::optional<bool> enabled;
    std::optional<bool> visible;
};

// Every control by object name with what it becomes ("opProgMode_0" ...). A level outside
// 0..4 has no row: nothing is allowed.
std::map<QString, ControlState> authorityStates(const Matrix& matrix, const Inputs& in);

} // namespace kiv::production::authority
