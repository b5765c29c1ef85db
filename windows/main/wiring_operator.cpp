// The operator road: the scanner's port on the serial port layer (the login window is
// bound in the registry, wiring_windows.cpp).
#include "windows/main/wiring.h"

#include "production/scanner/serial_scanner_device.h"

namespace kiv::wiring {

void wireOperatorRoad()
{
    kiv::production::scanner::bindSerialScannerPorts();
}

} // namespace kiv::wiring
