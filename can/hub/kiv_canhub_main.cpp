// kiv-canhub: the virtual CAN bus hub as a program.
//   kiv-canhub [--listen host:port] [--pace] [--stay]
// Prints "listening on host:port" once bound; without --stay it ends when its last
// participant has left.
#include "can/transport/virtual_bus_hub.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Exit code 2 stands for a wrong command line, 1 for an address the hub could not listen on, 0 for
// a normal end.
int main(int argc, char** argv)
{
    kiv::can::HubOptions opt;
    opt.exitWhenIdle = true;
    opt.port = 47101;
    // Read before the arguments, so a --listen on the command line overrides it. A value without a
    // colon is ignored and the defaults stay.
    if (const char* env = std::getenv("KIV_CANHUB"); env && *env) {
        const std::string a = env;
        if (const auto c = a.rfind(':'); c != std::string::npos) {
            opt.host = a.substr(0, c);
            opt.port = uint16_t(std::atoi(a.c_str() + c + 1));
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The split is at the last colon, so "::1:5000" gives host "::1" and port 5000. A --listen
        // that is the last argument has no value and ends in the usage text.
        if (arg == "--listen" && i + 1 < argc) {
            const std::string a = argv[++i];
            const auto c = a.rfind(':');
            if (c == std::string::npos) {
                std::fprintf(stderr, "kiv-canhub: --listen takes host:port, not %s\n", a.c_str());
                return 2;
            }
            opt.host = a.substr(0, c);
            opt.port = uint16_t(std::atoi(a.c_str() + c + 1));
        } else if (arg == "--pace") {
            opt.pace = true;
        } else if (arg == "--stay") {
            opt.exitWhenIdle = false;
        } else if (arg == "--exit-when-idle") {
            opt.exitWhenIdle = true;
        } else {
            std::fprintf(stderr, "usage: kiv-canhub [--listen host:port] [--pace] [--stay]\n");
            return 2;
        }
    }
    kiv::can::VirtualBusHub hub;
    std::string err;
    if (!hub.start(opt, &err)) {
        std::fprintf(stderr, "kiv-canhub: cannot listen on %s:%u: %s\n", opt.host.c_str(), unsigned(opt.port),
                     err.c_str());
        return 1;
    }
    std::printf("listening on %s\n", hub.address().c_str());
    // Output to a pipe is held in a buffer, so without the flush a program that waits for this
    // line would not see it while the hub runs.
    std::fflush(stdout);
    while (hub.running())
        ::usleep(50000);
    hub.stop();
    return 0;
}
