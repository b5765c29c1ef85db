#include "shell/settings/settings_port.h"

namespace {
SettingsPort defaults()
{
    SettingsPort p;
    auto notConnected = [](QVariant&, QString& errText, int16_t&) {
        errText = QStringLiteral("not connected");
        return QVariant();
    };
    p.baudTextToCode = notConnected;
    p.baudCodeToText = notConnected;
    p.baudCodeKnown = [](int32_t) { return false; };
    p.readProductList = [] { return int16_t(6); };
    p.productNames = [] { return QStringList(); };
    p.productIndex = [] { return int16_t(0); };
    p.setProductIndex = [](int16_t) {};
    p.clearProductList = [] {};
    return p;
}
} // namespace

SettingsPort& settingsPort()
{
    static SettingsPort p = defaults();
    return p;
}

void setSettingsPort(SettingsPort port) { settingsPort() = std::move(port); }

void resetSettingsPort() { settingsPort() = defaults(); }
