// Binds the library builder window to the window registry.
#include "windows/main/wiring.h"

#include "windows/graph/libbuilder/frm_generate_lib.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireGenerateLibWindow()
{
    kiv::windows::setWindowOpener(kiv::windows::Window::frmGenerateLib,
                                  {kiv::graph::showGenerateLibWindow, kiv::graph::unloadGenerateLibWindow});
}

} // namespace kiv::wiring
