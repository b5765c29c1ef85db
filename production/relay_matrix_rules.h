// Text rules of the relay-matrix wiring and of the label lists that need no adapter table.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// "" -> -1; "CAN_HS" or 0 -> 0, "CAN_LS" or 1 -> 1, "CAN_SW" or 2 -> 2 (exact texts), each 0;
// anything else 3 with the number unchanged.
int16_t RelaisMatrix_Get_CAN_Type(const QString& text, int16_t& number);
// "", "CAN_HS", "CAN_LS", "CAN_SW" (list index = CAN type + 1).
QStringList canTypeEntries();

// Splits a label list ("1;2;") into numbers; 3 with the error text when it is empty or an
// element is not a number.
int16_t Get_Label_Arr(const QString& text, const QString& separator, std::vector<int32_t>& values,
                      QString& errText);
