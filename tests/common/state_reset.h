// The reset of every subsystem's store, and what the test program's main binds after it.
// The programs of the lower layers bind nothing (each port keeps its default, the real code
// of its own layer); those that link the whole program bind its ports (test_main.cpp).
#pragma once

#include <functional>

namespace kivtest {

struct LevelWiring {
    std::function<void()> ports;      // every port the level binds, after each reset
    std::function<void()> canAccess;  // the CAN layer's access port alone
    std::function<void()> download;   // the download's port alone
};
// Set once by the test main.
void setLevelWiring(LevelWiring wiring);

// Every store's own reset, phase by phase (the windows, the stores, the ports), then the
// level's ports: the state a fresh program has after main() bound its ports.
void resetAllState();

// The CAN layer's access port as the level binds it (its default when nothing binds it).
void rewireCanAccess();
// The download's port as the level binds it (its default when nothing binds it).
void rewireDownload();

} // namespace kivtest
