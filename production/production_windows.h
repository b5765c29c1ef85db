// The production login and production windows as the shell opens them, and their flags.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 1 while the production login window is loaded.
extern int16_t gLoginOpen;

void frmLogin_Show();
void frmProduktion_Unload();

namespace kiv::production {
void setLoginOpener(std::function<void()> open);
int loginShowCount();
void resetProductionWindows();
}
