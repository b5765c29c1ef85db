// The selected module: taking a found module as the selected one, its controller family,
// the selection after a one-module scan, starting a scan with new bootloader identifiers,
// and the bootloader-id digit boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// Makes module index the selected one, builds gMsgAddress for it and decides its family.
// A negative index only clears the selection index; an index past the scan arrays is
// stored and changes nothing else.
void Modul_Select_Found(int16_t index);
// The controller family of the selected module (also stored in gModController); with
// gModSelected outside the scan arrays nothing changes and gModController is returned.
int16_t HCS12_Selected();
// After a scan that found one module: selects the first line of the module list.
void Scan_Select_First();
// Takes the identifiers over and starts a scan.
void SetBootloaderIDs_Scan(int32_t baseId, int16_t extFlag, int16_t nibble);

// The digit boxes as plain data: box 0 is the least significant hex digit; the window
// copies its text boxes and option buttons in and out.
struct BlIdControls {
    QStringList digits = QStringList(8, QString());   // one character each
    std::array<bool, 2> format{true, false};         // 0 standard, 1 extended
};

// Shows idText right-aligned in the boxes with an "X" on the counting digit.
void BL_ID_To_Controls(BlIdControls& controls, const QString& idText, int32_t& msgType, int32_t& nibble);
// 0 ok, 6 no "X" found (box with text 2539 shown; idText and nibble unchanged).
int16_t BL_ID_From_Controls(BlIdControls& controls, QString& idText, int32_t& msgType, int32_t& nibble);

namespace kiv::selection {
// BL_ID_From_Controls into gBootloaderID, gBlMsgType and gBootloaderNibble: 0 ok, 6 as there
// (the globals unchanged).
int16_t takeBootloaderId(BlIdControls& controls);
}
