// The scanner port on the serial layer with the port map pointing one number at a
// pseudo-terminal (every other number has no device).
#pragma once

#include "platform/serial/serial_port.h"
#include "production/scanner/serial_scanner_device.h"

#include <QString>

namespace kivtest::production {

inline void bindScannerPty(int number, const QString& path)
{
    kiv::serial::setSerialSettingsPort({[number, path](const QString& key, const QString& def) {
        if (key == QStringLiteral("COM%1").arg(number))
            return path;
        return key.startsWith(QLatin1String("COM")) ? QString() : def;
    }});
    kiv::production::scanner::bindSerialScannerPorts();
}

inline void unbindScannerPty()
{
    kiv::serial::resetSerialSettingsPort();
    kiv::production::scanner::resetScannerPortFactory();
}

} // namespace kivtest::production
