// The adapter families by adapter number: one row each.
#include "can/adapters/adapter_families.h"

#include "can/adapters/can_api2/can_api2_operations.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/adapters/vector_xl/vector_xl_operations.h"
#include "can/can_globals.h"
#include "can/windows/frm_can_basic.h"
#include "can/windows/frm_can_client_config.h"
#include "can/windows/frm_can_vector.h"
#include "shell/helpers/general_helpers.h"
#include "shell/windows/window_list.h"

#include <cmath>

namespace kiv::can {

const std::vector<AdapterFamily>& adapterFamilies()
{
    using kiv::windows::Window;
    // Built on the first call and constant afterwards, so the row pointers that adapterFamily()
    // hands out stay valid. The two PCAN Light rows share one operations function and differ in
    // number, label and library.
    static const std::vector<AdapterFamily> rows = {
        {kPcanUsb, QStringLiteral("PCAN Light USB "), QStringLiteral("libpcan_usb.so"), {}, pcanlight::operations(), Window::Count, {}},
        {kCanApi2, QStringLiteral("CanApi2 "), QStringLiteral("libcanapi2.so"), {}, canapi2::operations(),
         Window::frmCanClientConfig, QStringLiteral("mCANApiEinstellen"), frmCanClientConfig_Show,
         frmCanClientConfig_Unload},
        {kSontheim, QStringLiteral("SIE "), QStringLiteral("libsieca132.so"), {}, sontheim::operations(), Window::Count, {}},
        {kPcanPci, QStringLiteral("PCAN Light PCI "), QStringLiteral("libpcan_pci.so"), {}, pcanlight::operations(), Window::Count, {}},
        {kPcanBasic, QStringLiteral("PCAN Basic "), QStringLiteral("libpcanbasic.so"), {}, pcanbasic::operations(),
         Window::frmCanBasic, QStringLiteral("mSetCanBasic"), frmCanBasic_Show, frmCanBasic_Unload},
        {kVectorXl, QStringLiteral("Vector XL Driver Library"), QStringLiteral("libvxlapi.so"),
         QStringLiteral("libxl_driver_wrap.so"), vectorxl::operations(), Window::frmCanVector,
         QStringLiteral("mSetVectorXL"), frmCanVector_Show, frmCanVector_Unload},
    };
    return rows;
}

const AdapterFamily* adapterFamily(int16_t number)
{
    for (const AdapterFamily& f : adapterFamilies())
        if (f.number == number)
            return &f;
    return nullptr;
}

bool adapterNumberAccepted(double value, int16_t& number)
{
    // The range is tested before the casts below, because converting a NaN or an out-of-range
    // double to int16_t is undefined in C++.
    if (!std::isfinite(value) || value < -32768.0 || value > 32767.0)
        return false;
    // A whole value has low equal to high and needs just that one number. 2.5 needs both 2 and 3
    // to be family numbers, so a value beside a gap is refused even if rounding would reach a
    // family.
    const double low = std::floor(value), high = std::ceil(value);
    if (!adapterFamily(int16_t(low)) || !adapterFamily(int16_t(high)))
        return false;
    // Written on success only, so a refused value leaves the caller's number as it was. Halves go
    // to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    number = int16_t(kiv::helpers::roundHalfEven(value));
    return true;
}

const AdapterOperations& adapterOperationsFor(int16_t adapter)
{
    // Static because a reference to it is returned for numbers without a family.
    static const AdapterOperations none = notAvailableOperations();
    const AdapterFamily* f = adapterFamily(adapter);
    return f ? f->operations : none;
}

} // namespace kiv::can
