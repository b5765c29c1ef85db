// What the settings file and the command line use of the layers above the shell: the CAN
// layer's baud table (names and bit-timing codes) and adapter families, and the project
// databases' product list. The defaults report "not connected" (no baud name and no adapter
// family is known, no product list is read); the
// program's wiring binds them (kiv::wiring::wireSettings).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

struct SettingsPort {
    // Combobox_CAN_Get from a baud name to its bit-timing code, and from a code to its name.
    std::function<QVariant(QVariant& value, QString& errText, int16_t& userFlag)> baudTextToCode;
    std::function<QVariant(QVariant& value, QString& errText, int16_t& userFlag)> baudCodeToText;
    // CAN_Baud_Reg_Known
    std::function<bool(int32_t code)> baudCodeKnown;
    // Whether a number names an adapter family (the number it is rounded to set).
    std::function<bool(double value, int16_t& number)> adapterNumberAccepted;
    // Read_Product_List without drawing numbers: 0 read.
    std::function<int16_t()> readProductList;
    // The product names of the list in its order.
    std::function<QStringList()> productNames;
    // gProduct_Index
    std::function<int16_t()> productIndex;
    std::function<void(int16_t index)> setProductIndex;
    // The list back to one empty product, count and index 0.
    std::function<void()> clearProductList;
};

// The port in use; tests may replace members.
SettingsPort& settingsPort();
void setSettingsPort(SettingsPort port);
// Back to the defaults.
void resetSettingsPort();
