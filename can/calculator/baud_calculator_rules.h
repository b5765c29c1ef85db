// Rules of the bit-timing calculator window's controls: the input checks, the clock
// question, the values read from the boxes, the grid texts and the apply checks (no widget).
#pragma once

#include "can/can_bittiming.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kiv::can::calc {

// The leading number of a text with a point as decimal separator: blanks are skipped,
// a sign is read, any other character ends it ("2,5" gives 2, "8.0" gives 8, "" gives 0).
double leadingNumber(const QString& text);
// Whether the text is a number, in the user's locale or in the plain point form.
bool isNumber(const QString& text);
// Rounds halves to the even neighbour (62.5 gives 62).
double roundHalfEven(double x);

struct Inputs {
    QString baud;       // tbBaudWish
    QString samplePoint; // tbSpWish
    QString deviation;  // tbAllowed
    QString oscillator; // tbOsc
};

// The text id of the first failing input check, 0 when every check passes.
int16_t checkInputs(const Inputs& in);

// The clock question, when one is to be asked: the module's oscillator constant
// ("OSC_CLK_8MHZ", "OSC_CLK_4MHZ") and bus clock in MHz against the oscillator box.
std::optional<QString> clockQuestion(bool useBusClock, const QString& oscConstant, int busClockMHz,
                                     const QString& oscText);

// The search arguments read from the boxes (commas read as points, halves to even).
struct SearchValues {
    int32_t oscMHz = 0;
    int16_t deviation = 0;
    int16_t kbaud = 0;
    int16_t samplePoint = 0;
};
SearchValues readValues(const Inputs& in);

// The oscillator box's text at load for the module's oscillator constant.
QString oscillatorTextFor(const QString& oscConstant);

// The grid's header and the seven cell texts of one result.
QStringList gridHeader();
QStringList gridRow(const CAN_Bittiming_Result& r);

// The apply check: 729 no results, 730 more than one row selected, 0 go ahead.
int16_t applyCheck(const QString& firstDataCell, int selectedRowCount);

// Left and top in twips of the window: beside the graphical-programming window when the
// main window is maximised and there is room, else 800 / 400.
struct Placement {
    bool mainMaximized = false;
    int mainWidth = 0;
    std::optional<int> graphLeft, graphTop, graphWidth;
};
std::pair<int, int> placeWindow(const Placement& p, int ownWidth);

} // namespace kiv::can::calc
