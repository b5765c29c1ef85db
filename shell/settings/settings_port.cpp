/*
 * Keeps the one SettingsPort in use and supplies its defaults, which answer each call without any
 * higher layer being bound.
 */
#include "shell/settings/settings_port.h"

#include "platform/state/port.h"

namespace {
SettingsPort defaults()
{
    SettingsPort p;
    // The error text marks the failure; the invalid QVariant converts to 0 or an empty string.
    auto notConnected = [](QVariant&, QString& errText, int16_t&) {
        errText = QStringLiteral("not connected");
        return QVariant();
    };
    p.baudTextToCode = notConnected;
    p.baudCodeToText = notConnected;
    p.baudCodeKnown = [](int32_t) { return false; };
    p.adapterNumberAccepted = [](double, int16_t&) { return false; };
    // Any non-zero result makes readProduct leave the product index alone.
    p.readProductList = [] { return int16_t(6); };
    p.productNames = [] { return QStringList(); };
    p.productIndex = [] { return int16_t(0); };
    p.setProductIndex = [](int16_t) {};
    p.clearProductList = [] {};
    return p;
}
using Slot = kiv::state::PortSlot<SettingsPort, defaults>;
} // namespace

SettingsPort& settingsPort() { return Slot::get(); }

void setSettingsPort(SettingsPort port) { Slot::set(std::move(port)); }

void resetSettingsPort() { Slot::reset(); }
