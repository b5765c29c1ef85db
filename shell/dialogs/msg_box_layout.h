// Layout plan of the system's own message box, in twips: label width and wrapping,
// button widths, the buttons' rows and the least window width.
#pragma once

#include <vector>

namespace kiv::dialogs {

struct MsgBoxLayoutInput {
    int promptWidth = 0;              // measured width of the message
    bool hasIcon = false;             // any non-zero icon type reserves the icon's place
    std::vector<int> captionWidths;   // measured width of each caption + "WW"
    bool sameButtonWidth = false;
    int screenWidth = 19200;
};

struct MsgBoxLayoutPlan {
    int labelLeft = 0;
    int labelWidth = 0;
    bool labelWraps = false;
    int windowWidth = 0;              // least width of the window
    std::vector<int> buttonWidths;
    std::vector<std::vector<int>> rows;   // button indexes per row, in order
    std::vector<int> rowLefts;        // left of each row's first button once centred
};

constexpr int kMsgBoxButtonLeft = 345;
constexpr int kMsgBoxButtonGap = 120;
constexpr int kMsgBoxMinButton = 1200;
constexpr int kMsgBoxMinWidth = 3330;
constexpr int kMsgBoxMaxWidth = 10000;

MsgBoxLayoutPlan planMsgBox(const MsgBoxLayoutInput& in);

} // namespace kiv::dialogs
