// The scanner's port on the serial port layer (ports by number, QSerialPort).
#pragma once

#include "production/scanner/scanner_port.h"

namespace kiv::production::scanner {

// Binds the scanner port factory to the serial port layer.
void bindSerialScannerPorts();

} // namespace kiv::production::scanner
