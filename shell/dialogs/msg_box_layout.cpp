// Layout plan of the system's own message box.
#include "shell/dialogs/msg_box_layout.h"

#include <algorithm>
#include <cmath>

namespace kiv::dialogs {

// Plans a message box from measured widths, without touching a widget. The order matters: the
// label sets a first window width, that width picks the row limit, the rows may widen the window,
// and only then can they be centred.
MsgBoxLayoutPlan planMsgBox(const MsgBoxLayoutInput& in)
{
    MsgBoxLayoutPlan p;
    p.labelLeft = in.hasIcon ? 780 : 180;
    p.labelWidth = in.promptWidth;
    p.windowWidth = std::max(p.labelLeft + p.labelWidth + 240, kMsgBoxMinWidth);
    // Example: icon and a prompt of 12000 make 13020, so the text wraps; on a 19200 screen the
    // window gets 10000 and the label 10000 - 60 - 900 = 9040.
    if (p.labelLeft + p.labelWidth + 240 > kMsgBoxMaxWidth) {
        p.labelWraps = true;
        p.windowWidth = std::min(kMsgBoxMaxWidth, in.screenWidth * 3 / 4);
        p.labelWidth = p.windowWidth - 60 - (p.labelLeft + 120);
    }

    int rowLimit;
    if (in.screenWidth / 4 > p.windowWidth)
        rowLimit = in.screenWidth / 4;
    else if (in.screenWidth / 2 > p.windowWidth)
        rowLimit = in.screenWidth / 2;
    else
        rowLimit = in.screenWidth * 3 / 4;

    // The shared width is that of the widest caption; the minimum of 1200 applies only to buttons
    // sized one by one.
    int common = 0;
    if (in.sameButtonWidth)
        for (int w : in.captionWidths)
            common = std::max(common, w);

    std::vector<int> rowSums;
    int left = kMsgBoxButtonLeft;
    int prevWidth = 0;
    for (size_t i = 0; i < in.captionWidths.size(); ++i) {
        int width = in.sameButtonWidth ? common : std::max(in.captionWidths[i], kMsgBoxMinButton);
        p.buttonWidths.push_back(width);
        if (i > 0)
            left += prevWidth + kMsgBoxButtonGap;
        // The first button always opens a row, so rows.back() exists below. With buttons of 1200
        // and a limit of 4800, the fourth would start at 4305 and need 5625, so it wraps.
        if (i == 0 || left + width + kMsgBoxButtonGap > rowLimit) {
            if (i > 0)
                left = kMsgBoxButtonLeft;
            p.rows.emplace_back();
            rowSums.push_back(0);
        }
        p.rows.back().push_back(int(i));
        rowSums.back() += width + kMsgBoxButtonGap;
        prevWidth = width;
    }

    int widest = 0;
    for (const auto& row : p.rows) {
        int right = kMsgBoxButtonLeft;
        for (size_t k = 0; k < row.size(); ++k)
            right += p.buttonWidths[row[k]] + (k + 1 < row.size() ? kMsgBoxButtonGap : 0);
        widest = std::max(widest, right);
    }
    p.windowWidth = std::max(p.windowWidth, widest + kMsgBoxButtonLeft);

    // Each sum holds one gap too many, taken off here: one button of 1200 in a window of 3330
    // starts at 1035.
    for (int sum : rowSums)
        p.rowLefts.push_back(int(std::lround((p.windowWidth - (sum - kMsgBoxButtonGap)) / 2.0 - 30)));
    return p;
}

} // namespace kiv::dialogs
