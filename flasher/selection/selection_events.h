// Who hears that the selected module may change: a scan starts, or a module is selected.
// Windows that hold values read from the module register here while they are loaded.
#pragma once

#include <functional>

namespace kiv::selection {

enum class SelectionEvent { ScanStart, ModuleSelected };

// Returns a key for removeSelectionListener.
int addSelectionListener(std::function<void(SelectionEvent)> listener);
void removeSelectionListener(int key);
void notifySelection(SelectionEvent event);

} // namespace kiv::selection
