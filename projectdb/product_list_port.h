// What the module-type procedures need from the windows above them: the progress bar of
// the project-name window and the main window's title. Defaults: no window, nothing done.
#pragma once

#include <functional>

struct ProductListPort {
    std::function<bool()> progressWindowOpen; // the project-name window is loaded
    std::function<void(int)> setProgress;     // its progress bar, 0..100
    std::function<void()> refreshCaption;     // Refresh_Main_Caption
};
void setProductListPort(ProductListPort port);
ProductListPort& productListPort();
