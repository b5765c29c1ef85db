// The program's windows as a type: enough to pass a window on. The windows themselves
// (Window::frmSystem …) are named in window_list.h.
#pragma once

namespace kiv::windows {
enum class Window : int;
} // namespace kiv::windows
