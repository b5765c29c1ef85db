// Pure rules of the Velk parameter window: the access gate, the layout word and the
// parameter value check.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::velk {

constexpr int32_t kLayoutAddress = 0x200;
constexpr int32_t kFirstParameter = 0x202;
constexpr int kParameterCount = 6;
constexpr int16_t kArea = 3;

// Address of parameter i.
constexpr int32_t parameterAddress(int i) { return kFirstParameter + 2 * i; }

struct Gate {
    bool systemWindowLoaded = false;
    bool channelOpen = false;
    bool entrySelected = false;   // a list entry is selected and has a text
};
// 0 or the id of the refusal text (705, 706, 707).
int16_t gateRefusal(const Gate& g);

// "V0", "V1" or "n/a [v]" for the layout word.
QString layoutText(int32_t word);
// Parameter 5 can be edited in layout V1 only.
bool lastParameterEditable(int32_t word);

// A parameter box's text: ok with the value, or the message (texts 708/709, 710/711).
struct ValueCheck {
    bool ok = false;
    int32_t value = 0;
    QString message;
};
ValueCheck checkValue(const QString& text);

} // namespace kiv::velk
