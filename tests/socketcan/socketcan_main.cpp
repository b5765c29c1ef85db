// Entry point of the SocketCAN cases, which run inside the guest only. With
//   --child-open IFACE CODE ID
// it is the child that opens IFACE through the program's transport at the bit-timing code
// and then sends one frame at ID, printing "open 1" or "open 0 <text>" and "send <result>"
// (the cases run it with fewer rights than their own).
#include "can/transport/make_transport.h"
#include "can/transport/socketcan_transport.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include "kiv_test_paths.h"

namespace {

int childOpen(const char* iface, const char* code, const char* id)
{
    std::string why;
    auto t = kiv::can::makeTransport(std::string("socketcan:") + iface, &why);
    if (!t) {
        std::printf("open 0 %s\n", why.c_str());
        return 0;
    }
    if (t->open(uint16_t(std::strtoul(code, nullptr, 0)), {}))
        std::printf("open 1\n");
    else
        std::printf("open 0 %s\n", t->errorText().c_str());
    kiv::can::CanFrame f;
    f.id = uint32_t(std::strtoul(id, nullptr, 0));
    f.dlc = 2;
    f.data[0] = 0xA5;
    f.data[1] = 0x5A;
    std::printf("send %d\n", int(t->send(f)));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child-open") == 0)
        return childOpen(argv[2], argv[3], argv[4]);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef KIV_TEST_BIN_DIR
    if (!std::getenv("KIV_BIN_DIR"))
        setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 1);
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!GTEST_FLAG_GET(list_tests) && !kiv::can::SocketCanTransport::available(&why)) {
        std::fprintf(stderr, "test_socketcan: %s; the cases run inside tools/socketcan_guest.sh\n", why.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
