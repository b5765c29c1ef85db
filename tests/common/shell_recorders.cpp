/*
 * Collects what the shell reports through its watch hooks, so that tests can look at it
 * afterwards. Prompt requests go into one list. Shows of unbuilt windows and of placeholder
 * windows both end in countShow and share one count per window.
 */
#include "tests/common/shell_recorders.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <array>

namespace kivtest {
namespace {
std::vector<kiv::prompt::Request>& requests()
{
    static std::vector<kiv::prompt::Request> r;
    return r;
}

using ShowCounts = std::array<int, size_t(kiv::windows::Window::Count)>;
ShowCounts& showCounts()
{
    static ShowCounts c{};
    return c;
}

// Guards the array index: negative ids and Count itself are refused, so such an id is not counted
// and reads back as 0.
bool valid(kiv::windows::Window w) { return int(w) >= 0 && w < kiv::windows::Window::Count; }

void countShow(kiv::windows::Window w)
{
    if (valid(w))
        ++showCounts()[size_t(w)];
}
} // namespace

void installPromptRecorder()
{
    kiv::prompt::setRequestWatch([](const kiv::prompt::Request& r) { requests().push_back(r); });
}

const std::vector<kiv::prompt::Request>& promptHistory() { return requests(); }
void clearPromptHistory() { requests().clear(); }

void installWindowShowRecorder()
{
    kiv::windows::UnbuiltShowWatch w;
    w.shown = countShow;
    w.reset = [] { showCounts() = ShowCounts{}; };
    kiv::windows::setUnbuiltShowWatch(std::move(w));
}

int notBuiltShowCount(kiv::windows::Window w) { return valid(w) ? showCounts()[size_t(w)] : 0; }

void setWindowPlaceholder(kiv::windows::Window w)
{
    if (valid(w))
        kiv::windows::setWindowOpener(w, {[w] { countShow(w); }, {}});
}

} // namespace kivtest
