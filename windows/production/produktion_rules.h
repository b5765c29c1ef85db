// Pure rules of the production window's controls: colours, the log pane's clear rule, the
// close guard and the mode captions.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::production {

// A Windows colour value 0x00BBGGRR as a colour.
QColor windowsColour(int32_t bgr);
// A clear request empties the pane only while the sequencer is idle (0) or finished (72).
bool clearAllowed(int16_t automatState);
// The close guard asks nothing for a self-update restart (both auto-login settings hold
// text) or an automatic logout (idleMinutes >= 5).
bool closeAsksNothing(const QString& autoLoginOrder, const QString& autoLoginUser, int16_t idleMinutes);
// A self-update restart: no logout row, no login window.
bool closingForRestart(const QString& autoLoginOrder, const QString& autoLoginUser);

// What the close guard looks at: the order text and its planned and done counts.
struct CloseGuardOrder {
    QString text;
    int32_t planned = 0;
    int32_t done = 0;
};
// The question to ask, or nullopt when the window may close without one.
std::optional<QString> closeGuardQuestion(const CloseGuardOrder& order);
// The guard's answer for the pressed button (prompt Result): Yes 0, else the button code.
int16_t closeGuardAnswer(int button);

// Twips (1/1440 inch at 96 dpi: 15 twips a pixel) as pixels.
int twipsToPixels(int twips);

} // namespace kiv::production
