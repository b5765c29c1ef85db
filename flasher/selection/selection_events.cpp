/*
 * Keeps the listeners in one map shared by the whole program and calls them in the order of their
 * keys.
 */
#include "flasher/selection/selection_events.h"

#include <map>

namespace kiv::selection {
namespace {
struct Listeners {
    std::map<int, std::function<void(SelectionEvent)>> byKey;
    int next = 1;
};
Listeners& listeners()
{
    static Listeners l;
    return l;
}
} // namespace

int addSelectionListener(std::function<void(SelectionEvent)> listener)
{
    // Keys count up from 1 and are not reused, so removing an old key again does nothing.
    const int key = listeners().next++;
    listeners().byKey[key] = std::move(listener);
    return key;
}

void removeSelectionListener(int key) { listeners().byKey.erase(key); }

void notifySelection(SelectionEvent event)
{
    // A listener may remove itself while it is called.
    const auto copy = listeners().byKey;
    for (const auto& [key, fn] : copy)
        if (fn)
            fn(event);
}

} // namespace kiv::selection
