// The serial port layer reads its port map and line settings from section Serial of the
// settings file.
#include "windows/main/wiring.h"

#include "platform/serial/serial_port.h"
#include "shell/settings/settings_file.h"

namespace kiv::wiring {

void wireSerial()
{
    kiv::serial::setSerialSettingsPort({[](const QString& key, const QString& def) {
        return INI_Read_Key(QStringLiteral("Serial"), key, def);
    }});
}

} // namespace kiv::wiring
