// The baud-rate table and its conversions (no widget).
#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>

struct CAN_Baud_Entry {
    int16_t Nr = 0;     // module baud number
    QString Name;       // display name
    int32_t Reg = 0;    // bit-timing code, 16-bit word sign-extended
};

enum CanBaudMode : int16_t {
    CAN_BAUD_NR_TO_TXT = 0,
    CAN_BAUD_TXT_TO_REG = 1,
    CAN_BAUD_REG_TO_NR_INTERN = 2,
    CAN_BAUD_NR_TO_REG = 3,
    CAN_BAUD_TXT_TO_NR = 4,
    CAN_BAUD_REG_TO_TXT = 5,
    CAN_BAUD_REG_TO_NR = 6,
};

constexpr int kCanBaudRows = 12;
constexpr int kCanBaudUserRow = 11;
constexpr int32_t kCanBaudUserMarker = -30584;   // 0x8888 sign-extended

extern std::array<CAN_Baud_Entry, kCanBaudRows> gCanBaudTable;

void CAN_Baud_Table_Init();
// Converts between names, module baud numbers, row indexes and codes (see CanBaudMode).
// A miss returns the mode's default; its message goes into errText when errText was not
// empty, else into a message box (none in command-line flashing). userFlag > 0 admits
// user-defined rates.
QVariant Combobox_CAN_Get(int16_t mode, QVariant& value, QString& errText, int16_t& userFlag);
// Whether the code is a table row's code; the user-defined marker never is.
bool CAN_Baud_Reg_Known(int32_t code);

namespace kiv::can {
// The row index of a module baud number, -1 when none.
int baudRowOfNr(int nr);
}
