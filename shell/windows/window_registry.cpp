/*
 * Maps each window value to a pair of callbacks in one process-wide array and turns show and
 * unload requests into calls of them. The enum value is the array index, so setting, showing and
 * unloading check it first and ignore a value out of range. Window::Count, the answer for an
 * unknown name, is such a value.
 */
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <cstring>

#include "shell/windows/child_windows.h"
#include "platform/state/reset_registry.h"

#include <array>

namespace kiv::windows {

namespace {

constexpr int kCount = int(Window::Count);

struct Store {
    std::array<WindowOpener, kCount> openers;
};

Store& store()
{
    // Created on first use, so a registration that runs during static initialisation already finds
    // it.
    static Store s;
    return s;
}

UnbuiltShowWatch& watch()
{
    static UnbuiltShowWatch w;
    return w;
}

bool valid(Window w) { return int(w) >= 0 && int(w) < kCount; }

} // namespace

const char* windowName(Window w)
{
#define KIV_WINDOW_NAME_(name) #name,
    static const char* const names[] = {KIV_WINDOW_LIST(KIV_WINDOW_NAME_)};
#undef KIV_WINDOW_NAME_
    return valid(w) ? names[int(w)] : "";
}

Window windowNamed(const char* name)
{
    for (int i = 0; i < int(Window::Count); ++i)
        if (std::strcmp(windowName(Window(i)), name) == 0)
            return Window(i);
    return Window::Count;
}

void setWindowOpener(Window w, WindowOpener opener)
{
    if (valid(w))
        store().openers[size_t(w)] = std::move(opener);
}

bool windowBuilt(Window w) { return valid(w) && bool(store().openers[size_t(w)].show); }

void showWindow(Window w)
{
    if (!valid(w))
        return;
    Store& s = store();
    if (s.openers[size_t(w)].show) {
        s.openers[size_t(w)].show();
        adoptShownWindow(windowName(w));
    } else if (watch().shown)
        watch().shown(w);
}

void unloadWindow(Window w)
{
    if (valid(w) && store().openers[size_t(w)].unload)
        store().openers[size_t(w)].unload();
}

void setUnbuiltShowWatch(UnbuiltShowWatch w) { watch() = std::move(w); }

void resetWindowRegistry()
{
    // The watch stays set through a reset: only its reset callback runs, once the openers are
    // gone.
    store() = Store();
    if (watch().reset)
        watch().reset();
}

KIV_REGISTER_RESET(Stores, resetWindowRegistry)

} // namespace kiv::windows
