// The program's windows by name. A window is added with one line in KIV_WINDOW_LIST and one
// registration of its opener in the wiring (window_registry.h).
#pragma once

#include "shell/windows/window_id.h"

// Every window an opener can name, in no particular order.
#define KIV_WINDOW_LIST(X) \
    X(frmSystem)                \
    X(frmScripts)               \
    X(frmModuldaten)            \
    X(frmModuldatenDB)          \
    X(frmModultestEdit)         \
    X(frmEEPROMValues)          \
    X(frmCanClientConfig)       \
    X(frmCanBasic)              \
    X(frmCanVector)             \
    X(frmGenerateLib)           \
    X(frmS19Manage)             \
    X(frmSetupDB)               \
    X(Netz_Form)                \
    X(frmUpdateZNR)             \
    X(frmAddOnVelk)             \
    X(frmAddOnBurnIn)           \
    X(frmAddOnORN)              \
    X(frmImpressum)             \
    X(frmGrafikprogrammierung)  \
    X(frmProjectName)           \
    X(frmUpdateProjects)        \
    X(frmLogin)                 \
    X(frmProduktion)            \
    X(frmDB_Edit)               \
    X(frmPicture)

namespace kiv::windows {

#define KIV_WINDOW_ENUM_(name) name,
enum class Window : int { KIV_WINDOW_LIST(KIV_WINDOW_ENUM_) Count };
#undef KIV_WINDOW_ENUM_

} // namespace kiv::windows
